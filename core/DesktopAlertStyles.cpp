/*
 * Runs an alert window's opening, display and closing phases from one timer. startPhase sets the
 * phase and interval and clears the step count, TimerOn starts the ticking, and TimerTick passes
 * each tick to the current phase. The last opening step starts the display phase, and the last
 * closing step tells the window to close. The fade and grow handlers override the hooks to set an
 * opacity or a visible part, and call the base class for the counting and the phase changes.
 */
#include "core/DesktopAlertStyles.h"

#include "core/DesktopAlertWindow.h"

#include <QTimer>
#include <climits>
#include <cmath>

TJvCustomDesktopAlertStyleHandler::TJvCustomDesktopAlertStyleHandler(TJvFormDesktopAlert *window,
                                                                     QObject *parent)
    : QObject(parent), m_timer(new QTimer(this)), m_window(window)
{
    connect(m_timer, &QTimer::timeout, this, &TJvCustomDesktopAlertStyleHandler::TimerTick);
}

TJvCustomDesktopAlertStyleHandler::~TJvCustomDesktopAlertStyleHandler() = default;

TJvFormDesktopAlert *TJvCustomDesktopAlertStyleHandler::Window() const
{
    return m_window;
}

void TJvCustomDesktopAlertStyleHandler::Assign(const TJvCustomDesktopAlertStyleHandler &source)
{
    if (&source == this)
        return;
    m_startInterval = source.m_startInterval;
    m_startSteps = source.m_startSteps;
    m_endInterval = source.m_endInterval;
    m_endSteps = source.m_endSteps;
    m_displayDuration = source.m_displayDuration;
}

void TJvCustomDesktopAlertStyleHandler::TimerOff()
{
    // This flag is kept apart from the timer's own state: a phase with interval 0 counts as on
    // though the timer does not run, and the window's pointer timer goes by the flag.
    m_timerEnabled = false;
    m_timer->stop();
}

void TJvCustomDesktopAlertStyleHandler::TimerOn()
{
    m_timerEnabled = true;
    // An interval of 0 never ticks: the timer counts as on, and stands still.
    if (m_timerInterval > 0)
        m_timer->start(int(std::min<unsigned>(m_timerInterval, INT_MAX)));
}

// Leaves the timer off, so the caller can set the window's first state before TimerOn. Starting a
// phase that is already running begins it again at step 0.
void TJvCustomDesktopAlertStyleHandler::startPhase(Phase phase, unsigned interval)
{
    TimerOff();
    m_phase = phase;
    m_timerInterval = interval;
    m_step = 0;
}

void TJvCustomDesktopAlertStyleHandler::TimerTick()
{
    if (!m_timerEnabled)
        return;
    switch (m_phase) {
    case Phase::Opening:
        OpeningTick();
        break;
    case Phase::Displaying:
        DisplayElapsed();
        break;
    case Phase::Closing:
        ClosingTick();
        break;
    case Phase::Idle:
        TimerOff();
        break;
    }
}

void TJvCustomDesktopAlertStyleHandler::StartOpening()
{
    if (m_startSteps == 0)
        return;
    startPhase(Phase::Opening, m_startInterval);
    BeginOpening();
    TimerOn();
}

// With the default 10 steps of 25 ms the opening takes about 250 ms. The phase is ended before
// StartDisplay, because that sets up the next phase on the same timer.
void TJvCustomDesktopAlertStyleHandler::OpeningTick()
{
    ++m_step;
    if (m_step >= m_startSteps) {
        TimerOff();
        m_phase = Phase::Idle;
        OpeningFinished();
        StartDisplay();
    }
}

void TJvCustomDesktopAlertStyleHandler::StartDisplay()
{
    if (m_displayDuration == 0)
        return;   // stays until closed; the timer stays off
    startPhase(Phase::Displaying, m_displayDuration);
    TimerOn();
}

void TJvCustomDesktopAlertStyleHandler::DisplayElapsed()
{
    // The window's pointer timer starts the closing once the pointer is gone.
    TimerOff();
    m_phase = Phase::Idle;
}

void TJvCustomDesktopAlertStyleHandler::StartClosing()
{
    if (m_endSteps == 0)
        return;
    startPhase(Phase::Closing, m_endInterval);
    PrepareClosing();
    TimerOn();
}

