#pragma once
#include <QColor>
#include <QWidget>

// A panel whose background is a vertical gradient from startColor (top row)
// to endColor (bottom row). Forms use it for their top button bar and their
// body and place their controls on it.
//
// With gradientVisible false (themes are off) the gradient is not drawn and
// the panel shows as a plain panel in the palette's window colour; its child
// controls stay visible, as they do on the desktop platform when a form hides
// its gradient control and the panel beneath shows through.
class GradientPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QColor startColor READ startColor WRITE setStartColor)
    Q_PROPERTY(QColor endColor READ endColor WRITE setEndColor)
    Q_PROPERTY(bool gradientVisible READ gradientVisible WRITE setGradientVisible)

public:
    explicit GradientPanel(QWidget *parent = nullptr);

    QColor startColor() const { return m_start; }
    QColor endColor() const { return m_end; }
    bool gradientVisible() const { return m_gradientVisible; }

    void setStartColor(const QColor &color);
    void setEndColor(const QColor &color);
    void setColors(const QColor &start, const QColor &end);
    void setGradientVisible(bool visible);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_start = Qt::white;
    QColor m_end = Qt::white;
    bool m_gradientVisible = true;
};
