/*
 * Drives a pop-up alert window: it holds the settings, and Execute places the window, wires its
 * callbacks, copies the contents, shows it and adds it to a stack of alerts. The window reports
 * back through those callbacks, with windowClosed and windowMovedByUser doing the follow-up work.
 * Position is shared between the alert and its stack and is brought into line by locationChanged.
 * Handlers run from here may close or destroy the alert, hence the repeated checks of m_window and
 * the deferred deletions.
 */
#include "core/DesktopAlert.h"

#include "core/AlertSound.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertImages.h"
#include "core/DesktopAlertStack.h"
#include "core/DesktopAlertStyles.h"
#include "core/DesktopAlertWindow.h"
#include "platform/Guarded.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>

namespace {

// A pitch of 22 with a width of 21 leaves one pixel between buttons; the first three start at x =
// 2, 24 and 46.
constexpr int UserButtonSize = 21;
constexpr int UserButtonLeft = 2;
constexpr int UserButtonPitch = 22;
constexpr int UserButtonBottomGap = 23;   // top = window height - 23

// Centres by halving the spare room: a width of 300 in bounds 1920 wide from 0 starts at 810. A
// window larger than the bounds starts outside them.
QPoint centredOn(const QRect &bounds, int width, int height)
{
    return QPoint(bounds.left() + (bounds.width() - width) / 2, bounds.top() + (bounds.height() - height) / 2);
}

// The program's main window: the first visible top-level main window.
QWidget *mainWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

}

// The window gets no parent, so the destructor has to delete it. SetAlertStyle makes the first
// style handler even if the style is already asFade, because no handler exists yet.
TJvDesktopAlert::TJvDesktopAlert(QObject *owner) : QObject(owner), m_window(new TJvFormDesktopAlert)
{
    Font = QApplication::font();
    HeaderFont = Font;
    HeaderFont.setBold(true);
    m_location.OnChange = [this](TJvDesktopAlertChangePersistent *) { locationChanged(); };
    SetAlertStyle(asFade);
    m_options = allDesktopAlertOptions();
}

TJvDesktopAlert::~TJvDesktopAlert()
{
    // Set first, so that windowClosed stops early if it is still reached. The callbacks are
    // cleared before CloseAlert because they capture this object, which is going away. The stack
    // is therefore left here by hand, not in windowClosed.
    m_destroying = true;
    if (TJvFormDesktopAlert *window = m_window) {
        window->OnShown = nullptr;
        window->OnClosed = nullptr;
        window->OnPointerEntered = nullptr;
        window->OnPointerLeft = nullptr;
        window->OnMovedByUser = nullptr;
        window->OnMessageClicked = nullptr;
        window->CloseAlert(TJvDesktopAlertCloseReason::Immediate);
        if (m_stackJoined)
            m_stackJoined->Remove(window);
        delete window;
    }
}

TJvFormDesktopAlert *TJvDesktopAlert::Window() const
{
    return m_window;
}

bool TJvDesktopAlert::Showing() const
{
    return m_window && m_window->isVisible();
}

TJvDesktopAlertStack *TJvDesktopAlert::AlertStack() const
{
    return m_ownStack;
}

TJvDesktopAlertStack *TJvDesktopAlert::ActiveStack() const
{
    // The alert's own stack goes before the shared one.
    return m_ownStack ? m_ownStack.data() : TJvDesktopAlertStack::Shared();
}

void TJvDesktopAlert::SetAlertStack(TJvDesktopAlertStack *stack)
{
    // Stored before the position is set, so that a change notice reaching locationChanged already
    // sees the new stack and finds both positions equal.
    m_ownStack = stack;
    if (stack)
        m_location.SetPosition(stack->Position());
}

// With the shared stack the last position set on any alert becomes the
// stack's; an alert's own stack gives its position to the alert.
void TJvDesktopAlert::locationChanged()
{
    // Equal positions end the exchange. This also stops the recursion when SetPosition below
    // reports its change back to this function.
    TJvDesktopAlertStack *stack = ActiveStack();
    if (!stack || m_location.Position() == stack->Position())
        return;
    if (m_ownStack)
        m_location.SetPosition(stack->Position());
    else
        stack->SetPosition(m_location.Position());
}

