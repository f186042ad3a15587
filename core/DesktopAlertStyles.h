#pragma once
#include <QObject>
#include <QPointer>
#include <QRect>

class QTimer;
class TJvFormDesktopAlert;

// The animation of an alert window: it opens the window in StartSteps steps
// of StartInterval ms, holds it displayed for DisplayDuration ms (0: until it
// is closed) and closes it in EndSteps steps of EndInterval ms, all driven by
// one timer. An interval of 0 never ticks: the phase it starts stands still.
// The two styles fade the window in and out, or grow it from its centre.
class TJvCustomDesktopAlertStyleHandler : public QObject
{
    Q_OBJECT

public:
    enum class Phase { Idle, Opening, Displaying, Closing };

    ~TJvCustomDesktopAlertStyleHandler() override;

    unsigned StartInterval() const { return m_startInterval; }
    unsigned StartSteps() const { return m_startSteps; }
    unsigned EndInterval() const { return m_endInterval; }
    unsigned EndSteps() const { return m_endSteps; }
    unsigned DisplayDuration() const { return m_displayDuration; }
    void SetStartInterval(unsigned value) { m_startInterval = value; }
    void SetStartSteps(unsigned value) { m_startSteps = value == 0 ? 1 : value; }   // 0 is stored as 1
    void SetEndInterval(unsigned value) { m_endInterval = value; }
    void SetEndSteps(unsigned value) { m_endSteps = value == 0 ? 1 : value; }
    void SetDisplayDuration(unsigned value) { m_displayDuration = value; }

    // Copies the timing, and the style's own values from a handler of the
    // same style.
    virtual void Assign(const TJvCustomDesktopAlertStyleHandler &source);

    void StartOpening();
    void StartDisplay();
    void StartClosing();
    // Stops any animation and shows the window whole.
    virtual void FinishNow();
    // Stops the timer, leaving the window as it is (the window is closing).
    void Stop();

    // The animation timer: its phase, whether it is on (also when its
    // interval of 0 keeps it from ticking), its interval and the step count.
    Phase CurrentPhase() const { return m_phase; }
    bool TimerEnabled() const { return m_timerEnabled; }
    unsigned TimerInterval() const { return m_timerInterval; }
    unsigned CurrentStep() const { return m_step; }
    const QTimer *AnimationTimer() const { return m_timer; }

    // One tick of the timer: the operation of the current phase. Does
    // nothing while the timer is off.
    void TimerTick();

    TJvFormDesktopAlert *Window() const;

protected:
    explicit TJvCustomDesktopAlertStyleHandler(TJvFormDesktopAlert *window, QObject *parent);

    virtual void OpeningTick();
    virtual void ClosingTick();
    virtual void DisplayElapsed();
    virtual void BeginOpening();
    virtual void OpeningFinished() {}
    virtual void PrepareClosing() {}
    virtual void ClosingFinished();

    void TimerOff();
    void TimerOn();

    unsigned m_step = 0;

private:
    void startPhase(Phase phase, unsigned interval);

    QTimer *m_timer = nullptr;
    QPointer<TJvFormDesktopAlert> m_window;
    unsigned m_startSteps = 10;
    unsigned m_endSteps = 10;
    unsigned m_endInterval = 50;
    unsigned m_startInterval = 25;
    unsigned m_displayDuration = 1400;
    Phase m_phase = Phase::Idle;
    bool m_timerEnabled = false;
    unsigned m_timerInterval = 0;
};

// Fades the window in from MinAlphaBlendValue to MaxAlphaBlendValue (0
// transparent, 255 opaque) and out again, where the platform can change a
// window's opacity.
class TJvFadeAlertStyleHandler : public TJvCustomDesktopAlertStyleHandler
{
    Q_OBJECT

public:
    explicit TJvFadeAlertStyleHandler(TJvFormDesktopAlert *window, QObject *parent = nullptr);

    quint8 MinAlphaBlendValue() const { return m_min; }
    quint8 MaxAlphaBlendValue() const { return m_max; }
    void SetMinAlphaBlendValue(quint8 value) { m_min = value; }
    void SetMaxAlphaBlendValue(quint8 value) { m_max = value; }

    // The opacity last given to the window (the window's own may not follow
    // it where the platform has no translucent windows).
    quint8 CurrentAlpha() const { return m_alpha; }

    // Opacity at an opening step (the step before the tick's increment) and
    // at a closing step (after it): a straight line between min and max,
    // in whole steps of (max - min) * step / steps.
    static quint8 OpeningAlpha(quint8 min, quint8 max, unsigned step, unsigned steps);
    static quint8 ClosingAlpha(quint8 min, quint8 max, unsigned step, unsigned steps);

    void Assign(const TJvCustomDesktopAlertStyleHandler &source) override;
    void FinishNow() override;

protected:
    void OpeningTick() override;
    void ClosingTick() override;
    void BeginOpening() override;
    void OpeningFinished() override;
    void PrepareClosing() override;
    void ClosingFinished() override;

private:
    void setAlpha(quint8 value);

    quint8 m_min = 0;
    quint8 m_max = 255;
    quint8 m_alpha = 255;
};

// Grows the window from its centre, showing a centred part of it from
// MinGrowthPercentage to MaxGrowthPercentage of its size, and shrinks it
// again when closing.
class TJvCenterGrowAlertStyleHandler : public TJvCustomDesktopAlertStyleHandler
{
    Q_OBJECT

public:
    explicit TJvCenterGrowAlertStyleHandler(TJvFormDesktopAlert *window, QObject *parent = nullptr);

    double MinGrowthPercentage() const { return m_min; }
    double MaxGrowthPercentage() const { return m_max; }
    // Both clamp to 0 .. 100; a value that is not a number becomes 0.
    void SetMinGrowthPercentage(double value) { m_min = clampPercentage(value); }
    void SetMaxGrowthPercentage(double value) { m_max = clampPercentage(value); }

    // The size last set (percent) and the part of the window it shows.
    double CurrentPercentage() const { return m_percentage; }
    QRect CurrentRect() const { return m_rect; }

    static double clampPercentage(double value);
    // Percentage at an opening step (before the increment) and a closing step
    // (after it).
    static double OpeningPercentage(double min, double max, unsigned step, unsigned steps);
    static double ClosingPercentage(double min, double max, unsigned step, unsigned steps);
    // The centred part of a window of the given size shown at a percentage:
    // each side scaled and rounded to the nearest (halves to even).
    static QRect GrowRect(QSize window, double percentage);

    void Assign(const TJvCustomDesktopAlertStyleHandler &source) override;
    void FinishNow() override;

protected:
    void OpeningTick() override;
    void ClosingTick() override;
    void BeginOpening() override;
    void OpeningFinished() override;
    void PrepareClosing() override;
    void ClosingFinished() override;

private:
    void setSize(double percentage);

    double m_min = 0.0;
    double m_max = 100.0;
    double m_percentage = 100.0;
    QRect m_rect;
};
