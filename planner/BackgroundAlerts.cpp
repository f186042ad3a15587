/*
 * Runs the program's recurring checks: a timer that alternates between mail exchange and note
 * check, and an alarm that watches the diary. The timer's interval itself records which job comes
 * next, and applyChecking starts or holds the timer from three shared values: checking switched
 * on, pauses held, tick running. SetDiaryStore connects the alarm to the schedule manager through
 * ManagerAlarmStore, and StartAppointmentAlarm points both at a user's schedule at log-on.
 */
#include "planner/BackgroundAlerts.h"

#include "core/AlertSound.h"
#include "core/DesktopAlertImages.h"
#include "core/SettingsFiles.h"
#include "messaging/net/IpWatcher.h"
#include "planner/AppointmentAlarm.h"
#include "planner/BackgroundAlertsImages.h"
#include "widgets/DayView.h"
#include "widgets/ScheduleManager.h"
#include "platform/Guarded.h"
#include "platform/IniFile.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <limits>

TBackgroundAlerts *BackgroundAlerts = nullptr;

namespace {
// QTimer takes its interval as an int in milliseconds. This gives 2147483 seconds, the largest
// whole number that still fits after the multiplication by 1000.
constexpr int longestIntervalSeconds = std::numeric_limits<int>::max() / 1000;

// The text after the first "=" of each name=value line of a section, in file
// order.
QStringList sectionValues(const IniFile &ini, const QString &section)
{
    QStringList values;
    const QStringList lines = ini.readSectionValues(section);
    // A line without "=" adds an empty text instead of being skipped, so that the later entries
    // keep their index.
    for (const QString &line : lines)
        values.append(line.section(u'=', 1));
    return values;
}

// The alarm's view of the diary: the appointments of a schedule that take up
// any part of the day, read through the schedule manager.
class ManagerAlarmStore : public AppointmentAlarmStore
{
public:
    // The seconds are held by pointer, so a change to the window's AlarmRereadSeconds counts from
    // the next read. Neither pointer is owned.
    ManagerAlarmStore(TJvTFScheduleManager *manager, const int *rereadSeconds)
        : m_manager(manager), m_rereadSeconds(rereadSeconds)
    {
    }
    QList<AlarmAppointment> AlarmAppointments(const QString &schedule, const QDate &day) override
    {
        QElapsedTimer &read = m_lastRead[schedule.toUpper()];
        // A schedule's first read, and the first one after the set time has passed, makes the
        // manager forget the day, so that it is fetched afresh. At 300 seconds and one look every
        // 10, that is about one look in thirty. The clock restarts only after ForgetDays succeeds.
        // Its key is in upper case, so spellings that differ in case share one clock.
        if (!read.isValid() || read.elapsed() >= qint64(*m_rereadSeconds) * 1000) {
            m_manager->ForgetDays(schedule, day, day);
            read.start();
        }
        QList<AlarmAppointment> list;
        for (const TJvTFAppt *a : m_manager->Appointments(schedule, day, day)) {
            AlarmAppointment appt;
            appt.ApptID = a->ID();
            appt.StartDate = a->Start().date();
            appt.StartTime = a->Start().time();
            appt.EndDate = a->End().date();
            appt.EndTime = a->End().time();
            appt.Description = a->Description();
            appt.AlarmEnabled = a->AlarmEnabled();
            appt.AlarmAdvance = a->AlarmAdvance();
            list.append(appt);
        }
        return list;
    }

private:
    TJvTFScheduleManager *m_manager;
    const int *m_rereadSeconds;
    QHash<QString, QElapsedTimer> m_lastRead;
};
}