void TJvDesktopAlert::SetAlertStyle(TJvAlertStyle style)
{
    // Setting the same style again keeps the handler and the options given to it. A real change
    // makes a new handler, so SetStyleOptions has to be called again after it.
    if (style == m_alertStyle && m_styleHandler)
        return;
    if (m_styleHandler) {
        // It may be the one whose tick is running now: stopped at once, freed later.
        m_styleHandler->Stop();
        m_styleHandler->deleteLater();
    }
    m_alertStyle = style;
    if (style == asCenterGrow)
        m_styleHandler = new TJvCenterGrowAlertStyleHandler(m_window, this);
    else
        m_styleHandler = new TJvFadeAlertStyleHandler(m_window, this);
    if (m_window)
        m_window->SetStyleHandler(m_styleHandler);
}

void TJvDesktopAlert::SetStyleOptions(const TJvCustomDesktopAlertStyleHandler &source)
{
    if (m_styleHandler)
        m_styleHandler->Assign(source);
}

void TJvDesktopAlert::SetOptions(TJvDesktopAlertOptions options)
{
    // Moving anywhere makes no sense without moving at all, so the wider option falls with the
    // narrower one. The window receives the options in wireWindow, at the next Execute.
    if (!options.testFlag(daoCanMove))
        options &= ~TJvDesktopAlertOptions(daoCanMoveAnywhere);
    m_options = options;
}

void TJvDesktopAlert::SetMessageText(const QString &text)
{
    // Passed on at once, so a visible alert changes its message; the header text waits for
    // copyToWindow at the next Execute.
    m_messageText = text;
    if (m_window)
        m_window->SetMessageText(text);
}

Qt::LayoutDirection TJvDesktopAlert::BiDiMode() const
{
    return m_window ? m_window->layoutDirection() : QApplication::layoutDirection();
}

void TJvDesktopAlert::SetBiDiMode(Qt::LayoutDirection mode)
{
    if (m_window)
        m_window->setLayoutDirection(mode);
}

void TJvDesktopAlert::SetOnCloseButtonClick(ButtonEvent handler)
{
    // Takes effect at the next Execute. An empty handler brings back the standard behaviour,
    // closing through the window's own action.
    m_onCloseButtonClick = std::move(handler);
}

// Showing ---------------------------------------------------------------------------

void TJvDesktopAlert::Execute()
{
    if (!m_window)
        return;   // an auto-freed alert that has closed is not shown again
    // A visible alert is closed and shown anew. Closing runs OnClose and, with AutoFree, gives the
    // window up, so m_window has to be tested again.
    if (m_window->isVisible()) {
        m_window->CloseAlert(TJvDesktopAlertCloseReason::Immediate);
        if (!m_window)
            return;
    }
    if (Sound)
        Sound->Play();
    // The position agreement first, so that the window is placed at the
    // position its stack lays out.
    locationChanged();
    // The order matters: place gives the window the height from which makeUserButtons works out
    // its top edge, and callbacks and contents must be ready before the window shows.
    place();
    wireWindow();
    copyToWindow();
    makeUserButtons();
    showWindow();
    // The stack joined is remembered, so that the window later leaves this very stack even if
    // SetAlertStack has chosen another meanwhile.
    m_stackJoined = ActiveStack();
    if (m_stackJoined)
        m_stackJoined->Add(m_window);
}

void TJvDesktopAlert::place()
{
    const QRect area = TJvDesktopAlertStack::WorkArea();
    const int w = m_location.EffectiveWidth();
    const int h = m_location.EffectiveHeight();
    const TJvDesktopAlertPosition position = m_location.Position();
    QPoint at;
    switch (position) {
    case dapTopLeft:
        at = area.topLeft();
        break;
    case dapTopRight:
        // Uses left plus width because QRect::right() is one less than that sum. An area from 0
        // with width 1920 puts a window 300 wide at 1620.
        at = QPoint(area.left() + area.width() - w, area.top());
        break;
    case dapBottomLeft:
        at = QPoint(area.left(), area.top() + area.height() - h);
        break;
    case dapBottomRight:
        at = QPoint(area.left() + area.width() - w, area.top() + area.height() - h);
        break;
    case dapCustom:
        at = QPoint(m_location.Left(), m_location.Top());
        break;
    case dapDesktopCenter:
    case dapMainFormCenter:
    case dapOwnerFormCenter:
    case dapActiveFormCenter: {
        // The centre of the work area is the fallback when no form is found, for example when the
        // owner is no widget.
        at = centredOn(area, w, h);
        QWidget *form = nullptr;
        if (position == dapActiveFormCenter)
            form = QApplication::activeWindow();
        else if (position == dapMainFormCenter)
            form = mainWindow();
        else if (auto *owner = qobject_cast<QWidget *>(parent()))
            form = owner->window();
        // The alert itself may be the active window and must not be centred on its own old place.
        if (form && form != m_window)
            at = centredOn(form->frameGeometry(), w, h);
        break;
    }
    }
    m_window->ShownPosition = position;
    m_window->resize(w, h);
    m_window->move(at);
}

