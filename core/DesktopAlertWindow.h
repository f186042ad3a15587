#pragma once
#include "core/DesktopAlertTypes.h"

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QTimer;
class TJvCustomDesktopAlertStyleHandler;
class TJvDesktopAlertButton;

// The alert's pop-up window: a frameless tool window that stays on top and,
// unless the alert may take the focus, never takes it. It shows a picture, a
// bold header and the message under a caption strip, a drop-down button
// (when it has a menu), a close button and the alert's image buttons along
// the bottom, and runs the opening and closing animation of its style
// handler. The component (DesktopAlert.h) configures it at each show and
// hears of it through the callbacks below.
class TJvFormDesktopAlert : public QWidget
{
    Q_OBJECT

public:
    static constexpr int PointerInterval = 200;   // ms between looks at the pointer

    TJvFormDesktopAlert();
    ~TJvFormDesktopAlert() override;

    // Callbacks set by the component.
    std::function<void()> OnShown;
    std::function<void(TJvDesktopAlertCloseReason reason)> OnClosed;
    std::function<void()> OnPointerEntered;
    std::function<void()> OnPointerLeft;
    std::function<void()> OnMovedByUser;
    std::function<void()> OnMessageClicked;

    // Behaviour flags, from the component's options at each show.
    void SetFlags(bool movableByStrip, bool movableAnywhere, bool closable, bool clickable);
    bool MovableByStrip() const { return m_movableByStrip; }
    bool MovableAnywhere() const { return m_movableAnywhere; }
    bool Closable() const { return m_closable; }
    bool Clickable() const { return m_clickable; }
    // Whether the window may take activation and the keyboard focus. A
    // window that may not gives an activation that the platform forces on it
    // back to the window that was active before its show.
    void SetMayActivate(bool value);
    bool MayActivate() const { return m_mayActivate; }
    void SetActivationReturn(QWidget *window);

    // The colours, from the component at each show.
    QColor WindowFrom, WindowTo, CaptionFrom, CaptionTo, Frame;

    void SetHeaderText(const QString &text);
    void SetMessageText(const QString &text);
    void SetPicture(const QPixmap &picture);
    void SetDropDownMenu(QMenu *menu);
    QMenu *DropDownMenu() const;

    void SetStyleHandler(TJvCustomDesktopAlertStyleHandler *handler);
    TJvCustomDesktopAlertStyleHandler *StyleHandler() const;

    // True while the pointer rests over the window (the stack leaves such a
    // window where it is).
    bool MouseInside() const { return m_mouseInside; }

    // Closes the window at once, stopping any animation: hides it and tells
    // the component why. Nothing when it is not showing.
    void CloseAlert(TJvDesktopAlertCloseReason reason);
    // Starts the closing animation; when it runs out, the window closes for
    // the given reason.
    void StartClosing(TJvDesktopAlertCloseReason reason = TJvDesktopAlertCloseReason::Expired);
    // The end of the closing animation (called by the style handler).
    void ClosingAnimationFinished();

    // Used by the style handlers: the window's opacity (0..255, where the
    // platform offers it) and the part of it that is visible.
    void SetAlertOpacity(quint8 alpha);
    void SetVisibleRect(const QRect &rect);

    // Used by the stack: moves the window unless it stands there already or
    // the pointer rests over it; such a move is not a move by the user.
    void MoveAlertTo(const QPoint &topLeft);

    // The corner the window was shown at (the stack lays out only the
    // windows shown at its own corner).
    TJvDesktopAlertPosition ShownPosition = dapBottomRight;

    // Runs a user button's item handler: the closing interval is held at 0
    // meanwhile (so a closing animation stands still while the handler runs a
    // dialog), then restored, and the closing starts when the pointer is gone.
    void UserButtonClicked(TJvDesktopAlertButton *button);

    // One tick of the pointer timer: notes whether the pointer is inside and
    // starts the closing once the display time has run out and it is gone.
    void PointerTimerTick();
    const QTimer *PointerTimer() const { return m_pointerTimer; }

    // The parts, reachable for the component and for tests.
    QLabel *Picture() const { return m_picture; }
    QLabel *HeaderLabel() const { return m_header; }
    QLabel *MessageLabel() const { return m_message; }
    TJvDesktopAlertButton *CloseButton() const { return m_closeButton; }
    TJvDesktopAlertButton *DropDownButton() const { return m_dropDownButton; }
    QAction *CloseAction() const { return m_closeAction; }

    // The label text of a caption or message: "&&" shows one ampersand, a
    // single "&" marks a shortcut letter and is not shown; line breaks of any
    // kind become new lines.
    static QString labelText(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyWindowFlags();
    void layOut();
    void placeTopButtons();
    void runHoldingClose(const std::function<void()> &handler);
    void dropDownClicked();
    void dropDownClosed();
    void setHotTrack(bool on);
    bool pointerOverWindow() const;
    bool onDragArea(const QPoint &pos) const;

    QAction *m_closeAction = nullptr;
    QTimer *m_pointerTimer = nullptr;
    std::optional<unsigned> m_savedEndInterval;   // while the drop-down menu is open
    QLabel *m_picture = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_header = nullptr;
    TJvDesktopAlertButton *m_dropDownButton = nullptr;
    TJvDesktopAlertButton *m_closeButton = nullptr;
    QPointer<QMenu> m_dropDownMenu;
    QPointer<QWidget> m_activationReturn;
    QPointer<TJvCustomDesktopAlertStyleHandler> m_handler;
    QPixmap m_pictureImage;

    bool m_movableByStrip = true;
    bool m_movableAnywhere = true;
    bool m_closable = true;
    bool m_clickable = true;
    bool m_mouseInside = false;
    bool m_mayActivate = false;

    bool m_stackMoving = false;                  // a move by the stack, not the user
    TJvDesktopAlertCloseReason m_closingReason = TJvDesktopAlertCloseReason::Expired;
    std::optional<QPoint> m_dragOffset;          // pointer offset while dragged by hand
};
