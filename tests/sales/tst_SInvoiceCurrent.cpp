// The invoice window keeps to what is stored: the number the user typed is
// the one stored and shown after Save, an invoice paid meanwhile shows its
// payment when the window comes back to the front, and each new invoice
// takes the tax and currency rates as they stand.
#include "sales/LedgerDates.h"
#include "sales/SInvoice.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/sales/InvoiceWindowWorld.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include "core/TolvaVars.h"
#include "engine/Table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

using namespace InvoiceLedger;
using namespace InvoiceWindowTest;

namespace {

const QString pound(QChar(0x00A3));

// The value of one field of the first row of `table` whose `key` is `value`.
QString valueOf(engine::Database &db, const QString &table, const QString &key, const QString &value,
                const QString &field)
{
    engine::Table t(db, table);
    t.open();
    for (t.first(); !t.eof(); t.next())
        if (t.fieldByName(key).asString() == value)
            return t.fieldByName(field).asString();
    return QStringLiteral("<no row>");
}

// Sets one field of the rows of `table` whose `key` is `value`.
void setField(engine::Database &db, const QString &table, const QString &key, const QString &value,
              const QString &field, const QVariant &to)
{
    engine::Table t(db, table);
    t.open();
    for (t.first(); !t.eof(); t.next())
        if (t.fieldByName(key).asString() == value) {
            t.edit();
            t.fieldByName(field).setValue(to);
            t.post();
        }
}

// The customer chosen and the currency set, as the user does in the boxes.
void startInvoice(TSalesInvoice &w, const QString &currency)
{
    w.AddButtonClick();
    w.EditCust->setCurrentIndex(0);
    w.EditCustExit();
    w.CurrencyEdit->setCurrentIndex(w.CurrencyEdit->findText(currency));
    w.CurrencyEditExit();
}

}

