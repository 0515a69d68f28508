#include "Language.h"

#include "CsvReader.h"
#include "CustomPrint.h"
#include "Defines.h"
#include "ImagePath.h"

#include <exception>

const std::array<QString, 3> Language::name_distributor = {"Varnholt SA", "Dornwald GmbH", "Tavrix"};
const std::array<QString, 3> Language::contact_distributor = {"ContactVRN", "ContactDWL", "ContactTavrix"};
const std::array<QString, 3> Language::device_name = {"Quillon™ Nimbo", "Korvax", "Tavrix Nimbo"};
const std::array<QString, 3> Language::info_figures = {"info_figure_en.svg", "info_figure_de.svg",
                                                       "info_figure_zh.svg"};

Language& Language::instance(int distributor)
{
    static Language language(distributor < 0 ? Defines::edition : distributor, ImagePath::file("Languages.csv"));
    return language;
}

Language::Language(int distributor, const QString& csvPath)
    : current_distributor(distributor >= 0 && distributor <= 2 ? distributor : Defines::edition), filePath_(csvPath)
{
    rows = read_csv_file();
    for (int i = 0; i < int(rows.size()); ++i) {
        const QString& key = rows[size_t(i)].value(0);
        all_key_words.append(key);
        if (!firstRow_.contains(key))
            firstRow_.insert(key, i);
    }
}

std::vector<QStringList> Language::read_csv_file()
{
    std::vector<QStringList> table;
    QString error;
    loaded_ = CsvReader::readFile(filePath_, table, &error);
    if (!loaded_)
        loadError_ = error;
    else if (table.empty()) {
        loaded_ = false;
        loadError_ = "the table holds no rows";
    }
    return table;
}

QString Language::hardwareName() const
{
    std::lock_guard<std::mutex> guard(hardwareNameMutex_);
    return HardwareName;
}

void Language::setHardwareName(const QString& name)
{
    std::lock_guard<std::mutex> guard(hardwareNameMutex_);
    HardwareName = name;
}

QString Language::ParseKeyword(const QString& keyword) const
{
    if (!keyword.contains("$HW_NAME$"))
        return keyword;
    QString parsed = keyword;
    return parsed.replace("$HW_NAME$", hardwareName());
}

QString Language::translateOne(const QString& keyword) const { return translateIn(keyword, current_language.load()); }

QStringList Language::translations(const QString& keyword) const
{
    QStringList texts;
    for (int column = 1; column <= 3; ++column)
        texts.append(translateIn(keyword, column));
    return texts;
}

QString Language::translateIn(const QString& keyword, int column) const
{
    const QString key = ParseKeyword(keyword);
    const auto found = firstRow_.constFind(key);
    if (found == firstRow_.constEnd())
        return "E!" + key;
    const QStringList& row = rows[size_t(*found)];
    if (column < 1 || column >= row.size())
        return "E!" + key;
    QString text = row[column];
    if (device_name[0] != device_name[size_t(current_distributor)])
        text.replace(device_name[0], device_name[size_t(current_distributor)]);
    if (name_distributor[0] != name_distributor[size_t(current_distributor)])
        text.replace(name_distributor[0], name_distributor[size_t(current_distributor)]);
    return text;
}

QString Language::translate(const QString& keyword) const
{
    try {
        return translateOne(keyword);
    } catch (const std::exception& error) {
        custom_print(QString::fromUtf8(error.what()));
        return "Ex!" + keyword;
    }
}

QStringList Language::translate(const QStringList& keywords) const
{
    QStringList texts;
    texts.reserve(keywords.size());
    for (const QString& keyword : keywords)
        texts.append(translate(keyword));
    return texts;
}
