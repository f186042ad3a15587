/*
 * Builds the balloon's labels, button and timer, places it under a control and draws it.
 * ActivateHint fills in the texts, sizes and moves the window and sets the timer; the timer and
 * the close button both end in CancelHint. outline() gives one shape for two uses, the window's
 * mask in resizeEvent and the drawing in paintEvent, so the two stay in step.
 */
#include "widgets/BalloonHint.h"

#include <QBitmap>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace {
constexpr int tailHeight = 10;
constexpr int tailOffset = 16;   // from the balloon's left edge to the tail
const QColor balloonColor(0xFF, 0xFF, 0xE1);
}

TJvBalloonHint::TJvBalloonHint(QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("JvBalloonHint1"));

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    HeaderLabel = new QLabel(this);
    QFont bold = HeaderLabel->font();
    bold.setBold(true);
    HeaderLabel->setFont(bold);
    TextLabel = new QLabel(this);
    TextLabel->setTextFormat(Qt::PlainText);
    CloseButton = new QToolButton(this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAutoRaise(true);
    CloseButton->setText(QStringLiteral("\u00D7"));
    CloseButton->setToolTip(QStringLiteral("Close"));
    // The balloon's colour is fixed, so the text is fixed to black too; a dark theme's light text
    // would be hard to read on it.
    for (QLabel *l : {HeaderLabel, TextLabel}) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
    }

    auto *grid = new QGridLayout(this);
    // The top margin comes to 16: 10 for the tail, which lies above the body, and 6 inside the
    // body.
    grid->setContentsMargins(10, tailHeight + 6, 6, 8);
    grid->setHorizontalSpacing(6);
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    grid->addWidget(HeaderLabel, 0, 1);
    grid->addWidget(CloseButton, 0, 2, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(TextLabel, 1, 1, 1, 2);

    HideTimer = new QTimer(this);
    HideTimer->setSingleShot(true);
    connect(HideTimer, &QTimer::timeout, this, &TJvBalloonHint::CancelHint);
    connect(CloseButton, &QToolButton::clicked, this, &TJvBalloonHint::CancelHint);
}

TJvBalloonHint::~TJvBalloonHint() = default;

QString TJvBalloonHint::Header() const
{
    return HeaderLabel->text();
}

QString TJvBalloonHint::Text() const
{
    return TextLabel->text();
}

void TJvBalloonHint::ActivateHint(QWidget *control, const QString &text, const QString &header, int visibleTime)
{
    m_control = control;
    HeaderLabel->setText(header);
    QString shown = text;
    // The pair goes first; otherwise "\r\n" would turn into two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    TextLabel->setText(shown);
    adjustSize();
    if (control) {
        // The tail points at the middle of the control's lower edge.
        const QPoint anchor = control->mapToGlobal(QPoint(control->width() / 2, control->height()));
        // The tail's tip is 16 from the left edge: for an anchor at x 250 the window goes to 234,
        // and the tip lands on 250.
        move(anchor.x() - tailOffset, anchor.y());
    }
    show();
    // A countdown left from an earlier hint would hide this one too soon.
    HideTimer->stop();
    if (visibleTime > 0)
        HideTimer->start(visibleTime);
}

void TJvBalloonHint::CancelHint()
{
    HideTimer->stop();
    hide();
}

QPainterPath TJvBalloonHint::outline() const
{
    const QRectF body = QRectF(rect()).adjusted(0.5, tailHeight + 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPainterPath tail;
    // The tail's base reaches 1 into the body, so united() joins them into one outline with no
    // line between.
    tail.moveTo(tailOffset - 6, body.top() + 1);
    tail.lineTo(tailOffset, 0.5);
    tail.lineTo(tailOffset + 6, body.top() + 1);
    tail.closeSubpath();
    return path.united(tail);
}

void TJvBalloonHint::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The window takes the balloon's shape, so nothing around it shows.
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter p(&shape);
    p.setPen(Qt::color1);
    p.setBrush(Qt::color1);
    p.drawPath(outline());
    p.end();
    setMask(shape);
}

void TJvBalloonHint::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x76, 0x76, 0x76));
    p.setBrush(balloonColor);
    p.drawPath(outline());
}
