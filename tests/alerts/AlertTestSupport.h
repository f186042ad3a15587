#pragma once
#include "core/DesktopAlert.h"
#include "core/DesktopAlertStyles.h"
#include "core/DesktopAlertWindow.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <memory>

// Helpers shared by the alert tests. The animation is driven tick by tick
// through the style handler (the timers' own ticks are what the handler's
// TimerTick runs), so no test waits for real time unless it says so.
namespace AlertTest {

inline QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// A point that no alert of these tests covers: halfway across, near the top.
inline QPoint awayPoint()
{
    const QRect area = workArea();
    return QPoint(area.left() + area.width() / 2, area.top() + 150);
}

inline void parkCursor()
{
    QCursor::setPos(awayPoint());
}

inline void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ticks the opening animation through; returns the number of ticks it took.
inline int openFully(TJvDesktopAlert &alert)
{
    TJvCustomDesktopAlertStyleHandler *style = alert.StyleOptions();
    int ticks = 0;
    while (style->CurrentPhase() == TJvCustomDesktopAlertStyleHandler::Phase::Opening && ticks < 1000) {
        style->TimerTick();
        ++ticks;
    }
    return ticks;
}

// Ticks a running closing animation until the window has closed.
inline int closeFully(TJvDesktopAlert &alert)
{
    int ticks = 0;
    while (alert.Showing() && alert.StyleOptions()->CurrentPhase()
                                  == TJvCustomDesktopAlertStyleHandler::Phase::Closing && ticks < 1000) {
        alert.StyleOptions()->TimerTick();
        ++ticks;
    }
    return ticks;
}

// The offscreen platform warns at every change of a window's opacity or
// shape, which the animation makes at each step; a test class holds one of
// these from initTestCase to cleanupTestCase to keep the log readable.
class QuietPlatformWarnings
{
public:
    QuietPlatformWarnings() { s_previous = qInstallMessageHandler(&QuietPlatformWarnings::handle); }
    ~QuietPlatformWarnings() { qInstallMessageHandler(s_previous); }
    QuietPlatformWarnings(const QuietPlatformWarnings &) = delete;
    QuietPlatformWarnings &operator=(const QuietPlatformWarnings &) = delete;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support")))
            return;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

// Records the OnClose calls of an alert.
struct CloseLog
{
    QList<TJvDesktopAlertCloseReason> reasons;
    void attach(TJvDesktopAlert &alert)
    {
        alert.OnClose = [this](TJvDesktopAlert *, TJvDesktopAlertCloseReason reason) { reasons.append(reason); };
    }
};

}

Q_DECLARE_METATYPE(TJvDesktopAlertCloseReason)
Q_DECLARE_METATYPE(TJvDesktopAlertPosition)
