/*
 * Shows a frameless alert with a picture, a header and a message, and decides when it closes.
 * showEvent lays the window out, starts the style handler's opening and starts a pointer timer.
 * Once the handler's timer is off and the pointer is away, that timer starts the closing, unless
 * the display time is unlimited. The animation ends in CloseAlert, which hides the window and
 * reports the reason through OnClosed. m_mouseInside links these paths: while it is set, the
 * window is neither moved by the stack nor closed by the pointer timer.
 */
#include "core/DesktopAlertWindow.h"

#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertPaint.h"
#include "core/DesktopAlertStyles.h"
#include "platform/Guarded.h"
#include "widgets/WinColor.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

namespace {

// Geometry of the window's parts.
constexpr int PictureLeft = 8;
constexpr int PictureSize = 32;
constexpr int PartsTop = 13;
constexpr int TopButtonSize = 15;
constexpr int CloseButtonRightGap = 17;   // close button left = width - 17
constexpr int CloseButtonTop = 10;
constexpr int DropDownShift = 16;         // the drop-down button stands 16 pixels left of it
constexpr int MessageBottomGap = 25;      // above the image buttons, where they reach under the message
constexpr int MessageFrameGap = 3;        // else just above the frame
constexpr int DragStripHeight = 8;        // rows 0..8 drag the window

}

TJvFormDesktopAlert::TJvFormDesktopAlert() : QWidget(nullptr)
{
    // Qt can end the program when its last window closes; an alert must not count as one.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(QApplication::font());
    applyWindowFlags();
    // Qt holds back the resize event of a hidden widget until it is shown, so resizeEvent does not
    // run before the buttons it places exist.
    resize(329, 76);

    m_pointerTimer = new QTimer(this);
    m_pointerTimer->setInterval(PointerInterval);
    connect(m_pointerTimer, &QTimer::timeout, this, &TJvFormDesktopAlert::PointerTimerTick);

    m_picture = new QLabel(this);
    m_picture->setGeometry(PictureLeft, 11, PictureSize, PictureSize);

    m_header = new QLabel(this);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setGeometry(48, 11, 71, 13);
    QFont bold = font();
    bold.setBold(true);
    m_header->setFont(bold);

    m_message = new QLabel(this);
    m_message->setTextFormat(Qt::PlainText);   // a note's text is shown as typed, never as markup
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_message->setGeometry(56, 24, 67, 13);
    m_message->installEventFilter(this);

    m_closeAction = new QAction(QStringLiteral("Close"), this);
    m_closeAction->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    m_closeAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_closeAction);
    connect(m_closeAction, &QAction::triggered, this, guard([this] {
                if (m_closable)
                    CloseAlert(TJvDesktopAlertCloseReason::User);
            }));

    m_closeButton = new TJvDesktopAlertButton(this);
    m_closeButton->SetToolType(abtClose);
    m_closeButton->resize(TopButtonSize, TopButtonSize);
    m_closeButton->OnClick = [this](TJvDesktopAlertButton *) { m_closeAction->trigger(); };

    m_dropDownButton = new TJvDesktopAlertButton(this);
    m_dropDownButton->SetToolType(abtDropDown);
    m_dropDownButton->resize(TopButtonSize, TopButtonSize);
    m_dropDownButton->OnClick = [this](TJvDesktopAlertButton *) { dropDownClicked(); };
    m_dropDownButton->hide();

    placeTopButtons();
}

TJvFormDesktopAlert::~TJvFormDesktopAlert() = default;

void TJvFormDesktopAlert::applyWindowFlags()
{
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    if (!m_mayActivate)
        flags |= Qt::WindowDoesNotAcceptFocus;
    setWindowFlags(flags);
    setAttribute(Qt::WA_ShowWithoutActivating, !m_mayActivate);
}

void TJvFormDesktopAlert::SetFlags(bool movableByStrip, bool movableAnywhere, bool closable, bool clickable)
{
    m_movableByStrip = movableByStrip;
    m_movableAnywhere = movableAnywhere;
    m_closable = closable;
    m_clickable = clickable;
    // The background depends on whether the window can be moved. The message's cursor and the
    // close button follow the other flags at the next show.
    update();
}

void TJvFormDesktopAlert::SetMayActivate(bool value)
{
    if (value == m_mayActivate)
        return;
    m_mayActivate = value;
    // Read first, because the flag change loses it. The show that follows counts as a new one:
    // showEvent runs OnShown and starts the opening again.
    const bool wasVisible = isVisible();
    applyWindowFlags();   // hides the window
    if (wasVisible)
        show();
}

void TJvFormDesktopAlert::SetActivationReturn(QWidget *window)
{
    m_activationReturn = window;
}