void TJvCustomDesktopAlertStyleHandler::ClosingTick()
{
    ++m_step;
    if (m_step >= m_endSteps) {
        // The timer is off before ClosingFinished, which reaches the window's CloseAlert and
        // through it the owner's callback.
        TimerOff();
        m_phase = Phase::Idle;
        ClosingFinished();
    }
}

void TJvCustomDesktopAlertStyleHandler::BeginOpening()
{
    if (m_window && !m_window->isVisible())
        m_window->show();
}

void TJvCustomDesktopAlertStyleHandler::ClosingFinished()
{
    if (m_window)
        m_window->ClosingAnimationFinished();
}

// Ends the display phase too, and its remaining time is not taken up again: the window's pointer
// handling then decides when to close. The styles extend this to set their maximum.
void TJvCustomDesktopAlertStyleHandler::FinishNow()
{
    TimerOff();
    m_phase = Phase::Idle;
}

void TJvCustomDesktopAlertStyleHandler::Stop()
{
    TimerOff();
    m_phase = Phase::Idle;
}

// Fade ------------------------------------------------------------------------

TJvFadeAlertStyleHandler::TJvFadeAlertStyleHandler(TJvFormDesktopAlert *window, QObject *parent)
    : TJvCustomDesktopAlertStyleHandler(window, parent)
{
}

// Computed on signed integers: with max below min the window fades the
// other way instead of jumping through wrapped values.
quint8 TJvFadeAlertStyleHandler::OpeningAlpha(quint8 min, quint8 max, unsigned step, unsigned steps)
{
    if (steps == 0)
        return max;
    // With 0, 255 and 10 steps, step 3 gives 765 / 10 = 76, the fraction dropped; ClosingAlpha at
    // the same step gives 255 - 76 = 179.
    const qint64 delta = qint64(max) - qint64(min);
    return quint8(qint64(min) + delta * qint64(step) / qint64(steps));
}

quint8 TJvFadeAlertStyleHandler::ClosingAlpha(quint8 min, quint8 max, unsigned step, unsigned steps)
{
    if (steps == 0)
        return min;
    const qint64 delta = qint64(max) - qint64(min);
    return quint8(qint64(max) - delta * qint64(step) / qint64(steps));
}

void TJvFadeAlertStyleHandler::Assign(const TJvCustomDesktopAlertStyleHandler &source)
{
    TJvCustomDesktopAlertStyleHandler::Assign(source);
    if (auto fade = qobject_cast<const TJvFadeAlertStyleHandler *>(&source); fade && fade != this) {
        m_min = fade->m_min;
        m_max = fade->m_max;
    }
}

void TJvFadeAlertStyleHandler::setAlpha(quint8 value)
{
    m_alpha = value;
    if (TJvFormDesktopAlert *window = Window())
        window->SetAlertOpacity(value);
}

void TJvFadeAlertStyleHandler::OpeningTick()
{
    // The base class raises m_step, so the value is taken first: from 0 to 255 in 10 steps the
    // ticks give 0, 25, 51 and so on up to 229, and OpeningFinished sets 255 within the last tick.
    setAlpha(OpeningAlpha(m_min, m_max, m_step, StartSteps()));
    TJvCustomDesktopAlertStyleHandler::OpeningTick();
}

void TJvFadeAlertStyleHandler::ClosingTick()
{
    // Counting comes first here, so the first tick already dims the window, from 255 to 230 with
    // the defaults. This handler is used again after the call, so code run on closing must not
    // delete it at once.
    TJvCustomDesktopAlertStyleHandler::ClosingTick();
    // After the last step the window is closed already; its opacity is set
    // back to the maximum at its next show.
    setAlpha(ClosingAlpha(m_min, m_max, m_step, EndSteps()));
}

void TJvFadeAlertStyleHandler::BeginOpening()
{
    setAlpha(m_min);
    TJvCustomDesktopAlertStyleHandler::BeginOpening();
}

void TJvFadeAlertStyleHandler::OpeningFinished() { setAlpha(m_max); }
void TJvFadeAlertStyleHandler::PrepareClosing() { setAlpha(m_max); }

