#pragma once
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class AlertSound;
class AppointmentAlarmStore;
class DesktopAlertImages;
class IpWatcher;
class QTimer;
class TJvDesktopAlert;
class TJvDesktopAlertButton;
class TJvDesktopAlertButtonItem;
class TJvTFAlarm;
class TJvTFDays;
class TJvTFScheduleManager;
class ScheduleStore;
struct AlarmAppointment;

// The hidden window that owns the program's periodic work and the desktop
// alerts. It lives from start-up (created by the main window, its owner) to
// the end of the program and is never shown.
//
// The alert timer `Timer1` is off until log-on. Its first tick comes after
// [ALERTCHECK] Interval seconds of "Tolva.Ini"; each tick switches it off for
// its own duration, then runs the mail exchange when the interval is 5 s (and
// sets 15 s) or the message-note check otherwise (and sets 5 s), so that the
// two alternate, each every 20 s. The main window and the mail windows switch
// the checking off and on around their own work (SetChecking); handlers that
// only need it off for a moment pause it (PauseChecking), which gives back
// the state it found and never switches the timer on by itself.
//
// The appointment alarm `JvTFAlarm1` looks at the logged-on user's diary for
// today every 10 s and raises the diary reminder; the reminder's close button
// dismisses the appointment's alarm.
//
// The diary's schedule manager `JvTFScheduleManager1` holds the appointments
// every diary view and the alarm share; it reads and writes through the
// diary store given to it (SetDiaryStore). The message-note check and the
// tasks reminder are this window's own; the mail exchange and the reply to a
// message note are hooks that app/ fills.
class TBackgroundAlerts : public QWidget
{
    Q_OBJECT

public:
    // Interval of the alert timer at the two steps of its cycle.
    static constexpr int MailExchangeInterval = 5000;   // a tick at this interval exchanges mail
    static constexpr int AfterMailInterval = 15000;
    static constexpr int DefaultIntervalSeconds = 60;

    explicit TBackgroundAlerts(QWidget *owner = nullptr);
    ~TBackgroundAlerts() override;

    // Reads "Tolva.Ini": [ALERTCHECK] Interval (seconds, default 60) into the
    // timer's interval, which starts the cycle again with a note check; the
    // category and priority colour lists; the alarm's snooze minutes from
    // [Diary] Snooze (default 5). An interval below one second would keep the
    // timer ticking without pause and takes the default; one longer than a
    // timer can hold is cut to the longest it can. A snooze below one minute
    // takes the default.
    void LoadSettings();

    // Switches the alert checking on or off (log-on, log-off, and around
    // dialogs and transfers). On again resumes with the interval that was
    // current; on while already on leaves the running tick where it is.
    // While a tick runs, or a pause holds, the timer stays off and the
    // checking resumes when they end.
    void SetChecking(bool value);
    // Whether checking is switched on (the timer may still be off for a tick
    // or a pause).
    bool Checking() const { return m_checking; }

    // Holds the alert timer off for the life of the object. The checking
    // state is left alone: the timer runs again when the last pause ends only
    // if checking is on then, so a pause never switches on what someone else
    // switched off meanwhile.
    class PauseChecking
    {
    public:
        explicit PauseChecking(TBackgroundAlerts *alerts);
        ~PauseChecking();
        PauseChecking(const PauseChecking &) = delete;
        PauseChecking &operator=(const PauseChecking &) = delete;

    private:
        QPointer<TBackgroundAlerts> m_alerts;
    };

    // One tick of the alert timer (what its timeout runs).
    void Timer1Timer();
    // True while the mail exchange runs; the mail window waits for it to
    // clear before a transfer of its own.
    bool MailBusy = false;

    // The mail exchange and the message-note check of a tick, and the
    // outstanding-tasks reminder that log-on shows. Each runs its hook; an
    // error it raises is reported and ends only that piece of work.
    void ExchangeMail();
    void CheckMessageNotes();
    void ShowTasksReminder();
    std::function<void()> OnExchangeMail;
    // The mail exchange of a tick without a hook: the logged-on user's mail
    // fetched and sent (mailtransfer::exchangeMail), an open mail window
    // shown again when anything changed, and the new mail announced. A tick
    // that finds another transfer running leaves its turn out.
    void ExchangeMailForUser();
    std::function<void()> OnCheckMessageNotes;
    std::function<void()> OnShowTasksReminder;
    // The main window's E-mail command, run by the new-mail alert's Read button.
    std::function<void()> OnReadMail;

    // The appointment alarm at log-on: disabled and emptied, set to the
    // user's schedule (the user's log-on ID) and enabled. A log-on that fails
    // stops it: disabled, holding no schedule.
    void StartAppointmentAlarm(const QString &schedule);
    void StopAppointmentAlarm();
    // The diary's appointment store, which the alarm reads; owned by this
    // window from now on.
    void SetScheduleStore(std::unique_ptr<AppointmentAlarmStore> store);
    AppointmentAlarmStore *ScheduleStore() const { return m_scheduleStore.get(); }
    // The diary's tables behind the schedule manager; owned from now on. The
    // alarm then reads the user's diary through the manager: an appointment
    // that takes up any part of today rings, also one that began yesterday.
    void SetDiaryStore(std::unique_ptr<::ScheduleStore> store);
    // How often the alarm reads the day again from the tables, so that an
    // appointment another user shares with this one today rings too.
    int AlarmRereadSeconds = 300;
    ::ScheduleStore *DiaryTables() const { return m_diaryStore.get(); }

