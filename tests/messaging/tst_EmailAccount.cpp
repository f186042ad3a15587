// The mail-account dialog on a company of each back end: the checks at
// Save, the provisioning line, the settings a transfer reads afterwards,
// and closing during an edit.
#include "messaging/EmailAccount.h"
#include "messaging/MailProvisioningNotice.h"
#include "messaging/MailTransfer.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/mailnet/MailTestServer.h"
#include "tests/mailnet/RecordingPop3Server.h"
#include "tests/messaging/MailBoxFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QTabWidget>
#include <QToolButton>

#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"

namespace {

// The one text checksAtSave expects in the error box for its failing rows, line break included.
// What is wrong with a particular box is told by the mark on it, not here.
const QString FailedChecks = QStringLiteral(
    "One or more required fields have not been entered\r\nPlease complete the indicated fields and try again");

// The user's rows: mail settings of resource 7 and its name.
void addUserRows(CRMDataFixture &fx)
{
    // A table of its own on the company's database, so the rows are posted before a dialog is
    // built and no dataset of the dialog is touched.
    engine::Table mu(fx.database().db(), CRMDataModule->MailUsers->tableName());
    mu.open();
    mu.append();
    // Writes into the row that append() has just started, so it works only between append() and
    // post().
    const auto set = [&mu](const char *name, const QVariant &v) { mu.fieldByName(QLatin1String(name)).setValue(v); };
    set("ResourceID", 7);
    set("UserName", QStringLiteral("alice@example.test"));
    set("Password", QStringLiteral("LOGONPW"));
    set("ReplyAdd", QStringLiteral("alice@example.test"));
    set("POPServer", QStringLiteral("pop.old.example"));
    set("POPPort", 110);
    set("POPUserName", QStringLiteral("alice"));
    set("POPPassword", QStringLiteral("oldpw"));
    set("SMTPServer", QString());
    set("SMTPAuth", false);
    set("AllowRelay", true);
    // As posted, this row passes the checks at Save: the POP3 part is complete and there is no
    // SMTP server. Tests can therefore state just what they change. SMTP port, account and
    // password are left unset, and savesSendsAndReloads builds on that.
    mu.post();
    engine::Table vr(fx.database().db(), CRMDataModule->VpResources->tableName());
    vr.open();
    // The company may already hold resource 7. A second row with that number would make later
    // lookups ambiguous, so a found row is edited where locate() left the cursor, and a new one is
    // appended only if there is none.
    if (!vr.locate(QStringLiteral("ResourceID"), 7)) {
        vr.append();
        vr.fieldByName(QStringLiteral("ResourceID")).setValue(7);
    } else {
        vr.edit();
    }
    vr.fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("Alice Ames"));
    vr.post();
}

// A stored value of the user's mail settings, read afresh.
QVariant stored(CRMDataFixture &fx, const char *name)
{
    // Opening a new table shows what was posted; the dialog's own dataset would also show values
    // still being edited.
    engine::Table mu(fx.database().db(), CRMDataModule->MailUsers->tableName());
    mu.open();
    // Without a row the marker text comes back, which newUserMakesHisRow uses to prove there is
    // none. Turned into a bool the marker reads as true, so compare a text column first, as that
    // test does.
    if (!mu.locate(QStringLiteral("ResourceID"), 7))
        return QStringLiteral("<no row>");
    return mu.fieldByName(QLatin1String(name)).value();
}

// Types into a box as the user does: everything selected, then the text.
void type(QLineEdit *box, const QString &text)
{
    // The page holding the box must be current, because a hidden box cannot take the focus. Tab at
    // the end matters as much as the text: leaving the box is what makes the dialog fill in
    // dependent values, such as the reply address or the SMTP account.
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

}

