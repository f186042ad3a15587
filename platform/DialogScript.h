#pragma once
#include "platform/MessageTypes.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QDialog;

// The hook through which tests answer every box and dialog of the dialog
// service. While a script is installed no real box or dialog is shown: each
// one becomes a request, and the script's reply is what the caller gets.
enum class DialogKind { MessageBox, Modal, OpenFile, SaveFile, ChooseFolder, ChooseColour, ChooseFont, InputQuery };

struct DialogRequest
{
    DialogKind kind = DialogKind::MessageBox;
    MsgDlgType type = mtCustom;     // message boxes
    QString text;                   // message text as given (line breaks as the caller wrote them);
                                    // the input box's prompt; a file dialog's initial path
    QString caption;                // the window title
    MsgDlgButtons buttons;          // message boxes
    MsgDlgBtn defaultButton = mbDefault;
    QString filter;                 // file dialogs
    QString value;                  // the input box's initial value
    bool multiSelect = false;       // open file
    QColor colour;                  // the colour dialog's initial colour
    QFont font;                     // the font dialog's initial font
    QDialog *dialog = nullptr;      // modal dialogs: the program's dialog, shown
};

struct DialogReply
{
    // Message boxes: the button pressed. Modal dialogs: the result the dialog
    // is closed with (mrNone when the script already closed it, e.g. by
    // clicking its OK button). Common dialogs and the input box: mrOk when the
    // user accepted, anything else when they cancelled.
    ModalResult result = mrCancel;
    QStringList files;              // open file (one or more), save file, folder
    QString text;                   // input box
    QColor colour;
    QFont font;
};

class DialogScript
{
public:
    virtual ~DialogScript() = default;
    virtual DialogReply answer(const DialogRequest &request) = 0;
};

namespace Dialogs {

// Installs a script (nullptr: none) and returns the one installed before.
DialogScript *installScript(DialogScript *script);
DialogScript *installedScript();

// What a request gives when nobody answers it: the box's Escape result, or a
// cancelled dialog.
DialogReply cancelReply(const DialogRequest &request);

// "message box (warning) \"text\"" and the like, for failure messages.
QString describe(const DialogRequest &request);
QString kindName(DialogKind kind);
QString typeName(MsgDlgType type);
QString resultName(ModalResult result);

}
