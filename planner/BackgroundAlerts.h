#pragma once
#include <QWidget>

class QTimer;

// The hidden window that owns the program's periodic work. It lives from
// start-up (created by the main window, its owner) to the end of the program
// and is never shown. Its alert timer `Timer1` is off until log-on; the main
// window and the mail windows switch it off and on around their own work with
// SetChecking. What a tick does (the message-note check and the background
// mail exchange) comes with the diary and mail windows.
class TBackgroundAlerts : public QWidget
{
    Q_OBJECT

public:
    explicit TBackgroundAlerts(QWidget *owner = nullptr);
    ~TBackgroundAlerts() override;

    // Reads [ALERTCHECK] Interval (seconds, default 60) of "Tolva.Ini" into
    // the timer's interval. An interval below one second would keep the timer
    // ticking without pause and takes the default; one longer than a timer can
    // hold is cut to the longest it can.
    void LoadSettings();
    // Switches the alert timer on or off; on again resumes with the interval
    // that was current.
    void SetChecking(bool value);

    QTimer *Timer1 = nullptr;

private:
    void FormCreate();
};

// The program's one background-alerts window (set while it exists).
extern TBackgroundAlerts *BackgroundAlerts;
