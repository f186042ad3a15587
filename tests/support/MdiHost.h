#pragma once
#include "widgets/RecordButtonBar.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QToolButton>

// A working window inside an MDI frame, as the main window opens it: a click
// on a record button (which takes no focus) gives the focus to the frame.
template <class Window>
struct MdiHost {
    QMdiArea area;
    QPointer<Window> w;
    QPointer<QMdiSubWindow> frame;

    explicit MdiHost(QSize size)
    {
        area.resize(size);
        w = new Window;
        frame = area.addSubWindow(w);
        area.show();
        w->show();
        QApplication::setActiveWindow(&area);
        if (!QTest::qWaitForWindowActive(&area))
            qWarning("the MDI area did not become active");
        area.setActiveSubWindow(frame);
    }
    ~MdiHost() { delete frame.data(); }
    MdiHost(const MdiHost &) = delete;
    MdiHost &operator=(const MdiHost &) = delete;

    QToolButton *button(RecordButtonBar::Button which) const { return w->Buttons->button(which); }
    // A click on a record button as the user makes it.
    void click(RecordButtonBar::Button which)
    {
        QToolButton *b = button(which);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
};
