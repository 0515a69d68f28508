#include "LogFamily.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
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

namespace {

// What the folder holds of a chosen file's family.
struct Family {
    QString folder;
    QString name;  // of the chosen file
    QString stem;
    // The highest of the chosen name's own numbers (the chosen file itself or stem_N), where a
    // run on an existing chosen file goes on.
    QString highestOwnName;
    bool highestOwnArchive = false;
    // The highest number of any member, the base family's included: a new file goes above it.
    long long highestNumber = 0;
};

Family scanFamily(const QString& chosenPath)
{
    const QFileInfo chosen(chosenPath);
    Family family;
    family.folder = chosen.path();
    family.name = chosen.fileName();
    family.stem =
        family.name.endsWith(csvEnding) ? family.name.left(family.name.size() - csvEnding.size()) : family.name;

    // A chosen stem that carries a number of its own ("Korvax_2") also counts among the members of
    // the stem without it, and its new files are named after the chosen stem (Korvax_2_3.csv).
    static const QRegularExpression numbered(QStringLiteral("^(.*_)(\\d{1,9})$"));
    const QRegularExpressionMatch match = numbered.match(family.stem);
    const QString ownPrefix = family.stem + u'_';
    const QString basePrefix = match.hasMatch() ? match.captured(1) : QString();

    long long highestOwn = match.hasMatch() ? match.captured(2).toLongLong() : 0;
    family.highestNumber = highestOwn;
    family.highestOwnName = family.name;
    QStringList prefixes{ownPrefix};
    if (!basePrefix.isEmpty())
        prefixes.append(basePrefix);
    for (const QString& entry : namesStartingWith(family.folder, prefixes)) {
        const Member own = memberNumber(entry, ownPrefix);
        const Member member = own.number >= 0 || basePrefix.isEmpty() ? own : memberNumber(entry, basePrefix);
        if (member.number < 0)
            continue;
        family.highestNumber = std::max(family.highestNumber, member.number);
        if (own.number < 0)
            continue;
        // At equal numbers the archive wins: nothing is added beside an archived member.
        if (own.number > highestOwn || (own.number == highestOwn && own.archive && !family.highestOwnArchive)) {
            highestOwn = own.number;
            family.highestOwnName = entry;
            family.highestOwnArchive = own.archive;
        }
    }
    return family;
}

QString nextName(const Family& family)
{
    return family.folder + u'/' + family.stem + u'_' + QString::number(family.highestNumber + 1) + csvEnding;
}

}  // namespace

QString LogFamily::rollOver(const QString& chosenPath) { return nextName(scanFamily(chosenPath)); }

LogFamily::Target LogFamily::choose(const QString& chosenPath, qint64 limit)
{
    Target target;
    target.path = chosenPath;
    if (!QFileInfo::exists(chosenPath)) {
        target.fresh = true;
        return target;
    }
    const Family family = scanFamily(chosenPath);
    const QFileInfo highestFile(family.folder + u'/' + family.highestOwnName);
    const qint64 size = family.highestOwnArchive ? 0 : highestFile.size();
    if (family.highestOwnArchive || size > limit) {
        target.path = nextName(family);
        const QFileInfo next(target.path);
        target.size = next.exists() ? next.size() : 0;
    } else {
        target.path = family.highestOwnName == family.name ? chosenPath : highestFile.filePath();
        target.size = size;
    }
    target.fresh = target.size == 0;
    return target;
}