// A test with a _data partner runs once for each row the partner adds. The tests that need a
// company build their own, together with a new dialog, but TolvaVars is global and outlives them,
// so a test that has settings reloaded into it ends with ClearVars().
class TestEmailAccount : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row. The number has to agree with the rows addUserRows() writes and
    // the one stored() looks up.
    void init() { TolvaVars::UserResourceID = 7; }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("address");
        // The least that passes: one character before the at, one between the at and the dot, and
        // one after the dot.
        QTest::newRow("shortest") << "a@b.c" << true;
        QTest::newRow("a dot before the at") << "jo.smith@example.com" << true;
        // Together with the row above this shows that the dot counts only after the at: "jo.smith"
        // has one, yet the address is refused.
        QTest::newRow("no dot after the at") << "jo.smith@localhost" << false;
        QTest::newRow("dot right after the at") << "jo@.example.com" << false;
        QTest::newRow("dot at the end") << "jo@example." << false;
        QTest::newRow("nothing before the at") << "@example.com" << false;
        QTest::newRow("no at") << "jo.example.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, address);
        QCOMPARE(TEmailAccount::isAddress(text), address);
    }

    void savesSendsAndReloads_data() { CompanyTestDb::addBackendRows(); }
    // Edited with the keyboard and saved: the rows are posted, the company
    // server hears one "ANUR U" line on the account in effect before (the
    // line carries the new values), the settings are reloaded, and a
    // transfer then fetches with the new ones.
    void savesSendsAndReloads()
    {
        // Asked before the company is built, since the last part of the test fetches from a real
        // mail server and has no substitute for it.
        if (!MailTestServer::configured())
            QSKIP(qPrintable(MailTestServer::skipReason()));
        CONTACTS_FIXTURE(company);
        CRMDATA_GUARD(addUserRows(*company));
        // Empties the mail server stored with the company. The sending below uses the value put
        // into TolvaVars, and the reload after Save then replaces it with this empty one, which
        // makes the transfer at the end read the user's own server.
        CRMDATA_GUARD({
            engine::Table co(company->database().db(), CRMDataModule->Company->tableName());
            co.open();
            co.edit();
            co.fieldByName(QStringLiteral("CommsServer")).setAsString(QString());
            co.post();
        });
        MailBoxFixture mailbox;
        RecordingPop3Server server;
        // The account in effect differs from the stored row, which names pop.old.example and port
        // 110. The recording server can be reached only through these variables, so a line
        // arriving there proves that Save sends with them and not with the row.
        TolvaVars::CompanyMailServer = QStringLiteral("127.0.0.1");
        TolvaVars::UserPOPPort = server.port();
        TolvaVars::UserPOPUserName = QStringLiteral("alice");
        TolvaVars::UserPOPPassword = QStringLiteral("oldpw");
        TEmailAccount d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(!d.SaveButton->isEnabled());
        QTest::mouseClick(d.EditButton, Qt::LeftButton);
        // Brings the POP3 page forward before typing. The account box DBEdit7 is not typed into
        // and keeps "alice".
        d.PageControl1->setCurrentIndex(1);
        type(d.DBEdit5, MailTestServer::host());
        type(d.DBEdit6, QString::number(MailTestServer::pop3Port()));
        type(d.DBEdit8, MailTestServer::password());
        // The empty SMTP account and password took the POP3 ones when their
        // boxes were left.
        QCOMPARE(d.MailUsers->fieldByName(QStringLiteral("SMTPUserName")).asString(), QStringLiteral("alice"));
        QCOMPARE(d.MailUsers->fieldByName(QStringLiteral("SMTPPassword")).asString(), MailTestServer::password());
        QTest::mouseClick(d.SaveButton, Qt::LeftButton);
        QVERIFY(!d.editing());

        // The values follow in a fixed order, parted by single blanks. The two blanks after the
        // POP3 password enclose the empty SMTP server, and 0 is the SMTP port that was not set.
        // True and False agree with AllowRelay and SMTPAuth as addUserRows() stored them; the
        // reply address ends the line.
        const QByteArray line = "ANUR U 7 alice@example.test LOGONPW " + MailTestServer::host().toLatin1() + ' '
                                + QByteArray::number(MailTestServer::pop3Port()) + " alice "
                                + MailTestServer::password().toLatin1() + "  0 alice "
                                + MailTestServer::password().toLatin1() + " True False alice@example.test\r\n";
        // The whole conversation is compared, so a second line, a retry or a log-on with the new
        // password would fail. PASS still carries oldpw although the line after it brings the new
        // one.
        QCOMPARE(server.received(), "CAPA\r\nUSER alice\r\nPASS oldpw\r\n" + line + "QUIT\r\n");
        QCOMPARE(stored(*company, "POPServer").toString(), MailTestServer::host());
        QCOMPARE(stored(*company, "POPPassword").toString(), MailTestServer::password());
        // The database and the settings in memory are checked separately: posting the row alone
        // would leave TolvaVars with the recording server's port and the old password.
        QCOMPARE(TolvaVars::UserPOPServer, MailTestServer::host());
        QCOMPARE(TolvaVars::UserPOPPort, MailTestServer::pop3Port());
        QCOMPARE(TolvaVars::UserPOPPassword, MailTestServer::password());
        // The full name comes from the resource row, not from the mail settings, so this shows
        // that the reload reads both tables.
        QCOMPARE(TolvaVars::UserFullName, QStringLiteral("Alice Ames"));

        // The company has no mail server of its own: the user's is read.
        QVERIFY(TolvaVars::CompanyMailServer.isEmpty());
        // Emptied first, so that the single message put in next is the one new mail counted below.
        MailTestServer::clearMailbox(QStringLiteral("alice"));
        MailTestServer::putMessage(QStringLiteral("alice"),
                                   "From: a@example.com\nTo: alice@example.test\nSubject: after the save\n\nHi\n");
        const mailtransfer::ExchangeOutcome outcome = mailtransfer::exchangeMail(true);
        QCOMPARE(outcome.newMail, 1);
        TolvaVars::ClearVars();
    }

    // Save checks every box: the failing ones are marked with their message,
    // the page of the first is shown and nothing is posted; boxes that pass
    // stay unmarked.
    void checksAtSave_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QVariantMap>("values");
        QTest::addColumn<QStringList>("marked");   // object names
        QTest::addColumn<int>("page");             // -1: saved
        // The values are changes to the row of addUserRows(), by field name; what a case leaves
        // out keeps its stored value. The order of the marked names does not matter, as they are
        // only searched.
        struct Case {
            const char *name;
            QVariantMap values;
            QStringList marked;
            int page;
        };
        // In the case with two failing pages, the empty POP3 password marks DBEdit8 on page 1 and
        // the SMTP server without a port marks DBEdit2 on page 2; page 1 comes first and is shown.
        // SMTPAuth is still false there, so DBEdit3 and DBEdit4 stay unmarked.
        const Case cases[] = {
            {"POP3 server without port, account and password",
             QVariantMap{{"POPPort", QVariant()}, {"POPUserName", ""}, {"POPPassword", ""}},
             QStringList{"DBEdit6", "DBEdit7", "DBEdit8"}, 1},
            {"no POP3 server: its boxes may stay empty",
             QVariantMap{{"POPServer", ""}, {"POPPort", QVariant()}, {"POPUserName", ""}, {"POPPassword", ""}},
             QStringList(), -1},
            {"SMTP with log-on needs account and password",
             QVariantMap{{"SMTPServer", "smtp.example.com"}, {"SMTPPort", 25}, {"SMTPAuth", true}},
             QStringList{"DBEdit3", "DBEdit4"}, 2},
            {"SMTP without log-on",
             QVariantMap{{"SMTPServer", "smtp.example.com"}, {"SMTPPort", 25}, {"SMTPAuth", false}},
             QStringList(), -1},
            {"pages 1 and 2 failing: page 1 shown",
             QVariantMap{{"POPPassword", ""}, {"SMTPServer", "smtp.example.com"}},
             QStringList{"DBEdit8", "DBEdit2"}, 1},
            {"an address with a dot before the at",
             QVariantMap{{"UserName", "jo.smith@example.com"}, {"ReplyAdd", "j.s@example.com"}},
             QStringList(), -1},
            {"addresses without a domain",
             QVariantMap{{"UserName", "jo@localhost"}, {"ReplyAdd", ""}},
             QStringList{"DBEdit11", "DBEdit12"}, 0},
        };
        // Seven cases on two back ends give 14 rows, with the back end in the row name so that a
        // failure tells which one it was.
        for (const char *backend : {"sqlite", "postgres"})
            for (const Case &c : cases)
                QTest::addRow("%s: %s", backend, c.name) << QString::fromLatin1(backend) << c.values << c.marked << c.page;
    }
    void checksAtSave()
    {
        QFETCH(QVariantMap, values);
        QFETCH(QStringList, marked);
        QFETCH(int, page);
        CONTACTS_FIXTURE(company);
        CRMDATA_GUARD(addUserRows(*company));
        TEmailAccount d;
        // The handlers are called directly and the values go straight into the fields. No box is
        // left, so the empty SMTP account and password are not filled from the POP3 ones, which
        // the log-on case depends on.
        d.EditButtonClick();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            d.MailUsers->fieldByName(it.key()).setValue(it.value());
        {
            // An error box is scripted for the failing cases alone; a case that passes expects
            // Save to finish without a message.
            ScriptedDialogs dialogs;
            if (page >= 0)
                dialogs.message(mtError, mrOk).text(FailedChecks);
            QCOMPARE(d.SaveButtonClick(), page < 0);
        }
        const QList<QWidget *> boxes{d.DBEdit6, d.DBEdit7, d.DBEdit8, d.DBEdit2, d.DBEdit3, d.DBEdit4, d.DBEdit11, d.DBEdit12};
        // The two sides must differ: a box with no mark has to be missing from the list, and a box
        // with a mark has to be in it. An unexpected mark therefore fails just as a missing one
        // does.
        for (QWidget *box : boxes)
            QVERIFY2(d.markOf(box).isEmpty() != marked.contains(box->objectName()), qPrintable(box->objectName()));
        QCOMPARE(d.editing(), page >= 0);
        if (page >= 0)
            QCOMPARE(d.PageControl1->currentIndex(), page);
        // Saved exactly when every box passed.
        bool allStored = true;
        // Compared as text, so an unset port and an empty stored one count as equal. After a
        // refused Save with an empty POPPassword, stored() still gives "oldpw" and allStored turns
        // false.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            allStored = allStored && stored(*company, it.key().toLatin1().constData()).toString() == it.value().toString();
        QCOMPARE(allStored, page < 0);
        if (page >= 0) {
            // Cancel has to take the marks away along with the edit; otherwise the next edit would
            // open with old complaints.
            d.CancelButtonClick();
            QCOMPARE(d.markOf(d.DBEdit8), QString());
        }
    }

    // The close box, Escape and Close ask during an edit: No keeps the
    // edit, Yes discards it and closes; nothing is left in edit.
    void closingDuringAnEdit_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("how");   // 0 close box, 1 Escape, 2 Close button
        for (const char *backend : {"sqlite", "postgres"})
            for (const auto &[name, how] :
                 {std::pair{"close box", 0}, std::pair{"Escape", 1}, std::pair{"Close button", 2}})
                QTest::addRow("%s: %s", backend, name) << QString::fromLatin1(backend) << how;
    }
    void closingDuringAnEdit()
    {
        QFETCH(int, how);
        CONTACTS_FIXTURE(company);
        CRMDATA_GUARD(addUserRows(*company));
        TEmailAccount d;
        d.show();
        // Waits for the window to be active, not merely visible, because the typing and Escape
        // need the keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QTest::mouseClick(d.EditButton, Qt::LeftButton);
        // DBEdit9 holds the user's name, which belongs to VpResources and not to the mail
        // settings. That is why the state and the stored value of that table are checked below.
        type(d.DBEdit9, QStringLiteral("Changed Name"));
        const auto closeIt = [&] {
            if (how == 0)
                d.close();
            else if (how == 1)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
        };
        const QString question = QStringLiteral("Edit in Progress!  Cancel Edit?");
        {
            // The script for No ends with this block, so the second attempt must ask again and
            // gets its own answer.
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(question);
            closeIt();
        }
        QVERIFY(d.isVisible());
        QVERIFY(d.editing());
        QVERIFY(engine::isEditing(d.VpResources->state()));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(question);
            closeIt();
        }
        QVERIFY(!d.isVisible());
        // Both datasets have to be back in Browse: the name and the mail settings are edited
        // together, and cancelling one must not leave the other open.
        QCOMPARE(d.VpResources->state(), engine::DatasetState::Browse);
        QCOMPARE(d.MailUsers->state(), engine::DatasetState::Browse);
        engine::Table vr(company->database().db(), CRMDataModule->VpResources->tableName());
        vr.open();
        QVERIFY(vr.locate(QStringLiteral("ResourceID"), 7));
        QCOMPARE(vr.fieldByName(QStringLiteral("Description")).asString(), QStringLiteral("Alice Ames"));
    }

    void newUserMakesHisRow_data() { CompanyTestDb::addBackendRows(); }
    // A user who has no mail settings yet: Edit starts his row (his
    // resource number, relay and log-on ticked), the address typed fills
    // the reply address, Save stores it and the settings take it; the boxes
    // show the pale yellow of the form.
    void newUserMakesHisRow()
    {
        CONTACTS_FIXTURE(company);
        CRMDATA_GUARD({
            engine::Table vr(company->database().db(), CRMDataModule->VpResources->tableName());
            vr.open();
            if (!vr.locate(QStringLiteral("ResourceID"), 7)) {
                vr.append();
                vr.fieldByName(QStringLiteral("ResourceID")).setValue(7);
                vr.fieldByName(QStringLiteral("Description")).setValue(QStringLiteral("Bea Bell"));
                vr.post();
            }
        });
        // The precondition of the test: with a row already there, Edit would change it instead of
        // starting one.
        QCOMPARE(stored(*company, "UserName").toString(), QStringLiteral("<no row>"));
        TolvaVars::CompanyMailServer.clear();
        TEmailAccount d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        const QColor paleYellow(0xFF, 0xFF, 0xE8);
        // The boxes are taken from different pages, so the colour is checked beyond the page shown
        // first.
        for (DbEdit *box : {d.DBEdit9, d.DBEdit11, d.DBEdit5, d.DBEdit4})
            QCOMPARE(box->palette().color(QPalette::Base), paleYellow);
        QTest::mouseClick(d.EditButton, Qt::LeftButton);
        QVERIFY(d.editing());
        type(d.DBEdit11, QStringLiteral("bea@example.test"));
        QCOMPARE(d.DBEdit12->text(), QStringLiteral("bea@example.test"));
        QTest::mouseClick(d.SaveButton, Qt::LeftButton);
        QVERIFY(!d.editing());
        QCOMPARE(stored(*company, "UserName").toString(), QStringLiteral("bea@example.test"));
        QCOMPARE(stored(*company, "ReplyAdd").toString(), QStringLiteral("bea@example.test"));
        // The test touches neither tick box, so true comes from the row Edit started. It also
        // shows that log-on without an SMTP server does not demand an account and password at
        // Save.
        QCOMPARE(stored(*company, "AllowRelay").toBool(), true);
        QCOMPARE(stored(*company, "SMTPAuth").toBool(), true);
        QCOMPARE(TolvaVars::UserMailAddress, QStringLiteral("bea@example.test"));
        TolvaVars::ClearVars();
    }

    void unsendableValueIsSavedNotSent_data() { CompanyTestDb::addBackendRows(); }
    // A value that cannot travel in the line (a blank) is not sent: the
    // warning shows, the rows are saved and the settings reloaded all the same.
    void unsendableValueIsSavedNotSent()
    {
        CONTACTS_FIXTURE(company);
        CRMDATA_GUARD(addUserRows(*company));
        RecordingPop3Server server;
        TolvaVars::CompanyMailServer = QStringLiteral("127.0.0.1");
        TolvaVars::UserPOPPort = server.port();
        TEmailAccount d;
        d.EditButtonClick();
        // A blank parts the values in the line, so "two words" would arrive as two of them and
        // shift the rest. Save's own checks accept it, as the box is not empty.
        d.MailUsers->fieldByName(QStringLiteral("POPPassword")).setAsString(QStringLiteral("two words"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrOk).text(QString::fromLatin1(ProvisioningFailedText));
            QVERIFY(d.SaveButtonClick());
        }
        // No connection at all: the value is refused before the server is contacted, not halfway
        // through a conversation.
        QCOMPARE(server.connections(), 0);
        QCOMPARE(stored(*company, "POPPassword").toString(), QStringLiteral("two words"));
        QCOMPARE(TolvaVars::UserPOPPassword, QStringLiteral("two words"));
        TolvaVars::ClearVars();
    }
};

VANTORELL_TEST(TestEmailAccount)
#include "tst_EmailAccount.moc"
