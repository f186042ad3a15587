#pragma once
#include <QFlags>

// Results of message boxes and modal dialogs, with the desktop platform's
// values (mrOk is also QDialog::Accepted). A dialog closed without a choice of
// its own (close box, Escape, reject()) counts as mrCancel.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// The kind of a message box, which decides its icon and its default caption.
// mtCustom is the plain box: no icon, the application's title as caption.
enum MsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The buttons of a message box. mbDefault stands for "no button named" where a
// default button may be given.
enum MsgDlgBtn : unsigned {
    mbDefault = 0,
    mbYes = 0x1,
    mbNo = 0x2,
    mbOK = 0x4,
    mbCancel = 0x8,
    mbAbort = 0x10,
    mbRetry = 0x20,
    mbIgnore = 0x40,
    mbAll = 0x80,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
};
Q_DECLARE_FLAGS(MsgDlgButtons, MsgDlgBtn)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgDlgButtons)

inline constexpr MsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr MsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr MsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr MsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

// Every button in the order the boxes lay them out.
inline constexpr MsgDlgBtn allMsgDlgButtons[] = {mbYes,   mbNo,     mbOK,  mbCancel,  mbAbort,
                                                 mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll};

// The result a button gives when it is pressed.
constexpr ModalResult modalResultOf(MsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbDefault: break;
    }
    return mrNone;
}

// The default button of a box: the one asked for when the box has it, else OK,
// else Yes, else the first button of the box.
constexpr MsgDlgBtn defaultButtonOf(MsgDlgButtons buttons, MsgDlgBtn wanted = mbDefault)
{
    if (wanted != mbDefault && buttons.testFlag(wanted))
        return wanted;
    if (buttons.testFlag(mbOK))
        return mbOK;
    if (buttons.testFlag(mbYes))
        return mbYes;
    for (MsgDlgBtn b : allMsgDlgButtons)
        if (buttons.testFlag(b))
            return b;
    return mbDefault;
}

// The button that Escape presses: Cancel, else Abort, else No, else OK
// (mbDefault when the box has none of them). Abort comes before No because in
// a Yes/No/Abort box No still goes on with the action and Abort drops it.
constexpr MsgDlgBtn escapeButtonOf(MsgDlgButtons buttons)
{
    if (buttons.testFlag(mbCancel))
        return mbCancel;
    if (buttons.testFlag(mbAbort))
        return mbAbort;
    if (buttons.testFlag(mbNo))
        return mbNo;
    if (buttons.testFlag(mbOK))
        return mbOK;
    return mbDefault;
}

// What a box gives when it is closed without a button: Escape's button, or
// mrCancel when there is none.
constexpr ModalResult escapeResultOf(MsgDlgButtons buttons)
{
    const MsgDlgBtn b = escapeButtonOf(buttons);
    return b == mbDefault ? mrCancel : modalResultOf(b);
}
