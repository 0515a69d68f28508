// libFuzzer target for the resource-table reader: any bytes, read as UTF-8 text, must parse
// without a crash, and every kept row must have a non-comment first field.
#include "CsvReader.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QStringList& row : CsvReader::parse(text)) {
        if (row.isEmpty() || row.first().startsWith('#'))
            std::abort();
    }
    return 0;
}