    // The message-note check of a tick: one alert per note to the logged-on
    // user (by UserResourceID) that has none open, sound first.
    void CheckNotesForUser();
    // The outstanding-tasks reminder: the user's tasks not complete that are
    // due today or overdue; no alert when there are none.
    void ShowTasksForUser();
    // Its message: a leading carriage return, "You have N outstanding
    // task(s)" and, when some are overdue, a line saying how many.
    static QString TasksReminderText(int due, int overdue);
    // The reply button of a message-note alert: the message-note dialog
    // (OnReplyToNote, given the sender's name; true when a note was sent)
    // with the alert timer paused; after a sent reply the answered note is
    // deleted and its alerts closed.
    void DAIMReplyButtonClick(TJvDesktopAlertButton *sender);
    std::function<bool(const QString &senderName)> OnReplyToNote;
    // A message-note alert closed: by the user, its note is deleted; closed
    // by the program (log-off, opening a company) the note stays and is shown
    // again by a later check.
    void DAIMCloseButtonClick(TJvDesktopAlert *sender, bool byUser);
    // Deletes message note n, if it is still there.
    void DeleteNote(int messageID);

    // The diary reminder, raised by the alarm: sound, then a reminder of the
    // appointment unless one is open already. Snooze minutes and the dismiss
    // flag are left as they are: only the reminder's close button dismisses.
    void JvTFAlarm1Alarm(const AlarmAppointment &appt, int &snoozeMins, bool &dismiss);
    // The diary reminder's close button (Tag 999): dismisses the appointment's
    // alarm and closes every reminder of that appointment at once.
    void DACloseButtonClick(TJvDesktopAlertButton *sender);
    // The help buttons of the alerts, by their Tag: -1 diary reminder, -2
    // tasks reminder, -3 message note, -4 new mail; other tags do nothing.
    void DAHelpButtonClick(TJvDesktopAlertButton *sender);
    // The help context of a help button's Tag; 0 for any other tag.
    static int HelpContextOfTag(int tag);
    // The new-mail alert's Read button: with the alert timer paused, runs the
    // E-mail command and closes every new-mail alert at once.
    void DAMailReadButtonClick(TJvDesktopAlertButton *sender);
    // What a mail exchange that stored count messages shows: the sound, then
    // the new-mail alert (Read and Help buttons) unless one is on the screen
    // already, which then keeps its text.
    void AnnounceNewMail(int count);
    // The new-mail alert's message for count messages.
    static QString NewMailText(int count);

    // The program closes every alert of this window at once (opening a
    // company, log-off, deleting a company). Their OnClose handlers hear a
    // close by the program, not by the user: nothing is taken as read.
    void CloseAllAlerts();
    // Closes at once every alert of this window that passes the test.
    void CloseAlertsWhere(const std::function<bool(TJvDesktopAlert *alert)> &test);
    // The alerts of this window that are on the screen.
    QList<TJvDesktopAlert *> OpenAlerts() const;
    // An alert's first button item (by which its kind and subject are
    // recognised), or null when it has none.
    static const TJvDesktopAlertButtonItem *FirstButton(TJvDesktopAlert *alert);
    // A new alert of this window, set up as all of its alerts are: bottom
    // right, 100 pixels high, growing from the centre, staying until closed,
    // movable and closable, the desktop's caption colours, the tooltip colour
    // fading into windowTo, and the button images of StateImageList. It frees
    // itself once closed. The caller adds its buttons and text and shows it.
    TJvDesktopAlert *NewAlert(const QPixmap &picture, const QColor &windowTo, const QString &header);

    // The alert timer, the appointment alarm and the alert sound.
    QTimer *Timer1 = nullptr;
    TJvTFAlarm *JvTFAlarm1 = nullptr;
    TJvTFScheduleManager *JvTFScheduleManager1 = nullptr;
    // The hidden day view on the logged-on user's diary for today.
    TJvTFDays *JvTFDays1 = nullptr;
    AlertSound *JvWavePlayer1 = nullptr;
    // The machine's online state for the mail exchange (history "iphist.dat").
    IpWatcher *IdIPWatch1 = nullptr;
    // The pictures of the diary-reminder, tasks-reminder, message-note and
    // new-mail alerts.
    QPixmap Image1, Image2, Image3, Image4;
    // The button images of the alerts (see AlertImage) and the appointment
    // state images of the diary.
    DesktopAlertImages *StateImageList = nullptr;
    // Entry i: the colour (a decimal colour number, as text) of category i and
    // of priority i, in the order of [Task Categories] and [Task Priorities].
    QStringList CategoryColors;
    QStringList PriorityColors;

    // Indexes into StateImageList.
    enum AlertImage { AlarmEnabledImage = 0, AlarmDisabledImage = 1, CloseImage = 4, HelpImage = 5,
                      ReplyImage = 6, ReadImage = 7 };
    // The Tag of a diary reminder's close button, and of the new-mail alert
    // and its Read button.
    static constexpr int DiaryCloseTag = 999;
    static constexpr int NewMailTag = -29;

private:
    void FormCreate();
    void applyChecking();
    void showDiaryReminder(const AlarmAppointment &appt);
    void showNoteAlert(int messageID, int fromID, const QDateTime &sent, const QString &message);

    std::unique_ptr<AppointmentAlarmStore> m_scheduleStore;
    std::unique_ptr<::ScheduleStore> m_diaryStore;
    bool m_checking = false;
    int m_pauses = 0;
    bool m_inTick = false;
};

// The program's one background-alerts window (set while it exists).
extern TBackgroundAlerts *BackgroundAlerts;
