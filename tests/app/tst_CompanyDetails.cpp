// The company details window over the data module's `Company` table of a
// company made by the program's own table creation.
#include "core/CRMData.h"
#include "core/CompanyDetails.h"
#include "core/CompanySchema.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "tests/app/AppFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/DbEdit.h"

#include <QApplication>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// A data module whose company database is a new company with the given
// mail domain and server.
class DetailsWorld
{
public:
    // Builds the world in a fixed order: data module, company folder, tables, then the mail
    // fields. A window made afterwards finds one complete Company row.
    DetailsWorld(const QString &domain = QStringLiteral("tolva.example"), const QString &server = QStringLiteral("mail1"))
    {
        dm = std::make_unique<TCRMDataModule>();
        // The tests reach the data module through this global pointer, while dm keeps ownership.
        // It must be set before a window is built.
        CRMDataModule = dm.get();
        const QString folder = fixture.folders().programDir() + QStringLiteral("/CRMData1");
        QDir().mkpath(folder);
        // The database must point at the folder before the tables are created through it.
        dm->CRMDB->setDirectory(folder);
        CompanySchema::CompanyDetails d;
        d.name = QStringLiteral("Tolva Trading");
        d.email = QStringLiteral("sales@") + domain;
        CompanySchema::createCompanyTables(*dm->CRMDB, QStringLiteral("CRMData1"), QStringLiteral("CRMData1"), d);
        engine::Table company(*dm->CRMDB, QStringLiteral("Company"));
        company.open();
        company.edit();
        // Both mail fields are written here after table creation, so the row holds exactly the
        // constructor's arguments, including an empty string.
        company.fieldByName(QStringLiteral("eMailStub")).setAsString(domain);
        company.fieldByName(QStringLiteral("CommsServer")).setAsString(server);
        company.post();
    }
    ~DetailsWorld()
    {
        // Destroys the data module while the fixture, and so its program folder, still exists.
        dm.reset();
    }

    // The stored value of a field of the Company row.
    QString stored(const char *field)
    {
        // Reads through a table object of its own, so the result is what was posted, not what a
        // window is still editing. It also works after the window has closed the module's Company
        // table.
        engine::Table company(*dm->CRMDB, QStringLiteral("Company"));
        company.open();
        return company.fieldByName(QLatin1String(field)).asString();
    }

    // Declared before dm, so the fixture is constructed first and destroyed last.
    AppFixture fixture;
    std::unique_ptr<TCRMDataModule> dm;
};

