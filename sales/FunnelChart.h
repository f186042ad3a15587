#pragma once
#include "sales/FunnelData.h"

#include <QWidget>

#include <functional>

// The sales funnel drawn as horizontal bars: one row per stage (stage 0 at
// the top, labelled with the row labels), each activity a bar after the
// previous ones of its stage, in its stage's colour. Only the bars in view
// are painted; the bottom axis pans. A click on a bar reports its activity.
class FunnelChart : public QWidget
{
    Q_OBJECT

public:
    explicit FunnelChart(QWidget *parent = nullptr);

    // The count of events is drawn on a fixed range with each bar marked by
    // its customer code; values on a range that fits them, unmarked.
    void setChart(Funnel::Chart chart, bool events);
    const Funnel::Chart &chart() const { return m_chart; }
    // The bottom axis: from minimum to maximum.
    double axisMinimum() const { return m_min; }
    double axisMaximum() const { return m_max; }
    void scrollBy(double delta);

    QString axisTitle() const { return m_axisTitle; }
    void setAxisTitle(const QString &title);
    // The text shown on a bar (the customer code), asked for bars in view.
    std::function<QString(const Funnel::Bar &bar)> markText;

    // The plot area and where a bar lies in it (empty when out of view).
    QRectF plotArea() const;
    QRectF barRect(const Funnel::Bar &bar) const;
    // The bar at a point of the widget, or nullptr.
    const Funnel::Bar *barAt(const QPointF &point) const;

Q_SIGNALS:
    void barClicked(int eventId, const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Funnel::Chart m_chart;
    double m_min = 0, m_max = 10;
    bool m_marks = true;
    QString m_axisTitle;
};
