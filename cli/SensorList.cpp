#include "SensorList.h"

#include "ModbusAddress.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace {

// One field of a CSV line: its text without quotes or the blanks around it, and for each of its
// UTF-16 units the column (in characters, from 1) it stands at in the line, so that a message can
// point at it.
struct Field {
    QString text;
    QList<int> columns;
};

// The character columns of a line's UTF-16 units: a surrogate pair shares one column.
QList<int> columnsOf(QStringView line)
{
    QList<int> columns;
    columns.reserve(line.size() + 1);
    int column = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (!(line[i].isLowSurrogate() && i > 0 && line[i - 1].isHighSurrogate()))
            ++column;
        columns.append(column);
    }
    columns.append(column + 1);  // the end of the line
    return columns;
}

// Spaces and tabs only: any other invisible character at a field's edge is refused where the
// field must be printable, rather than dropped unseen.
bool blank(QChar c) { return c == ' ' || c == '\t'; }

void trim(Field& field)
{
    qsizetype begin = 0;
    qsizetype end = field.text.size();
    while (begin < end && blank(field.text[begin]))
        ++begin;
    while (end > begin && blank(field.text[end - 1]))
        --end;
    field.text = field.text.mid(begin, end - begin);
    field.columns = field.columns.mid(begin, end - begin);
}

// The fields of one line as RFC 4180 reads them: a field in double quotes may hold commas, and ""
// inside it is one quote. Spaces and tabs around a field, quoted or not, are not part of it. A
// quoted field ends on its line: no sensor's field holds a line break.
std::optional<QList<Field>> splitFields(QStringView line, QString* reason)
{
    const QList<int> columns = columnsOf(line);
    const auto fail = [&](qsizetype index, const QString& what) {
        *reason = what + " at column " + QString::number(columns[index]);
        return std::nullopt;
    };
    QList<Field> fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (true) {
        Field field;
        qsizetype j = i;
        while (j < n && blank(line[j]))
            ++j;
        if (j < n && line[j] == '"') {
            const qsizetype open = j++;
            while (true) {
                if (j >= n)
                    return fail(open, "a quote opened that does not close");
                if (line[j] == '"') {
                    if (j + 1 < n && line[j + 1] == '"') {
                        field.text.append('"');
                        field.columns.append(columns[j]);
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                field.text.append(line[j]);
                field.columns.append(columns[j]);
                ++j;
            }
            while (j < n && blank(line[j]))
                ++j;
            if (j < n && line[j] != ',')
                return fail(j, "text after a closing quote (a quote inside a quoted field is written \"\")");
        } else {
            j = i;
            while (j < n && line[j] != ',') {
                if (line[j] == '"')
                    return fail(j, "a quote inside an unquoted field (quote the whole field and write the quote \"\")");
                field.text.append(line[j]);
                field.columns.append(columns[j]);
                ++j;
            }
        }
        trim(field);
        fields.append(field);
        if (j >= n)
            return fields;
        i = j + 1;  // past the comma; a comma at the end leaves one more, empty field
    }
}

// The index of the first byte that does not begin a well-formed UTF-8 sequence (Unicode's table of
// well-formed byte sequences: no overlong forms, no surrogates, nothing above U+10FFFF), or -1.
qsizetype firstInvalidUtf8(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto lead = uchar(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        uchar low = 0x80;  // the range of the second byte
        uchar high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        if (i + length > n)
            return i;
        const auto second = uchar(bytes[i + 1]);
        if (second < low || second > high)
            return i;
        for (int k = 2; k < length; ++k) {
            const auto next = uchar(bytes[i + k]);
            if (next < 0x80 || next > 0xBF)
                return i;
        }
        i += length;
    }
    return -1;
}

QString hex(char32_t codePoint) { return QString::number(uint(codePoint), 16).toUpper().rightJustified(4, '0'); }

QString characterAt(qsizetype index, QStringView text)
{
    return "at character " + QString::number(columnsOf(text)[index]);
}

}  // namespace

QString SensorEntry::linkKey() const
{
    return link.useTcp() ? "tcp:" + link.where() : "rtu:" + link.device();
}

QString SensorEntry::linkLevel() const
{
    QString level = linkKey() + ':' + QString::number(link.unit());
    for (QChar& c : level) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.'
                           || c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    return level;
}

QString SensorList::unprintableProblem(const QString& text, const std::function<QString(qsizetype)>& at)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair)
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
        QString kind;
        switch (QChar::category(codePoint)) {
        case QChar::Other_Control: kind = "a control character"; break;
        case QChar::Other_Format: kind = "an invisible format character"; break;
        case QChar::Separator_Line: kind = "a line separator"; break;
        case QChar::Separator_Paragraph: kind = "a paragraph separator"; break;
        case QChar::Other_Surrogate: kind = "half of a surrogate pair"; break;
        case QChar::Other_NotAssigned: kind = "a code point Unicode does not assign"; break;
        default: break;
        }
        if (!kind.isEmpty())
            return "holds U+" + hex(codePoint) + " (" + kind + ") " + (at ? at(i) : characterAt(i, text))
                   + "; only printable text is allowed";
        if (pair)
            ++i;
    }
    return {};
}

