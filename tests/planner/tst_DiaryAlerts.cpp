#include "PlannerTestSupport.h"
#include "core/AlertSound.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertStack.h"
#include "core/DesktopAlertWindow.h"
#include "core/TolvaVars.h"
#include "planner/AppointmentAlarm.h"
#include "planner/BackgroundAlerts.h"
#include "tests/alerts/AlertTestSupport.h"
#include "tests/planner/DiaryTestSupport.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QScopeGuard>
#include <QTest>

using namespace DiaryTest;

namespace {
const QString Resources = QStringLiteral("CRMData1VR");
const QString Notes = QStringLiteral("CRMData1IM");
const QString Tasks = QStringLiteral("CRMData1TK");

// The background-alerts window over the company's diary, its alarm on a clock
// of the test's own, for Ann (resource 7) logged on.
struct Alerts
{
    TempFolders folders;
    TBackgroundAlerts alerts;
    QDateTime now;

    explicit Alerts(CRMDataFixture &fx)
    {
        PlannerTest::writeWave(folders.startupDir() + "/notify.wav");
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        TolvaVars::UserResourceID = 7;
        alerts.SetDiaryStore(std::make_unique<DiaryStore>(*fx.dm->CRMDB));
        alerts.JvTFAlarm1->Clock = [this] { return now; };
        alerts.StartAppointmentAlarm(QStringLiteral("ANN"));
    }
    QList<TJvDesktopAlert *> withHeader(const QString &header) const
    {
        QList<TJvDesktopAlert *> found;
        for (TJvDesktopAlert *alert : alerts.OpenAlerts()) {
            if (alert->HeaderText == header)
                found.append(alert);
        }
        return found;
    }
    void pollAt(const QDateTime &at)
    {
        now = at;
        alerts.JvTFAlarm1->Poll();
    }
};

int notesTo(engine::Database &db, int to)
{
    engine::Query q(db);
    q.setSql({QStringLiteral("Select MessageID From %1 Where ToID = :ToID").arg(Notes)});
    q.params().setValue(QStringLiteral("ToID"), to);
    q.open();
    int n = 0;
    for (q.first(); !q.eof(); q.next())
        ++n;
    return n;
}
}

// The alerts the diary's data raises: the appointment alarm over the diary
// tables, message notes between users and the tasks reminder at log-on.
class TestDiaryAlerts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AlertTest::QuietPlatformWarnings> m_quiet;
    AlertSound::OutputCheck m_savedCheck;

