/*
 * Picks the help file to open from the program folder. HelpFileToOpen checks whether the compiled
 * file and the HTML index exist, asks the desktop about a viewer only when both do, and lets
 * ChooseHelpRoute decide. The two path helpers give the fixed locations.
 */
#include "shell/HelpFile.h"

#include "shell/DesktopApplications.h"

#include <QFileInfo>

HelpRoute ChooseHelpRoute(bool compiledHelpExists, bool viewerRegistered, bool htmlPagesExist)
{
    // Example: a compiled file, no viewer and no pages gives CompiledHelp; with the pages present
    // as well, it falls through to HtmlPages.
    if (compiledHelpExists && (viewerRegistered || !htmlPagesExist))
        return HelpRoute::CompiledHelp;
    if (htmlPagesExist)
        return HelpRoute::HtmlPages;
    return HelpRoute::NotFound;
}

QString CompiledHelpPath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/Quillory.chm");
}

QString HtmlHelpPath(const QString& programFolder)
{
    return programFolder + QStringLiteral("/help/index.html");
}

QString HelpFileToOpen(const QString& programFolder)
{
    const QString compiled = CompiledHelpPath(programFolder);
    const QString pages = HtmlHelpPath(programFolder);
    const bool compiledExists = QFileInfo(compiled).isFile();
    const bool pagesExist = QFileInfo(pages).isFile();
    // Asked only when there is a choice to make: the lookup reads every desktop file.
    const bool viewer = compiledExists && pagesExist && ApplicationRegisteredFor(compiled);
    switch (ChooseHelpRoute(compiledExists, viewer, pagesExist)) {
    case HelpRoute::CompiledHelp:
        return compiled;
    case HelpRoute::HtmlPages:
        return pages;
    case HelpRoute::NotFound:
        break;
    }
    return {};
}