void TJvFormDesktopAlert::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The window system may activate a window that asked not to be activated; the activation is
    // then handed back to the window set for it, if that is visible.
    if (event->type() != QEvent::ActivationChange || m_mayActivate || !isActiveWindow())
        return;
    if (m_activationReturn && m_activationReturn != this && m_activationReturn->isVisible())
        m_activationReturn->activateWindow();
}

// The header's width and the message's top come from the size of the header text, so a visible
// window is laid out again; a hidden one gets this from showEvent.
void TJvFormDesktopAlert::SetHeaderText(const QString &text)
{
    m_header->setText(labelText(text));
    if (isVisible())
        layOut();
}

void TJvFormDesktopAlert::SetMessageText(const QString &text)
{
    m_message->setText(labelText(text));
    m_message->repaint();
}

void TJvFormDesktopAlert::SetPicture(const QPixmap &picture)
{
    m_pictureImage = picture;
    m_picture->setPixmap(picture);
}

QMenu *TJvFormDesktopAlert::DropDownMenu() const
{
    return m_dropDownMenu;
}

void TJvFormDesktopAlert::SetDropDownMenu(QMenu *menu)
{
    m_dropDownMenu = menu;
    m_dropDownButton->SetDropDownMenu(menu);
}

void TJvFormDesktopAlert::SetStyleHandler(TJvCustomDesktopAlertStyleHandler *handler)
{
    m_handler = handler;
}

TJvCustomDesktopAlertStyleHandler *TJvFormDesktopAlert::StyleHandler() const
{
    return m_handler;
}

// Drops a single & and keeps a doubled one as one; CR LF and a lone CR become a line feed. So
// "R&&D" gives "R&D", and "&Open" gives "Open".
QString TJvFormDesktopAlert::labelText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out += c;
                ++i;
            }
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    return out;
}

// Showing and closing ---------------------------------------------------------

void TJvFormDesktopAlert::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;   // the window system showing it again, not a new show
    if (OnShown)
        OnShown();
    if (m_handler)
        m_handler->FinishNow();
    m_message->setCursor(m_clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setHotTrack(false);
    m_dropDownButton->setVisible(m_dropDownMenu != nullptr);
    m_closeButton->setVisible(m_closable || !m_handler || m_handler->DisplayDuration() == 0);
    m_mouseInside = false;
    m_closingReason = TJvDesktopAlertCloseReason::Expired;
    // The order matters: the visibility set above decides where the drop-down button stands, its
    // left edge limits the header and message in layOut, and the animation then starts on a
    // finished layout.
    placeTopButtons();
    layOut();
    if (m_handler)
        m_handler->StartOpening();
    m_pointerTimer->start();
}

// The closing paths of this class end here. A hidden window returns at once, so a second call for
// the same show does not run OnClosed again.
void TJvFormDesktopAlert::CloseAlert(TJvDesktopAlertCloseReason reason)
{
    if (!isVisible())
        return;
    m_pointerTimer->stop();
    if (m_handler) {
        m_handler->Stop();
        // An open drop-down menu has set the interval to 0; without this the next closing would
        // stand still.
        if (m_savedEndInterval)
            m_handler->SetEndInterval(*m_savedEndInterval);
    }
    m_savedEndInterval.reset();
    m_dragOffset.reset();
    m_mouseInside = false;
    // The state is reset and the window hidden before the callback, so a callback that shows it
    // again starts afresh.
    hide();
    if (OnClosed) {
        const auto closed = OnClosed;   // the callback may replace itself
        closed(reason);
    }
}

void TJvFormDesktopAlert::StartClosing(TJvDesktopAlertCloseReason reason)
{
    if (!isVisible() || !m_handler)
        return;
    // Kept until the animation ends, when ClosingAnimationFinished passes it to CloseAlert. A call
    // during a closing starts that again from step 0.
    m_closingReason = reason;
    m_handler->StartClosing();
}

void TJvFormDesktopAlert::ClosingAnimationFinished()
{
    CloseAlert(m_closingReason);
}

void TJvFormDesktopAlert::closeEvent(QCloseEvent *event)
{
    // The window is hidden by CloseAlert only; a close from outside is taken
    // as the user's (the window system, Alt+F4) when it is spontaneous, and as
    // the program's otherwise.
    event->ignore();
    if (!isVisible())
        return;
    if (!event->spontaneous())
        CloseAlert(TJvDesktopAlertCloseReason::Immediate);
    else if (m_closable)
        CloseAlert(TJvDesktopAlertCloseReason::User);
}

// Animation support ---------------------------------------------------------------

void TJvFormDesktopAlert::SetAlertOpacity(quint8 alpha)
{
    setWindowOpacity(alpha / 255.0);
}

