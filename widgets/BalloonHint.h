#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPainterPath;
class QTimer;
class QToolButton;

// A balloon hint: a small pop-up below a control, pointing at it, with the
// information icon, a bold header, a text and a close button. It goes by
// itself once its time is up, when the close button is pressed, or when it
// is cancelled.
class TJvBalloonHint : public QWidget
{
    Q_OBJECT

public:
    explicit TJvBalloonHint(QWidget *owner);
    ~TJvBalloonHint() override;

    // Shows the hint at control for visibleTime ms (0: until closed).
    void ActivateHint(QWidget *control, const QString &text, const QString &header, int visibleTime);
    void CancelHint();
    bool Active() const { return isVisible(); }

    QString Header() const;
    QString Text() const;
    QWidget *Control() const { return m_control; }

    QLabel *HeaderLabel = nullptr;
    QLabel *TextLabel = nullptr;
    QToolButton *CloseButton = nullptr;
    QTimer *HideTimer = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The balloon with its tail, in widget coordinates.
    QPainterPath outline() const;

    QPointer<QWidget> m_control;
};
