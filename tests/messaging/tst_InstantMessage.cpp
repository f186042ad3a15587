/*
 * Drives the message-note dialog on a company with known users and checks the rows it writes and
 * the alerts other users get from them. openCompany() sets up the users and logs Ann on,
 * ScriptedDialogs runs the test's steps inside a modal dialog, and noteRows() reads back what was
 * stored. The delivery test goes further: UserAlerts takes on another user's number, looks for his
 * notes and lets him reply. CRMDataModule, TolvaVars and the sound check are global, so tests that
 * need users call openCompany() before building a dialog, and cleanup() resets the module and the
 * check.
 */
#include "core/AlertSound.h"
#include "core/CRMData.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertStack.h"
#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "messaging/InstantMessage.h"
#include "planner/BackgroundAlerts.h"
#include "platform/DialogService.h"
#include "tests/alerts/AlertTestSupport.h"
#include "tests/core/CRMDataFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The table names are this name plus a suffix, so the three constants have to change together.
const QString Stub = QStringLiteral("CRMData1");
const QString Resources = QStringLiteral("CRMData1VR");
const QString Notes = QStringLiteral("CRMData1IM");
// The second Bob Smith has the lower number, 3 against 9, so a lookup by number and one by table
// order give different results. Seed is not inserted here; the new company already has that user.
constexpr int Ann = 7, Bob = 9, Cat = 5, OtherBob = 3, Seed = 1;

// A company whose users are, in table order: the first user (1), Ann Lee
// (7), Bob Smith (9), Cat Jones (5) and a second Bob Smith (3). Ann is
// logged on.
void openCompany(CRMDataFixture &fx)
{
    fx.createCompany(Stub);
    fx.openCompany(Stub);
    // A plain pointer to the module the fixture owns. It must be set before a dialog or an alerts
    // window works with the company, and cleanup() clears it.
    CRMDataModule = fx.dm.get();
    // The order of insertion is the table order that the recipient list and the rows for All Users
    // are compared with.
    for (const auto &[id, name] : {std::pair{Ann, "Ann Lee"}, std::pair{Bob, "Bob Smith"},
                                   std::pair{Cat, "Cat Jones"}, std::pair{OtherBob, "Bob Smith"}})
        CRMDataFixture::insert(fx.db(), Resources, {{"ResourceID", id}, {"Description", name}});
    TolvaVars::UserResourceID = Ann;
    TolvaVars::LogonUserID = QStringLiteral("ANN");
}

struct NoteRow
{
    int from;
    int to;
    QString message;
    QDateTime sent;
};

// Sorted by MessageID, so the result can be compared with an expected order and rows.last() can
// stand for the note sent most recently.
QList<NoteRow> noteRows(engine::Database &db)
{
    engine::Query q(db);
    q.setSql({QStringLiteral("Select * From %1 Order By MessageID").arg(Notes)});
    q.open();
    QList<NoteRow> rows;
    for (q.first(); !q.eof(); q.next())
        rows.append({q.fieldByName("FromID").asInteger(), q.fieldByName("ToID").asInteger(),
                     q.fieldByName("Message").asString(), q.fieldByName("TimeSent").value().toDateTime()});
    return rows;
}

QList<int> recipients(const QList<NoteRow> &rows)
{
    QList<int> to;
    for (const NoteRow &r : rows)
        to << r.to;
    return to;
}

// Fills the shown dialog as a user would and presses Send.
void typeAndSend(TInstantMessage &d, const QString &to, const QString &text)
{
    // The name is typed rather than picked from the list, so names that are not offered can be
    // tried too. The box has to be empty beforehand, which is why the reply test, where the name
    // is preset, does not use this helper.
    QTest::keyClicks(d.ComboBox1->lineEdit(), to);
    d.Memo1->setFocus();
    QTest::keyClicks(d.Memo1, text);
    QTest::mouseClick(d.SaveButton, Qt::LeftButton);
}