void TJvFormDesktopAlert::SetVisibleRect(const QRect &visible)
{
    if (visible == rect())
        clearMask();
    else if (visible.isEmpty())
        setMask(QRegion(-1, -1, 1, 1));   // nothing of the window (an empty mask would show all of it)
    else
        setMask(QRegion(visible));
    update();
}

void TJvFormDesktopAlert::MoveAlertTo(const QPoint &topLeft)
{
    if (pos() == topLeft || m_mouseInside)
        return;
    // While this is set, moveEvent does not report the move as the user's.
    const QScopedValueRollback<bool> moving(m_stackMoving, true);
    move(topLeft);
}

// Layout and painting ---------------------------------------------------------------

void TJvFormDesktopAlert::placeTopButtons()
{
    m_closeButton->move(width() - CloseButtonRightGap, CloseButtonTop);
    // In a window 329 wide the close button is at 312 and the drop-down at 296, or at 312 when the
    // close button is hidden. isVisibleTo gives the right answer even while the window itself is
    // hidden.
    const int dropDownLeft = m_closeButton->isVisibleTo(this) ? m_closeButton->x() - DropDownShift : m_closeButton->x();
    m_dropDownButton->move(dropDownLeft, CloseButtonTop);
}

void TJvFormDesktopAlert::layOut()
{
    const QSize pictureSize = m_pictureImage.isNull() ? QSize(PictureSize, PictureSize) : m_pictureImage.size();
    m_picture->setGeometry(PictureLeft, PartsTop, pictureSize.width(), pictureSize.height());

    // The drop-down's left edge is the limit even when that button is hidden. With a width of 329,
    // the close button shown and no picture, the header starts at 8 + 32 + 5 = 45 and may be 251
    // wide; the message starts at 53 and is 243 wide.
    const int rightLimit = m_dropDownButton->x();
    const int headerLeft = m_picture->x() + m_picture->width() + 5;
    const QSize headerHint = m_header->sizeHint();
    m_header->setGeometry(headerLeft, PartsTop, std::max(0, std::min(headerHint.width(), rightLimit - headerLeft)),
                          headerHint.height());

    const int messageLeft = headerLeft + 8;
    const int messageTop = m_header->y() + m_header->height();
    // The message goes down to the frame unless the image buttons along the
    // bottom reach under it.
    int buttonsRight = 0;
    const QList<TJvDesktopAlertButton *> buttons = findChildren<TJvDesktopAlertButton *>(Qt::FindDirectChildrenOnly);
    for (const TJvDesktopAlertButton *b : buttons) {
        if (b != m_closeButton && b != m_dropDownButton && !b->isHidden())
            buttonsRight = std::max(buttonsRight, b->x() + b->width());
    }
    // At a height of 76 with the message starting at 26, it gets 47 pixels, or 25 when an image
    // button reaches past its left edge.
    const int bottomGap = buttonsRight > messageLeft ? MessageBottomGap : MessageFrameGap;
    m_message->setGeometry(messageLeft, messageTop, std::max(0, rightLimit - messageLeft),
                           std::max(0, height() - bottomGap - messageTop));
}

void TJvFormDesktopAlert::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTopButtons();
    layOut();
}

void TJvFormDesktopAlert::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DesktopAlertPaint::paintBackground(painter, rect(), {CaptionFrom, CaptionTo, WindowFrom, WindowTo},
                                       m_movableByStrip || m_movableAnywhere);
}

void TJvFormDesktopAlert::setHotTrack(bool on)
{
    // Font and palette are taken from the window each time, so switching off needs no saved state.
    QFont f = font();
    f.setUnderline(on);
    m_message->setFont(f);
    QPalette p = palette();
    if (on)
        p.setColor(QPalette::WindowText, WinColor::toQColor(0x800000));
    m_message->setPalette(p);
}

// Pointer ---------------------------------------------------------------------------

bool TJvFormDesktopAlert::pointerOverWindow() const
{
    return frameGeometry().contains(QCursor::pos());
}

void TJvFormDesktopAlert::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_mouseInside = true;
    // An opening or closing under way is broken off and the window shown at its maximum, so
    // pointing at an alert that is closing brings it back.
    if (m_handler)
        m_handler->FinishNow();
    if (OnPointerEntered)
        OnPointerEntered();
}

void TJvFormDesktopAlert::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!m_mouseInside || pointerOverWindow())
        return;
    if (OnPointerLeft)
        OnPointerLeft();
    if (m_handler && m_handler->DisplayDuration() != 0)
        StartClosing(TJvDesktopAlertCloseReason::Expired);
    m_mouseInside = false;
}

