#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

class QMdiSubWindow;
class QWidget;

// Re-reads a working window's data each time it comes back to the front
// (every activation after the first, its opening), so
// that it shows what other windows and other users stored meanwhile: when
// its MDI frame is activated and when its top-level window is. The window
// installs it once with a callback that re-reads its datasets (and leaves
// them alone while the user is changing a record); a failure of the
// callback is reported as any handler's is. Owned by the window.
class RefreshOnActivate : public QObject
{
    Q_OBJECT

public:
    static RefreshOnActivate *install(QWidget *window, std::function<void()> refresh);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RefreshOnActivate(QWidget *window, std::function<void()> refresh);
    // Follows the window into (and out of) an MDI frame.
    void followFrame();
    void run();

    QWidget *m_window;
    std::function<void()> m_refresh;
    QPointer<QMdiSubWindow> m_frame;
    QMetaObject::Connection m_frameConnection;
    bool m_activatedBefore = false;
};
