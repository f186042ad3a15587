// Personnel & User Access over the data module's tables of a company made by
// the program's own schema code, on both back ends: adding, editing and
// deleting a person, the four rows staying consistent when a step fails, the
// checks at Save, the defaults while typing, the rights and the provisioning
// line sent after a save.
#include "app/UserMaint.h"
#include "core/PasswordDlg.h"
#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "tests/core/CRMDataFixture.h"
#include "tests/mailnet/RecordingPop3Server.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/RecordButtonBar.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <map>

namespace {

// Prefix of the company's own tables, as in UMTVR, UMTMU and UMTUD. Staff carries no prefix.
const QString Stub = QStringLiteral("UMT");

// One person's rows as the database holds them, read through the fixture's
// own session: "Staff: user/access", "VR: id/name", "MU: id/address",
// "UD: id/rights granted".
QStringList personRows(engine::Database &db, const QString &user)
{
    QStringList out;
    engine::Table staff(db, QStringLiteral("Staff"));
    staff.open();
    engine::LocateOptions blind;
    // The user ID is matched in any letter case, but the text returned has it as stored, so a
    // change of case in the row still shows up in a comparison.
    blind.caseInsensitive = true;
    if (!staff.locate(QStringLiteral("User"), user, blind))
        return out;
    // Staff.Access holds the same number as ResourceID in the other three tables. It is the one
    // link between the four rows.
    const int number = staff.fieldByName(QStringLiteral("Access")).asInteger();
    out << QStringLiteral("Staff: %1/%2").arg(staff.fieldByName(QStringLiteral("User")).asString()).arg(number);
    // Adds one line per matching row, so a missing row shortens the list and a duplicate lengthens
    // it. Both then fail a comparison with the expected four lines.
    auto rows = [&](const QString &suffix, const char *what) {
        engine::Table t(db, Stub + suffix);
        t.setFilter(QStringLiteral("ResourceID = %1").arg(number));
        t.setFiltered(true);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            QString value;
            // Rights are counted, not named: every field after the first is read as a boolean.
            // That is why no field name is passed for UD.
            if (suffix == u"UD") {
                int granted = 0;
                for (int i = 1; i < t.fieldCount(); ++i)
                    granted += t.field(i).asBoolean() ? 1 : 0;
                value = QString::number(granted);
            } else {
                value = t.fieldByName(QLatin1String(what)).asString();
            }
            out << QStringLiteral("%1: %2/%3").arg(suffix).arg(t.fieldByName(QStringLiteral("ResourceID")).asInteger())
                       .arg(value);
        }
    };
    // The order of these calls is the order in which the tests list the rows they expect.
    rows(QStringLiteral("VR"), "Description");
    rows(QStringLiteral("MU"), "UserName");
    rows(QStringLiteral("UD"), nullptr);
    return out;
}

// Every row of the four tables, for "nothing changed".
QStringList allRows(engine::Database &db)
{
    // Each line starts with its table's name, so equal values in two tables stay distinct. Rows
    // are compared in the order in which they are read, and the list's size serves as a total row
    // count.
    QStringList out;
    for (const QString &name : {QStringLiteral("Staff"), Stub + "VR", Stub + "MU", Stub + "UD"}) {
        engine::Table t(db, name);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            QStringList values;
            for (int i = 0; i < t.fieldCount(); ++i)
                values << t.field(i).asString();
            out << name + u':' + values.join(u'|');
        }
    }
    return out;
}

// Sends real key events, because setText() would bypass what the window does on typing. Ctrl+A
// selects the old text so that the first key replaces it. An empty text would send no key at all
// and leave the old value, hence the Backspace.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// Delivers the focus-out event directly and at once, so the leaving handler has run when this
// returns. The real focus stays where it is.
void leave(QWidget *box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}

// Fills in what a new person needs to pass every check.
void fillNewPerson(TUserMaintenance &w, const QString &user, const QString &name)
{
    // Leaving the User ID can propose an e-mail address, so the address is typed last and replaces
    // any proposal. The birth date has to be set as well: a new person starts with today's date,
    // which the check at Save refuses.
    retype(w.DBEdit1, user);
    leave(w.DBEdit1);
    retype(w.DBEdit2, QStringLiteral("PW"));
    leave(w.DBEdit2);
    retype(w.DBEdit3, name);
    w.DateTimePicker1->setDate(QDate(1980, 5, 17));
    retype(w.DBEdit15, user.toLower() + QStringLiteral("@tolva.example"));
}

// Shown and active, so that leaving a box runs its leaving check.
void present(TUserMaintenance &w)
{
    w.show();
    w.activateWindow();
    // A failing QVERIFY returns from this helper only. The calling test goes on and is reported as
    // failed.
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// isHidden() tells whether the mark itself was hidden. isVisible() would also be false for a mark
// that is switched on but sits on a page that isn't the current one.
bool shown(TUserMaintenance &w, QWidget *box)
{
    QLabel *mark = w.indicatorOf(box);
    return mark && !mark->isHidden();
}

}

// Tests share one company per back end and leave their rows behind, so each works on user IDs of
// its own from newUser() and compares with a snapshot taken in the same test instead of fixed
// totals. The usual course is USE_BACKEND, a person added through the window, the action tested,
// then a look at the tables through db(), which doesn't depend on the data module the window uses.
class TestUserMaintenance : public QObject
{
    Q_OBJECT

private:
    // One company per back end, made once for the class. The program's data
    // module is made anew on the back end a row asks for, opened on that
    // company as Open Company does, with the seeded administrator logged on
    // (rows are ordered so that it changes seldom).
    std::map<QString, std::unique_ptr<CompanyTestDb>> m_companies;
    // Back end that m_dm is opened on, empty while there is none. db() and backendOrder() go by
    // it.
    QString m_backend;
    // Owns the module that the global CRMDataModule points to. It stays open from test to test, so
    // anything a test changes on its tables, such as a beforePost handler, has to be undone by
    // that test.
    std::unique_ptr<TCRMDataModule> m_dm;
    // Counts on across tests and back ends and is not reset, which keeps the user IDs distinct.
    int m_serial = 0;

