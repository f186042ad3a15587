/*
 * Finds help pages by building a file name in the help folder and checking that it exists. The
 * help file names set here are only stored and returned; no lookup uses them.
 */
#include "platform/HelpRouter.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace {

QString helpFileName;
QString popupFileName;

QString existingPage(const QString &baseName)
{
    const QString folder = HelpRouter::helpFolder();
    // The order matters: with both 12.html and 12.htm present, 12.html is returned.
    for (const char *suffix : {".html", ".htm"}) {
        const QString path = Paths::matchFileCase(folder + u'/' + baseName + QLatin1String(suffix));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

}

namespace HelpRouter {

void setHelpFile(const QString &fileName)
{
    helpFileName = fileName;
}

QString helpFile()
{
    return helpFileName;
}

void setPopupHelpFile(const QString &fileName)
{
    popupFileName = fileName;
}

QString popupHelpFile()
{
    return popupFileName;
}

QString helpFolder()
{
    return Paths::matchFileCase(Paths::programDir() + QStringLiteral("/help"));
}

QString topicFile(int context)
{
    // Context 1234 looks for the base name "1234"; 0 and negative numbers return empty without
    // touching the disk.
    return context > 0 ? existingPage(QString::number(context)) : QString();
}

QString contentsFile()
{
    return existingPage(QStringLiteral("index"));
}

QString missingTopicText(int context)
{
    return QStringLiteral("No help topic exists for context number %1.").arg(context);
}

QString missingContentsText()
{
    return QStringLiteral("The help contents are not installed.");
}

}
