/*
 * Keeps the script that answers dialogs in the user's place and puts requests and results into
 * words. One pointer serves the whole program; installScript() swaps it and hands back the former
 * one, so a caller can restore that afterwards and installations can be nested.
 */
#include "platform/DialogScript.h"

#include <QDialog>

namespace {
// Not owned: nothing here deletes a script, so it has to live until another one, or nullptr, is
// installed.
constinit DialogScript *current = nullptr;
}

namespace Dialogs {

DialogScript *installScript(DialogScript *script)
{
    DialogScript *previous = current;
    current = script;
    return previous;
}

DialogScript *installedScript()
{
    return current;
}

DialogReply cancelReply(const DialogRequest &request)
{
    DialogReply reply;
    // The result of escaping from a message box depends on its buttons; the other kinds have a
    // plain cancel. No files or text are filled in.
    reply.result = request.kind == DialogKind::MessageBox ? escapeResultOf(request.buttons) : mrCancel;
    return reply;
}

QString kindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::MessageBox: return QStringLiteral("message box");
    case DialogKind::Modal: return QStringLiteral("modal dialog");
    case DialogKind::OpenFile: return QStringLiteral("open-file dialog");
    case DialogKind::SaveFile: return QStringLiteral("save-file dialog");
    case DialogKind::ChooseFolder: return QStringLiteral("folder dialog");
    case DialogKind::ChooseColour: return QStringLiteral("colour dialog");
    case DialogKind::ChooseFont: return QStringLiteral("font dialog");
    case DialogKind::InputQuery: return QStringLiteral("input box");
    }
    return QString();
}

QString typeName(MsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("warning");
    case mtError: return QStringLiteral("error");
    case mtInformation: return QStringLiteral("information");
    case mtConfirmation: return QStringLiteral("confirmation");
    case mtCustom: return QStringLiteral("plain");
    }
    return QString();
}

QString resultName(ModalResult result)
{
    // Indexed by the result's value, so the order must match the ModalResult numbers: 6 gives
    // "mrYes". A value beyond the table, such as 42, gives "result 42".
    static const char *const names[] = {"mrNone", "mrOk",  "mrCancel", "mrAbort",   "mrRetry",   "mrIgnore",
                                        "mrYes",  "mrNo",  "mrAll",    "mrNoToAll", "mrYesToAll"};
    if (result >= mrNone && result <= mrYesToAll)
        return QLatin1String(names[result]);
    return QStringLiteral("result %1").arg(int(result));
}

QString describe(const DialogRequest &request)
{
    QString text = kindName(request.kind);
    if (request.kind == DialogKind::MessageBox)
        text += QStringLiteral(" (%1)").arg(typeName(request.type));
    if (request.kind == DialogKind::Modal && request.dialog)
        text += QStringLiteral(" %1").arg(QLatin1String(request.dialog->metaObject()->className()));
    if (!request.caption.isEmpty())
        text += QStringLiteral(" [%1]").arg(request.caption);
    if (!request.text.isEmpty()) {
        QString shown = request.text;
        // Line breaks are spelled out so that the description stays on one line. An error box
        // captioned Error with the text A, line feed, B gives: message box (error) [Error] "A\nB".
        shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
        text += QStringLiteral(" \"%1\"").arg(shown);
    }
    return text;
}

}
