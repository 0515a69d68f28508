#include "SensorList.h"

#include <QFile>
#include <QHash>

QString SensorEntry::linkKey() const
{
    return link.useTcp() ? "tcp:" + link.where() : "rtu:" + link.device();
}

bool SensorList::nameUsable(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c == '/' || c == '+' || c == '#' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

std::optional<std::vector<SensorEntry>> SensorList::parse(const QString& text, QString* error)
{
    const auto fail = [error](int line, const QString& reason) {
        if (error)
            *error = "line " + QString::number(line) + ": " + reason;
        return std::nullopt;
    };
    // Plain lines: names, links and units hold no commas or quotes, and a line number must name
    // the line the user sees.
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const auto trimmed = [](QString line) { return line.endsWith('\r') ? line.chopped(1) : line; };
    if (lines.isEmpty() || trimmed(lines.first()).split(',') != QStringList{"name", "link", "unit"})
        return fail(1, "the header must be name,link,unit");
    std::vector<SensorEntry> sensors;
    QHash<QString, int> nameLines;  // name -> its line
    QHash<QString, int> addressLines;  // link and unit -> its line
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const int number = int(index) + 1;
        const QStringList fields = trimmed(lines[index]).split(',');
        if (fields.size() != 3)
            return fail(number, "give three fields: name,link,unit");
        for (const QString& field : fields) {
            if (field.trimmed().isEmpty())
                return fail(number, "every field is required");
        }
        SensorEntry sensor;
        sensor.name = fields[0].trimmed();
        if (!nameUsable(sensor.name))
            return fail(number, "the name " + sensor.name + " cannot be a topic level (no /, + or #)");
        if (nameLines.contains(sensor.name))
            return fail(number, "the name " + sensor.name + " is already on line "
                                    + QString::number(nameLines.value(sensor.name)));
        const QString link = fields[1].trimmed();
        QString ignored;
        const bool linked = (link.startsWith("tcp:") && sensor.link.take("--tcp", link.mid(4), &ignored))
                            || (link.startsWith("rtu:") && sensor.link.take("--rtu", link.mid(4), &ignored));
        if (!linked)
            return fail(number, "bad link " + link + " (tcp:HOST[:PORT] with a port 1-65535, or rtu:DEVICE)");
        if (!sensor.link.take("--unit", fields[2].trimmed(), &ignored))
            return fail(number, "bad unit " + fields[2].trimmed() + " (0-255)");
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

std::optional<std::vector<SensorEntry>> SensorList::readFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = "cannot read the sensors file " + path + ": " + file.errorString();
        return std::nullopt;
    }
    QString reason;
    auto sensors = parse(QString::fromUtf8(file.readAll()), &reason);
    if (!sensors && error)
        *error = path + ", " + reason;
    return sensors;
}
