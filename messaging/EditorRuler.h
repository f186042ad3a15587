#pragma once
#include "widgets/GradientPanel.h"
#include "widgets/RichEditAdapter.h"

#include <functional>

class QFrame;
class QLabel;

// The composer's ruler: three markers for the paragraph's indents (first
// line and following lines at the left, right indent at the right) and the
// paragraph's tab stops. A marker is dragged with a dotted guide line over
// the text; the paragraph changes once, when the marker is let go. A click
// on the ruler's free space sets a left tab stop there; a stop is dragged
// to move it, and off the ruler to clear it.
class TEditorRuler : public GradientPanel
{
    Q_OBJECT

public:
    enum Marker { First, Left, Right };

    explicit TEditorRuler(QWidget *parent = nullptr);

    // The editor over which the guide line runs.
    void setGuideArea(QWidget *area) { m_guideArea = area; }
    // Ruler x (pixels) of a tab stop position in points, and back.
    std::function<int(int points)> tabToX;
    std::function<int(int x)> xToTab;

    // The tab stops drawn (the paragraph's).
    void setTabs(const QList<RichTabStop> &tabs);
    QList<RichTabStop> tabs() const { return m_tabs; }
    // The ruler x of a marker's centre.
    int markerCentre(Marker marker) const;
    QLabel *marker(Marker m) const { return m_markers[m]; }
    bool dragging() const { return m_dragging >= 0; }
    // The guide line's x in the guide area while a marker is dragged.
    int guideX() const;
    bool guideShown() const;

    QLabel *FirstInd = nullptr, *LeftInd = nullptr, *RightInd = nullptr;
    QFrame *RulerLine = nullptr;

Q_SIGNALS:
    // A marker was let go with its centre at this ruler x.
    void markerDropped(TEditorRuler::Marker marker, int centreX);
    // The user changed the tab stops.
    void tabsEdited(const QList<RichTabStop> &tabs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void placeGuide();
    int tabAt(int x) const;

    QLabel *m_markers[3] = {};
    QWidget *m_guideArea = nullptr;
    QWidget *m_guide = nullptr;
    int m_dragging = -1;
    int m_grabOffset = 0;
    QList<RichTabStop> m_tabs;
    int m_tabDragged = -1;
    bool m_tabMoved = false;
};