    // Makes the back end ready, or returns false with the reason in *skip. A reason starting with
    // "skip: " makes USE_BACKEND skip the row, any other makes it fail.
    bool useBackend(const QString &backend, QString *skip)
    {
        if (m_dm && m_backend == backend) {
            CRMDataModule = m_dm.get();
            return true;
        }
        // The old module goes before another is made, and its name with it, so a failure to create
        // the company below leaves no back end marked as ready.
        m_dm.reset();
        m_backend.clear();
        // A reference into the map: the first use of a back end inserts a null pointer, which the
        // creation below fills. If that fails the entry stays null, and the next row tries again.
        std::unique_ptr<CompanyTestDb> &company = m_companies[backend];
        if (!company) {
            QString why;
            company = CompanyTestDb::create(backend, &why);
            if (!company) {
                *skip = why;
                return false;
            }
            CompanySchema::CompanyDetails details;
            details.name = QStringLiteral("Company ") + Stub;
            CompanySchema::createCompanyTables(company->db(), Stub, Stub, details);
        }
        // Clears what the previous back end's log-on left in the globals before the new module and
        // log-on set them again.
        TolvaVars::ClearVars();
        m_dm = std::make_unique<TCRMDataModule>();
        CRMDataModule = m_dm.get();
        // The session and then the database are closed, pointed at the test company and opened
        // again, in that order, because the database is reached through the session.
        m_dm->CRMSession->close();
        company->pointSession(*m_dm->CRMSession);
        m_dm->CRMSession->open();
        m_dm->CRMDB->close();
        company->pointDatabase(*m_dm->CRMDB);
        m_dm->CRMDB->open();
        // Set before the tables are pointed at the company and before the log-on, which works on
        // that company's data.
        TolvaVars::CurrentFileStub = Stub;
        m_dm->CopyMainToAccounts();
        m_dm->RepointCompany(Stub, TolvaVars::AccountsFileCore, false);
        m_backend = backend;
        // Log-on leaves its own filters on the data module's tables.
        TPasswordDlg logon;
        logon.UserID->setText(QStringLiteral("KOBLIN"));
        logon.Password->setText(QStringLiteral("KOBLIN"));
        // The button's handler is called directly without showing the dialog, and its outcome is
        // read from result().
        logon.OKBtnClick();
        if (logon.result() != mrOk) {
            *skip = QStringLiteral("the seeded user could not log on");
            return false;
        }
        return true;
    }

    // A user ID not used before in this company.
    QString newUser() { return QStringLiteral("U%1").arg(++m_serial); }

    // Valid once useBackend() has set m_backend. Before that, at() throws because there is no
    // company under the empty name.
    engine::Database &db() { return m_companies.at(m_backend)->db(); }

    // A person added through the window.
    void addPerson(const QString &user, const QString &name)
    {
        // The window lives only inside this helper, so a test that opens its own starts from the
        // stored person. The person's number isn't returned: tests read it from personRows().
        TUserMaintenance w;
        present(w);
        w.Buttons->click(RecordButtonBar::Add);
        fillNewPerson(w, user, name);
        w.Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w.editing());
    }

    // Moves the window to the person with this user ID.
    static void goTo(TUserMaintenance &w, const QString &user)
    {
        // The window shows whichever row the module's shared Staff table stands on. Moving that
        // table alone is not enough: SyncUserDetails() makes the window follow.
        engine::Table &staff = *CRMDataModule->Staff;
        QVERIFY(staff.locate(QStringLiteral("User"), user));
        w.SyncUserDetails();
    }

    // The back ends, the one whose company is at hand first.
    QStringList backendOrder() const
    {
        // Changing the back end means a new module and a new log-on. Qt asks for a test's rows
        // just before running it, so starting with the current back end saves a change: after
        // sqlite, postgres the next test runs postgres, sqlite, and so on. At the very start
        // m_backend is empty and sqlite comes first.
        if (m_backend == u"postgres")
            return {QStringLiteral("postgres"), QStringLiteral("sqlite")};
        return {QStringLiteral("sqlite"), QStringLiteral("postgres")};
    }

    // Crosses the scenarios with the back ends, grouped by back end so that it changes once within
    // a test. Two scenarios give four rows, named like "sqlite alone".
    void addBackendScenarios(const QStringList &scenarios) const
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("scenario");
        for (const QString &backend : backendOrder())
            for (const QString &s : scenarios)
                QTest::newRow(qPrintable(backend + u' ' + s)) << backend << s;
    }

// A macro because QSKIP and QFAIL must return from the test itself, not from a helper. QFETCH
// stands outside the block so that the test can go on using backend. mid(6) drops the six
// characters of "skip: ", and an engine exception becomes a failure with its code and message.
#define USE_BACKEND()                                                                              \
    QFETCH(QString, backend);                                                                      \
    do {                                                                                           \
        QString why_;                                                                              \
        bool ok_ = false;                                                                          \
        try {                                                                                      \
            ok_ = useBackend(backend, &why_);                                                      \
        } catch (const EDBISAMEngineError &e_) {                                                   \
            QFAIL(qPrintable(QStringLiteral("engine error %1: %2").arg(e_.ErrorCode).arg(e_.Message))); \
        }                                                                                          \
        if (!ok_ && why_.startsWith(QLatin1String("skip: ")))                                      \
            QSKIP(qPrintable(why_.mid(6)));                                                        \
        if (!ok_)                                                                                  \
            QFAIL(qPrintable(why_));                                                               \
    } while (false)

