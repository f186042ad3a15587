#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

class QMdiSubWindow;
class QWidget;

// Re-reads a working window's records when the window comes back to the
// front, so that it shows what another window (or another user) stored
// meanwhile. The window installs it once with a callback that re-reads its
// datasets (keeping the current row where it still exists):
//
//     RefreshOnActivate::install(this, [this] { reread(); });
//
// The callback runs each time the window's MDI frame becomes the active
// one again (or, for a window without a frame, the window itself), never on
// the first activation after the window opened (it has just read its data).
// A failure of the callback is reported and logged (guarded); the window
// stays as it was.
class RefreshOnActivate : public QObject
{
    Q_OBJECT

public:
    static RefreshOnActivate *install(QWidget *window, std::function<void()> reread);

    // Re-reads now, as an activation does.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RefreshOnActivate(QWidget *window, std::function<void()> reread);
    void attach();
    void activated();

    QWidget *m_window;
    QPointer<QMdiSubWindow> m_frame;
    std::function<void()> m_reread;
    bool m_seen = false;   // the first activation has passed
    bool m_active = false;
};
