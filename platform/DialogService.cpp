/*
 * Shows message boxes and dialogs, or lets an installed script answer in their place. Most calls
 * pack their arguments into a DialogRequest, and the script is looked up afresh each time; without
 * one, the matching Qt dialog runs and its outcome is put into the same form as a script's reply.
 * The code after that point treats both alike. Functions that take a variable by reference use it
 * as the starting value and change it only when the user or script accepted, so on false the
 * caller still has what it passed in.
 */
#include "platform/DialogService.h"
#include "platform/DialogScript.h"
#include "platform/Logging.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <map>

namespace {

// This is null when no window of the program is active; the dialog then opens without a parent.
QWidget *parentWindow()
{
    return QApplication::activeWindow();
}

QMessageBox::Icon iconOf(MsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButtonOf(MsgDlgBtn button)
{
    switch (button) {
    case mbYes: return QMessageBox::Yes;
    case mbNo: return QMessageBox::No;
    case mbOK: return QMessageBox::Ok;
    case mbCancel: return QMessageBox::Cancel;
    case mbAbort: return QMessageBox::Abort;
    case mbRetry: return QMessageBox::Retry;
    case mbIgnore: return QMessageBox::Ignore;
    case mbNoToAll: return QMessageBox::NoToAll;
    case mbYesToAll: return QMessageBox::YesToAll;
    // Qt has no standard button for mbAll, so runMessageBox() adds that one by its text, and
    // mbDefault is no button at all.
    case mbAll:
    case mbDefault: break;
    }
    return QMessageBox::NoButton;
}

ModalResult runMessageBox(const DialogRequest &request)
{
    QMessageBox box(parentWindow());
    box.setIcon(iconOf(request.type));
    box.setWindowTitle(request.caption);
    // Without this Qt guesses the format, and a message that happens to contain tags would be
    // shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(Dialogs::displayText(request.text));
    // The result is looked up by button and not taken from exec(), because the All button has no
    // standard code that could be translated.
    std::map<QAbstractButton *, ModalResult> results;
    for (MsgDlgBtn b : allMsgDlgButtons) {
        if (!request.buttons.testFlag(b))
            continue;
        QPushButton *button = b == mbAll ? box.addButton(QObject::tr("&All"), QMessageBox::AcceptRole)
                                         : box.addButton(standardButtonOf(b));
        results[button] = modalResultOf(b);
        if (b == request.defaultButton)
            box.setDefaultButton(button);
        if (b == escapeButtonOf(request.buttons))
            box.setEscapeButton(button);
    }
    box.exec();
    const auto it = results.find(box.clickedButton());
    // If the box was closed without a button from the map, it counts as Escape.
    return it == results.end() ? escapeResultOf(request.buttons) : it->second;
}

ModalResult closedResult(const QDialog &dialog)
{
    // Qt's Rejected is 0, which is mrNone's number and not mrCancel's, so it is translated. Other
    // codes pass through: a dialog that ended with done(mrYes) gives mrYes.
    return dialog.result() == QDialog::Rejected ? mrCancel : ModalResult(dialog.result());
}

void closeWith(QDialog &dialog, ModalResult result)
{
    // OK and Cancel go through accept() and reject(), so what a dialog does in its own versions of
    // them runs as it would for a user. Other results have no such method and go to done().
    if (result == mrOk)
        dialog.accept();
    else if (result == mrCancel)
        dialog.reject();
    else
        dialog.done(result);
}

// Scripted modal dialog: shown (so its show-time set-up runs), handed to the
// script, then closed with the script's result unless it closed itself.
ModalResult scriptedModal(DialogScript &script, QDialog &dialog)
{
    DialogRequest request;
    request.kind = DialogKind::Modal;
    request.caption = dialog.windowTitle();
    request.dialog = &dialog;
    // show() does not clear the result as exec() does, so one left from an earlier run would
    // otherwise be returned if the dialog is hidden without setting a new one.
    dialog.setResult(0);
    dialog.show();
    const DialogReply reply = script.answer(request);
    // A dialog the script has closed already keeps its own result, whatever the reply says. If it
    // is still open, mrNone gives no result to close it with, so it is cancelled and a warning is
    // logged.
    if (dialog.isVisible()) {
        if (reply.result == mrNone) {
            qCWarning(lcPlatform, "A scripted modal dialog was left open by its script; it is cancelled");
            dialog.reject();
        } else {
            closeWith(dialog, reply.result);
        }
    }
    return closedResult(dialog);
}

bool accepted(const DialogReply &reply)
{
    return reply.result == mrOk;
}

// The script's answer when one is installed, else what the real dialog gives.
template <class Run>
DialogReply ask(const DialogRequest &request, Run run)
{
    // The real dialog is created inside run, so with a script installed none is ever built.
    if (DialogScript *script = Dialogs::installedScript())
        return script->answer(request);
    return run();
}

DialogRequest fileRequest(DialogKind kind, const QString &path, const QString &title, const QString &filter)
{
    DialogRequest request;
    request.kind = kind;
    request.text = path;
    request.caption = title;
    request.filter = filter;
    return request;
}

DialogReply filesReply(const QStringList &files)
{
    DialogReply reply;
    // Qt's file functions report a cancel as an empty name or an empty list. Dropping empty names
    // makes both the same: a list holding one empty string gives mrCancel, a list with one real
    // path gives mrOk.
    for (const QString &f : files)
        if (!f.isEmpty())
            reply.files << f;
    reply.result = reply.files.isEmpty() ? mrCancel : mrOk;
    return reply;
}

}

namespace Dialogs {

QString displayText(const QString &text)
{
    QString shown = text;
    // The pairs have to go first. "A\r\nB" becomes "A\nB" here; if single carriage returns were
    // replaced before, it would get two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

QString applicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

QString defaultCaption(MsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return applicationTitle();
}

ModalResult messageBox(MsgDlgType type, const QString &text, const QString &caption, MsgDlgButtons buttons,
                       MsgDlgBtn defaultButton)
{
    DialogRequest request;
    request.kind = DialogKind::MessageBox;
    request.type = type;
    request.text = text;
    // An empty caption is replaced by the one for the type, and an empty set of buttons by OK, so
    // a box can be answered. The default button is worked out from the final set.
    request.caption = caption.isEmpty() ? defaultCaption(type) : caption;
    request.buttons = buttons ? buttons : MsgDlgButtons(mbOK);
    request.defaultButton = defaultButtonOf(request.buttons, defaultButton);
    // The script gets the text with the caller's own line breaks; they are converted only for the
    // real box, in runMessageBox().
    if (DialogScript *script = installedScript())
        return script->answer(request).result;
    return runMessageBox(request);
}

ModalResult messageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons, MsgDlgBtn defaultButton)
{
    return messageBox(type, text, QString(), buttons, defaultButton);
}

void showMessage(const QString &text)
{
    messageBox(mtCustom, text, applicationTitle(), mbOK);
}

ModalResult showModal(QDialog &dialog)
{
    if (DialogScript *script = installedScript())
        return scriptedModal(*script, dialog);
    const int code = dialog.exec();
    return code == QDialog::Rejected ? mrCancel : ModalResult(code);
}

bool openFile(QString &fileName, const QString &title, const QString &filter)
{
    const DialogRequest request = fileRequest(DialogKind::OpenFile, fileName, title, filter);
    const DialogReply reply = ask(request, [&] {
        return filesReply(QStringList{QFileDialog::getOpenFileName(parentWindow(), title, fileName, filter)});
    });
    // The files are checked even after mrOk, because a script's reply does not pass through
    // filesReply() and may accept without naming one.
    if (!accepted(reply) || reply.files.isEmpty() || reply.files.first().isEmpty())
        return false;
    fileName = reply.files.first();
    return true;
}

bool openFiles(QStringList &fileNames, const QString &initialPath, const QString &title, const QString &filter)
{
    DialogRequest request = fileRequest(DialogKind::OpenFile, initialPath, title, filter);
    // Both open functions use the same kind of request; this flag tells a script that several
    // files may be given.
    request.multiSelect = true;
    const DialogReply reply = ask(request, [&] {
        return filesReply(QFileDialog::getOpenFileNames(parentWindow(), title, initialPath, filter));
    });
    if (!accepted(reply) || reply.files.isEmpty())
        return false;
    fileNames = reply.files;
    return true;
}

bool saveFile(QString &fileName, const QString &title, const QString &filter, const QString &defaultSuffix)
{
    const DialogRequest request = fileRequest(DialogKind::SaveFile, fileName, title, filter);
    const DialogReply reply = ask(request, [&] {
        // A dialog object is used in place of the static getSaveFileName() because that takes no
        // default suffix. With the suffix "txt", typing "report" gives "report.txt". On cancel the
        // empty DialogReply counts as refused, since its result starts as mrCancel.
        QFileDialog dialog(parentWindow(), title, fileName, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(defaultSuffix);
        return dialog.exec() == QDialog::Accepted ? filesReply(dialog.selectedFiles()) : DialogReply();
    });
    if (!accepted(reply) || reply.files.isEmpty() || reply.files.first().isEmpty())
        return false;
    fileName = reply.files.first();
    return true;
}

bool chooseFolder(QString &folder, const QString &title)
{
    const DialogRequest request = fileRequest(DialogKind::ChooseFolder, folder, title, QString());
    const DialogReply reply = ask(request, [&] {
        return filesReply(QStringList{QFileDialog::getExistingDirectory(parentWindow(), title, folder)});
    });
    if (!accepted(reply) || reply.files.isEmpty() || reply.files.first().isEmpty())
        return false;
    // Applied to the script's folder as well as the dialog's, so callers get the same form from
    // both.
    folder = Paths::withoutTrailingSeparator(reply.files.first());
    return true;
}

bool chooseColour(QColor &colour, const QString &title)
{
    DialogRequest request;
    request.kind = DialogKind::ChooseColour;
    request.caption = title;
    request.colour = colour;
    const DialogReply reply = ask(request, [&] {
        DialogReply r;
        r.colour = QColorDialog::getColor(colour, parentWindow(), title);
        // getColor() has no flag for a cancel but returns an invalid colour, so validity decides.
        r.result = r.colour.isValid() ? mrOk : mrCancel;
        return r;
    });
    if (!accepted(reply) || !reply.colour.isValid())
        return false;
    colour = reply.colour;
    return true;
}

bool chooseFont(QFont &font, const QString &title)
{
    DialogRequest request;
    request.kind = DialogKind::ChooseFont;
    request.caption = title;
    request.font = font;
    const DialogReply reply = ask(request, [&] {
        DialogReply r;
        bool ok = false;
        // On a cancel getFont() returns the initial font, which could also have been chosen, so
        // only ok tells the two apart.
        r.font = QFontDialog::getFont(&ok, font, parentWindow(), title);
        r.result = ok ? mrOk : mrCancel;
        return r;
    });
    if (!accepted(reply))
        return false;
    font = reply.font;
    return true;
}

bool inputQuery(const QString &caption, const QString &prompt, QString &value)
{
    DialogRequest request;
    request.kind = DialogKind::InputQuery;
    request.caption = caption;
    request.text = prompt;
    request.value = value;
    const DialogReply reply = ask(request, [&] {
        DialogReply r;
        bool ok = false;
        // An empty text comes back both from a cancel and from an empty box that was accepted. The
        // ok flag separates them, and in the second case value becomes empty.
        r.text = QInputDialog::getText(parentWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
        r.result = ok ? mrOk : mrCancel;
        return r;
    });
    if (!accepted(reply))
        return false;
    value = reply.text;
    return true;
}

}
