/*
 * Opens a file in a desktop application only when one is registered for it.
 * ApplicationRegisteredFor guesses the MIME type from the file name and widens it to aliases and
 * ancestors. ApplicationsForType gathers desktop ids from mimeapps.list, mimeinfo.cache and the
 * MimeType lines of desktop files. It keeps each id once, and only when its desktop file exists
 * and is not hidden. A file that cannot be opened counts as empty.
 */
#include "shell/DesktopApplications.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

namespace {

// One group of an XDG ini file (mimeapps.list, mimeinfo.cache, a desktop file): key -> value.
QList<std::pair<QString, QString>> ReadGroup(const QString& path, const QString& group)
{
    QList<std::pair<QString, QString>> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return entries;
    QTextStream in(&file);
    bool inside = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Every header resets inside, so only lines under an exactly matching "[group]" are
            // kept; a group that occurs twice contributes its entries both times.
            inside = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The test equals > 0 drops lines whose key would be empty.
        if (inside && equals > 0)
            entries.append({line.left(equals).trimmed(), line.mid(equals + 1).trimmed()});
    }
    return entries;
}

QStringList SplitList(const QString& value)
{
    // SkipEmptyParts drops the empty piece that a trailing ";" leaves, so "a.desktop;b.desktop;"
    // gives two ids.
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void AddAssociated(const QString& path, const QString& group, const QStringList& mimeTypes, QStringList& ids)
{
    // Keys here are MIME types; every id listed for any wanted type is appended in file order,
    // duplicates included.
    for (const auto& [key, value] : ReadGroup(path, group))
        if (mimeTypes.contains(key))
            ids += SplitList(value);
}

// A desktop id names applications/ID; an id with "-" may stand for a subfolder (kde-foo.desktop
// for kde/foo.desktop).
QString DesktopFileOf(const QString& id, const QStringList& applicationFolders)
{
    for (const QString& folder : applicationFolders) {
        const QString direct = folder + QLatin1Char('/') + id;
        if (QFileInfo(direct).isFile())
            return direct;
        // Every "-" becomes "/", so "a-b-c.desktop" is tried only as a/b/c.desktop, never as
        // a-b/c.desktop. Both forms are tried in one folder before the next folder.
        QString nested = id;
        nested.replace(QLatin1Char('-'), QLatin1Char('/'));
        if (nested != id && QFileInfo(folder + QLatin1Char('/') + nested).isFile())
            return folder + QLatin1Char('/') + nested;
    }
    return {};
}

bool Hidden(const QString& desktopFile)
{
    // Only the first Hidden key counts, and only the exact value "true" hides the application.
    for (const auto& [key, value] : ReadGroup(desktopFile, QStringLiteral("Desktop Entry")))
        if (key == QLatin1String("Hidden"))
            return value == QLatin1String("true");
    return false;
}

} // namespace

QStringList ApplicationsForType(const QStringList& mimeTypes, const QStringList& configFolders,
                                const QStringList& applicationFolders)
{
    QStringList ids;
    for (const QString& folder : configFolders + applicationFolders) {
        const QString list = folder + QStringLiteral("/mimeapps.list");
        AddAssociated(list, QStringLiteral("Default Applications"), mimeTypes, ids);
        AddAssociated(list, QStringLiteral("Added Associations"), mimeTypes, ids);
    }
    for (const QString& folder : applicationFolders) {
        AddAssociated(folder + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), mimeTypes, ids);
        // The cache is written by update-desktop-database, which not every install runs.
        const QStringList desktopFiles = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files);
        for (const QString& name : desktopFiles)
            for (const auto& [key, value] : ReadGroup(folder + QLatin1Char('/') + name, QStringLiteral("Desktop Entry")))
                if (key == QLatin1String("MimeType"))
                    for (const QString& type : SplitList(value))
                        if (mimeTypes.contains(type))
                            ids += name;
    }
    QStringList found;
    for (const QString& id : ids) {
        // Skipping ids already found keeps each application once, at the position of its first
        // occurrence.
        if (found.contains(id))
            continue;
        const QString file = DesktopFileOf(id, applicationFolders);
        if (!file.isEmpty() && !Hidden(file))
            found += id;
    }
    return found;
}

bool ApplicationRegisteredFor(const QString& filePath)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filePath, QMimeDatabase::MatchExtension);
    // The default type stands for names with no known extension. MatchExtension looks only at the
    // name, so a file whose extension is unknown has no application.
    if (!type.isValid() || type.isDefault())
        return false;
    // As the desktops do, an application for a broader type serves too (a text editor opens
    // HTML), but not one that takes any bytes at all.
    QStringList names = QStringList{type.name()} + type.aliases() + type.allAncestors();
    names.removeAll(QStringLiteral("application/octet-stream"));
    return !ApplicationsForType(names, QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
                .isEmpty();
}

bool OpenInApplication(const QString& filePath)
{
    // Not even tried without one: xdg-open would fail where no one sees it.
    if (!ApplicationRegisteredFor(filePath))
        return false;
    // The result of openUrl is returned, so false can also mean that the launch itself failed.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
}