// Replaces the text of a bound edit as a user does: select all, type.
void retype(DbEdit *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Typing an empty string sends no keys and would leave the old text selected but intact, so
    // clearing needs a Backspace on the selection.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

void leave(QWidget *edit)
{
    // The focus event is sent directly because the window using this helper is never shown, so
    // there is no real focus to move. sendEvent returns only after the edit has handled it.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

QList<bool> buttons(const TCompanyMaintain &w)
{
    // The order is Edit, Cancel, Save; the two constants below depend on it.
    return {w.EditButton->isEnabled(), w.CancelButton->isEnabled(), w.SaveButton->isEnabled()};
}

const QList<bool> browsing{true, false, false};
const QList<bool> editing{false, true, true};

}

// Each test creates its DetailsWorld before the window. Locals are destroyed in reverse order, so
// the window goes while the data module still exists.
class TestCompanyDetails : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensTheRowInBrowseState()
    {
        DetailsWorld w;
        // Set before the window is constructed, because the label is expected to carry the tax
        // name straight after construction.
        TolvaVars::Tax1Name = QStringLiteral("GST");
        TCompanyMaintain window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Company Details"));
        QCOMPARE(window.VatLabel->text(), QStringLiteral("GST Reg. No.:"));
        // The test never opens Company itself, so constructing the window must have done it.
        QVERIFY(CRMDataModule->Company->isActive());
        QCOMPARE(window.DBEdit1->text(), QStringLiteral("Tolva Trading"));
        QCOMPARE(window.DBEdit8->text(), QStringLiteral("tolva.example"));
        QCOMPARE(buttons(window), browsing);
    }

    // Return presses the default button: Save during an edit, Close else.
    void returnSavesThenCloses()
    {
        DetailsWorld w;
        TCompanyMaintain window;
        // Shown here because the test tells saving from closing by the window's visibility.
        window.show();
        QTest::keyClicks(window.DBEdit10, QStringLiteral("555"));
        QCOMPARE(buttons(window), editing);
        QTest::keyClick(window.DBEdit10, Qt::Key_Return);
        QCOMPARE(buttons(window), browsing);
        QCOMPARE(w.stored("Phone"), QStringLiteral("555"));
        QVERIFY(window.isVisible());
        // The same key in the same edit now closes the window, since the first Return ended the
        // edit.
        QTest::keyClick(window.DBEdit10, Qt::Key_Return);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(mrOk));
    }

    // Typing into an edit puts the table into edit, and the window follows.
    void typingStartsAnEdit()
    {
        DetailsWorld w;
        TCompanyMaintain window;
        QTest::keyClicks(window.DBEdit10, QStringLiteral("555"));
        QCOMPARE(CRMDataModule->Company->state(), engine::DatasetState::Edit);
        QCOMPARE(buttons(window), editing);
        window.CancelButton->click();
        QCOMPARE(buttons(window), browsing);
        QCOMPARE(CRMDataModule->Company->state(), engine::DatasetState::Browse);
        // The fixture never sets Phone, so both the stored value and the edit must be empty again
        // after the cancel.
        QCOMPARE(w.stored("Phone"), QString());
        QCOMPARE(window.DBEdit10->text(), QString());
    }

    // Saving stores the row and sets both mail settings from what is saved,
    // an emptied field included.
    void saveRefreshesMailSettings_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("server");
        QTest::newRow("both changed") << QStringLiteral("new.example") << QStringLiteral("mail2");
        QTest::newRow("domain cleared") << QString() << QStringLiteral("mail2");
        QTest::newRow("server cleared") << QStringLiteral("new.example") << QString();
        QTest::newRow("both cleared") << QString() << QString();
    }
    void saveRefreshesMailSettings()
    {
        QFETCH(QString, domain);
        QFETCH(QString, server);
        DetailsWorld w;
        // The settings start at the old values, so a save that skipped an emptied field would
        // leave "tolva.example" or "mail1" behind and fail the cleared rows.
        TolvaVars::CompanyMailDomain = QStringLiteral("tolva.example");
        TolvaVars::CompanyMailServer = QStringLiteral("mail1");
        TCompanyMaintain window;
        window.EditButton->click();
        QCOMPARE(buttons(window), editing);
        retype(window.DBEdit8, domain);
        retype(window.DBEdit9, server);
        window.SaveButton->click();
        QCOMPARE(buttons(window), browsing);
        QCOMPARE(w.stored("eMailStub"), domain);
        QCOMPARE(w.stored("CommsServer"), server);
        QCOMPARE(TolvaVars::CompanyMailDomain, domain);
        QCOMPARE(TolvaVars::CompanyMailServer, server);
    }

    // Leaving the mail address fills an empty mail domain, never a set one.
    void mailAddressFillsAnEmptyDomain_data()
    {
        QTest::addColumn<QString>("domainBefore");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("domainAfter");
        QTest::newRow("empty domain") << QString() << QStringLiteral("ann@shop.example") << QStringLiteral("shop.example");
        // Splitting at the first @ turns "a@b@c" into "b@c"; splitting at the last one would give
        // "c".
        QTest::newRow("first @ counts") << QString() << QStringLiteral("a@b@c") << QStringLiteral("b@c");
        QTest::newRow("domain kept") << QStringLiteral("keep.example") << QStringLiteral("ann@shop.example")
                                     << QStringLiteral("keep.example");
        QTest::newRow("no @") << QString() << QStringLiteral("nobody") << QString();
    }
    void mailAddressFillsAnEmptyDomain()
    {
        QFETCH(QString, domainBefore);
        QFETCH(QString, address);
        QFETCH(QString, domainAfter);
        DetailsWorld w(domainBefore);
        TCompanyMaintain window;
        window.EditButton->click();
        retype(window.DBEdit7, address);
        leave(window.DBEdit7);
        // Checked before Save, so the domain must already appear on leaving the address. The
        // checks after Save then confirm that both fields are stored.
        QCOMPARE(window.DBEdit8->text(), domainAfter);
        window.SaveButton->click();
        QCOMPARE(w.stored("eMailStub"), domainAfter);
        QCOMPARE(w.stored("eMailFull"), address);
    }

    // Leaving the address while browsing changes nothing.
    void mailAddressIgnoredWhileBrowsing()
    {
        // Braces are needed: with parentheses this line would declare a function instead of an
        // object.
        DetailsWorld w{QString()};
        TCompanyMaintain window;
        // Calls the exit handler directly, with no edit started beforehand.
        window.DBEdit7Exit();
        QCOMPARE(CRMDataModule->Company->state(), engine::DatasetState::Browse);
        QCOMPARE(window.DBEdit8->text(), QString());
    }

    void emptyTableGetsItsFirstRow()
    {
        DetailsWorld w;
        engine::Table rows(*CRMDataModule->CRMDB, QStringLiteral("Company"));
        // Removes the row made by the fixture before the window opens the table.
        rows.emptyTable();
        TCompanyMaintain window;
        window.EditButton->click();
        // With no row to change, the Edit button has to start an insert, yet the buttons look the
        // same as in an ordinary edit.
        QCOMPARE(CRMDataModule->Company->state(), engine::DatasetState::Insert);
        QCOMPARE(buttons(window), editing);
        QTest::keyClicks(window.DBEdit1, QStringLiteral("Fresh Start"));
        window.SaveButton->click();
        engine::Table company(*CRMDataModule->CRMDB, QStringLiteral("Company"));
        company.open();
        QCOMPARE(company.recordCount(), 1);
        QCOMPARE(company.fieldByName(QStringLiteral("CoName")).asString(), QStringLiteral("Fresh Start"));
    }

    // Closing during an edit asks; No stays in the edit, Yes drops it. The
    // table is closed whenever the window closes.
    void closingDuringAnEditAsks()
    {
        DetailsWorld w;
        TCompanyMaintain window;
        // Counts closings across both attempts, so the single signal expected at the end also
        // proves that answering No emitted none.
        QSignalSpy finished(&window, &QDialog::finished);
        window.EditButton->click();
        retype(window.DBEdit1, QStringLiteral("Renamed"));
        const QString question = QStringLiteral("Edit in progress!\r\nCancel edit?");
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrNo).text(question).buttons(mbYesNo);
            window.SpeedButton1->click();
        }
        QVERIFY(finished.isEmpty());
        QCOMPARE(buttons(window), editing);
        QVERIFY(CRMDataModule->Company->isActive());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrYes).text(question);
            window.SpeedButton1->click();
        }
        QCOMPARE(finished.size(), 1);
        // Closing through the button gives mrOk even though the edit was dropped.
        QCOMPARE(finished.at(0).at(0).toInt(), int(mrOk));
        QVERIFY(!CRMDataModule->Company->isActive());
        QCOMPARE(w.stored("CoName"), QStringLiteral("Tolva Trading"));
    }

    void closingWhileBrowsingAsksNothing()
    {
        DetailsWorld w;
        TCompanyMaintain window;
        QSignalSpy finished(&window, &QDialog::finished);
        // This path ends with Rejected, unlike SpeedButton1, but must close the Company table too.
        // No dialog is scripted, as no question is expected.
        window.reject();   // the close box
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        QVERIFY(!CRMDataModule->Company->isActive());
    }
};

// The test class uses Q_OBJECT inside a .cpp file, so the moc include that follows has to stay for
// its meta-object code to be compiled in.
VANTORELL_TEST(TestCompanyDetails)
#include "tst_CompanyDetails.moc"
