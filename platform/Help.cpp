/*
 * Shows help pages that HelpRouter finds, and tells the user in a box when a page is missing or
 * fails to open. Pages go through one replaceable opener shared by the process. Pop-up topics skip
 * it: their page is read at once and stored in the widget.
 */
#include "platform/Help.h"
#include "platform/DialogService.h"
#include "platform/HelpRouter.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QWhatsThis>
#include <QWidget>

namespace {

Help::UrlOpener &opener()
{
    static Help::UrlOpener current;
    return current;
}

bool openPage(const QString &page)
{
    const QUrl url = QUrl::fromLocalFile(page);
    // An empty opener means the desktop's handler; either one's false result brings up the
    // warning.
    const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
    if (!opened)
        Dialogs::messageBox(mtWarning, QStringLiteral("The help page \"%1\" could not be opened.").arg(page),
                            QString(), mbOK);
    return opened;
}

}

namespace Help {

bool showContext(int context)
{
    const QString page = HelpRouter::topicFile(context);
    if (page.isEmpty()) {
        Dialogs::messageBox(mtInformation, HelpRouter::missingTopicText(context), QString(), mbOK);
        return false;
    }
    return openPage(page);
}

bool showContents()
{
    const QString page = HelpRouter::contentsFile();
    if (page.isEmpty()) {
        Dialogs::messageBox(mtInformation, HelpRouter::missingContentsText(), QString(), mbOK);
        return false;
    }
    return openPage(page);
}

void enterWhatsThisMode()
{
    if (!QWhatsThis::inWhatsThisMode())
        QWhatsThis::enterWhatsThisMode();
}

void setWhatsThisContext(QWidget *widget, int context)
{
    if (!widget)
        return;
    widget->setProperty("helpContext", context);
    QString text;
    QFile page(HelpRouter::topicFile(context));
    // Without a page for the number the file name is empty, and no open is tried. A page that
    // can't be read or is blank ends in the same missing-topic text.
    if (!page.fileName().isEmpty() && page.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(page.readAll());
    if (text.trimmed().isEmpty())
        text = HelpRouter::missingTopicText(context);
    widget->setWhatsThis(text);
}

UrlOpener setUrlOpener(UrlOpener replacement)
{
    // The old opener is moved out before the new one takes its place, so a caller can hand it back
    // later to restore it.
    UrlOpener previous = std::move(opener());
    opener() = std::move(replacement);
    return previous;
}

}
