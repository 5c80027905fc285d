// The desktop's applications for a file's type, by the XDG rules, and opening a file in one.
#pragma once

#include <QString>
#include <QStringList>

// The desktop-file ids the XDG rules associate with mimeType or one of its aliases: the default
// and added associations of every mimeapps.list, the mimeinfo.cache files and the MimeType lines
// of the desktop files, looked up in configFolders (mimeapps.list) and applicationFolders
// (mimeapps.list, mimeinfo.cache, *.desktop). Only ids whose desktop file exists in an
// applications folder and is not Hidden are given.
QStringList ApplicationsForType(const QStringList& mimeTypes, const QStringList& configFolders,
                                const QStringList& applicationFolders);

// Whether the user's desktop has an application for the type of filePath (QMimeDatabase by its
// name, then ApplicationsForType over the XDG folders of the environment), or for a type it
// belongs to, short of application/octet-stream.
bool ApplicationRegisteredFor(const QString& filePath);

// Asks the desktop to open filePath in the application for its type (QDesktopServices::openUrl).
// False, and nothing is started, when no application is registered for the type or the desktop
// could not be asked.
bool OpenInApplication(const QString& filePath);
