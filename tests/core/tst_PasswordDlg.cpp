// The log-on dialog on a company made by the program's own schema code: the
// check of user ID and password, what a successful log-on loads into the
// global settings, the repair of a Staff table without index, and the
// confirmation of the logged-on user before a company is deleted.
#include "core/PasswordDlg.h"
#include "engine/Catalog.h"
#include "engine/Table.h"
#include "tests/core/CRMDataFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/BalloonHint.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Also the prefix of the company's own tables: resources are in CRMData1VR and mail settings in
// CRMData1MU, while Staff has no prefix.
const QString Stub = QStringLiteral("CRMData1");
const QString InvalidText = QStringLiteral("INVALID USER ID OR PASSWORD");

// Makes the fixture's data module the program's one for the test.
class ProgramDataModule
{
public:
    // Holds plain pointers and owns neither module: the previous one is remembered and put back by
    // the destructor, so the module passed in has to outlive this object. Copying is barred
    // because a second destructor would restore the pointer again.
    explicit ProgramDataModule(TCRMDataModule *dm) : m_previous(CRMDataModule) { CRMDataModule = dm; }
    ~ProgramDataModule() { CRMDataModule = m_previous; }
    ProgramDataModule(const ProgramDataModule &) = delete;
    ProgramDataModule &operator=(const ProgramDataModule &) = delete;

private:
    TCRMDataModule *m_previous;
};

// A second user ANN (resource 7, password "Secret" stored in mixed case)
// with a resource row and, when asked, a mail-settings row.
void addAnn(CRMDataFixture &fx, bool withMail)
{
    // The number in Access is what the log-on is expected to put into UserResourceID. It also ties
    // the user to the rows with the same ResourceID, so 7 has to match in all three tables.
    fx.insert(QStringLiteral("Staff"), {{"User", "ANN"}, {"Password", "Secret"}, {"Access", 7}});
    fx.insert(Stub + QStringLiteral("VR"), {{"ResourceID", 7}, {"Description", "Ann Smith"}});
    if (withMail)
        fx.insert(Stub + QStringLiteral("MU"),
                  {{"ResourceID", 7}, {"UserName", "ann@example.org"}, {"ReplyAdd", "replies@example.org"},
                   {"POPServer", "pop.example.org"}, {"POPPort", 995}, {"POPUserName", "ann"},
                   {"POPPassword", "p1"}, {"SMTPServer", "smtp.example.org"}, {"SMTPPort", 587},
                   {"SMTPUserName", "ann.s"}, {"SMTPPassword", "p2"}, {"SMTPAuth", true}});
}

// Types as a user does and presses OK.
void typeAndConfirm(TPasswordDlg &d, const QString &user, const QString &password)
{
    // A second attempt in the same dialog would otherwise add its letters to the text of the
    // first.
    d.UserID->clear();
    d.Password->clear();
    // Real key events pass through the boxes' own handling, so "ann" arrives as ANN. The callers
    // rely on this when they type in lower case.
    QTest::keyClicks(d.UserID, user);
    QTest::keyClicks(d.Password, password);
    // click() runs the handler before it returns, so a message expected from the check has to be
    // scripted before this function is called, and the result can be read right after it.
    d.OKBtn->click();
}

// Puts the eleven mail settings into one list, ports as digits and the flag as a word, so a single
// comparison covers them all. The order is shared with noMail and the lists written out in the
// tests.
QStringList mailGlobals()
{
    using namespace TolvaVars;
    return {UserMailAddress, UserReplyAddress, UserPOPServer, QString::number(UserPOPPort), UserPOPUserName,
            UserPOPPassword, UserSMTPServer, QString::number(UserSMTPPort), UserSMTPUserName, UserSMTPPassword,
            UserSMTPAuth ? QStringLiteral("auth") : QStringLiteral("no auth")};
}

// What remains for a user without a mail-settings row: empty texts, both ports 0 and no
// authentication.
const QStringList noMail{"", "", "", "0", "", "", "", "0", "", "", "no auth"};

}

class TestPasswordDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // For refused rows the resource column is not used, since the earlier ID has to stay.
    void checksUserAndPassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("resource");
        QTest::newRow("initial user as stored") << "KOBLIN" << "KOBLIN" << true << 1;
        QTest::newRow("user ID typed in lower case") << "koblin" << "koblin" << true << 1;
        // The box turns the typed password into SECRET while the table holds Secret, so the
        // comparison has to ignore case.
        QTest::newRow("stored password in mixed case") << "ann" << "secret" << true << 7;
        // One letter more than the real password and still within the ten the box takes, so a
        // match on the beginning alone would show up here.
        QTest::newRow("wrong password") << "ANN" << "SECRETS" << false << 0;
        // The password exists but belongs to another row of Staff; user and password have to match
        // in the same one.
        QTest::newRow("another user's password") << "ANN" << "KOBLIN" << false << 0;
        QTest::newRow("unknown user") << "BOB" << "SECRET" << false << 0;
        QTest::newRow("nothing typed") << "" << "" << false << 0;
    }
    void checksUserAndPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(int, resource);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(fx->createCompany(Stub); fx->openCompany(Stub); addAnn(*fx, false));
        // Declared after fx and before the dialog: locals are destroyed in reverse order, so the
        // dialog goes first, then the global pointer is put back, and only then does the fixture
        // end.
        const ProgramDataModule module(fx->dm.get());
        // Values that no row of the test can produce, so a refused log-on that writes either
        // global is noticed.
        TolvaVars::LogonUserID = QStringLiteral("BEFORE");
        TolvaVars::UserResourceID = 99;

        TPasswordDlg d;
        d.show();
        ScriptedDialogs dialogs;
        // Only a refusal is expected to raise a message, so nothing is scripted for the accepted
        // rows.
        if (!accepted)
            dialogs.message(mtWarning, mrOk).text(InvalidText).buttons(mbOK);
        typeAndConfirm(d, user, password);
        // A refusal sets no result at all: 0 is the value a dialog starts with, and it stays open
        // for another try.
        QCOMPARE(d.result(), accepted ? int(mrOk) : 0);
        QCOMPARE(d.isVisible(), !accepted);
        QCOMPARE(d.JvBalloonHint1->Active(), !accepted);
        if (accepted) {
            // The global takes the user ID as the box shows it, so "koblin" is logged on as
            // KOBLIN.
            QCOMPARE(TolvaVars::LogonUserID, user.toUpper());
            QCOMPARE(TolvaVars::UserResourceID, resource);
        } else {
            // Nothing changes; the balloon points at the user ID.
            QCOMPARE(TolvaVars::LogonUserID, QStringLiteral("BEFORE"));
            QCOMPARE(TolvaVars::UserResourceID, 99);
            QCOMPARE(d.JvBalloonHint1->Header(), QStringLiteral("Information"));
            QCOMPARE(d.JvBalloonHint1->Text(),
                     QStringLiteral("Both the User ID and Password\nare initially set as \"KOBLIN\""));
            QCOMPARE(d.JvBalloonHint1->Control(), d.UserID);
            QVERIFY(d.JvBalloonHint1->HideTimer->isActive());
            // In milliseconds: the hint is due to go after five seconds.
            QCOMPARE(d.JvBalloonHint1->HideTimer->interval(), 5000);
            // Asks the dialog and not the application, so the check holds even when the window is
            // not the active one.
            QCOMPARE(d.focusWidget(), d.UserID);
        }
        // Staff is closed again either way.
        QVERIFY(!fx->dm->Staff->isActive());
    }

    // Both boxes take upper case only; the password takes ten characters.
    void typingIsUpperCaseAndBounded()
    {
        // No company is needed here, because OK is not pressed and nothing is looked up.
        TPasswordDlg d;
        QTest::keyClicks(d.UserID, QStringLiteral("mixed Case"));
        QTest::keyClicks(d.Password, QStringLiteral("abcdefghijkl"));
        QCOMPARE(d.UserID->text(), QStringLiteral("MIXED CASE"));
        // Twelve letters were typed; the last two, k and l, no longer fit.
        QCOMPARE(d.Password->text(), QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(d.UserID->maxLength(), 40);
        QCOMPARE(d.Password->echoMode(), QLineEdit::Password);
    }

    // Enter moves from the user ID to the password; Enter in the password
    // presses OK: a wrong password is refused and the dialog stays, the right
    // one logs on.
    void enterWalksToOk()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(fx->createCompany(Stub); fx->openCompany(Stub));
        const ProgramDataModule module(fx->dm.get());
        TPasswordDlg d;
        d.show();
        // QApplication::focusWidget() returns a widget only while a window of the program is
        // active, so the focus checks below have to wait for the activation.
        QApplication::setActiveWindow(&d);
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(d.windowTitle(), QStringLiteral("User Logon"));
        QCOMPARE(QApplication::focusWidget(), d.UserID);
        QTest::keyClicks(d.UserID, QStringLiteral("koblin"));
        QTest::keyClick(d.UserID, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.Password);
        // Return in the first box must not also press the dialog's OK button, which would check an
        // empty password.
        QVERIFY(d.isVisible());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrOk).text(InvalidText).buttons(mbOK);
            QTest::keyClicks(d.Password, QStringLiteral("wrong"));
            // The keypad's Enter is used here and the main Return key further down; both have to
            // press OK.
            QTest::keyClick(d.Password, Qt::Key_Enter);
            // Nothing left in the script means the warning really appeared.
            QCOMPARE(dialogs.remaining(), 0);
        }
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), 0);
        // The refusal moves the focus back to the user ID, which is why Return has to be pressed
        // there once more. The ID itself is not typed again, so it must have survived the refusal.
        QCOMPARE(QApplication::focusWidget(), d.UserID);
        QTest::keyClick(d.UserID, Qt::Key_Return);
        // Selects the old text so that the new password replaces it. Added to the end instead,
        // KOBLIN would be cut by the limit of ten to WRONGKOBLI.
        QTest::keyClick(d.Password, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.Password, QStringLiteral("koblin"));
        QTest::keyClick(d.Password, Qt::Key_Return);
        QCOMPARE(d.result(), int(mrOk));
        QVERIFY(!d.isVisible());
        QCOMPARE(TolvaVars::LogonUserID, QStringLiteral("KOBLIN"));
    }

    // Works without a fixture: cancelling needs no open company.
    void cancelCloses()
    {
        TPasswordDlg d;
        d.show();
        d.CancelBtn->click();
        QCOMPARE(d.result(), int(mrCancel));
        QVERIFY(!d.isVisible());
    }

    // A successful log-on loads the user's identity and mail settings and the
    // company's mail settings; without a mail-settings row the mail globals
    // are empty.
    void loadsTheUserSettings_data()
    {
        QTest::addColumn<bool>("withMail");
        QTest::newRow("with mail settings") << true;
        QTest::newRow("without mail settings") << false;
    }
    void loadsTheUserSettings()
    {
        QFETCH(bool, withMail);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(fx->createCompany(Stub); fx->openCompany(Stub); addAnn(*fx, withMail));
        // Gives the company the two mail values that are expected in CompanyMailServer and
        // CompanyMailDomain. The table object ends with the block, before the dialog opens the
        // same table.
        CRMDATA_GUARD({
            engine::Table company(fx->db(), QStringLiteral("Company"));
            company.open();
            company.edit();
            company.fieldByName(QStringLiteral("CommsServer")).setAsString(QStringLiteral("mail.firm.example"));
            company.fieldByName(QStringLiteral("eMailStub")).setAsString(QStringLiteral("firm.example"));
            company.post();
        });
        const ProgramDataModule module(fx->dm.get());
        // Left over from someone else's log-on.
        TolvaVars::UserMailAddress = QStringLiteral("old@example.org");
        // Set as well so that, for the user without mail settings, "no auth" shows that the log-on
        // reset the flag and did not just skip it.
        TolvaVars::UserSMTPAuth = true;

        TPasswordDlg d;
        // The dialog is not shown here; pressing OK checks the log-on just the same and the result
        // alone tells the outcome.
        typeAndConfirm(d, QStringLiteral("ann"), QStringLiteral("secret"));
        QCOMPARE(d.result(), int(mrOk));
        QCOMPARE(TolvaVars::UserFullName, QStringLiteral("Ann Smith"));
        QCOMPARE(TolvaVars::OrganizationName, QStringLiteral("Company CRMData1"));
        QCOMPARE(TolvaVars::CompanyMailServer, QStringLiteral("mail.firm.example"));
        QCOMPARE(TolvaVars::CompanyMailDomain, QStringLiteral("firm.example"));
        const QStringList annMail{"ann@example.org", "replies@example.org", "pop.example.org", "995", "ann", "p1",
                                  "smtp.example.org", "587", "ann.s", "p2", "auth"};
        QCOMPARE(mailGlobals(), withMail ? annMail : noMail);
        // The datasets are closed; the resources lose their filter, the mail
        // settings keep theirs.
        TCRMDataModule &dm = *fx->dm;
        QVERIFY(!dm.VpResources->isActive() && !dm.MailUsers->isActive() && !dm.Company->isActive());
        QVERIFY(!dm.VpResources->filtered());
        QVERIFY(dm.MailUsers->filtered());
        // The 7 is ANN's resource ID. Whoever opens the mail settings next still sees only the
        // rows of that user unless the filter is changed.
        QCOMPARE(dm.MailUsers->filter(), QStringLiteral("ResourceID = 7"));
    }

    // The second of two log-ons leaves only its own user's settings.
    void secondLogOnReplacesTheFirst()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        // ANN gets a full mail row, so each of her values would be visible if the second log-on
        // left it behind.
        CRMDATA_GUARD(fx->createCompany(Stub); fx->openCompany(Stub); addAnn(*fx, true));
        const ProgramDataModule module(fx->dm.get());
        {
            // Its own block destroys the first dialog before the second is made, as between two
            // separate log-ons.
            TPasswordDlg first;
            typeAndConfirm(first, QStringLiteral("ANN"), QStringLiteral("SECRET"));
            QCOMPARE(TolvaVars::UserMailAddress, QStringLiteral("ann@example.org"));
        }
        TPasswordDlg second;
        typeAndConfirm(second, QStringLiteral("KOBLIN"), QStringLiteral("KOBLIN"));
        QCOMPARE(second.result(), int(mrOk));
        QCOMPARE(TolvaVars::LogonUserID, QStringLiteral("KOBLIN"));
        QCOMPARE(TolvaVars::UserResourceID, 1);
        QCOMPARE(TolvaVars::UserFullName, QStringLiteral("KOBLIN"));
        // KOBLIN's own mail row (seeded) replaces every one of ANN's values.
        QCOMPARE(mailGlobals(), (QStringList{"KOBLIN", "", "", "110", "KOBLIN", "KOBLIN", "", "0", "", "", "no auth"}));
    }

    // A Staff table made without any index gets the index "User" at the
    // first check, and log-on works on it from then on.
    void staffWithoutIndexGetsOne_data() { CompanyTestDb::addBackendRows(); }
    // Runs once for each backend row, unlike the other database tests here, which use SQLite
    // alone.
    void staffWithoutIndexGetsOne()
    {
        CRMDATA_FIXTURE(fx);
        // The Staff table that createCompany makes is dropped and made again under the same name
        // with fields but no index definitions. This comes before openCompany, so the company is
        // opened on the bare table.
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            engine::Table old(fx->db(), QStringLiteral("Staff"));
            old.deleteTable();
            engine::Table bare(fx->db(), QStringLiteral("Staff"));
            auto field = [](const char *name, engine::FieldType type, int size = 0) {
                engine::FieldDef f;
                f.name = QString::fromLatin1(name);
                f.type = type;
                f.size = size;
                return f;
            };
            bare.fieldDefs() = {field("User", engine::FieldType::String, 40),
                                field("Password", engine::FieldType::String, 10),
                                field("Access", engine::FieldType::Smallint), field("DOB", engine::FieldType::Date)};
            bare.createTable();
            fx->openCompany(Stub);
        });
        // ZED goes in ahead of KOBLIN, so a check that simply took the first row would end with
        // resource 3 instead of 1.
        fx->insert(QStringLiteral("Staff"), {{"User", "ZED"}, {"Password", "Z"}, {"Access", 3}});
        fx->insert(QStringLiteral("Staff"), {{"User", "KOBLIN"}, {"Password", "KOBLIN"}, {"Access", 1}});
        const ProgramDataModule module(fx->dm.get());

        // Opens Staff through a table object of its own, so the answer comes from the database and
        // not from the data module's dataset. The definition is returned by value because the
        // table is gone when the lambda ends.
        auto userIndex = [&fx]() -> std::optional<engine::IndexDef> {
            engine::Table staff(fx->db(), QStringLiteral("Staff"));
            staff.open();
            const engine::IndexDef *index = staff.tableInfo()->index(QStringLiteral("User"));
            return index ? std::optional<engine::IndexDef>(*index) : std::nullopt;
        };
        // Makes sure of the starting point: with an index already there the rest would prove
        // nothing.
        QVERIFY(!userIndex());
        // The first round has to create the index, the second has to cope with finding it there. A
        // fresh dialog is used each time.
        for (int attempt = 0; attempt < 2; ++attempt) {
            TPasswordDlg d;
            typeAndConfirm(d, QStringLiteral("KOBLIN"), QStringLiteral("KOBLIN"));
            QCOMPARE(d.result(), int(mrOk));
            QCOMPARE(TolvaVars::UserResourceID, 1);
        }
        const std::optional<engine::IndexDef> index = userIndex();
        QVERIFY(index);
        QCOMPARE(index->fields, QStringLiteral("User"));
        // Ascending on the single field User.
        QVERIFY(!index->descending);
        // A wrong password is still refused on the repaired table.
        ScriptedDialogs dialogs;
        dialogs.message(mtWarning, mrOk).text(InvalidText);
        TPasswordDlg d;
        d.show();
        typeAndConfirm(d, QStringLiteral("ZED"), QStringLiteral("Y"));
        QVERIFY(d.isVisible());
    }

    // Before a company is deleted only the logged-on user's own credentials
    // pass, and they change no global setting.
    void confirmsOnlyTheLoggedOnUser_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("own credentials") << "ann" << "SECRET" << true;
        // These two would pass an ordinary log-on; here they are refused because the logged-on
        // user is ANN.
        QTest::newRow("another valid user") << "KOBLIN" << "KOBLIN" << false;
        QTest::newRow("own user, wrong password") << "ANN" << "KOBLIN" << false;
    }
    void confirmsOnlyTheLoggedOnUser()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(fx->createCompany(Stub); fx->openCompany(Stub); addAnn(*fx, true));
        const ProgramDataModule module(fx->dm.get());
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        TolvaVars::UserResourceID = 7;
        TolvaVars::UserFullName = QStringLiteral("as logged on");
        TolvaVars::UserMailAddress = QStringLiteral("as logged on");

        // The purpose is fixed when the dialog is made; it sets this check apart from the ordinary
        // log-on of the tests above.
        TPasswordDlg d(nullptr, TPasswordDlg::Purpose::ConfirmLoggedOnUser);
        d.show();
        ScriptedDialogs dialogs;
        if (!accepted)
            dialogs.message(mtWarning, mrOk).text(InvalidText);
        typeAndConfirm(d, user, password);
        QCOMPARE(d.result(), accepted ? int(mrOk) : 0);
        QCOMPARE(d.JvBalloonHint1->Active(), !accepted);
        // Checked after an accepted confirmation too, which is the case where an ordinary log-on
        // would have rewritten all four.
        QCOMPARE(TolvaVars::LogonUserID, QStringLiteral("ANN"));
        QCOMPARE(TolvaVars::UserResourceID, 7);
        QCOMPARE(TolvaVars::UserFullName, QStringLiteral("as logged on"));
        QCOMPARE(TolvaVars::UserMailAddress, QStringLiteral("as logged on"));
    }
};

VANTORELL_TEST(TestPasswordDlg)
#include "tst_PasswordDlg.moc"