QString SensorList::nameProblem(const QString& name, const std::function<QString(qsizetype)>& at)
{
    if (name.isEmpty())
        return "the name is empty";
    const qsizetype characters = columnsOf(name).last() - 1;
    if (characters > maxNameCharacters)
        return "the name has " + QString::number(characters) + " characters, at most "
               + QString::number(maxNameCharacters);
    const QString unprintable = unprintableProblem(name, at);
    if (!unprintable.isEmpty())
        return "the name " + unprintable;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == '/' || name[i] == '+' || name[i] == '#')
            return "the name " + name + " holds " + name[i] + " " + (at ? at(i) : characterAt(i, name))
                   + " (a topic level has no /, + or #)";
    }
    if (name.front().isSpace() || name.back().isSpace())
        return "the name \"" + name + "\" begins or ends with a blank";
    if (name == gatewayLevel)
        return "the name " + name + " is the level of the gateways' own status topics";
    return {};
}

std::optional<std::vector<SensorEntry>> SensorList::parse(const QString& text, QString* error)
{
    const auto fail = [error](int line, const QString& reason) {
        if (error)
            *error = "line " + QString::number(line) + ": " + reason;
        return std::nullopt;
    };
    // Lines as the user sees them, so that a line number names the right one; blank lines at the
    // end, such as an editor leaves, are no sensors.
    QStringList lines = text.split('\n');
    for (QString& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    QString reason;
    const auto header = lines.isEmpty() ? std::nullopt : splitFields(lines.first(), &reason);
    QStringList headerTexts;
    for (const Field& field : header.value_or(QList<Field>{}))
        headerTexts.append(field.text);
    if (headerTexts != QStringList{"name", "link", "unit"})
        return fail(1, "the header must be name,link,unit");
    std::vector<SensorEntry> sensors;
    QHash<QString, int> nameLines;  // name -> its line
    QHash<QString, int> addressLines;  // link and unit -> its line
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const int number = int(index) + 1;
        const auto fields = splitFields(lines[index], &reason);
        if (!fields)
            return fail(number, reason);
        if (fields->size() != 3)
            return fail(number, "give three fields: name,link,unit");
        for (const Field& field : *fields) {
            if (field.text.isEmpty())
                return fail(number, "every field is required");
        }
        const Field& nameField = (*fields)[0];
        SensorEntry sensor;
        sensor.line = number;
        sensor.name = nameField.text;
        const QString problem = nameProblem(
            sensor.name, [&nameField](qsizetype i) { return "at column " + QString::number(nameField.columns[i]); });
        if (!problem.isEmpty())
            return fail(number, problem);
        if (nameLines.contains(sensor.name))
            return fail(number, "the name " + sensor.name + " is already on line "
                                    + QString::number(nameLines.value(sensor.name)));
        const QString link = (*fields)[1].text;
        QString ignored;
        const bool linked = (link.startsWith("tcp:") && sensor.link.take("--tcp", link.mid(4), &ignored))
                            || (link.startsWith("rtu:") && sensor.link.take("--rtu", link.mid(4), &ignored));
        if (!linked)
            return fail(number, "bad link " + link + " (tcp:HOST[:PORT] with a port 1-65535, or rtu:DEVICE)");
        const QString unit = (*fields)[2].text;
        if (!sensor.link.take("--unit", unit, &ignored))
            return fail(number, "bad unit " + unit + (sensor.link.useTcp() ? " (0-255)" : " (1-247 on a serial line)"));
        // 0 is the broadcast address, to which no device replies, and 248-255 are reserved.
        if (!sensor.link.useTcp() && !ModbusAddress::isDeviceAddress(sensor.link.unit()))
            return fail(number, "bad unit " + unit + " (1-247 on a serial line)");
        const QString address = sensor.linkKey() + "#" + QString::number(sensor.link.unit());
        if (addressLines.contains(address))
            return fail(number, "the same link and unit are already on line "
                                    + QString::number(addressLines.value(address)));
        nameLines.insert(sensor.name, number);
        addressLines.insert(address, number);
        sensors.push_back(sensor);
    }
    if (sensors.empty())
        return fail(2, "the file names no sensor");
    return sensors;
}

std::optional<std::vector<SensorEntry>> SensorList::parseBytes(const QByteArray& bytes, QString* error)
{
    // Strictly: a byte replaced by U+FFFD would silently become part of a name.
    const qsizetype bad = firstInvalidUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8);  // skips a leading byte order mark
    QString text = decoder(bytes);
    if (bad >= 0 || decoder.hasError()) {
        if (error) {
            *error = "the file is not UTF-8 text; save it as UTF-8";
            if (bad >= 0) {
                const qsizetype lineStart = bytes.lastIndexOf('\n', bad) + 1;
                int column = 1;
                for (qsizetype i = lineStart; i < bad; ++i)
                    column += (uchar(bytes[i]) & 0xC0) != 0x80 ? 1 : 0;
                if (lineStart == 0 && bytes.startsWith("\xEF\xBB\xBF"))
                    --column;
                *error = "line " + QString::number(bytes.left(bad).count('\n') + 1) + ": the byte 0x"
                         + QString::number(uchar(bytes[bad]), 16).toUpper().rightJustified(2, '0') + " at column "
                         + QString::number(column) + " is not UTF-8 text; save the file as UTF-8";
            }
        }
        return std::nullopt;
    }
    return parse(text, error);
}

std::optional<std::vector<SensorEntry>> SensorList::readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = "cannot read the sensors file " + path + ": " + file.errorString();
        return std::nullopt;
    }
    QString reason;
    auto sensors = parseBytes(file.readAll(), &reason);
    if (!sensors && error)
        *error = path + ", " + reason;
    return sensors;
}