// Starts the closing where no leave event will: when the display time runs out with the pointer
// elsewhere. While a phase is on it waits, and that includes a closing with interval 0, which
// stands still and so holds the window open.
void TJvFormDesktopAlert::PointerTimerTick()
{
    if (!isVisible())
        return;
    m_mouseInside = pointerOverWindow();
    if (!m_handler || m_handler->TimerEnabled() || m_mouseInside)
        return;
    if (m_handler->DisplayDuration() != 0)
        StartClosing(TJvDesktopAlertCloseReason::Expired);
}

void TJvFormDesktopAlert::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // A move of a visible window made outside MoveAlertTo is reported as the user's, so code that
    // places a showing alert has to go through that method.
    if (isVisible() && !m_stackMoving && OnMovedByUser)
        OnMovedByUser();
}

bool TJvFormDesktopAlert::onDragArea(const QPoint &pos) const
{
    return (pos.y() <= DragStripHeight && m_movableByStrip) || (m_movableAnywhere && !childAt(pos));
}

void TJvFormDesktopAlert::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !onDragArea(pos))
        return QWidget::mousePressEvent(event);
    if (m_handler)
        m_handler->FinishNow();
    // The window system drags where it can; elsewhere the window follows the
    // pointer itself.
    QWindow *handle = windowHandle();
    // When the system takes the drag over, m_dragOffset stays empty and the move and release
    // handlers below pass their events on.
    if (handle && handle->startSystemMove())
        return;
    // A press at (110, 205) on a window at (100, 200) stores (10, 5); with the pointer at (150,
    // 260) the window goes to (140, 255).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TJvFormDesktopAlert::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragOffset && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *m_dragOffset);
    else
        QWidget::mouseMoveEvent(event);
}

void TJvFormDesktopAlert::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragOffset && event->button() == Qt::LeftButton)
        m_dragOffset.reset();
    else
        QWidget::mouseReleaseEvent(event);
}

bool TJvFormDesktopAlert::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_message)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
        if (m_clickable)
            setHotTrack(true);
        break;
    case QEvent::Leave:
        setHotTrack(false);
        break;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // The release has to fall inside the label, so dragging off it before letting go cancels
        // the click.
        if (mouse->button() == Qt::LeftButton && m_clickable && OnMessageClicked
            && m_message->rect().contains(mouse->position().toPoint())) {
            const auto clicked = OnMessageClicked;
            runHoldingClose([&] { clicked(); });
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Buttons -----------------------------------------------------------------------------

void TJvFormDesktopAlert::runHoldingClose(const std::function<void()> &handler)
{
    // Interval 0 makes a closing that begins while the handler runs stand still, so the window
    // stays up, for example under a dialog the handler opens. Afterwards the interval is put back
    // and, with the pointer away, the closing starts anew. The guarded pointers cover a handler
    // that deletes the window or its style.
    QPointer<TJvFormDesktopAlert> self(this);
    QPointer<TJvCustomDesktopAlertStyleHandler> style(m_handler);
    const unsigned saved = style ? style->EndInterval() : 0;
    if (style)
        style->SetEndInterval(0);
    guarded(handler);
    if (style)
        style->SetEndInterval(saved);
    if (self && !m_mouseInside)
        StartClosing(TJvDesktopAlertCloseReason::Expired);
}

void TJvFormDesktopAlert::UserButtonClicked(TJvDesktopAlertButton *button)
{
    if (!button)
        return;
    QPointer<TJvDesktopAlertButton> sender(button);
    runHoldingClose([&] {
        if (sender && sender->ItemClick)
            sender->ItemClick(sender);
    });
}

void TJvFormDesktopAlert::dropDownClicked()
{
    if (!m_dropDownMenu)
        return;
    // popup returns at once, so the interval is kept in a member until dropDownClosed or
    // CloseAlert puts it back. A second click before then must not save the 0 in its place.
    if (m_handler && !m_savedEndInterval) {
        m_savedEndInterval = m_handler->EndInterval();
        m_handler->SetEndInterval(0);
    }
    // One connection for each opening; lasting ones would add up and run dropDownClosed several
    // times.
    connect(m_dropDownMenu, &QMenu::aboutToHide, this, &TJvFormDesktopAlert::dropDownClosed,
            Qt::SingleShotConnection);
    m_dropDownMenu->popup(m_dropDownButton->mapToGlobal(QPoint(0, m_dropDownButton->height())));
}

void TJvFormDesktopAlert::dropDownClosed()
{
    // If CloseAlert ran while the menu was open, nothing is saved any more, and StartClosing
    // returns because the window is hidden.
    if (m_handler && m_savedEndInterval)
        m_handler->SetEndInterval(*m_savedEndInterval);
    m_savedEndInterval.reset();
    if (!m_mouseInside)
        StartClosing(TJvDesktopAlertCloseReason::Expired);
}
