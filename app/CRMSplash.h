#pragma once
#include <QWidget>

class GradientPanel;
class QLabel;
class QTimer;
class TForm1;

// The splash window: borderless, always on top, centred on the main window.
// It stays two seconds from its creation, fades out and hands over to the
// main window's Open Company command; then it is hidden (not freed).
class TCRMSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TCRMSplash(TForm1 *mainWindow);
    ~TCRMSplash() override;

    // The window's opacity as a value from 0 (clear) to 255 (opaque).
    int alphaBlendValue() const { return m_alpha; }

    // Handlers.
    void FormShow();
    void Timer1Timer();

    GradientPanel *Panel = nullptr;
    QLabel *Picture = nullptr;
    QLabel *ProductLabel = nullptr;
    QLabel *PurposeLabel = nullptr;
    QLabel *MakerLabel = nullptr;
    QTimer *Timer1 = nullptr;

Q_SIGNALS:
    // Each step of the fade-out, with the new value.
    void alphaChanged(int alpha);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setAlpha(int alpha);

    TForm1 *m_mainWindow;
    int m_alpha = 255;
};

// The program's splash window (set while it exists).
extern TCRMSplash *CRMSplash;
