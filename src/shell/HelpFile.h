// Help for the title strip's Help button: Quillory.chm when the desktop has an application for
// its type, otherwise the same pages as HTML in the browser. Few Linux desktops open .chm files.
#pragma once

#include <QString>

enum class HelpRoute { CompiledHelp, HtmlPages, NotFound };

// Which form of the help to open. The compiled file wins when a viewer is registered for it, or
// when it is all there is (the user is told when nothing opens it); the HTML pages otherwise. NotFound only when neither exists.
HelpRoute ChooseHelpRoute(bool compiledHelpExists, bool viewerRegistered, bool htmlPagesExist);

// programFolder + "/Quillory.chm" and programFolder + "/help/index.html".
QString CompiledHelpPath(const QString& programFolder);
QString HtmlHelpPath(const QString& programFolder);

// The help file of programFolder to open, by ChooseHelpRoute; empty when there is none.
QString HelpFileToOpen(const QString& programFolder);