TBackgroundAlerts::TBackgroundAlerts(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("BackgroundAlerts"));
    setAttribute(Qt::WA_DontShowOnScreen);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(DefaultIntervalSeconds * 1000);
    connect(Timer1, &QTimer::timeout, this, &TBackgroundAlerts::Timer1Timer);

    JvWavePlayer1 = new AlertSound(this);
    JvWavePlayer1->setObjectName(QStringLiteral("JvWavePlayer1"));

    IdIPWatch1 = new IpWatcher(this);
    IdIPWatch1->setObjectName(QStringLiteral("IdIPWatch1"));
    IdIPWatch1->historyFileName = QStringLiteral("iphist.dat");
    IdIPWatch1->setActive(true);

    StateImageList = new DesktopAlertImages(this);
    StateImageList->setObjectName(QStringLiteral("StateImageList"));
    BackgroundAlertImages::FillStateImages(*StateImageList);
    Image1 = BackgroundAlertImages::DiaryReminderPicture();
    Image2 = BackgroundAlertImages::TasksReminderPicture();
    Image3 = BackgroundAlertImages::MessageNotePicture();
    Image4 = BackgroundAlertImages::NewMailPicture();

    JvTFScheduleManager1 = new TJvTFScheduleManager(this);
    JvTFDays1 = new TJvTFDays(this);
    JvTFDays1->hide();
    JvTFDays1->SetManager(JvTFScheduleManager1);

    JvTFAlarm1 = new TJvTFAlarm(this);
    JvTFAlarm1->OnAlarm = [this](const AlarmAppointment &appt, int &snoozeMins, bool &dismiss) {
        JvTFAlarm1Alarm(appt, snoozeMins, dismiss);
    };

    // Comes last because LoadSettings writes to the timer, the manager and the alarm made above.
    FormCreate();
}

TBackgroundAlerts::~TBackgroundAlerts()
{
    // The stores are members and are destroyed right after this body, while the alarm and the
    // manager are child objects that Qt deletes later still. They are detached here so that
    // neither is left with a pointer to a destroyed store.
    JvTFAlarm1->SetEnabled(false);
    JvTFAlarm1->SetStore(nullptr);
    JvTFScheduleManager1->SetStore(nullptr);
    if (BackgroundAlerts == this)
        BackgroundAlerts = nullptr;
}

void TBackgroundAlerts::FormCreate()
{
    LoadSettings();
    JvTFDays1->GotoDate(QDate::currentDate());
    // On from the start, holding no schedule until log-on.
    JvTFAlarm1->SetEnabled(true);
}

void TBackgroundAlerts::LoadSettings()
{
    const IniFile ini(SettingsFiles::tolvaIni());
    int seconds = ini.readInteger(QStringLiteral("ALERTCHECK"), QStringLiteral("Interval"), DefaultIntervalSeconds);
    if (seconds < 1)
        seconds = DefaultIntervalSeconds;
    seconds = std::min(seconds, longestIntervalSeconds);
    Timer1->setInterval(seconds * 1000);

    CategoryColors = sectionValues(ini, QStringLiteral("Task Categories"));
    PriorityColors = sectionValues(ini, QStringLiteral("Task Priorities"));
    JvTFScheduleManager1->CategoryColors = CategoryColors;
    JvTFScheduleManager1->PriorityColors = PriorityColors;

    int snooze = ini.readInteger(QStringLiteral("Diary"), QStringLiteral("Snooze"), TJvTFAlarm::StandardSnoozeMins);
    if (snooze < 1)
        snooze = TJvTFAlarm::StandardSnoozeMins;
    JvTFAlarm1->DefaultSnoozeMins = snooze;
}

// Checking ----------------------------------------------------------------------------

void TBackgroundAlerts::SetChecking(bool value)
{
    m_checking = value;
    applyChecking();
}

void TBackgroundAlerts::applyChecking()
{
    const bool run = m_checking && m_pauses == 0 && !m_inTick;
    // Switching on a running timer leaves its tick where it is.
    if (run && !Timer1->isActive())
        Timer1->start();
    else if (!run)
        Timer1->stop();
}