class TestSInvoiceCurrent : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A number typed over the proposed one (after a click into the box) is
    // the number stored, logged and shown after Save, and the invoice just
    // saved can be edited and saved again. The proposed number stays
    // unused. A number longer than the stored one cannot be typed.
    void typedNumberIsKeptAndShown_data() { CompanyTestDb::addBackendRows(); }
    void typedNumberIsKeptAndShown()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        w.resize(w.sizeHint());
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        startInvoice(w, QStringLiteral("GBP"));
        QLineEdit *box = w.InvoiceEdit->lineEdit();
        QVERIFY(box);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
        QTRY_COMPARE(w.InvoiceEdit->currentText(), QStringLiteral("I000000041"));
        QTRY_VERIFY(box->hasSelectedText());
        QTest::keyClicks(box, QStringLiteral("INV001"));
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("INV001"));
        InvoiceWorld::typeLine(w, QStringLiteral("Widget"), 2, 50, QStringLiteral("A"));
        w.SaveButtonClick();
        QVERIFY(!w.isEditMode());

        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("INV001"));
        const QString st = core + QStringLiteral("ST");
        QCOMPARE(valueOf(t->db(), st, QStringLiteral("Customer Number"), customer, QStringLiteral("Invoice")),
                 QStringLiteral("INV001"));
        QCOMPARE(valueOf(t->db(), core + QStringLiteral("RT"), QStringLiteral("Invoice"), QStringLiteral("INV001"),
                         QStringLiteral("Description1")),
                 QStringLiteral("INV: INV001"));
        QCOMPARE(world.activities(QStringLiteral("INV001")), 1);
        // Not the proposed number: the next proposal is still I000000041.
        QCOMPARE(valueOf(t->db(), QStringLiteral("DocNums"), QStringLiteral("Prefix"), QStringLiteral("I"),
                         QStringLiteral("Number")),
                 QStringLiteral("000000041"));

        // Edit of the invoice just saved: its number is in the box, leaving
        // the box and saving again pass without a word.
        {
            ScriptedDialogs dialogs;   // no box expected
            w.EditButtonClick();
            QVERIFY(w.isEditing());
            QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("INV001"));
            w.InvoiceEditExit();
            w.SaveButtonClick();
        }
        QVERIFY(!w.isEditMode());
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("INV001"));
        QCOMPARE(Invoicing::storedLines(t->db(), core, 121).size(), size_t(1));

        // Twelve characters typed: the box holds ten, and ten are stored.
        startInvoice(w, QStringLiteral("GBP"));
        box = w.InvoiceEdit->lineEdit();
        w.DateCtl->setFocus();
        w.InvoiceEdit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->hasSelectedText());
        QTest::keyClicks(box, QStringLiteral("LONGNUMBER12"));
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("LONGNUMBER"));
        InvoiceWorld::typeLine(w, QStringLiteral("Widget"), 1, 10, QStringLiteral("A"));
        w.SaveButtonClick();
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("LONGNUMBER"));
        QCOMPARE(world.activities(QStringLiteral("LONGNUMBER")), 1);
    }

    // Paid meanwhile (another window or user stores the payment), the
    // invoice shows it once its window comes back to the front; while an
    // invoice is being changed nothing is read over it.
    void paidInvoiceShowsWhenBackInFront_data() { CompanyTestDb::addBackendRows(); }
    void paidInvoiceShowsWhenBackInFront()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        Invoicing::postInvoice(t->db(), settings(false),
                               draft(QStringLiteral("I000000041"), QStringLiteral("GBP"),
                                     {line(1, QStringLiteral("Widget"), 2, 50, QStringLiteral("A"))}));
        QMdiArea area;
        area.resize(1000, 700);
        auto *invoiceWindow = new TSalesInvoice;
        world.window.reset();
        QMdiSubWindow *invoiceFrame = area.addSubWindow(invoiceWindow);
        QMdiSubWindow *otherFrame = area.addSubWindow(new QWidget);
        area.show();
        invoiceFrame->show();
        otherFrame->show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.setActiveSubWindow(invoiceFrame);
        QTest::qWait(50);   // the window's own reading at its activation
        QCOMPARE(invoiceWindow->AmtPaid->text(), pound + QStringLiteral("0.00"));
        QCOMPARE(invoiceWindow->BalDue->text(), pound + QStringLiteral("117.50"));

        area.setActiveSubWindow(otherFrame);
        const QString st = core + QStringLiteral("ST");
        setField(t->db(), st, QStringLiteral("Invoice"), QStringLiteral("I000000041"), QStringLiteral("DR Amount Cash"),
                 4000.0);
        setField(t->db(), st, QStringLiteral("Invoice"), QStringLiteral("I000000041"), QStringLiteral("DR Amount AR"),
                 7750.0);
        QTest::qWait(20);
        QCOMPARE(invoiceWindow->AmtPaid->text(), pound + QStringLiteral("0.00"));   // not in front
        area.setActiveSubWindow(invoiceFrame);
        QTRY_COMPARE(invoiceWindow->AmtPaid->text(), pound + QStringLiteral("40.00"));
        QCOMPARE(invoiceWindow->BalDue->text(), pound + QStringLiteral("77.50"));
        QCOMPARE(invoiceWindow->InvoiceEdit->currentText(), QStringLiteral("I000000041"));

        // An edit in progress keeps its lines when the window comes back.
        invoiceWindow->EditButtonClick();
        QVERIFY(invoiceWindow->isEditing());
        InvoiceWorld::typeLine(*invoiceWindow, QStringLiteral("Extra"), 1, 10, QStringLiteral("A"));
        area.setActiveSubWindow(otherFrame);
        area.setActiveSubWindow(invoiceFrame);
        QTest::qWait(20);
        QVERIFY(invoiceWindow->isEditing());
        QCOMPARE(invoiceWindow->Temp->recordCount(), qint64(2));
        ScriptedDialogs dialogs;
        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
        invoiceWindow->CancelButtonClick();
    }

    // A date typed into the invoice date is kept only as typed: an impossible
    // one ("31/02/2026") left by Tab is refused once and the box keeps its
    // date; typed again and saved at once (the focus still in the box), it
    // is refused and nothing is saved. A possible date typed is the date
    // stored.
    void typedInvoiceDateIsKeptOnlyAsTyped_data() { CompanyTestDb::addBackendRows(); }
    void typedInvoiceDateIsKeptOnlyAsTyped()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        startInvoice(w, QStringLiteral("GBP"));
        w.InvoiceEditEnter();
        InvoiceWorld::typeLine(w, QStringLiteral("Widget"), 1, 10, QStringLiteral("A"));
        const QDate today = QDate::currentDate();
        const auto typeDate = [&w](const QString &keys) {
            w.DateCtl->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(w.DateCtl->hasFocus());
            for (const QChar c : keys)
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
        };
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("'31/02/2026' is not a valid date"));
            typeDate(QStringLiteral("31/02/2026"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QTRY_COMPARE(dialogs.remaining(), 0);
            QCOMPARE(w.DateCtl->date(), today);
            QCOMPARE(w.DateCtl->findChild<QLineEdit *>()->text(), today.toString(QStringLiteral("dd/MM/yyyy")));
        }
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("'31/02/2026' is not a valid date"));
            typeDate(QStringLiteral("31/02/2026"));
            w.SaveButtonClick();
            QVERIFY(w.isEditMode());
        }
        QCOMPARE(valueOf(t->db(), core + QStringLiteral("ST"), QStringLiteral("Invoice"), QStringLiteral("I000000041"),
                         QStringLiteral("Invoice")),
                 QStringLiteral("<no row>"));
        typeDate(QStringLiteral("28/02/2026"));
        w.SaveButtonClick();
        QVERIFY(!w.isEditMode());
        QCOMPARE(w.DateCtl->date(), QDate(2026, 2, 28));
        QCOMPARE(Ledger::dateOf(valueOf(t->db(), core + QStringLiteral("ST"), QStringLiteral("Invoice"),
                                        QStringLiteral("I000000041"), QStringLiteral("Date"))
                                    .toDouble()),
                 QDate(2026, 2, 28));
    }

    // The display-currency choice and the rate line name each currency for
    // what it is: an EUR invoice entered at 0.8 home units to the euro
    // reads "1 <home> = 1.25 EUR", and the choice never offers two buttons of
    // the same name.
    void currencyCaptionsSayWhatTheyAre_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("homeCaption");
        QTest::addColumn<QString>("referenceCaption");
        QTest::addColumn<QString>("rateLine");
        QTest::newRow("home GBP") << "sqlite" << "GBP" << "GBP" << "EUR" << "1 GBP =   1.25 EUR";
        QTest::newRow("no home chosen yet") << "sqlite" << "" << "Home" << "EUR" << "1 Home =   1.25 EUR";
        QTest::newRow("home is the reference")
            << "sqlite" << "EUR" << "Home (EUR)" << "Reference (EUR)" << "1 EUR =   1.25 EUR";
    }
    void currencyCaptionsSayWhatTheyAre()
    {
        QFETCH(QString, home);
        QFETCH(QString, homeCaption);
        QFETCH(QString, referenceCaption);
        QFETCH(QString, rateLine);
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        Invoicing::PostingSettings entered = settings(false);
        entered.currencyRate = 0.8;
        Invoicing::postInvoice(t->db(), entered,
                               draft(QStringLiteral("I000000041"), QStringLiteral("EUR"),
                                     {line(1, QStringLiteral("Widget"), 2, 50, QStringLiteral("A"))}));
        TolvaVars::BaseCurrency = home;
        TSalesInvoice &w = world.open();
        QVERIFY(!w.failedToOpen());
        QCOMPARE(w.RadioGroup1->button(0)->text(), QStringLiteral("Original"));
        QCOMPARE(w.RadioGroup1->button(1)->text(), homeCaption);
        QCOMPARE(w.RadioGroup1->button(2)->text(), referenceCaption);
        QCOMPARE(w.ExchangeRate1->text(), rateLine);
        QVERIFY(!w.ExchangeRate2->isVisibleTo(&w));
    }

    // Another user changes tax code D from 21 % to 23 % and the dollar's
    // rate while the window is open: the next invoice is taxed at 23 % and
    // converted at the new rate, on screen and as stored.
    void newInvoiceTakesTheRatesAsTheyStand_data() { CompanyTestDb::addBackendRows(); }
    void newInvoiceTakesTheRatesAsTheyStand()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        QVERIFY(!w.failedToOpen());
        setField(t->db(), core + QStringLiteral("VAT"), QStringLiteral("Code"), QStringLiteral("D"),
                 QStringLiteral("VAT Rate"), QStringLiteral("230"));
        setField(t->db(), core + QStringLiteral("EU"), QStringLiteral("Code"), QStringLiteral("USD"),
                 QStringLiteral("Conversion Rate"), 1.5);

        startInvoice(w, QStringLiteral("USD"));
        w.InvoiceEditEnter();
        QVERIFY(w.taxCodeItems().contains(QStringLiteral("D: Goods Std. - 23%")));
        InvoiceWorld::typeLine(w, QStringLiteral("Door"), 1, 100, QStringLiteral("D"));
        QCOMPARE(w.VATTotal->text(), QStringLiteral("$23.00"));
        QVERIFY2(w.ExchangeRate2->text().contains(QLatin1String("0.66666")), qPrintable(w.ExchangeRate2->text()));
        w.SaveButtonClick();
        QVERIFY(!w.isEditMode());
        const QString st = core + QStringLiteral("ST");
        QCOMPARE(valueOf(t->db(), st, QStringLiteral("Invoice"), QStringLiteral("I000000041"),
                         QStringLiteral("CR Amount Tax2")).toDouble(),
                 2300.0);
        QCOMPARE(valueOf(t->db(), st, QStringLiteral("Invoice"), QStringLiteral("I000000041"),
                         QStringLiteral("ThisRate")).toDouble(),
                 1.5);
    }

    void newInvoiceReadsTheHomeRateAgain_data() { CompanyTestDb::addBackendRows(); }
    // The home rate changed in the shared settings file while the window is
    // open: the next invoice is converted and stored at it.
    void newInvoiceReadsTheHomeRateAgain()
    {
        COMPANY_TEST_DB(t);
        TempFolders folders;
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        QVERIFY(!w.failedToOpen());
        QFile ini(folders.iniDir() + QStringLiteral("/Borvane.Ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Currency]\r\nConv=0.8\r\n");
        ini.close();

        startInvoice(w, QStringLiteral("USD"));
        w.InvoiceEditEnter();
        InvoiceWorld::typeLine(w, QStringLiteral("Door"), 1, 100, QStringLiteral("A"));
        w.SaveButtonClick();
        QVERIFY(!w.isEditMode());
        QCOMPARE(valueOf(t->db(), core + QStringLiteral("ST"), QStringLiteral("Invoice"), QStringLiteral("I000000041"),
                         QStringLiteral("BaseRate")).toDouble(),
                 0.8);
    }
};

VANTORELL_TEST(TestSInvoiceCurrent)
#include "tst_SInvoiceCurrent.moc"
