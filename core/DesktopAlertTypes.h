#pragma once
#include <QFlags>

// The value types of the desktop alert component (DesktopAlert.h) and its
// window (DesktopAlertWindow.h).

// How an alert opens and closes.
enum TJvAlertStyle { asFade, asCenterGrow };

// Where an alert stands on the screen: a corner of the work area, the
// component's own Left and Top (dapCustom), or centred.
enum TJvDesktopAlertPosition {
    dapTopLeft,
    dapTopRight,
    dapBottomLeft,
    dapBottomRight,
    dapCustom,
    dapDesktopCenter,
    dapMainFormCenter,
    dapOwnerFormCenter,
    dapActiveFormCenter
};

// True for the four corner positions, the only ones a stack lays out.
constexpr bool isCornerPosition(TJvDesktopAlertPosition position)
{
    return position == dapTopLeft || position == dapTopRight || position == dapBottomLeft
           || position == dapBottomRight;
}

enum TJvDesktopAlertOption {
    daoCanClick = 0x1,          // a click on the message text runs OnMessageClick
    daoCanMove = 0x2,           // the strip at the top drags the window
    daoCanMoveAnywhere = 0x4,   // any place without a control drags it (needs daoCanMove)
    daoCanClose = 0x8           // the close button and Alt+F4 close it
};
Q_DECLARE_FLAGS(TJvDesktopAlertOptions, TJvDesktopAlertOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TJvDesktopAlertOptions)

constexpr TJvDesktopAlertOptions allDesktopAlertOptions()
{
    return TJvDesktopAlertOptions(daoCanClick | daoCanMove | daoCanMoveAnywhere | daoCanClose);
}

// What a button of the alert window draws.
enum TJvDesktopAlertButtonType {
    abtArrowLeft,
    abtArrowRight,
    abtClose,
    abtMaximize,
    abtMinimize,
    abtDropDown,
    abtDropDownChevron,
    abtRestore,
    abtImage
};

// Why an alert's window closed; OnClose receives it, so that a handler can
// tell the user's own close from one made by the program (a note alert must
// not act as if read when the program clears the screen at log-off).
enum class TJvDesktopAlertCloseReason {
    User,        // the close button, the close action (Alt+F4) or the window system's close
    Expired,     // the alert's own closing animation ran out (display time over, pointer gone)
    Program,     // the program's Close(false): the closing animation it started ran out
    Immediate    // the program's Close(true), or a new Execute of a showing alert
};

constexpr bool closedByUser(TJvDesktopAlertCloseReason reason)
{
    return reason == TJvDesktopAlertCloseReason::User;
}