private Q_SLOTS:
    void initTestCase() { m_quiet = std::make_unique<AlertTest::QuietPlatformWarnings>(); }
    void cleanupTestCase() { m_quiet.reset(); }
    void init()
    {
        AlertTest::parkCursor();
        TJvDesktopAlertStack::Shared()->SetPosition(dapBottomRight);
        m_savedCheck = AlertSound::SetOutputCheck([] { return true; });
    }
    void cleanup()
    {
        AlertSound::SetOutputCheck(m_savedCheck);
        AlertTest::flushDeletes();
        CRMDataModule = nullptr;
    }

    void alarmRingsFromTheTables_data() { CompanyTestDb::addBackendRows(); }
    // The alarm rings at the appointment's start less its advance, also for
    // one that began yesterday; closing the reminder dismisses it, and a
    // snoozed one rings again (sound) without a second reminder.
    void alarmRingsFromTheTables()
    {
        DIARY_FIXTURE(fx);
        const QDate today = QDate::currentDate();
        CRMDATA_GUARD({
            insertAppt(fx->db(), "NIGHT", QDateTime(today.addDays(-1), QTime(22, 0)), QDateTime(today, QTime(10, 0)),
                       {"ANN"}, "Night shift");
            insertAppt(fx->db(), "LUNCH", QDateTime(today, QTime(13, 0)), QDateTime(today, QTime(14, 0)),
                       {"ANN", "BOB"}, "Lunch");
            insertAppt(fx->db(), "BOBS", QDateTime(today, QTime(8, 0)), QDateTime(today, QTime(9, 0)), {"BOB"});
        });
        Alerts a(*fx);
        CRMDATA_GUARD(a.pollAt(QDateTime(today, QTime(9, 0))));
        QList<TJvDesktopAlert *> shown = a.withHeader("Diary Reminder");
        QCOMPARE(shown.size(), 1);
        QCOMPARE(TBackgroundAlerts::FirstButton(shown.first())->AlarmID, QString("NIGHT"));

        // Lunch (advance 15): not at 12:44, at 12:45.
        CRMDATA_GUARD(a.pollAt(QDateTime(today, QTime(12, 44))));
        QCOMPARE(a.withHeader("Diary Reminder").size(), 1);
        CRMDATA_GUARD(a.pollAt(QDateTime(today, QTime(12, 45))));
        QCOMPARE(a.withHeader("Diary Reminder").size(), 2);

        // The night shift's reminder closed: dismissed, it rings no more.
        TJvDesktopAlert *night = shown.first();
        QVERIFY(!night->UserButtons().isEmpty());
        QTest::mouseClick(night->UserButtons().first(), Qt::LeftButton);
        AlertTest::flushDeletes();
        QVERIFY(a.alerts.JvTFAlarm1->Dismissed("NIGHT"));
        CRMDATA_GUARD(a.pollAt(QDateTime(today, QTime(13, 30))));
        shown = a.withHeader("Diary Reminder");
        QCOMPARE(shown.size(), 1);
        QCOMPARE(TBackgroundAlerts::FirstButton(shown.first())->AlarmID, QString("LUNCH"));

        // Bob shares a meeting with Ann meanwhile: it rings once the alarm
        // reads the day again, not before.
        CRMDATA_GUARD(insertAppt(fx->db(), "SHARED", QDateTime(today, QTime(15, 0)), QDateTime(today, QTime(16, 0)),
                                 {"BOB", "ANN"}, "Review"));
        CRMDATA_GUARD(a.pollAt(QDateTime(today, QTime(14, 50))));
        QCOMPARE(a.withHeader("Diary Reminder").size(), 1);
        a.alerts.AlarmRereadSeconds = 0;
        CRMDATA_GUARD(a.pollAt(QDateTime(today, QTime(14, 51))));
        QCOMPARE(a.withHeader("Diary Reminder").size(), 2);
    }

    void notesBetweenUsers_data() { CompanyTestDb::addBackendRows(); }
    // A note Bob sends Ann is shown to her by the alert timer's check, once;
    // the program's closing of alerts leaves it, the user's close deletes it,
    // and a sent reply deletes the answered note.
    void notesBetweenUsers()
    {
        DIARY_FIXTURE(fx);
        CRMDATA_GUARD({
            CRMDataFixture::insert(fx->db(), Resources, {{"ResourceID", 3}, {"Description", "Bob Smith"}});
            CRMDataFixture::insert(fx->db(), Resources, {{"ResourceID", 7}, {"Description", "Ann Lee"}});
            CRMDataFixture::insert(fx->db(), Notes, {{"FromID", 3}, {"ToID", 7},
                                                     {"TimeSent", QDateTime(QDate(2026, 3, 10), QTime(9, 5))},
                                                     {"Message", "Lunch at one?"}});
            CRMDataFixture::insert(fx->db(), Notes, {{"FromID", 7}, {"ToID", 3},
                                                     {"TimeSent", QDateTime(QDate(2026, 3, 10), QTime(9, 6))},
                                                     {"Message", "For Bob"}});
        });
        Alerts a(*fx);
        a.alerts.Timer1Timer();   // the first tick checks the notes
        QList<TJvDesktopAlert *> notes = a.withHeader("From: Bob Smith");
        QCOMPARE(a.alerts.OpenAlerts().size(), 1);
        QCOMPARE(notes.size(), 1);
        QCOMPARE(TBackgroundAlerts::FirstButton(notes.first())->AlarmID, QString("Bob Smith"));
        QVERIFY(notes.first()->MessageText().contains("Lunch at one?"));
        a.alerts.CheckMessageNotes();
        QCOMPARE(a.alerts.OpenAlerts().size(), 1);

        // Closed by the program (log-off): the note stays and comes back.
        a.alerts.CloseAllAlerts();
        AlertTest::flushDeletes();
        QCOMPARE(notesTo(fx->db(), 7), 1);
        a.alerts.CheckMessageNotes();
        notes = a.withHeader("From: Bob Smith");
        QCOMPARE(notes.size(), 1);

        // Closed by Ann: gone.
        QTest::mouseClick(notes.first()->Window()->CloseButton(), Qt::LeftButton);
        AlertTest::flushDeletes();
        QCOMPARE(notesTo(fx->db(), 7), 0);
        QCOMPARE(notesTo(fx->db(), 3), 1);

        // A reply: not sent leaves the note; sent deletes it and closes its alert.
        CRMDATA_GUARD(CRMDataFixture::insert(fx->db(), Notes, {{"FromID", 3}, {"ToID", 7},
                                                               {"TimeSent", QDateTime::currentDateTime()},
                                                               {"Message", "Well?"}}));
        a.alerts.CheckMessageNotes();
        notes = a.withHeader("From: Bob Smith");
        QCOMPARE(notes.size(), 1);
        QStringList repliedTo;
        bool send = false;
        bool timerRanDuringReply = false;
        a.alerts.OnReplyToNote = [&](const QString &name) {
            repliedTo << name;
            timerRanDuringReply = timerRanDuringReply || a.alerts.Timer1->isActive();
            return send;
        };
        a.alerts.SetChecking(true);
        TJvDesktopAlertButton *reply = notes.first()->UserButtons().first();
        QTest::mouseClick(reply, Qt::LeftButton);
        QCOMPARE(notesTo(fx->db(), 7), 1);
        QVERIFY(notes.first()->Showing());
        send = true;
        QTest::mouseClick(reply, Qt::LeftButton);
        AlertTest::flushDeletes();
        QCOMPARE(repliedTo, (QStringList{"Bob Smith", "Bob Smith"}));
        QVERIFY(!timerRanDuringReply);
        QCOMPARE(notesTo(fx->db(), 7), 0);
        QVERIFY(a.withHeader("From: Bob Smith").isEmpty());
        QVERIFY(a.alerts.Timer1->isActive());
    }

    void tasksReminder_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QList<int>>("dueInDays");   // 99: complete; -999: no due date
        QTest::addColumn<QString>("text");           // empty: no reminder
        QTest::addColumn<bool>("overdueColour");
        const auto rows = [](const char *name, QList<int> due, const char *text, bool overdue) {
            for (const char *backend : {"sqlite", "postgres"})
                QTest::addRow("%s %s", name, backend) << QString(backend) << due << QString(text) << overdue;
        };
        rows("none due", {1, 5, 99}, "", false);
        rows("one today", {0, 1}, "\rYou have 1 outstanding task", false);
        rows("three, one overdue", {0, 0, -1, 99}, "\rYou have 3 outstanding tasks\r of which 1 is overdue", true);
        rows("two, both overdue", {-3, -999}, "\rYou have 2 outstanding tasks\r all of which are overdue", true);
        rows("one overdue", {-1}, "\rYou have 1 outstanding task\r which is overdue", true);
        rows("three, two overdue", {-1, -2, 0}, "\rYou have 3 outstanding tasks\r of which 2 are overdue", true);
    }
    // At log-on: the user's tasks due today or before, not complete; other
    // users' tasks and later ones do not count.
    void tasksReminder()
    {
        QFETCH(QList<int>, dueInDays);
        QFETCH(QString, text);
        QFETCH(bool, overdueColour);
        DIARY_FIXTURE(fx);
        const QDateTime now = QDateTime::currentDateTime();
        CRMDATA_GUARD({
            for (int d : dueInDays) {
                QVariant due = d == -999 ? QVariant() : QVariant(now.addDays(d == 99 ? -5 : d));
                CRMDataFixture::insert(fx->db(), Tasks, {{"ResourceID", 7}, {"Complete", d == 99}, {"DueDate", due}});
            }
            CRMDataFixture::insert(fx->db(), Tasks, {{"ResourceID", 3}, {"Complete", false}, {"DueDate", now.addDays(-9)}});
        });
        Alerts a(*fx);
        a.alerts.ShowTasksReminder();
        const QList<TJvDesktopAlert *> shown = a.withHeader("Tasks Reminder");
        if (text.isEmpty()) {
            QVERIFY(shown.isEmpty());
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->MessageText(), text);
        QCOMPARE(shown.first()->Colors().WindowTo(), overdueColour ? QColor(255, 128, 128) : QColor(128, 128, 255));
    }
};

VANTORELL_TEST(TestDiaryAlerts)
#include "tst_DiaryAlerts.moc"
