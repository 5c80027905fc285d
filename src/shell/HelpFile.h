// Help for the title strip's Help button: Quillory.chm when the desktop has an application for
// its type, otherwise the same pages as HTML in the browser. Few Linux desktops open .chm files.
#pragma once

#include <QString>
#include <QStringList>

enum class HelpRoute { CompiledHelp, HtmlPages, NotFound };

// Which form of the help to open. The compiled file wins when a viewer is registered for it, or
// when it is all there is (the desktop may still know what to do with it); the HTML pages
// otherwise. NotFound only when neither exists.
HelpRoute ChooseHelpRoute(bool compiledHelpExists, bool viewerRegistered, bool htmlPagesExist);

// programFolder + "/Quillory.chm" and programFolder + "/help/index.html".
QString CompiledHelpPath(const QString& programFolder);
QString HtmlHelpPath(const QString& programFolder);

// The desktop-file ids the XDG rules associate with mimeType or one of its aliases: the default
// and added associations of every mimeapps.list, the mimeinfo.cache files and the MimeType lines
// of the desktop files, looked up in configFolders (mimeapps.list) and applicationFolders
// (mimeapps.list, mimeinfo.cache, *.desktop). Only ids whose desktop file exists in an
// applications folder and is not Hidden are given.
QStringList ApplicationsForType(const QStringList& mimeTypes, const QStringList& configFolders,
                                const QStringList& applicationFolders);

// Whether the user's desktop has an application for the type of filePath (QMimeDatabase by its
// name, then ApplicationsForType over the XDG folders of the environment).
bool ApplicationRegisteredFor(const QString& filePath);

// Opens the help of programFolder through QDesktopServices::openUrl, by ChooseHelpRoute. False
// when there is no help to open; a failure of the desktop to open it is not reported.
bool OpenHelp(const QString& programFolder);
