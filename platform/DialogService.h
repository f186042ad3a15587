#pragma once
#include "platform/MessageTypes.h"

#include <QString>
#include <QStringList>

class QColor;
class QDialog;
class QFont;

// The one way the program shows message boxes and modal dialogs, so that
// tests can answer each of them by script (platform/DialogScript.h). Texts may
// hold "\r\n", "\r" or "\n" line breaks; each shows as a line break. Boxes show
// their text as plain text, never as markup.
namespace Dialogs {

// A message box of the given kind. An empty caption gives the kind's own
// caption ("Warning", "Error", "Information", "Confirm"; the application's
// title for a plain box). No buttons means OK. mbDefault as default button
// means OK, else Yes, else the first button. Escape presses Cancel, else Abort,
// else No, else OK (escapeResultOf(buttons)).
ModalResult messageBox(MsgDlgType type, const QString &text, const QString &caption, MsgDlgButtons buttons,
                       MsgDlgBtn defaultButton = mbDefault);
// The platform's MessageDlg(text, type, buttons): the kind's own caption.
ModalResult messageDlg(const QString &text, MsgDlgType type, MsgDlgButtons buttons,
                       MsgDlgBtn defaultButton = mbDefault);
// The platform's ShowMessage(text): a plain box with OK, titled with the
// application's title.
void showMessage(const QString &text);

// Shows one of the program's dialogs modally and returns its result: the
// code it was closed with (done(mrYes) gives mrYes, accept() mrOk), mrCancel
// when it was rejected or closed by its close box.
ModalResult showModal(QDialog &dialog);

// The common dialogs. Each returns true when the user accepted and then sets
// its in-out value; on cancel the value is left as it was. A file dialog's
// value on entry is the initial folder or file; filters are in Qt's form
// ("Text files (*.txt);;All files (*)").
bool openFile(QString &fileName, const QString &title = QString(), const QString &filter = QString());
bool openFiles(QStringList &fileNames, const QString &initialPath, const QString &title = QString(),
               const QString &filter = QString());
// defaultSuffix ("pdf") is added to a name typed without one.
bool saveFile(QString &fileName, const QString &title = QString(), const QString &filter = QString(),
              const QString &defaultSuffix = QString());
bool chooseFolder(QString &folder, const QString &title = QString());
bool chooseColour(QColor &colour, const QString &title = QString());
bool chooseFont(QFont &font, const QString &title = QString());
// The platform's InputQuery(caption, prompt, value).
bool inputQuery(const QString &caption, const QString &prompt, QString &value);

// The text as a box shows it: "\r\n" and "\r" become "\n".
QString displayText(const QString &text);
QString defaultCaption(MsgDlgType type);
// The application's title (its display name), caption of plain boxes.
QString applicationTitle();

}
