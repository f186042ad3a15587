#pragma once
#include "core/DesktopAlert.h"
#include "core/DesktopAlertStyles.h"
#include "core/DesktopAlertWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QProperty>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <vector>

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

// A clock of the test's own for the QTimers under some objects and under
// every top-level window (where the alert windows live): advance() moves the
// time on and runs, in time order, each timeout that falls due, without
// waiting and without the event loop. A timer counts from when it was last
// started, or had its interval changed while running, as Qt's own timers do;
// timers made while the clock runs are picked up at once.
class VirtualClock
{
public:
    explicit VirtualClock(QList<QObject *> roots = {})
    {
        for (QObject *root : roots)
            m_roots.append(root);
        scan();
    }
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    // Milliseconds since the clock was made.
    qint64 now() const { return m_now; }

    // Moves the time on by ms; returns how many timeouts ran.
    int advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        int fired = 0;
        for (;;) {
            scan();
            Entry *next = nullptr;
            qint64 due = 0;
            for (const std::unique_ptr<Entry> &entry : m_entries) {
                if (!entry->timer || !entry->timer->isActive())
                    continue;
                const qint64 at = entry->start + entry->timer->interval();
                if (at <= until && (!next || at < due)) {
                    next = entry.get();
                    due = at;
                }
            }
            if (!next)
                break;
            if (++fired > 1000000) {
                qWarning("VirtualClock: a timer keeps falling due without time passing");
                break;
            }
            m_now = due;
            QTimer *timer = next->timer;
            if (timer->isSingleShot())
                timer->stop();
            else
                next->start = m_now;   // the next interval starts now
            QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
        }
        m_now = until;
        return fired;
    }

private:
    struct Entry
    {
        QPointer<QTimer> timer;
        qint64 start = 0;
        QPropertyNotifier activeChanged;
        QPropertyNotifier intervalChanged;
    };

    void scan()
    {
        QList<QTimer *> timers;
        for (const QPointer<QObject> &root : std::as_const(m_roots)) {
            if (root)
                timers += root->findChildren<QTimer *>();
        }
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows)
            timers += window->findChildren<QTimer *>();
        for (QTimer *timer : std::as_const(timers)) {
            bool known = false;
            for (const std::unique_ptr<Entry> &entry : m_entries)
                known = known || entry->timer == timer;
            if (!known)
                watch(timer);
        }
    }

    void watch(QTimer *timer)
    {
        auto entry = std::make_unique<Entry>();
        Entry *e = entry.get();
        e->timer = timer;
        e->start = m_now;
        const auto restarted = [this, e] {
            if (e->timer && e->timer->isActive())
                e->start = m_now;
        };
        e->activeChanged = timer->bindableActive().addNotifier(restarted);
        e->intervalChanged = timer->bindableInterval().addNotifier(restarted);
        m_entries.push_back(std::move(entry));
    }

    QList<QPointer<QObject>> m_roots;
    std::vector<std::unique_ptr<Entry>> m_entries;
    qint64 m_now = 0;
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