// Runs on every Execute, so handlers and options changed between two shows are picked up.
void TJvDesktopAlert::wireWindow()
{
    TJvFormDesktopAlert *window = m_window;
    window->OnShown = [this] {
        if (OnShow)
            guarded([&] { OnShow(this); });
    };
    window->OnClosed = [this](TJvDesktopAlertCloseReason reason) { windowClosed(reason); };
    window->OnPointerEntered = [this] {
        if (OnMouseEnter)
            guarded([&] { OnMouseEnter(this); });
    };
    window->OnPointerLeft = [this] {
        if (OnMouseLeave)
            guarded([&] { OnMouseLeave(this); });
    };
    window->OnMovedByUser = [this] { windowMovedByUser(); };
    // Unlike the callbacks above, this one is set only if a handler exists at this moment; one
    // first assigned later counts from the next Execute.
    window->OnMessageClicked = nullptr;
    if (OnMessageClick)
        window->OnMessageClicked = [this] { OnMessageClick(this); };

    window->SetFlags(m_options.testFlag(daoCanMove), m_options.testFlag(daoCanMoveAnywhere),
                     m_options.testFlag(daoCanClose), m_options.testFlag(daoCanClick));
    if (m_onCloseButtonClick)
        window->CloseButton()->OnClick = m_onCloseButtonClick;
    else
        window->CloseButton()->OnClick = [window](TJvDesktopAlertButton *) { window->CloseAction()->trigger(); };

    window->setToolTip(ShowHint ? Hint : QString());
    window->setContextMenuPolicy(PopupMenu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    // Drops the connection from an earlier show. Otherwise each Execute would add one more, and a
    // single right-click would call popup several times.
    window->disconnect(this);
    if (PopupMenu) {
        connect(window, &QWidget::customContextMenuRequested, this, [this, window](const QPoint &pos) {
            // Tested again because the menu may have been taken away since the window was shown.
            if (PopupMenu)
                PopupMenu->popup(window->mapToGlobal(pos));
        });
    }
}

// Copies the settings as they stand now; fonts, picture or colours changed while the alert shows
// appear at the next Execute.
void TJvDesktopAlert::copyToWindow()
{
    TJvFormDesktopAlert *window = m_window;
    window->SetDropDownMenu(DropDownMenu);
    window->SetPicture(Image);
    window->setFont(Font);
    window->SetHeaderText(HeaderText);
    window->HeaderLabel()->setFont(HeaderFont);
    window->SetMessageText(m_messageText);
    window->MessageLabel()->setFont(Font);
    window->WindowFrom = m_colors.WindowFrom();
    window->WindowTo = m_colors.WindowTo();
    window->CaptionFrom = m_colors.CaptionFrom();
    window->CaptionTo = m_colors.CaptionTo();
    window->Frame = m_colors.Frame();
}

void TJvDesktopAlert::makeUserButtons()
{
    for (TJvDesktopAlertButton *old : std::as_const(m_userButtons)) {
        // Its own click may be running: freed once that has returned.
        old->hide();
        old->OnClick = nullptr;
        old->ItemClick = nullptr;
        old->deleteLater();
    }
    m_userButtons.clear();
    TJvFormDesktopAlert *window = m_window;
    // Measured from the bottom edge: a window 90 high puts the buttons at 67.
    const int top = window->height() - UserButtonBottomGap;
    for (int i = 0; i < m_buttons.Count(); ++i) {
        const TJvDesktopAlertButtonItem *item = m_buttons.Items(i);
        auto *button = new TJvDesktopAlertButton(window);
        button->setGeometry(UserButtonLeft + i * UserButtonPitch, top, UserButtonSize, UserButtonSize);
        button->SetToolType(abtImage);
        button->SetImages(Images);
        button->SetImageIndex(item->ImageIndex);
        button->Tag = item->Tag;
        button->AlarmID = item->AlarmID;
        button->ItemClick = item->OnClick;
        // The click goes through the window, which receives the button itself and with it the Tag,
        // AlarmID and ItemClick copied from the item.
        button->OnClick = [window](TJvDesktopAlertButton *sender) { window->UserButtonClicked(sender); };
        button->show();
        m_userButtons.append(button);
    }
}

void TJvDesktopAlert::showWindow()
{
    // Remembers who had the focus, so it can be given back if showing the alert takes it. QPointer
    // turns null if either widget is destroyed in between.
    QPointer<QWidget> focus;
    QPointer<QWidget> active;
    if (!AutoFocus) {
        focus = QApplication::focusWidget();
        active = QApplication::activeWindow();
    }
    m_window->SetMayActivate(AutoFocus);
    m_window->SetActivationReturn(active);
    m_window->show();
    // Nothing to repair when the alert may take the focus or the focus hasn't moved. Otherwise the
    // focused widget is preferred, and the window is activated only if there was none.
    if (AutoFocus || QApplication::focusWidget() == focus)
        return;
    if (focus)
        focus->setFocus();
    else if (active)
        active->activateWindow();
}

// Closing -------------------------------------------------------------------------------

void TJvDesktopAlert::Close(bool Immediate)
{
    // Does nothing for an alert that isn't showing. Immediate closes on the spot; otherwise
    // StartClosing begins the close.
    if (!Showing())
        return;
    if (Immediate)
        m_window->CloseAlert(TJvDesktopAlertCloseReason::Immediate);
    else
        m_window->StartClosing(TJvDesktopAlertCloseReason::Program);
}

void TJvDesktopAlert::windowClosed(TJvDesktopAlertCloseReason reason)
{
    m_lastCloseReason = reason;
    if (m_destroying)
        return;
    // OnClose may delete this alert. The guard pointer shows that, so that no member is touched
    // afterwards.
    QPointer<TJvDesktopAlert> self(this);
    // Saved before OnClose runs, so the handler already sees the place that the next show will
    // use.
    if (m_location.Position() == dapCustom && m_window) {
        // The place the user dragged it to is used again at the next show.
        m_location.SetTop(m_window->y());
        m_location.SetLeft(m_window->x());
    }
    if (OnClose)
        guarded([&] { OnClose(this, reason); });
    if (!self || !m_window)
        return;
    if (m_stackJoined) {
        m_stackJoined->Remove(m_window);
        m_stackJoined = nullptr;
    }
    if (AutoFree) {
        // Freed once the event loop runs again, never inside the window's own
        // close handling; until then the owner still lists the component.
        TJvFormDesktopAlert *window = m_window;
        // These callbacks capture this object, and both objects now wait for deferred deletion, so
        // the links are cut first. The null m_window then makes a later Execute return at once.
        window->OnShown = nullptr;
        window->OnClosed = nullptr;
        window->OnPointerEntered = nullptr;
        window->OnPointerLeft = nullptr;
        window->OnMovedByUser = nullptr;
        window->OnMessageClicked = nullptr;
        window->deleteLater();
        m_window = nullptr;
        deleteLater();
    }
}

void TJvDesktopAlert::windowMovedByUser()
{
    // With AlwaysResetPosition the drag counts for this showing only, and the set position applies
    // again at the next Execute. An alert already at dapCustom needs no change.
    if (m_location.AlwaysResetPosition() || m_location.Position() == dapCustom)
        return;
    // A dragged alert leaves its stack, which then no longer counts it among the windows it
    // arranges.
    if (m_stackJoined) {
        m_stackJoined->Remove(m_window);
        m_stackJoined = nullptr;
    }
    if (m_window)
        m_window->ShownPosition = dapCustom;
    m_location.SetPosition(dapCustom);
}
