#pragma once
#include "core/DesktopAlertButtons.h"
#include "core/DesktopAlertSettings.h"
#include "core/DesktopAlertTypes.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <memory>

class AlertSound;
class DesktopAlertImages;
class QMenu;
class TJvCustomDesktopAlertStyleHandler;
class TJvDesktopAlertButton;
class TJvDesktopAlertStack;
class TJvFormDesktopAlert;

// A desktop alert: a small pop-up at a corner of the screen (or at a point
// of the caller's choice) with a header, a message, a picture, a row of image
// buttons and a close button, opened and closed with an animation. The caller
// configures it (set AlertStyle before the timing in StyleOptions), then
// shows it with Execute; alerts open at one corner are stacked.
//
//   auto *alert = new TJvDesktopAlert(owner);
//   alert->AutoFree = true;
//   alert->Location().SetHeight(100);
//   alert->SetAlertStyle(asCenterGrow);
//   alert->StyleOptions()->SetDisplayDuration(0);          // stays until closed
//   alert->HeaderText = QStringLiteral("Diary Reminder");
//   auto *button = alert->Buttons().Add();
//   button->Tag = 999;
//   button->OnClick = [](TJvDesktopAlertButton *b) { ... b->AlarmID ... };
//   alert->Execute();
//
// OnClose tells why the window closed: a handler that acts on the user's
// dismissal (deleting a read note) checks for TJvDesktopAlertCloseReason::User
// and leaves things be when the program closed the alert.
class TJvDesktopAlert : public QObject
{
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(TJvDesktopAlert *sender)>;
    using CloseEvent = std::function<void(TJvDesktopAlert *sender, TJvDesktopAlertCloseReason reason)>;
    using ButtonEvent = std::function<void(TJvDesktopAlertButton *sender)>;

    // The alert is a child of its owner, where callers find it again
    // (owner->findChildren<TJvDesktopAlert *>()).
    explicit TJvDesktopAlert(QObject *owner = nullptr);
    ~TJvDesktopAlert() override;

    // Shows the alert: sound (when set), size and place, options, texts,
    // colours and buttons, then the window with its opening animation, and
    // joins the stack. A showing alert is closed first.
    void Execute();
    // Nothing unless showing. Immediate closes the window at once; otherwise
    // its closing animation starts (and with a closing interval of 0 stands
    // still).
    void Close(bool Immediate);
    bool Showing() const;

    // The stack it joins; null while the shared stack is used.
    TJvDesktopAlertStack *AlertStack() const;
    void SetAlertStack(TJvDesktopAlertStack *stack);
    // The stack in use: its own, or the shared one.
    TJvDesktopAlertStack *ActiveStack() const;

    TJvAlertStyle AlertStyle() const { return m_alertStyle; }
    // A new style replaces StyleOptions with that style's defaults.
    void SetAlertStyle(TJvAlertStyle style);
    TJvCustomDesktopAlertStyleHandler *StyleOptions() const { return m_styleHandler; }
    // Copies the given handler's values into the current one.
    void SetStyleOptions(const TJvCustomDesktopAlertStyleHandler &source);

    TJvDesktopAlertOptions Options() const { return m_options; }
    // A set without daoCanMove loses daoCanMoveAnywhere.
    void SetOptions(TJvDesktopAlertOptions options);

    QString MessageText() const { return m_messageText; }
    // Shown at once on a showing alert.
    void SetMessageText(const QString &text);

    TJvDesktopAlertColors &Colors() { return m_colors; }
    void SetColors(const TJvDesktopAlertColors &colors) { m_colors.Assign(colors); }
    TJvDesktopAlertButtons &Buttons() { return m_buttons; }
    void SetButtons(const TJvDesktopAlertButtons &buttons) { m_buttons.Assign(buttons); }
    // Changed through its own setters only.
    TJvDesktopAlertLocation &Location() { return m_location; }

    Qt::LayoutDirection BiDiMode() const;
    void SetBiDiMode(Qt::LayoutDirection mode);

    // The close button's handler; without one the button closes the window.
    ButtonEvent OnCloseButtonClick() const { return m_onCloseButtonClick; }
    void SetOnCloseButtonClick(ButtonEvent handler);

    bool AutoFocus = false;   // false: showing takes neither focus nor activation
    bool AutoFree = false;    // true: window and component free themselves after the close
    QString HeaderText;
    QFont HeaderFont;         // bold by default
    QFont Font;               // the message's font and the window's
    QString Hint;
    bool ShowHint = false;
    QPixmap Image;
    QPointer<DesktopAlertImages> Images;
    QPointer<QMenu> DropDownMenu;
    QPointer<QMenu> PopupMenu;
    // The alert sound, played before the window shows; none by default.
    QPointer<AlertSound> Sound;
    int Tag = 0;

    NotifyEvent OnShow;
    CloseEvent OnClose;       // after the window has closed; not when the component is destroyed
    NotifyEvent OnMouseEnter;
    NotifyEvent OnMouseLeave;
    NotifyEvent OnMessageClick;   // only with daoCanClick

    // The window (null once an auto-freed alert has closed) and the user
    // buttons of the last show.
    TJvFormDesktopAlert *Window() const;
    const QList<TJvDesktopAlertButton *> &UserButtons() const { return m_userButtons; }
    // Why the window last closed (User before any close).
    TJvDesktopAlertCloseReason LastCloseReason() const { return m_lastCloseReason; }

private:
    void locationChanged();
    void place();
    void wireWindow();
    void copyToWindow();
    void makeUserButtons();
    void showWindow();
    void windowClosed(TJvDesktopAlertCloseReason reason);
    void windowMovedByUser();

    QPointer<TJvFormDesktopAlert> m_window;
    QPointer<TJvDesktopAlertStack> m_ownStack;
    QPointer<TJvDesktopAlertStack> m_stackJoined;   // where the window was added at its show
    QPointer<TJvCustomDesktopAlertStyleHandler> m_styleHandler;
    TJvAlertStyle m_alertStyle = asFade;
    TJvDesktopAlertOptions m_options = allDesktopAlertOptions();
    QString m_messageText;
    TJvDesktopAlertColors m_colors;
    TJvDesktopAlertButtons m_buttons;
    TJvDesktopAlertLocation m_location;
    ButtonEvent m_onCloseButtonClick;
    QList<TJvDesktopAlertButton *> m_userButtons;
    TJvDesktopAlertCloseReason m_lastCloseReason = TJvDesktopAlertCloseReason::User;
    bool m_destroying = false;
};
