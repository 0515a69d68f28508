#include "LogFamily.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <vector>

#ifdef _WIN32
#include <QDirIterator>
#else
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>
#endif

namespace {

const QString csvEnding = QStringLiteral(".csv");

// The number a member's name carries after `prefix` ("_" included), with its ending; -1 when the
// name is not a member.
struct Member {
    long long number = -1;
    bool archive = false;
};

Member memberNumber(const QString& name, const QString& prefix)
{
    if (!name.startsWith(prefix))
        return {};
    const QString rest = name.mid(prefix.size());
    const bool archive = rest.endsWith(QLatin1String(".zip"));
    if (!archive && !rest.endsWith(csvEnding))
        return {};
    const QString digits = rest.left(rest.size() - 4);
    // Nine digits at most: a name with more is not one this writer could have numbered.
    if (digits.isEmpty() || digits.size() > 9)
        return {};
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return {};
    return {digits.toLongLong(), archive};
}

// The names of the files (anything but folders) in `folder` that begin with one of the prefixes.
// Measurement folders often hold thousands of unrelated files and this runs at every tick: making
// a QFileInfo of each name, as QDirIterator does, cost about 10 ms per tick with 10 000 files, so
// on POSIX the raw names are compared as bytes and only the candidates are looked at further.
QStringList namesStartingWith(const QString& folder, const QStringList& prefixes)
{
    QStringList names;
#ifdef _WIN32
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        for (const QString& prefix : prefixes)
            if (name.startsWith(prefix)) {
                names.append(name);
                break;
            }
    }
#else
    const QByteArray encodedFolder = QFile::encodeName(folder);
    std::vector<QByteArray> encodedPrefixes;
    for (const QString& prefix : prefixes)
        encodedPrefixes.push_back(QFile::encodeName(prefix));
    DIR* dir = opendir(encodedFolder.constData());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        bool candidate = false;
        for (const QByteArray& prefix : encodedPrefixes)
            candidate = candidate || name.starts_with(std::string_view(prefix.constData(), size_t(prefix.size())));
        if (!candidate || entry->d_type == DT_DIR)
            continue;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link counts as what it points to, as for QDir::Files; a dangling one stays in.
            struct stat status { };
            if (stat((encodedFolder + '/' + entry->d_name).constData(), &status) == 0 && S_ISDIR(status.st_mode))
                continue;
        }
        names.append(QFile::decodeName(entry->d_name));
    }
    closedir(dir);
#endif
    return names;
}

}  // namespace

QString LogFamily::companion(const QString& dataPath)
{
    if (dataPath.endsWith(csvEnding))
        return dataPath.left(dataPath.size() - csvEnding.size()) + QStringLiteral(".ZelRaw.csv");
    return dataPath + QStringLiteral(".ZelRaw.csv");
}

LogFamily::Target LogFamily::choose(const QString& chosenPath, qint64 limit)
{
    const QFileInfo chosen(chosenPath);
    Target target;
    target.path = chosenPath;
    if (!chosen.exists()) {
        target.fresh = true;
        return target;
    }
    const QString name = chosen.fileName();
    const QString stem = name.endsWith(csvEnding) ? name.left(name.size() - csvEnding.size()) : name;
    const QString folder = chosen.path();

    // A chosen stem that carries a number of its own ("Korvax_2") belongs to the family of the
    // stem without it, and its new files are named after the chosen stem (Korvax_2_3.csv).
    static const QRegularExpression numbered(QStringLiteral("^(.*_)(\\d{1,9})$"));
    const QRegularExpressionMatch match = numbered.match(stem);
    const QString ownPrefix = stem + u'_';
    const QString basePrefix = match.hasMatch() ? match.captured(1) : QString();

    long long highest = match.hasMatch() ? match.captured(2).toLongLong() : 0;
    QString highestName = name;
    bool highestArchive = false;
    QStringList prefixes{ownPrefix};
    if (!basePrefix.isEmpty())
        prefixes.append(basePrefix);
    for (const QString& entry : namesStartingWith(folder, prefixes)) {
        Member member = memberNumber(entry, ownPrefix);
        if (member.number < 0 && !basePrefix.isEmpty())
            member = memberNumber(entry, basePrefix);
        if (member.number < 0)
            continue;
        // At equal numbers the archive wins: nothing is added beside an archived member.
        if (member.number > highest || (member.number == highest && member.archive && !highestArchive)) {
            highest = member.number;
            highestName = entry;
            highestArchive = member.archive;
        }
    }

    const QFileInfo highestFile(folder + u'/' + highestName);
    const qint64 size = highestArchive ? 0 : highestFile.size();
    if (highestArchive || size > limit) {
        target.path = folder + u'/' + stem + u'_' + QString::number(highest + 1) + csvEnding;
        const QFileInfo next(target.path);
        target.size = next.exists() ? next.size() : 0;
    } else {
        target.path = highestName == name ? chosenPath : folder + u'/' + highestName;
        target.size = size;
    }
    target.fresh = target.size == 0;
    return target;
}