TBackgroundAlerts::PauseChecking::PauseChecking(TBackgroundAlerts *alerts) : m_alerts(alerts)
{
    if (m_alerts) {
        ++m_alerts->m_pauses;
        m_alerts->applyChecking();
    }
}

TBackgroundAlerts::PauseChecking::~PauseChecking()
{
    // Pauses are counted, so they can nest: with two held, the end of the first leaves one and the
    // timer stays off. The pointer turns null if the window is destroyed first, and then nothing
    // is done.
    if (m_alerts) {
        --m_alerts->m_pauses;
        m_alerts->applyChecking();
    }
}

void TBackgroundAlerts::Timer1Timer()
{
    if (m_inTick)
        return;
    // The work below may run handlers that destroy this window; self then turns null and no member
    // may be touched again.
    QPointer<TBackgroundAlerts> self(this);
    m_inTick = true;
    Timer1->stop();
    // The interval tells which job is due. From a start of 60 s: notes, then 5 s and mail, then 15
    // s and notes, then 5 s and mail again.
    if (Timer1->interval() == MailExchangeInterval) {
        MailBusy = true;
        ExchangeMail();
        if (!self)
            return;
        MailBusy = false;
        Timer1->setInterval(AfterMailInterval);
    } else {
        CheckMessageNotes();
        if (!self)
            return;
        Timer1->setInterval(MailExchangeInterval);
    }
    m_inTick = false;
    // On again unless the checking was switched off meanwhile.
    applyChecking();
}

void TBackgroundAlerts::ExchangeMail()
{
    // guarded keeps an error inside this call, so the tick still clears MailBusy and m_inTick
    // afterwards; otherwise the timer would stay off.
    guarded([this] {
        if (OnExchangeMail)
            OnExchangeMail();
        else
            ExchangeMailForUser();
    });
}

void TBackgroundAlerts::CheckMessageNotes()
{
    guarded([this] {
        if (OnCheckMessageNotes)
            OnCheckMessageNotes();
        else
            CheckNotesForUser();
    });
}

void TBackgroundAlerts::ShowTasksReminder()
{
    guarded([this] {
        if (OnShowTasksReminder)
            OnShowTasksReminder();
        else
            ShowTasksForUser();
    });
}

// The appointment alarm ---------------------------------------------------------------

void TBackgroundAlerts::StartAppointmentAlarm(const QString &schedule)
{
    // The alarm is off while its schedule and the manager's data change, so it cannot look at a
    // mixture of two users.
    JvTFAlarm1->SetEnabled(false);
    JvTFAlarm1->ClearSchedules();
    JvTFAlarm1->AddSchedule(schedule);
    // What was held belonged to the last user or company.
    JvTFScheduleManager1->Viewer = schedule.toUpper();
    // A diary that cannot be read does not stop the log-on: the alarm is still enabled below.
    guarded([&] {
        JvTFScheduleManager1->Reload();
        JvTFDays1->SetLinear(schedule, QDate::currentDate());
    });
    JvTFAlarm1->SetEnabled(true);
}

void TBackgroundAlerts::StopAppointmentAlarm()
{
    JvTFAlarm1->SetEnabled(false);
    JvTFAlarm1->ClearSchedules();
}

void TBackgroundAlerts::SetScheduleStore(std::unique_ptr<AppointmentAlarmStore> store)
{
    // The alarm gets the new pointer first, because the move below destroys the old store.
    JvTFAlarm1->SetStore(store.get());
    m_scheduleStore = std::move(store);
}

void TBackgroundAlerts::SetDiaryStore(std::unique_ptr<::ScheduleStore> store)
{
    JvTFScheduleManager1->SetStore(store.get());
    m_diaryStore = std::move(store);
    // Replaces whatever store the alarm had, so a call of SetScheduleStore meant to last has to
    // come after this one. The new object starts with no clocks, so its first look reads the day
    // afresh.
    SetScheduleStore(std::make_unique<ManagerAlarmStore>(JvTFScheduleManager1, &AlarmRereadSeconds));
}