// The background-alerts window of a user, with the sound quiet.
struct UserAlerts
{
    TempFolders folders;
    TBackgroundAlerts alerts;
    // The members are built before this body runs, so the number takes effect for the later
    // Timer1Timer() call, not while alerts is constructed. It stays in TolvaVars after the struct
    // is gone.
    explicit UserAlerts(int resourceID) { TolvaVars::UserResourceID = resourceID; }
    QList<TJvDesktopAlert *> fromAnn() const
    {
        QList<TJvDesktopAlert *> found;
        for (TJvDesktopAlert *alert : alerts.OpenAlerts())
            if (alert->HeaderText == QLatin1String("From: Ann Lee"))
                found << alert;
        return found;
    }
};

}

// The message-note dialog: whom it writes to, what it refuses, and the
// notes reaching their users through the background alerts.
class TestInstantMessage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AlertTest::QuietPlatformWarnings> m_quiet;
    // The check that was in force before init(), kept so that cleanup() can put it back.
    AlertSound::OutputCheck m_savedCheck;

private Q_SLOTS:
    void initTestCase() { m_quiet = std::make_unique<AlertTest::QuietPlatformWarnings>(); }
    void cleanupTestCase() { m_quiet.reset(); }
    void init()
    {
        AlertTest::parkCursor();
        TJvDesktopAlertStack::Shared()->SetPosition(dapBottomRight);
        // Answering false keeps the alerts silent during the tests. The call hands back the
        // previous check.
        m_savedCheck = AlertSound::SetOutputCheck([] { return false; });
    }
    void cleanup()
    {
        AlertSound::SetOutputCheck(m_savedCheck);
        AlertTest::flushDeletes();
        // The fixture was local to the test and is gone by now, so the pointer would otherwise
        // dangle into the next test.
        CRMDataModule = nullptr;
    }

    void sendsToTheNamedUsers_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QList<int>>("recipients");   // empty: refused
        const auto rows = [](const char *name, const char *to, QList<int> ids) {
            for (const char *backend : {"sqlite", "postgres"})
                QTest::addRow("%s %s", name, backend) << QString(backend) << QString(to) << ids;
        };
        rows("a user's name", "Cat Jones", {Cat});
        rows("in capitals", "CAT JONES", {Cat});
        // Case is ignored and both Bobs match; 9 stands before 3 in the table and gets the note.
        rows("a name two users have: the first", "bob smith", {Bob});
        rows("All Users, the sender too", "All Users", {Seed, Ann, Bob, Cat, OtherBob});
        // Unlike users' names, "All Users" must be written exactly so. In small letters it is
        // taken for a name, and no user has it.
        rows("all users in small letters", "all users", {});
        rows("nobody's name", "Dan Brown", {});
        rows("part of a name", "Cat", {});
    }
    // Send writes one row per recipient, from Ann, with the text and the
    // time; a name that is no user's is refused and the dialog stays open
    // with nothing written.
    void sendsToTheNamedUsers()
    {
        QFETCH(QString, to);
        QFETCH(QList<int>, recipients);
        CRMDATA_FIXTURE(fx);
        CRMDATA_GUARD(openCompany(*fx));
        const QString text = QStringLiteral("Lunch at one?");
        // A second of slack on either side, in case the stored time has lost its fraction: a note
        // sent at 5.7 s and kept as 5 s would otherwise seem older than the test.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        bool stayedOpen = false;
        int sender = 0;
        {
            ScriptedDialogs dialogs;
            // Runs while the dialog is shown. After a refusal it is still open and mrCancel closes
            // it; after a successful Send it has closed itself, and mrNone leaves its own result,
            // mrOk, in place.
            dialogs.modal<TInstantMessage>([&](TInstantMessage &d) {
                sender = d.SenderID;
                typeAndSend(d, to, text);
                stayedOpen = d.isVisible();
                return stayedOpen ? mrCancel : mrNone;
            });
            // The warning must name what was typed. It appears during the click on Send, so it has
            // to be scripted before the dialog is shown.
            if (recipients.isEmpty())
                dialogs.message(mtWarning, mrOk).textContains(to);
            TInstantMessage dialog;
            QCOMPARE(Dialogs::showModal(dialog), recipients.isEmpty() ? mrCancel : mrOk);
        }
        QCOMPARE(sender, Ann);
        QCOMPARE(stayedOpen, recipients.isEmpty());
        QList<NoteRow> rows;
        CRMDATA_GUARD(rows = noteRows(fx->db()));
        // The leading :: is needed because the fetched list hides the function of the same name.
        // Order counts as well, and a refused name gives two empty lists.
        QCOMPARE(::recipients(rows), recipients);
        for (const NoteRow &r : rows) {
            QCOMPARE(r.from, Ann);
            QCOMPARE(r.message, text);
            QVERIFY(r.sent >= before && r.sent <= QDateTime::currentDateTime().addSecs(1));
        }
    }

    void recipientList_data() { CompanyTestDb::addBackendRows(); }
    // The list offers All Users and the other users in table order, not
    // the sender; nothing is chosen, and Send waits for both boxes.
    void recipientList()
    {
        CRMDATA_FIXTURE(fx);
        CRMDATA_GUARD(openCompany(*fx));
        TInstantMessage d;
        QStringList offered;
        for (int i = 0; i < d.ComboBox1->count(); ++i)
            offered << d.ComboBox1->itemText(i);
        // The entry at index 1 is the first user, whose name this test does not lay down, so the
        // comparison goes on from index 2. Both Bobs are listed although their names are equal.
        QCOMPARE(offered.mid(0, 1), QStringList{"All Users"});
        QCOMPARE(offered.mid(2), (QStringList{"Bob Smith", "Cat Jones", "Bob Smith"}));
        QVERIFY(!offered.contains("Ann Lee"));
        QVERIFY(d.ComboBox1->currentText().isEmpty());
        d.show();
        QVERIFY(!d.SaveButton->isEnabled());
        QTest::keyClicks(d.Memo1, "x");
        QVERIFY(!d.SaveButton->isEnabled());
        // One letter is enough for Send, although "C" is nobody's name; whether the name exists is
        // checked only when Send is pressed.
        QTest::keyClicks(d.ComboBox1->lineEdit(), "C");
        QVERIFY(d.SaveButton->isEnabled());
    }

    void takesAtMost255Characters_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("after");
        const QString a254(254, u'a');
        QTest::newRow("typed past the end") << "" << 0 << QString(260, u'b') << false << QString(255, u'b');
        QTest::newRow("pasted whole") << "" << 0 << QString(300, u'c') << true << QString(255, u'c');
        // 254 characters leave room for one, so of "XYZ" just the X goes in at position 10 and the
        // text behind it stays whole.
        QTest::newRow("pasted into the middle") << a254 << 10 << "XYZ" << true << a254.left(10) + "X" + a254.mid(10);
        // With 255 characters in the box a letter typed at position 3 is dropped; it does not push
        // the last one out.
        QTest::newRow("typed at the limit") << a254 + "a" << 3 << "Q" << false << a254 + "a";
        // 250 characters and six line breaks make 256, so five breaks are kept.
        QTest::newRow("line breaks count") << a254.left(250) << 250 << "\n\n\n\n\n\n" << true << a254.left(250) + "\n\n\n\n\n";
    }
    // The text box takes what fits and no more, wherever the text goes in;
    // what it kept is what is stored.
    void takesAtMost255Characters()
    {
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        QFETCH(QString, after);
        TInstantMessage d;
        d.show();
        d.Memo1->setPlainText(before);
        // textCursor() returns a copy, so the moved cursor has to be set again. This comes after
        // setPlainText(), which puts the cursor back at the start.
        QTextCursor c = d.Memo1->textCursor();
        c.setPosition(cursor);
        d.Memo1->setTextCursor(c);
        // An insertion brings the text in one piece, as a paste does, while keyClicks() brings it
        // a character at a time; the limit has to hold both ways.
        if (paste)
            d.Memo1->insertPlainText(typed);
        else
            QTest::keyClicks(d.Memo1, typed);
        QCOMPARE(d.Memo1->toPlainText(), after);
    }

    void deliveredToTheirUsers_data() { CompanyTestDb::addBackendRows(); }
    // Notes to one user and to All Users reach the users they name, through
    // the alert timer's check, and no one else; a Reply from an alert is
    // addressed to the sender and, once sent, takes the answered note away.
    void deliveredToTheirUsers()
    {
        CRMDATA_FIXTURE(fx);
        CRMDATA_GUARD(openCompany(*fx));
        {
            ScriptedDialogs dialogs;
            // Two scripts are queued, one for each dialog opened in the loop below, in the same
            // order.
            for (const char *to : {"Cat Jones", "All Users"})
                dialogs.modal<TInstantMessage>([to](TInstantMessage &d) {
                    typeAndSend(d, to, QStringLiteral("To %1").arg(to));
                    return mrNone;
                });
            for (int i = 0; i < 2; ++i) {
                TInstantMessage dialog;
                QCOMPARE(Dialogs::showModal(dialog), mrOk);
            }
        }
        const QList<std::pair<int, QStringList>> expected{
            {Cat, {"To Cat Jones", "To All Users"}}, {Bob, {"To All Users"}}, {OtherBob, {"To All Users"}}};
        for (const auto &[user, texts] : expected) {
            UserAlerts u(user);
            // Calls the timer's handler directly, so the test need not wait for the interval.
            u.alerts.Timer1Timer();
            QStringList shown;
            for (TJvDesktopAlert *alert : u.fromAnn())
                shown << alert->MessageText().section(u'\r', 1);
            shown.sort();
            QStringList want = texts;
            want.sort();
            QCOMPARE(shown, want);
            // Counts the open alerts without the filter on Ann, so an alert from elsewhere would
            // fail here.
            QCOMPARE(u.alerts.OpenAlerts().size(), texts.size());
            // Closing an alert this way leaves its note in the table: Cat's two notes are found
            // again below.
            u.alerts.CloseAllAlerts();
            AlertTest::flushDeletes();
        }

        // Cat replies to the note Ann sent her alone.
        UserAlerts cat(Cat);
        cat.alerts.OnReplyToNote = &TInstantMessage::ReplyTo;
        cat.alerts.Timer1Timer();
        TJvDesktopAlert *note = nullptr;
        for (TJvDesktopAlert *alert : cat.fromAnn())
            if (alert->MessageText().endsWith("To Cat Jones"))
                note = alert;
        QVERIFY(note);
        // Tag holds the note's MessageID. It is read now because the alert goes away once the
        // reply is sent.
        const int answered = note->Tag;
        QString presetTo;
        // Starts as true, so the check below fails if the scripted dialog did not run.
        bool sendEnabledAtStart = true;
        int sender = 0;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TInstantMessage>([&](TInstantMessage &d) {
                presetTo = d.ComboBox1->currentText();
                sendEnabledAtStart = d.SaveButton->isEnabled();
                sender = d.SenderID;
                d.Memo1->setFocus();
                QTest::keyClicks(d.Memo1, "Yes");
                QTest::mouseClick(d.SaveButton, Qt::LeftButton);
                return mrNone;
            });
            // The reply dialog runs inside this click, so its script has to be in place first.
            QTest::mouseClick(note->UserButtons().first(), Qt::LeftButton);
        }
        AlertTest::flushDeletes();
        QCOMPARE(presetTo, QString("Ann Lee"));
        QVERIFY(!sendEnabledAtStart);
        QCOMPARE(sender, Cat);
        QList<NoteRow> rows;
        CRMDATA_GUARD(rows = noteRows(fx->db()));
        QCOMPARE(rows.last().from, Cat);
        QCOMPARE(rows.last().to, Ann);
        QCOMPARE(rows.last().message, QString("Yes"));
        engine::Query q(fx->db());
        q.setSql({QStringLiteral("Select MessageID From %1 Where MessageID = :ID").arg(Notes)});
        q.params().setValue("ID", answered);
        CRMDATA_GUARD(q.open());
        // The answered note is gone from the table as well as from the screen, so a later check
        // cannot show it again.
        QVERIFY(q.eof());
        QCOMPARE(cat.fromAnn().size(), 1);   // the note to All Users is still shown
    }
};

VANTORELL_TEST(TestInstantMessage)
#include "tst_InstantMessage.moc"
