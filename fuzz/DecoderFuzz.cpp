// libFuzzer target: any input becomes a 300-register image (missing bytes are zero) and one byte
// of mode flags; the decoder must neither crash nor hit undefined behaviour on it.
#include "MeasurementDecoder.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RegisterImage image{};
    const size_t imageBytes = std::min(size, image.size() * 2);
    for (size_t i = 0; i < imageBytes; ++i)
        image[i / 2] |= uint16_t(data[i] << (i % 2 ? 0 : 8));  // Modbus byte order: high byte first
    const uint8_t mode = size > image.size() * 2 ? data[image.size() * 2] : 0;

    DecodeContext context;
    context.settingsRefreshed = (mode & 2) != 0;
    context.hardwareModelNames = {"Base", "Hydrogen", "Carbon", "Wide"};
    if (mode & 4)
        context.translate = [](const QString& keyword) { return keyword + "!"; };
    const DecodeResult result = MeasurementDecoder::decode(image, (mode & 1) != 0, context);
    // A stopped decode hands over nothing; a complete one always has both maps.
    if (result.error.isEmpty() != result.snapshot.has_value())
        __builtin_trap();
    if (result.snapshot && (result.snapshot->DataDict.empty() || result.snapshot->ParamDict.size() != 24))
        __builtin_trap();
    return 0;
}