private Q_SLOTS:
    // Runs before each data row, so a mail server set by one test isn't contacted by the saves of
    // the next.
    void init() { TolvaVars::CompanyMailServer.clear(); }
    void cleanupTestCase()
    {
        // The module goes first, since its session and database are connected to the companies
        // released after it.
        m_dm.reset();
        m_companies.clear();
        TolvaVars::ClearVars();
    }

    // A new person's four rows carry the number the resources row really
    // received, even when another user took the next number after Add; every
    // right is granted until cleared.
    void addsPersonWithTheNumberReceived_data() { addBackendScenarios({"alone", "number taken meanwhile"}); }
    void addsPersonWithTheNumberReceived()
    {
        USE_BACKEND();
        QFETCH(QString, scenario);
        const QString user = newUser();
        TUserMaintenance w;
        present(w);
        w.Buttons->click(RecordButtonBar::Add);
        QVERIFY(w.editing());
        // The date is preset to today, a value that the check at Save refuses until the user
        // changes it.
        QCOMPARE(w.DateTimePicker1->date(), QDate::currentDate());
        fillNewPerson(w, user, QStringLiteral("Jo Bloggs"));
        if (scenario == u"number taken meanwhile")
            CRMDataFixture::insert(db(), Stub + "VR", {{"Description", "Planner resource"}});   // another user
        // Read after the other user's insert and just before Save. If the last number was 7 at Add
        // and the other user took 8, the person must get 9, and a number fixed at Add would be
        // wrong.
        engine::Table resources(db(), Stub + "VR");
        resources.open();
        const qint64 expected = resources.lastAutoIncValue() + 1;
        resources.close();
        w.Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w.editing());
        const QString n = QString::number(expected);
        // All four rows must carry the same number. 28 is the full count of rights, as nothing was
        // cleared.
        QCOMPARE(personRows(db(), user),
                 QStringList({"Staff: " + user + "/" + n, "VR: " + n + "/Jo Bloggs",
                              "MU: " + n + "/" + user.toLower() + "@tolva.example", "UD: " + n + "/28"}));
        // The window shows the saved person.
        QCOMPARE(w.DBEdit1->text(), user);
        QCOMPARE(w.DBEdit3->text(), QStringLiteral("Jo Bloggs"));
        // Read from the data module's own table, which must be standing on the new person after
        // the save.
        QCOMPARE(CRMDataModule->Staff->fieldByName(QStringLiteral("DOB")).asDate(), QDate(1980, 5, 17));
    }

    // Editing changes the person's rows in place, rights included; a person
    // who lacks a row gets it, with the person's number.
    void editsPerson_data() { addBackendScenarios({"all rows", "rows missing"}); }
    void editsPerson()
    {
        USE_BACKEND();
        QFETCH(QString, scenario);
        const QString user = newUser();
        addPerson(user, QStringLiteral("Ann Lee"));
        const QStringList before = personRows(db(), user);
        // Takes the part after the slash: "Staff: U3/7" gives "7". If the person was not found,
        // the result is an empty string.
        const QString number = before.value(0).section(u'/', 1);
        if (scenario == u"rows missing") {
            // Only the log-on row is left.
            for (const QString suffix : {"VR", "MU", "UD"}) {
                engine::Table t(db(), Stub + suffix);
                t.setFilter("ResourceID = " + number);
                t.setFiltered(true);
                t.open();
                // Each deletion drops the row from the filtered set, so the loop ends when no row
                // with this number is left.
                while (!t.isEmpty())
                    t.deleteRecord();
            }
        }
        // Opened after the rows were removed, so the window meets a person who lacks them from the
        // start.
        TUserMaintenance w;
        present(w);
        goTo(w, user);
        w.Buttons->click(RecordButtonBar::Edit);
        QVERIFY(w.editing());
        retype(w.DBEdit3, QStringLiteral("Ann Smith"));
        retype(w.DBEdit15, QStringLiteral("ann@tolva.example"));
        // Two rights taken away by the user's clicks.
        for (DbCheckBox *b : w.RightBoxes)
            if (b->dataField() == u"Diary" || b->dataField() == u"Personnel") {
                // A box that is already off gets two clicks, so the user has touched it and it
                // still ends up off. A box that is on gets one.
                if (!b->isChecked())
                    QTest::mouseClick(b, Qt::LeftButton);   // on first
                QTest::mouseClick(b, Qt::LeftButton);       // then off
            }
        w.Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w.editing());
        // A row made anew: no right but those ticked (here none was).
        const QString rights = scenario == u"rows missing" ? QStringLiteral("0") : QStringLiteral("26");
        // The number is the one from before the edit: rows changed in place and rows made anew
        // both keep it.
        QCOMPARE(personRows(db(), user),
                 QStringList({"Staff: " + user + "/" + number, "VR: " + number + "/Ann Smith",
                              "MU: " + number + "/ann@tolva.example", "UD: " + number + "/" + rights}));
    }

    // Delete removes whichever of the four rows exist.
    void deletesPerson_data() { addBackendScenarios({"all rows", "no mail row", "only the log-on row"}); }
    void deletesPerson()
    {
        USE_BACKEND();
        QFETCH(QString, scenario);
        const QString user = newUser();
        addPerson(user, QStringLiteral("Del Person"));
        const QString number = personRows(db(), user).value(0).section(u'/', 1);
        QStringList gone;
        // Collects the tables whose row is removed beforehand. The last scenario adds VR to MU,
        // while the UD row is left alone in all three.
        if (scenario != u"all rows")
            gone << QStringLiteral("MU");
        if (scenario == u"only the log-on row")
            gone << QStringLiteral("VR");
        for (const QString &suffix : gone) {
            engine::Table t(db(), Stub + suffix);
            t.setFilter("ResourceID = " + number);
            t.setFiltered(true);
            t.open();
            t.deleteRecord();
        }
        // The access-flags row stays.
        const int othersBefore = allRows(db()).size() - (3 - gone.size());
        TUserMaintenance w;
        present(w);
        goTo(w, user);
        ScriptedDialogs dialogs;
        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Delete Record\r\nAre you sure?"));
        QTest::mouseClick(w.Buttons->button(RecordButtonBar::Delete), Qt::LeftButton);
        // The question must really have been asked: a delete without it would leave the scripted
        // answer unused.
        QCOMPARE(dialogs.remaining(), 0);
        // This proves only that the Staff row is gone, since personRows() stops there. The loop
        // below looks at the other tables by number.
        QCOMPARE(personRows(db(), user), QStringList());
        QCOMPARE(allRows(db()).size(), othersBefore);
        for (const QString suffix : {"VR", "MU", "UD"}) {
            engine::Table t(db(), Stub + suffix);
            t.setFilter("ResourceID = " + number);
            t.setFiltered(true);
            t.open();
            // VR and MU must hold nothing for this number, while UD must still have its row.
            QVERIFY2(t.isEmpty() == (suffix != u"UD"), qPrintable(suffix));
        }
    }

    // A failure at any step of a save leaves the database as it was and the
    // window in its edit with what was typed; the same save then goes through.
    void failedSaveChangesNothing_data()
    {
        // The first word chooses between adding and editing, the second names the table whose post
        // fails. "edit: MU" is an edit in which writing the mail row fails.
        addBackendScenarios({"add: VR", "add: MU", "add: UD", "add: Staff", "edit: VR", "edit: MU", "edit: UD",
                             "edit: Staff"});
    }
    void failedSaveChangesNothing()
    {
        USE_BACKEND();
        QFETCH(QString, scenario);
        const bool adding = scenario.startsWith(u"add");
        const QString table = scenario.section(u' ', 1);
        const QString user = newUser();
        if (!adding)
            addPerson(user, QStringLiteral("Before Edit"));
        // Taken after the person to be edited was added, so the failed save must bring back
        // exactly that person's old rows.
        const QStringList before = allRows(db());
        // These are the data module's tables, the ones the window writes through. The tables
        // opened on db() are separate objects and don't get the handler.
        engine::Table *failing = table == u"VR"   ? CRMDataModule->VpResources.get()
                                 : table == u"MU" ? CRMDataModule->MailUsers.get()
                                 : table == u"UD" ? CRMDataModule->AccessFlags.get()
                                                  : CRMDataModule->Staff.get();
        TUserMaintenance w;
        present(w);
        if (adding) {
            w.Buttons->click(RecordButtonBar::Add);
            fillNewPerson(w, user, QStringLiteral("Failed Add"));
        } else {
            goTo(w, user);
            w.Buttons->click(RecordButtonBar::Edit);
            retype(w.DBEdit3, QStringLiteral("Failed Edit"));
            retype(w.DBEdit15, QStringLiteral("edited@tolva.example"));
        }
        bool reached = false;
        // Throws just before the row would be written, as a locked record would. The flag shows
        // that the save got as far as this table. Without it, a save stopped earlier for another
        // reason could pass for the failure wanted.
        failing->beforePost = [&reached](engine::Dataset &) {
            reached = true;
            throw EDBISAMEngineError(engine::RecordLocked, QStringLiteral("injected"));
        };
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("Your changes have not been saved!"));
            // Has to be set up before Save. It also checks the log: the test fails if no such
            // warning is written.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Saving a person failed: .*injected")));
            w.Buttons->click(RecordButtonBar::Save);
        }
        // Removed before the second save, which would fail again otherwise. The handler also
        // refers to a local variable, while the table outlives this test.
        failing->beforePost = nullptr;
        QVERIFY(reached);
        // The failed save must have ended its transaction, or the next save would run inside a
        // half-finished one.
        QVERIFY(!CRMDataModule->CRMDB->inTransaction());
        QCOMPARE(allRows(db()), before);
        QVERIFY(w.editing());
        // The button bar keeps an editing state of its own, which has to agree with the window's.
        QVERIFY(w.Buttons->editing());
        const QString name = adding ? QStringLiteral("Failed Add") : QStringLiteral("Failed Edit");
        QCOMPARE(w.DBEdit3->text(), name);
        QCOMPARE(w.DBEdit1->text(), user);

        // Nothing is typed again: the second save has to succeed with what the window kept, the 28
        // rights included.
        w.Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w.editing());
        const QStringList rows = personRows(db(), user);
        const QString number = rows.value(0).section(u'/', 1);
        const QString address = adding ? user.toLower() + QStringLiteral("@tolva.example")
                                       : QStringLiteral("edited@tolva.example");
        QCOMPARE(rows, QStringList({"Staff: " + user + "/" + number, "VR: " + number + "/" + name,
                                    "MU: " + number + "/" + address, "UD: " + number + "/28"}));
    }

    // A failed delete leaves every row of the person.
    void failedDeleteChangesNothing_data() { addBackendScenarios({"MU", "VR", "Staff"}); }
    void failedDeleteChangesNothing()
    {
        USE_BACKEND();
        QFETCH(QString, scenario);
        const QString user = newUser();
        addPerson(user, QStringLiteral("Kept Person"));
        // Rows deleted before the failing one must be back afterwards, so the whole of the four
        // tables is compared.
        const QStringList before = allRows(db());
        engine::Table *failing = scenario == u"VR"   ? CRMDataModule->VpResources.get()
                                 : scenario == u"MU" ? CRMDataModule->MailUsers.get()
                                 : scenario == u"UD" ? CRMDataModule->AccessFlags.get()
                                                     : CRMDataModule->Staff.get();
        TUserMaintenance w;
        present(w);
        goTo(w, user);
        // Stops the deletion at the chosen table with the error a locked record gives.
        failing->beforeDelete = [](engine::Dataset &) {
            throw EDBISAMEngineError(engine::RecordLocked, QStringLiteral("injected"));
        };
        {
            ScriptedDialogs dialogs;
            // Two messages are expected in this order: the question, answered with yes, then the
            // warning that the deletion failed.
            dialogs.message(mtConfirmation, mrYes);
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("This person has not been deleted!"));
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Deleting a person failed: .*injected")));
            w.Buttons->click(RecordButtonBar::Delete);
        }
        // The module serves later tests too, and their deletions would run into the same error.
        failing->beforeDelete = nullptr;
        QCOMPARE(allRows(db()), before);
        // The window must still stand on the person it failed to delete.
        QCOMPARE(w.DBEdit1->text(), user);
        QCOMPARE(w.DBEdit3->text(), QStringLiteral("Kept Person"));
    }

    // The user logged on cannot delete himself: the window says so and
    // every row stays; another person can still be deleted.
    void loggedOnUserIsNotDeleted_data() { addBackendScenarios({"as stored", "logged on in lower case"}); }
    void loggedOnUserIsNotDeleted()
    {
        USE_BACKEND();
        QFETCH(QString, scenario);
        // The log-on is kept from test to test, so the user ID is put back at the end.
        const QString previous = TolvaVars::LogonUserID;
        // The stored ID is in capitals. With "koblin" logged on, a comparison that minds letter
        // case would take the row for somebody else's.
        TolvaVars::LogonUserID = scenario == u"as stored" ? QStringLiteral("KOBLIN") : QStringLiteral("koblin");
        const QStringList before = allRows(db());
        {
            TUserMaintenance w;
            present(w);
            goTo(w, QStringLiteral("KOBLIN"));
            ScriptedDialogs dialogs;
            // No question is scripted, only the refusal: the window must stop before asking
            // whether to delete.
            dialogs.message(mtWarning, mrOk).text(
                QStringLiteral("You are logged on as this user and cannot delete it"));
            QTest::mouseClick(w.Buttons->button(RecordButtonBar::Delete), Qt::LeftButton);
            QCOMPARE(dialogs.remaining(), 0);
            QCOMPARE(w.DBEdit1->text(), QStringLiteral("KOBLIN"));
        }
        TolvaVars::LogonUserID = previous;
        QCOMPARE(allRows(db()), before);
    }

    // In browse mode a change of the date of birth (typed digits) starts the
    // edit and leaves the focus in the date: further keys never reach the
    // User ID. Saved, the typed date is stored.
    void typedBirthDateStartsEditInPlace_data() { addBackendScenarios({"typed"}); }
    void typedBirthDateStartsEditInPlace()
    {
        USE_BACKEND();
        const QString user = newUser();
        addPerson(user, QStringLiteral("Born Person"));
        // The date box follows the machine's order of day, month and year:
        // here the day comes first.
        const QLocale machine;
        // Set before the window is made, as the date box takes its order of parts from the default
        // locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // Restores the locale even when a failed check returns early. Otherwise later tests would
        // run with the changed one.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(machine); });
        TUserMaintenance w;
        present(w);
        goTo(w, user);
        QVERIFY(!w.editing());
        QCOMPARE(w.DateTimePicker1->date(), QDate(1980, 5, 17));
        // The day is the first part: a click at the box's left end goes there.
        QTest::mouseClick(w.DateTimePicker1->findChild<QLineEdit *>(), Qt::LeftButton, {},
                          QPoint(8, w.DateTimePicker1->height() / 2));
        QCOMPARE(QApplication::focusWidget(), w.DateTimePicker1);
        // Each digit where the user types it: the day, then on to the month.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("21"));
        QVERIFY(w.editing());
        QVERIFY(w.Buttons->editing());
        QCOMPARE(QApplication::focusWidget(), w.DateTimePicker1);
        // Letters mean nothing to the date box, but they would show up in the User ID had the
        // focus jumped there. The focus widget is asked for again so that the keys go where a
        // user's would.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("zz"));
        QCOMPARE(w.DBEdit1->text(), user);
        QCOMPARE(w.DateTimePicker1->date(), QDate(1980, 5, 21));
        QTest::mouseClick(w.Buttons->button(RecordButtonBar::Save), Qt::LeftButton);
        QVERIFY(!w.editing());
        // A fresh table on the fixture's side shows what was stored, not what the window still
        // holds.
        engine::Table staff(db(), QStringLiteral("Staff"));
        staff.open();
        QVERIFY(staff.locate(QStringLiteral("User"), user));
        QCOMPARE(staff.fieldByName(QStringLiteral("DOB")).asDate(), QDate(1980, 5, 21));
        QCOMPARE(staff.fieldByName(QStringLiteral("User")).asString(), user);
    }

    // The top bar reads Explain, Help, Close, then the record buttons; the
    // date of birth shows in the machine's short date format (its year in
    // four digits).
    void topBarOrderAndBirthDateFormat_data() { addBackendScenarios({"en_US", "en_GB", "de_DE"}); }
    void topBarOrderAndBirthDateFormat()
    {
        USE_BACKEND();
        QFETCH(QString, scenario);
        // The same date in three orders and with two separators, all with a four-digit year.
        // QDate(1980, 5, 17) has a day above 12, so day and month can't be mistaken for each
        // other.
        const std::map<QString, QString> shownDate{{QStringLiteral("en_US"), QStringLiteral("5/17/1980")},
                                                   {QStringLiteral("en_GB"), QStringLiteral("17/05/1980")},
                                                   {QStringLiteral("de_DE"), QStringLiteral("17.05.1980")}};
        const QLocale machine;
        // The default locale is changed before the window exists, so the date box is built with
        // it.
        QLocale::setDefault(QLocale(scenario));
        const auto restore = qScopeGuard([machine] { QLocale::setDefault(machine); });
        const QString user = newUser();
        addPerson(user, QStringLiteral("Born Person"));
        TUserMaintenance w;
        present(w);
        goTo(w, user);
        QCOMPARE(w.DateTimePicker1->findChild<QLineEdit *>()->text(), shownDate.at(scenario));

        QList<QToolButton *> buttons;
        // Hidden buttons take no part in the order the user sees.
        for (QToolButton *b : w.Buttons->findChildren<QToolButton *>())
            if (b->isVisible())
                buttons << b;
        // findChildren() follows the object tree, not the screen, so the buttons are sorted by
        // their left edge.
        std::sort(buttons.begin(), buttons.end(), [](QToolButton *a, QToolButton *b) { return a->x() < b->x(); });
        QStringList captions;
        for (QToolButton *b : buttons)
            captions << b->text();
        QCOMPARE(captions, QStringList({"Explain", "Help", "Close", "First", "Prior", "Next", "Last", "Add", "Delete",
                                        "Edit", "Cancel", "Save"}));
    }

    // Typing into the name, the job title or the notes in browse mode starts
    // the edit of the person, the focus staying in the box; Save stores it.
    void typingIntoResourceBoxesStartsEdit_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field");
        for (const QString &backend : backendOrder()) {
            // Each row gives a box by its object name and the resources field in which the typed
            // text must end up.
            QTest::newRow(qPrintable(backend + " name")) << backend << "DBEdit3" << "Description";
            QTest::newRow(qPrintable(backend + " job title")) << backend << "DBEdit4" << "UserField0";
            QTest::newRow(qPrintable(backend + " notes")) << backend << "DBMemo1" << "Notes";
        }
    }
    void typingIntoResourceBoxesStartsEdit()
    {
        USE_BACKEND();
        QFETCH(QString, box);
        QFETCH(QString, field);
        const QString user = newUser();
        addPerson(user, QStringLiteral("Typed"));
        TUserMaintenance w;
        present(w);
        goTo(w, user);
        QVERIFY(!w.editing());
        QWidget *target = w.findChild<QWidget *>(box);
        QVERIFY(target);
        QWidget *clickAt = target;
        // A memo is a scroll area, and its mouse events go to the viewport. A click sent to the
        // memo itself would not act like a user's.
        if (auto *area = qobject_cast<QAbstractScrollArea *>(target))
            clickAt = area->viewport();
        // Near the right edge, at half the height: inside the box, but usually past the text.
        QTest::mouseClick(clickAt, Qt::LeftButton, {}, QPoint(clickAt->width() - 4, clickAt->height() / 2));
        // To the end of the text (Ctrl+End in a memo is the record bar's Last).
        if (auto *memo = qobject_cast<QPlainTextEdit *>(target))
            memo->moveCursor(QTextCursor::End);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        // Typed at the end of the existing text, so the stored value must end with it and not
        // begin with it.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Extra"));
        QVERIFY(w.editing());
        QVERIFY(w.Buttons->editing());
        // Starting the edit must not move the focus, or the rest of the typing would land in
        // another box.
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::mouseClick(w.Buttons->button(RecordButtonBar::Save), Qt::LeftButton);
        QVERIFY(!w.editing());
        const QString number = personRows(db(), user).value(0).section(u'/', 1);
        engine::Table resources(db(), Stub + "VR");
        resources.setFilter("ResourceID = " + number);
        resources.setFiltered(true);
        resources.open();
        // Still a single row for this number: typing must change the person's row and not insert a
        // second one.
        QCOMPARE(resources.recordCount(), 1);
        QVERIFY2(resources.fieldByName(field).asString().endsWith(QStringLiteral(" Extra")),
                 qPrintable(resources.fieldByName(field).asString()));
    }

    // A user ID another person has in any letter case is refused before
    // anything is written or sent to the mail server.
    void duplicateUserIdIsRefused_data() { addBackendScenarios({"new person", "renamed person"}); }
    void duplicateUserIdIsRefused()
    {
        USE_BACKEND();
        QFETCH(QString, scenario);
        const QString other = newUser();
        addPerson(other, QStringLiteral("First Holder"));
        const QString user = newUser();
        if (scenario == u"renamed person")
            addPerson(user, QStringLiteral("Second Person"));
        // Listens on this machine and records what is sent, so that silence can be proved as well
        // as a message.
        RecordingPop3Server server;
        TolvaVars::CompanyMailServer = QStringLiteral("127.0.0.1");
        TolvaVars::UserPOPPort = server.port();
        // Taken after the persons were added, so it stands for the state the refused save must
        // leave.
        const QStringList before = allRows(db());
        TUserMaintenance w;
        present(w);
        if (scenario == u"new person") {
            w.Buttons->click(RecordButtonBar::Add);
            // The other person's ID in lower case: "u5" has to count as the same as "U5".
            fillNewPerson(w, other.toLower(), QStringLiteral("Copy Cat"));
        } else {
            goTo(w, user);
            w.Buttons->click(RecordButtonBar::Edit);
            retype(w.DBEdit1, other.toLower());
        }
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("already has the User ID"));
            w.Buttons->click(RecordButtonBar::Save);
        }
        QVERIFY(w.editing());
        QVERIFY(shown(w, w.DBEdit1));
        QCOMPARE(allRows(db()), before);
        // Gives the event loop a moment to deliver a connection that was started. Counting at once
        // could give zero too early.
        QTest::qWait(20);
        QCOMPARE(server.connections(), 0);
        // Cancel always works.
        w.Buttons->click(RecordButtonBar::Cancel);
        QVERIFY(!w.editing());
        QVERIFY(!shown(w, w.DBEdit1));
        QCOMPARE(allRows(db()), before);
    }

    // The checks run at Save: a failed one marks its box, names the page to
    // show, and nothing is written.
    void checksRunAtSave_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("hint");
        // All rows run on sqlite. A page of -1 stands for input that passes. The value is typed
        // into the named box, or into the server box when the fault is a missing port, account or
        // password.
        auto row = [](const char *name, const char *box, const QString &value, int page, const char *hint) {
            QTest::newRow(name) << QStringLiteral("sqlite") << QString::fromLatin1(box) << value << page
                                << QString::fromLatin1(hint);
        };
        row("user ID empty", "DBEdit1", QString(), 0, "A User ID must be entered");
        row("password empty", "DBEdit2", QString(), 0, "A Password must be entered");
        row("name empty", "DBEdit3", QString(), 0, "The user's name must be provided");
        row("born today", "DateTimePicker1", QString(), 0, "Please enter a birth date for this person");
        row("POP3 server without port", "DBEdit8", "mail.x.example", 1, "The POP Port must be specified");
        row("POP3 server without account", "DBEdit9", "mail.x.example", 1, "The POP Account Name must be specified");
        row("SMTP server without password", "DBEdit14", "mail.x.example", 1,
            "A Password for the SMTP account must be specified");
        row("address without @", "DBEdit15", "jo.tolva.example", 1, "An e-mail address is required for all users");
        row("address starting with @", "DBEdit15", "@tolva.example", 1, "An e-mail address is required for all users");
        row("first dot at position 3", "DBEdit15", "jo.b@tolva.example", 1,
            "An e-mail address is required for all users");
        row("shortest address that passes", "DBEdit15", "j@t.example", -1, "");
    }
    void checksRunAtSave()
    {
        USE_BACKEND();
        QFETCH(QString, box);
        QFETCH(QString, value);
        QFETCH(int, page);
        QFETCH(QString, hint);
        const QString user = newUser();
        const QStringList before = allRows(db());
        TUserMaintenance w;
        present(w);
        w.Buttons->click(RecordButtonBar::Add);
        // Everything is made valid first and then one value is spoilt, so that a single check can
        // fail.
        fillNewPerson(w, user, QStringLiteral("Check Person"));
        QWidget *target = w.findChild<QWidget *>(box);
        QVERIFY(target);
        w.Pages->setCurrentIndex(page == 0 ? 0 : 1);   // the user is where the box is
        if (box == u"DateTimePicker1") {
            w.DateTimePicker1->setDate(QDate::currentDate());
        } else if (box == u"DBEdit8" || box == u"DBEdit9") {
            // Leaving the server proposes port 110; the user clears it again.
            retype(w.DBEdit7, value);
            leave(w.DBEdit7);
            // For DBEdit9 the proposed port stays and the account is left empty. For DBEdit8 the
            // account is given and the port cleared. The password is filled in both cases so that
            // it adds no second failure.
            retype(w.DBEdit9, box == u"DBEdit9" ? QString() : QStringLiteral("jo"));
            retype(w.DBEdit10, QStringLiteral("pw"));
            if (box == u"DBEdit8")
                retype(w.DBEdit8, QString());
        } else if (box == u"DBEdit14") {
            // Server, port and account are given, so the password in DBEdit14 is the one thing
            // missing.
            retype(w.DBEdit11, value);
            retype(w.DBEdit12, QStringLiteral("25"));
            retype(w.DBEdit13, QStringLiteral("jo"));
        } else {
            retype(qobject_cast<QLineEdit *>(target), value);
        }
        // The passing row must really be saved: personRows() then gives one line for each of the
        // four tables.
        if (page < 0) {
            w.Buttons->click(RecordButtonBar::Save);
            QVERIFY(!w.editing());
            QCOMPARE(personRows(db(), user).size(), 4);
            return;
        }
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("One pr more required fields have not been entered\r\n"
                                                               "Please complete the indicated fields and try again"));
            w.Buttons->click(RecordButtonBar::Save);
        }
        QVERIFY(w.editing());
        QCOMPARE(w.FailedPage, page);
        // The page has to stay on, or turn to, the one with the failed box, since its mark can't
        // be seen from the other.
        QCOMPARE(w.Pages->currentIndex(), page);
        QVERIFY(shown(w, target));
        QVERIFY(w.indicatorOf(target)->toolTip().startsWith(hint));
        // Only the failed box is marked.
        int marked = 0;
        // The marks are recognised by object names ending in "Error". Counting them shows that the
        // check marked no box besides the failed one.
        for (QLabel *mark : w.findChildren<QLabel *>(QRegularExpression(QStringLiteral("Error$"))))
            marked += mark->isHidden() ? 0 : 1;
        QCOMPARE(marked, 1);
        QCOMPARE(allRows(db()), before);
        // Cancel drops the new person and takes the mark away without running the checks again.
        w.Buttons->click(RecordButtonBar::Cancel);
        QVERIFY(!w.editing());
        QVERIFY(!shown(w, target));
        QCOMPARE(allRows(db()), before);
    }

    // Leaving a box proposes what the person most likely needs; what is
    // already there is kept.
    void defaultsWhileTyping_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("popServer");
        QTest::addColumn<QString>("smtpServer");
        // The first three letters, in any case, are exchanged for SMTP and the rest is kept:
        // "Pop3.tolva.example" gives "SMTP3.tolva.example". A server named otherwise gives no
        // proposal.
        QTest::newRow("POP3 server begins with POP") << QStringLiteral("sqlite") << QStringLiteral("Pop3.tolva.example")
                                                     << QStringLiteral("SMTP3.tolva.example");
        QTest::newRow("POP3 server begins otherwise") << QStringLiteral("sqlite")
                                                      << QStringLiteral("mail.tolva.example") << QString();
    }
    void defaultsWhileTyping()
    {
        USE_BACKEND();
        QFETCH(QString, popServer);
        QFETCH(QString, smtpServer);
        // The address proposed is the User ID, an @ and this domain.
        TolvaVars::CompanyMailDomain = QStringLiteral("tolva.example");
        TUserMaintenance w;
        present(w);
        w.Buttons->click(RecordButtonBar::Add);
        retype(w.DBEdit1, QStringLiteral("JO"));
        leave(w.DBEdit1);
        QCOMPARE(w.DBEdit15->text(), QStringLiteral("JO@tolva.example"));
        // The User ID changes after the address was proposed. The box is no longer empty, so the
        // address made from JO stays.
        retype(w.DBEdit1, QStringLiteral("JOE"));
        leave(w.DBEdit1);
        QCOMPARE(w.DBEdit15->text(), QStringLiteral("JO@tolva.example"));   // kept
        retype(w.DBEdit2, QStringLiteral("SECRET"));
        leave(w.DBEdit2);
        // The log-on password is also copied to the mail user's record when the box is left,
        // before anything is saved.
        QCOMPARE(CRMDataModule->MailUsers->fieldByName(QStringLiteral("Password")).asString(), QStringLiteral("SECRET"));
        w.Pages->setCurrentIndex(1);
        retype(w.DBEdit7, popServer);
        leave(w.DBEdit7);
        QCOMPARE(w.DBEdit11->text(), smtpServer);
        // The port is proposed for any POP3 server, also when the name gives no SMTP server.
        QCOMPARE(w.DBEdit8->text(), QStringLiteral("110"));
        // Account and password of the POP3 side are carried to the SMTP side, each on leaving its
        // box and only while the other is empty.
        retype(w.DBEdit9, QStringLiteral("jo"));
        leave(w.DBEdit9);
        QCOMPARE(w.DBEdit13->text(), QStringLiteral("jo"));
        retype(w.DBEdit10, QStringLiteral("pop-pw"));
        leave(w.DBEdit10);
        QCOMPARE(w.DBEdit14->text(), QStringLiteral("pop-pw"));
        retype(w.DBEdit10, QStringLiteral("changed"));
        leave(w.DBEdit10);
        QCOMPARE(w.DBEdit14->text(), QStringLiteral("pop-pw"));   // kept
        retype(w.DBEdit11, QStringLiteral("smtp.x.example"));
        leave(w.DBEdit11);
        QCOMPARE(w.DBEdit12->text(), QStringLiteral("25"));
        w.Buttons->click(RecordButtonBar::Cancel);
        QVERIFY(!w.editing());
        // Browsing, leaving a box proposes nothing.
        const QString shownAddress = w.DBEdit15->text();
        leave(w.DBEdit1);
        QCOMPARE(w.DBEdit15->text(), shownAddress);
    }

    // Saving oneself reads one's mail settings again at once; saving another
    // person never touches them. The provisioning line carries the saved
    // number: "A" for a new mail user, "U" for a changed one.
    void savingTellsMailServerAndOwnSettings_data()
    {
        QTest::addColumn<QString>("backend");
        for (const QString &backend : backendOrder())
            QTest::newRow(qPrintable(backend)) << backend;
    }
    void savingTellsMailServerAndOwnSettings()
    {
        USE_BACKEND();
        RecordingPop3Server server;
        TolvaVars::CompanyMailServer = QStringLiteral("127.0.0.1");
        TolvaVars::UserPOPPort = server.port();
        // The provisioning line is sent in a session opened with these two values, as the USER and
        // PASS lines below show.
        TolvaVars::UserPOPUserName = QStringLiteral("admin");
        TolvaVars::UserPOPPassword = QStringLiteral("adminpw");
        // The window tells whether the saved person is the one logged on, so this must be the
        // number of the row edited in the second half.
        TolvaVars::UserResourceID = 1;   // the seeded user KOBLIN is logged on
        // A value no save here writes. It must outlast the save of another person and be replaced
        // when the user's own row is saved.
        TolvaVars::UserPOPServer = QStringLiteral("old.pop");
        const QString user = newUser();
        TUserMaintenance w;
        present(w);
        w.Buttons->click(RecordButtonBar::Add);
        fillNewPerson(w, user, QStringLiteral("Mail Person"));
        w.Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w.editing());
        const QString number = personRows(db(), user).value(0).section(u'/', 1);
        // Empty values keep their place in the line, so the runs of blanks count: an empty server
        // gives the two blanks after PW, and an empty port is sent as 0. Address and password come
        // first, then server, port, account and password for POP3 and again for SMTP.
        QCOMPARE(server.received(), "CAPA\r\nUSER admin\r\nPASS adminpw\r\nANUR A " + number.toLatin1() + " "
                                        + user.toLower().toLatin1()
                                        + "@tolva.example PW  0    0   True True \r\nQUIT\r\n");
        QCOMPARE(TolvaVars::UserPOPServer, QStringLiteral("old.pop"));

        goTo(w, QStringLiteral("KOBLIN"));
        w.Buttons->click(RecordButtonBar::Edit);
        // The birth date is among the checks at Save, so it gets a value that passes whatever the
        // seeded row holds.
        w.DateTimePicker1->setDate(QDate(1970, 3, 4));
        w.Pages->setCurrentIndex(1);
        retype(w.DBEdit15, QStringLiteral("koblin@tolva.example"));
        // Leaving this box fills in port 110 and the SMTP server. The boxes after it pass the
        // account and password on, so the SMTP side is complete without being typed.
        retype(w.DBEdit7, QStringLiteral("pop.tolva.example"));
        leave(w.DBEdit7);
        retype(w.DBEdit9, QStringLiteral("KOBLIN"));
        leave(w.DBEdit9);
        retype(w.DBEdit10, QStringLiteral("new-secret"));
        leave(w.DBEdit10);
        // The proposed SMTP server is left as it is. Passing through its box is enough to have
        // port 25 proposed.
        w.DBEdit11->setFocus();
        leave(w.DBEdit11);
        w.Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w.editing());
        QCOMPARE(TolvaVars::UserPOPServer, QStringLiteral("pop.tolva.example"));
        QCOMPARE(TolvaVars::UserPOPPassword, QStringLiteral("new-secret"));
        // Made from "pop.tolva.example" by the proposal and then read back into the session's
        // settings along with the typed values.
        QCOMPARE(TolvaVars::UserSMTPServer, QStringLiteral("SMTP.tolva.example"));
        QCOMPARE(TolvaVars::UserMailAddress, QStringLiteral("koblin@tolva.example"));
        // Still the old account for the session: the settings change after it.
        QVERIFY2(server.received().endsWith("USER admin\r\nPASS adminpw\r\nANUR U 1 koblin@tolva.example KOBLIN "
                                            "pop.tolva.example 110 KOBLIN new-secret SMTP.tolva.example 25 KOBLIN "
                                            "new-secret   \r\nQUIT\r\n"),
                 server.received().constData());
    }
};

VANTORELL_TEST(TestUserMaintenance)
#include "tst_UserMaint.moc"
