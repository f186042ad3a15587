/*
 * Shows a frameless start window centred on the main window, fades it out and then hands over to
 * the main window's OpenCompany1Click. The constructor builds the labels and starts a two-second
 * timer, and showing the window restarts that timer if it has stopped. When it fires, Timer1Timer
 * lowers m_alpha to zero through setAlpha, hides the window, makes the call and closes.
 */
#include "app/CRMSplash.h"

#include "app/CRMDesktop.h"
#include "app/ProductEmblem.h"
#include "platform/Guarded.h"
#include "widgets/GradientPanel.h"
#include "widgets/WinColor.h"

#include <QDate>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

TCRMSplash *CRMSplash = nullptr;

namespace {

// Opacity taken off per step: from 255 down to 0 takes 51 steps.
constexpr int fadeStep = 5;

QLabel *whiteLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}

}

TCRMSplash::TCRMSplash(TForm1 *mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("CRMSplash"));
    setFixedSize(394, 275);

    Panel = new GradientPanel(this);
    Panel->setColors(WinColor::toQColor(0x4F0000), WinColor::toQColor(0xCA0211));
    Picture = new QLabel(Panel);
    Picture->setPixmap(productEmblem(64));
    Picture->setAlignment(Qt::AlignCenter);

    QFont script(QStringLiteral("URW Chancery L"));
    script.setFamilies({QStringLiteral("URW Chancery L"), QStringLiteral("Z003"), QStringLiteral("Comic Sans MS")});
    script.setStyleHint(QFont::Cursive);
    script.setItalic(true);
    script.setBold(true);
    script.setPixelSize(52);
    ProductLabel = whiteLabel(QStringLiteral("Vantorell"), script, Panel);
    QFont plain = font();
    plain.setPixelSize(16);
    PurposeLabel = whiteLabel(QStringLiteral("Customer Relations Management"), plain, Panel);
    plain.setPixelSize(11);
    MakerLabel = whiteLabel(QStringLiteral("\u00A9 %1 Vantorell Software").arg(QDate::currentDate().year()), plain,
                            Panel);

    auto *column = new QVBoxLayout(Panel);
    column->addStretch();
    column->addWidget(Picture);
    column->addWidget(ProductLabel);
    column->addWidget(PurposeLabel);
    column->addStretch();
    column->addWidget(MakerLabel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel);

    setWindowOpacity(1.0);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, guard([this] { Timer1Timer(); }));
    Timer1->start();
}

TCRMSplash::~TCRMSplash()
{
    // Clears the global pointer only if it still names this window, so another instance stays
    // reachable.
    if (CRMSplash == this)
        CRMSplash = nullptr;
}

void TCRMSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // With its fixed size of 394 by 275 the window's own centre is (196, 137); taking that from
    // the main window's centre gives the top left corner.
    if (m_mainWindow)
        move(m_mainWindow->frameGeometry().center() - rect().center());
    guarded([this] { FormShow(); });
}

void TCRMSplash::FormShow()
{
    // On a first show the constructor's timer is still running, and starting it again would
    // restart the two seconds.
    if (!Timer1->isActive())
        Timer1->start();
}

// Expects 0 to 255. The field and the window are updated before the signal, so receivers see the
// new state.
void TCRMSplash::setAlpha(int alpha)
{
    m_alpha = alpha;
    setWindowOpacity(alpha / 255.0);
    Q_EMIT alphaChanged(alpha);
}

void TCRMSplash::Timer1Timer()
{
    // The timer repeats, so it is stopped first; otherwise it could fire again during the call
    // below.
    Timer1->stop();
    // The clamp ends the fade at exactly 0 even if the value is not a multiple of fadeStep: 3
    // becomes 0, not -2.
    while (m_alpha > 0)
        setAlpha(std::max(0, m_alpha - fadeStep));
    // Fully transparent now; a desktop without a compositor would still draw
    // it over the company list, so take it off the screen as well.
    hide();
    if (m_mainWindow)
        m_mainWindow->OpenCompany1Click(nullptr);
    close();
}
