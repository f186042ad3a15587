/*
 * Drives the invoice settings dialog against a seeded company database and a temporary Tolva.Ini,
 * then checks what reached the DocNums table and the INVOICING keys. Each test builds its own
 * database and a SettingsWorld on it before it writes the ini file or opens a dialog. Every dialog
 * lives in its own block, so one is gone before the saved state is read back or the next one
 * opens. Number rows are compared as text snapshots taken before and after.
 */
#include "sales/InvoiceParams.h"
#include "sales/SInvoice.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/sales/InvoiceWindowWorld.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/IniFile.h"
#include "platform/MessageTypes.h"
#include "platform/Paths.h"
#include "widgets/DbEdit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

using namespace InvoiceLedger;
using namespace InvoiceWindowTest;

namespace {

// Joins the dumped rows into one string, so that a single QCOMPARE of two snapshots covers all of
// them.
QString docNums(engine::Database &db)
{
    return dump(db, QStringLiteral("DocNums")).join(QLatin1Char('\n'));
}

// Replaces the old text as a user would: selectAll makes the first key overwrite it, and key
// events are sent instead of calling setText, so that the edit's own input handling runs. Callers
// show the dialog first.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

struct SettingsWorld {
    explicit SettingsWorld(CompanyTestDb &t) : world(t)
    {
        // The body runs once folders and world exist, since members are built first. The ini
        // directory is made here so that the tests can write their settings.
        Paths::reset();
        QDir().mkpath(folders.iniDir());
    }
    ~SettingsWorld() { Paths::reset(); }
    TempFolders folders;
    InvoiceWorld world;
};

}

class TestInvoiceParams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The dialog shows the next number and the [INVOICING] settings; saving
    // a new number makes the invoice window propose it.
    void nextNumber_data() { CompanyTestDb::addBackendRows(); }
    void nextNumber()
    {
        COMPANY_TEST_DB(t);
        SettingsWorld s(*t);
        IniFile ini(QStringLiteral("Tolva.Ini"));
        ini.writeString(QStringLiteral("INVOICING"), QStringLiteral("Logo File"), QStringLiteral("/firm/logo.jpg"));
        // Preprinted is left unset on purpose of the check below: without the key, RadioGroup1 has
        // to show 0.
        ini.writeInteger(QStringLiteral("INVOICING"), QStringLiteral("Email Attachment"), 1);
        {
            TInvoiceParams dialog;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Invoice Settings"));
            QCOMPARE(dialog.DBEdit1->text(), QStringLiteral("I"));
            QCOMPARE(dialog.DBEdit2->text(), QStringLiteral("000000041"));
            QCOMPARE(dialog.JvFilenameEdit1->text(), QStringLiteral("/firm/logo.jpg"));
            QCOMPARE(dialog.RadioGroup1->checkedId(), 0);
            QCOMPARE(dialog.RadioGroup2->checkedId(), 1);
            dialog.show();
            typeInto(dialog.DBEdit2, QStringLiteral("000000100"));
            dialog.SaveButtonClick();
            QCOMPARE(dialog.result(), int(mrOk));
        }
        TSalesInvoice &w = s.world.open();
        w.AddButtonClick();
        w.InvoiceEditEnter();
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("I000000100"));
    }

    // Changing only the logo writes the three keys and leaves the number
    // row as it was; a number with letters is kept as typed; Cancel writes
    // nothing.
    void savingAndCancelling_data() { CompanyTestDb::addBackendRows(); }
    void savingAndCancelling()
    {
        COMPANY_TEST_DB(t);
        SettingsWorld s(*t);
        const QString before = docNums(t->db());
        {
            TInvoiceParams dialog;
            QCOMPARE(dialog.JvFilenameEdit1->text(), QStringLiteral("NONE"));
            dialog.JvFilenameEdit1->setText(QStringLiteral("/firm/new.jpg"));
            dialog.SaveButtonClick();
        }
        // This one reader is kept for the rest of the test, so the later checks expect it to show
        // what dialogs opened afterwards have written.
        const IniFile ini(QStringLiteral("Tolva.Ini"));
        QCOMPARE(ini.readString(QStringLiteral("INVOICING"), QStringLiteral("Logo File")), QStringLiteral("/firm/new.jpg"));
        QCOMPARE(ini.readString(QStringLiteral("INVOICING"), QStringLiteral("Preprinted")), QStringLiteral("0"));
        QCOMPARE(ini.readString(QStringLiteral("INVOICING"), QStringLiteral("Email Attachment")), QStringLiteral("0"));
        QCOMPARE(docNums(t->db()), before);

        {
            TInvoiceParams dialog;
            dialog.show();
            dialog.RadioGroup1->button(1)->click();   // the row goes into edit
            typeInto(dialog.DBEdit2, QStringLiteral("12AB"));
            dialog.JvFilenameEdit1->setText(QStringLiteral("/elsewhere.jpg"));
            dialog.CancelButtonClick();
            QCOMPARE(dialog.result(), int(mrCancel));
        }
        QCOMPARE(docNums(t->db()), before);
        QCOMPARE(ini.readString(QStringLiteral("INVOICING"), QStringLiteral("Logo File")), QStringLiteral("/firm/new.jpg"));
        // The default -1 tells a missing key from a stored 0.
        QCOMPARE(ini.readInteger(QStringLiteral("INVOICING"), QStringLiteral("Preprinted"), -1), 0);

        {
            TInvoiceParams dialog;
            dialog.show();
            dialog.RadioGroup1->button(1)->click();
            typeInto(dialog.DBEdit2, QStringLiteral("12AB"));
            dialog.SaveButtonClick();
        }
        engine::Table numbers(t->db(), QStringLiteral("DocNums"));
        numbers.open();
        // The invoice number is in the second DocNums row, hence first and then next.
        numbers.first();
        numbers.next();
        QCOMPARE(numbers.fieldByName(QStringLiteral("Number")).asString(), QStringLiteral("12AB"));
        QCOMPARE(ini.readInteger(QStringLiteral("INVOICING"), QStringLiteral("Preprinted"), -1), 1);
    }
};

VANTORELL_TEST(TestInvoiceParams)
#include "tst_InvoiceParams.moc"