void TJvFadeAlertStyleHandler::ClosingFinished()
{
    // The minimum is set while the window still shows, so the fade is complete before it is
    // hidden.
    setAlpha(m_min);
    TJvCustomDesktopAlertStyleHandler::ClosingFinished();
}

void TJvFadeAlertStyleHandler::FinishNow()
{
    TJvCustomDesktopAlertStyleHandler::FinishNow();
    setAlpha(m_max);
}

// Centre grow -------------------------------------------------------------------

TJvCenterGrowAlertStyleHandler::TJvCenterGrowAlertStyleHandler(TJvFormDesktopAlert *window, QObject *parent)
    : TJvCustomDesktopAlertStyleHandler(window, parent)
{
}

double TJvCenterGrowAlertStyleHandler::clampPercentage(double value)
{
    // A value that is not a number makes both range comparisons false and would pass through them,
    // so it is tested for itself.
    if (std::isnan(value) || value < 0.0)
        return 0.0;
    return value > 100.0 ? 100.0 : value;
}

double TJvCenterGrowAlertStyleHandler::OpeningPercentage(double min, double max, unsigned step, unsigned steps)
{
    return steps == 0 ? max : min + (max - min) * double(step) / double(steps);
}

double TJvCenterGrowAlertStyleHandler::ClosingPercentage(double min, double max, unsigned step, unsigned steps)
{
    return steps == 0 ? min : max - (max - min) * double(step) / double(steps);
}

// A window of 329 x 76 at 50 percent gives a height of 38 and a width of 164.5, rounded to 164, at
// left 82 and top 19. At 100 percent the result equals the window's rect, which makes
// SetVisibleRect drop the mask.
QRect TJvCenterGrowAlertStyleHandler::GrowRect(QSize window, double percentage)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const int h = int(std::nearbyint(window.height() * percentage / 100.0));
    const int w = int(std::nearbyint(percentage * window.width() / 100.0));
    const int left = (window.width() - w) / 2;
    const int top = (window.height() - h) / 2;
    return QRect(left, top, w, h);
}

void TJvCenterGrowAlertStyleHandler::Assign(const TJvCustomDesktopAlertStyleHandler &source)
{
    TJvCustomDesktopAlertStyleHandler::Assign(source);
    if (auto grow = qobject_cast<const TJvCenterGrowAlertStyleHandler *>(&source); grow && grow != this) {
        m_min = grow->m_min;
        m_max = grow->m_max;
    }
}

void TJvCenterGrowAlertStyleHandler::setSize(double percentage)
{
    m_percentage = percentage;
    TJvFormDesktopAlert *window = Window();
    if (!window)
        return;
    m_rect = GrowRect(window->size(), percentage);
    window->SetVisibleRect(m_rect);
}

void TJvCenterGrowAlertStyleHandler::OpeningTick()
{
    // As in the fade, the size belongs to the step before the count goes up: with the defaults the
    // first tick shows 0 percent and the last 90, before OpeningFinished sets 100.
    setSize(OpeningPercentage(m_min, m_max, m_step, StartSteps()));
    TJvCustomDesktopAlertStyleHandler::OpeningTick();
}

void TJvCenterGrowAlertStyleHandler::ClosingTick()
{
    TJvCustomDesktopAlertStyleHandler::ClosingTick();
    // After the last step the window is closed already; FinishNow at its next show sets the
    // maximum again.
    setSize(ClosingPercentage(m_min, m_max, m_step, EndSteps()));
}

void TJvCenterGrowAlertStyleHandler::BeginOpening()
{
    setSize(m_min);
    TJvCustomDesktopAlertStyleHandler::BeginOpening();
}

void TJvCenterGrowAlertStyleHandler::OpeningFinished() { setSize(m_max); }
void TJvCenterGrowAlertStyleHandler::PrepareClosing() { setSize(m_max); }

void TJvCenterGrowAlertStyleHandler::ClosingFinished()
{
    setSize(m_min);
    TJvCustomDesktopAlertStyleHandler::ClosingFinished();
}

void TJvCenterGrowAlertStyleHandler::FinishNow()
{
    TJvCustomDesktopAlertStyleHandler::FinishNow();
    setSize(m_max);
}
