/*
 * Drives the customer payments window as a user would, over a throw-away company, and checks what
 * it stores and shows. Each test builds a PayWorld, which fills the ledger and points the
 * program's global settings and data module at it, then opens the window. Tenders typed in the
 * scripted dialog go first to a work table; Save turns them into ledger rows, cash-book rows and
 * one activity, and empties that table. The helpers read those places back from the database or
 * the grids. Expected dialogs are queued before the click that raises them, and zero remaining
 * proves that they were shown.
 */
#include "sales/LedgerDates.h"
#include "sales/SalePay.h"
#include "sales/Tendering.h"
#include "sales/TempPay.h"
#include "tests/sales/PaymentLedger.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include "core/CRMData.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "engine/Table.h"
#include "widgets/RecordButtonBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>

using namespace PaymentLedger;

namespace {

// Both the currency of the two invoices and the CoreCurrency set in PayWorld, so an amount and its
// reference value are the same number in the expected rows.
const QString EUR = QStringLiteral("EUR");

// The ledger's dates are day numbers, so plain subtraction works: today() - 40 is forty days ago.
double today()
{
    return Ledger::dayNumber(QDate::currentDate());
}

// The payments window over a company of one back end (linked to an
// accounting company, or keeping its own ledger), with INV1 (100.00 EUR)
// and INV2 (50.00 EUR) due, and the tender table in a folder of its own.
class PayWorld
{
public:
    // The order matters: the ledger is filled first, then the globals are set, and only then is
    // the data module created and pointed at the company. The CompanyTestDb is kept by reference
    // and has to outlive this object, which is why the tests declare it first.
    PayWorld(CompanyTestDb &t, bool linked) : m_t(t), m_linked(linked)
    {
        build(t.db(), linked);
        // The prefix of the ledger tables. With linked false the ledger sits under stub itself, so
        // the unlinked tests read rtRows and stRows with stub, while the linked ones use
        // world.core.
        core = coreOf(linked);
        // Ledger amounts are in hundredths: 10000 here is the 100.00 seen in the grid. Each
        // invoice leaves one RT row, so two rows stand before any payment and the first payment is
        // found at index 2.
        addInvoice(t.db(), core, QStringLiteral("INV1"), 10000, EUR, 10101, today() - 40);
        addInvoice(t.db(), core, QStringLiteral("INV2"), 5000, EUR, 10201, today() - 35);
        // The tender table lives in this object's own folder, so tenders left by one test are not
        // found by the next.
        work.setDirectory(workDir.path());
        // The globals outlast a test, so they are emptied before the ones needed here are set.
        TolvaVars::ClearVars();
        TolvaVars::AccountsFileCore = core;
        TolvaVars::CurrentFileStub = stub;
        TolvaVars::AccountsLinkActive = linked;
        TolvaVars::BaseCurrency = QStringLiteral("GBP");
        TolvaVars::BaseCurrencySymbol = QString(QChar(0x00A3));
        TolvaVars::CoreCurrency = EUR;
        TolvaVars::CoreCurrencySymbol = QString(QChar(0x20AC));
        // Home units to one euro. A payment of 60.00 EUR is therefore stored as 6000/3600/6000,
        // the middle figure being 6000 x 0.6.
        TolvaVars::CurrencyRate = 0.6;
        TolvaVars::UserResourceID = 1;
        // The main window's standard header colours.
        TolvaVars::GradientStartColor = QColor(0xFF, 0xFF, 0xFF);
        TolvaVars::GradientEndColor = QColor(0xC4, 0xD7, 0xED);
        dm = std::make_unique<TCRMDataModule>();
        // The program reaches the data module through this global pointer, so it has to be set
        // before a window is opened; dm remains the owner.
        CRMDataModule = dm.get();
        // Both sessions are closed before they are pointed at the test database, and
        // RepointCompany comes last, once the databases it works on are in place.
        dm->CRMSession->close();
        dm->QZSession->close();
        t.pointSession(*dm->CRMSession);
        t.pointSession(*dm->QZSession);
        t.pointDatabase(*dm->CRMDB);
        t.pointDatabase(*dm->QZ2DB);
        dm->RepointCompany(stub, core, true);
    }
    // Teardown runs from the window back to the data it uses. A QMdiArea deletes its frames and
    // what they hold, so the window is taken out first; otherwise both the area and the unique_ptr
    // would delete it.
    ~PayWorld()
    {
        if (area)
            area->removeSubWindow(window.get());
        area.reset();
        window.reset();
        // Cleared before the module is destroyed, so the global never points at a deleted object.
        CRMDataModule = nullptr;
        dm.reset();
        TolvaVars::ClearVars();
    }

    // With VANTORELL_SHOT_DIR set the window opens in an MDI frame of
    // 1024 x 768, for the pictures.
    TSalePayWin &open()
    {
        // The window stays owned by PayWorld, and the returned reference is good only while that
        // lives. Rows a test wants the window to start with have to be in the tables before this
        // call.
        window = std::make_unique<TSalePayWin>(nullptr, &work);
        if (!qEnvironmentVariableIsEmpty("VANTORELL_SHOT_DIR")) {
            area = std::make_unique<QMdiArea>();
            area->resize(1024, 768);
            QMdiSubWindow *frame = area->addSubWindow(window.get());
            frame->resize(window->sizeHint() + QSize(8, 30));
            area->show();
        }
        return *window;
    }

    // Reads the stored tenders through a table object of its own, so a test sees what is on disk
    // and not what the window holds in memory.
    std::vector<Tender::TenderRow> tenders()
    {
        engine::Table t(work, TempPay::ownTableName());
        t.open();
        return TempPay::readAll(t);
    }

    // The payment activities logged: value per row.
    QStringList paymentActivities()
    {
        // Only events of type 5 are kept, and each becomes description, value with two decimals
        // and customer ID, joined by colons, as in "Customer Payment:100.00:57".
        engine::Table ev(m_t.db(), stub + QStringLiteral("EV"));
        ev.open();
        QStringList rows;
        for (ev.first(); !ev.eof(); ev.next()) {
            if (ev.fieldByName(QStringLiteral("EventType")).asInteger() == 5)
                rows << ev.fieldByName(QStringLiteral("Description")).asString() + QLatin1Char(':')
                            + QString::number(ev.fieldByName(QStringLiteral("Value")).asFloat(), 'f', 2) + QLatin1Char(':')
                            + QString::number(ev.fieldByName(QStringLiteral("CustomerID")).asInteger());
        }
        return rows;
    }

    // Without VANTORELL_SHOT_DIR no picture is saved, though pending events are still processed. A
    // name of "open" gives pay2-, the back end, then -open.png.
    void shot(QWidget &w, const char *name)
    {
        const QString dir = qEnvironmentVariable("VANTORELL_SHOT_DIR");
        QApplication::processEvents();
        // The payments window inside the MDI area is pictured with the whole area around it. The
        // tender dialog is a window of its own, so it is grabbed alone.
        QWidget *whole = area && w.window() == area.get() ? static_cast<QWidget *>(area.get()) : &w;
        if (!dir.isEmpty())
            whole->grab().save(QDir(dir).filePath(QStringLiteral("pay2-%1-%2.png").arg(m_t.backend(), QLatin1String(name))));
    }

    QString core;
    TempFolders folders;
    // Members are destroyed in reverse order, so the work database and its session go before the
    // folder their files are in. Keep the folder declared above them.
    QTemporaryDir workDir;
    engine::Session workSession{QStringLiteral("PayWork")};
    engine::Database work{workSession, QStringLiteral("PayWorkDB")};
    std::unique_ptr<TCRMDataModule> dm;
    std::unique_ptr<TSalePayWin> window;
    std::unique_ptr<QMdiArea> area;

private:
    CompanyTestDb &m_t;
    bool m_linked;
};

QString cellText(QTableWidget *g, int row, int col)
{
    // A QTableWidget cell that was never filled has no item, and item() gives null for it. Such a
    // cell reads as empty text, the same as a cell holding an empty string.
    auto *item = g->item(row, col);
    return item ? item->text() : QString();
}

// Cells are trimmed, so padding around a shown value does not matter here, whereas cellText
// returns the text untouched. Callers use mid(1) to leave out the first column.
QStringList gridRow(QTableWidget *g, int row)
{
    QStringList cells;
    for (int c = 0; c < g->columnCount(); ++c)
        cells << cellText(g, row, c).trimmed();
    return cells;
}

// Types an amount into a page of the dialog and confirms it.
void tenderOn(TTendering &d, int page, const QString &amount)
{
    // The Tender kinds double as page numbers: the same value picks the page, its amount box and
    // its confirm button, so it has to be a valid index in all three.
    d.PageControl1->setCurrentIndex(page);
    d.AmountBoxes[size_t(page)]->setText(amount);
    d.ConfirmButtons[size_t(page)]->click();
}

}

// A back end is chosen by the data row, so a test with addBackendRows as its data runs again for
// each row. The tests share no state beyond the default locale and the globals that PayWorld
// resets.
class TestSalePay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The amounts expected in the grids, such as 100.00, need a locale with a decimal point, so
    // the result must not depend on the machine's own setting.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // From the window: INV1 paid by card (60.00) and cash (40.00), saved,
    // logged, and then, once posted in the accounting product, the cash part
    // reversed with a reason.
    void payByCardAndCashThenReverse_data() { CompanyTestDb::addBackendRows(); }
    void payByCardAndCashThenReverse()
    {
        COMPANY_TEST_DB(t);
        PayWorld world(*t, true);
        TSalePayWin &w = world.open();
        QVERIFY(!w.failedToOpen());
        QCOMPARE(w.windowTitle(), QStringLiteral("Customer Payments"));
        QCOMPARE(w.CustName->text(), QStringLiteral("Acme Ltd"));
        QCOMPARE(gridRow(w.InvoiceGrid, 0).mid(1), (QStringList{"INV1", "100.00", "100.00", "*", "", "EUR"}));
        QCOMPARE(cellText(w.InvoiceGrid, 1, TSalePayWin::ColInvoice), QStringLiteral("INV2"));
        QVERIFY(!w.AddButton->isEnabled());
        world.shot(w, "open");

        // The handler takes the row itself, so no mouse event is needed. InvoiceToPay counts the
        // invoices picked, while SelectedTotal adds up what is due on them in whole currency
        // units, not hundredths.
        w.InvoiceGridDblClick(0);
        QCOMPARE(w.InvoiceToPay->text(), QStringLiteral("1"));
        QCOMPARE(w.SelectedTotal, 100.0);
        QVERIFY(w.AddButton->isEnabled());

        ScriptedDialogs dialogs;
        // The handler is queued before AddButtonClick because that call does not return until the
        // dialog has closed.
        dialogs.modal<TTendering>([&](TTendering &d) {
            // QCOMPARE and QVERIFY return without a value when they fail, so they cannot be used
            // in a lambda that returns a result. A wrong preset answers mrAbort instead, and the
            // checks after the click then fail.
            if (d.CurrencyCombo->currentText() != EUR || d.BankCombo1->currentText() != QLatin1String("BANK-EUR")
                || d.CashCombo1->currentText() != QLatin1String("CASH-EUR"))
                return mrAbort;
            d.CardTypeComboC->setEditText(QStringLiteral("VISA"));
            d.CreditCardNumber->setText(QStringLiteral("4111"));
            tenderOn(d, Tender::CreditCard, QStringLiteral("60"));
            world.shot(d, "tender");
            tenderOn(d, Tender::Cash, QStringLiteral("40"));   // paid in full: closes
            return mrNone;
        });
        w.AddButtonClick();
        QVERIFY(w.paymentInProgress());
        QVERIFY(w.Buttons->isButtonEnabled(RecordButtonBar::Save));
        // The invoices stay locked while a payment is being entered, so the selection the tenders
        // were entered for cannot change under them.
        QVERIFY(!w.InvoiceGrid->isEnabled());
        QCOMPARE(world.tenders().size(), size_t(2));

        dialogs.message(mtInformation, mrOk).text(QStringLiteral("PAYMENT HAS BEEN ADDED!"));
        w.Buttons->click(RecordButtonBar::Save);
        QCOMPARE(dialogs.remaining(), 0);
        QVERIFY(!w.paymentInProgress());
        QVERIFY(world.tenders().empty());
        // Two invoice rows and one row for each tender, in the order they were entered: card at
        // index 2, cash at index 3.
        const QStringList rt = rtRows(t->db(), world.core, today());
        QCOMPARE(rt.size(), qsizetype(4));
        QVERIFY2(rt[2].startsWith(QStringLiteral("50101;0;P;CCrd;CUST01INV1;EUR;N;Payment - Inv: INV1,0,C,6000/3600/6000")),
                 qPrintable(rt[2]));
        QVERIFY2(rt[3].startsWith(QStringLiteral("50201;0;P;Cash;CUST01INV1;EUR;N;Payment - Inv: INV1,0,C,4000/2400/4000")),
                 qPrintable(rt[3]));
        // Two cash-book rows for each of the two tenders. The activity below is a single one for
        // the whole 100.00, however many tenders it was paid with.
        QCOMPARE(ctRows(t->db()).size(), qsizetype(4));
        QCOMPARE(world.paymentActivities(), QStringList{QStringLiteral("Customer Payment:100.00:57")});
        // INV1 is paid; the payments list shows the last record first.
        QCOMPARE(cellText(w.InvoiceGrid, 0, TSalePayWin::ColInvoice), QStringLiteral("INV2"));
        QCOMPARE(cellText(w.InvoiceGrid, 1, TSalePayWin::ColInvoice), QString());
        QCOMPARE(gridRow(w.PaidGrid, 0).mid(1), (QStringList{"INV1", "40.00", "Cash", "EUR", "50201"}));
        QCOMPARE(gridRow(w.PaidGrid, 1).mid(1), (QStringList{"INV1", "60.00", "CCrd", "EUR", "50101"}));
        world.shot(w, "paid");

        // The accounting product posts both; the cash part is reversed.
        {
            // The loop marks every RT row as posted, the invoices' own rows too. The inner block
            // destroys the table object before the window works on the same rows.
            engine::Table rtTable(t->db(), world.core + QStringLiteral("RT"));
            rtTable.open();
            for (rtTable.first(); !rtTable.eof(); rtTable.next()) {
                rtTable.edit();
                rtTable.fieldByName(QStringLiteral("Posted or Freq")).setValue(QStringLiteral("Y"));
                rtTable.post();
            }
        }
        w.PageControl1->setCurrentIndex(1);
        QVERIFY(w.DelButton->isVisibleTo(&w));
        QVERIFY(!w.AddButton->isVisibleTo(&w));
        w.PaidGrid->setCurrentCell(0, 0);
        dialogs.message(mtError, mrOk).text(QStringLiteral("THIS PAYMENT HAS BEEN POSTED!\rIT CANNOT BE EDITED"));
        w.EditButtonClick();
        // The three dialogs come in this order: the confirmation, the reason, then the result. The
        // reason typed becomes the description of the debit row checked below.
        dialogs.message(mtWarning, mrYes).text(QStringLiteral("THIS PAYMENT HAS BEEN POSTED!\rCREATE A DEBIT ENTRY?"));
        dialogs.inputQuery(QStringLiteral("Cash counted twice")).caption(QStringLiteral("Reason Code"));
        dialogs.message(mtInformation, mrOk).text(QStringLiteral("PAYMENT HAS BEEN REVERSED!"));
        w.Buttons->click(RecordButtonBar::Delete);
        QCOMPARE(dialogs.remaining(), 0);
        const QStringList after = rtRows(t->db(), world.core, today());
        // A posted payment is not removed: the four rows stay and a debit row of 4000 is added.
        // INV1 is left with 6000 paid and 4000 due.
        QCOMPARE(after.size(), qsizetype(5));
        QVERIFY2(after[4].startsWith(QStringLiteral("50301;0;D;Debit Note;CUST01INV1;EUR;N;Cash counted twice,0,D,4000/")),
                 qPrintable(after[4]));
        QCOMPARE(stRows(t->db(), world.core).value(0), QStringLiteral("INV1;1200;Cash;6000/3600/6000;4000/2400/4000"));
        // The cash part's cash-book pair is gone; INV1 is due again with 40.00.
        QCOMPARE(ctRows(t->db()).size(), qsizetype(2));
        QCOMPARE(gridRow(w.InvoiceGrid, 0).mid(1, 3), (QStringList{"INV1", "100.00", "40.00"}));
        world.shot(w, "reversed");

        // Delete pressed again on the reversed payment is refused.
        w.PaidGrid->setCurrentCell(0, 0);
        dialogs.message(mtWarning, mrOk).text(QStringLiteral("THIS PAYMENT HAS ALREADY BEEN REVERSED!"));
        w.Buttons->click(RecordButtonBar::Delete);
        QCOMPARE(dialogs.remaining(), 0);
        // The rows are compared with the list taken after the first reversal, so a second debit
        // row or any change to the old ones would fail here.
        QCOMPARE(rtRows(t->db(), world.core, today()), after);
        QCOMPARE(stRows(t->db(), world.core).value(0), QStringLiteral("INV1;1200;Cash;6000/3600/6000;4000/2400/4000"));
    }

    // A save that fails part-way tells the user, writes nothing, keeps the
    // tenders and stays in payment entry; saving again then works.
    void failedSaveKeepsTenders_data() { CompanyTestDb::addBackendRows(); }
    void failedSaveKeepsTenders()
    {
        COMPANY_TEST_DB(t);
        PayWorld world(*t, true);
        TSalePayWin &w = world.open();
        w.selectallClick();
        QCOMPARE(w.InvoiceToPay->text(), QStringLiteral("2"));
        QCOMPARE(w.SelectedTotal, 150.0);
        ScriptedDialogs dialogs;
        dialogs.modal<TTendering>([&](TTendering &d) {
            tenderOn(d, Tender::Cash, QStringLiteral("70"));
            // The tenders are used up in order against the invoices in order: 70 to INV1, 30 of
            // the 80 to INV1, then 50 to INV2. Two tenders thus make three ledger rows.
            tenderOn(d, Tender::Cheque, QStringLiteral("80"));
            return mrNone;
        });
        w.AddButtonClick();
        const auto tenders = world.tenders();
        QCOMPARE(tenders.size(), size_t(2));
        // The snapshot is taken after the tenders are entered and before Save, so an equal one
        // later proves that the failed save left nothing behind in the ledger.
        const QString before = snapshot(t->db(), true);

        w.Observer = [](Payments::PaymentStep step, int index) {
            // The split gives three postings, so index 2 is past the first of them and the failure
            // comes when part of the work has been done.
            if (step == Payments::PaymentStep::CashBook && index == 2)
                throw std::runtime_error("the line dropped");
        };
        dialogs.message(mtWarning, mrOk).text(QStringLiteral("The payment has not been saved!"));
        w.Buttons->click(RecordButtonBar::Save);
        QCOMPARE(dialogs.remaining(), 0);
        QCOMPARE(snapshot(t->db(), true), before);
        QVERIFY(world.tenders() == tenders);
        QVERIFY(w.paymentInProgress());
        QVERIFY(world.paymentActivities().isEmpty());

        // The hook has to be emptied, or the second Save would fail in the same way.
        w.Observer = {};
        dialogs.message(mtInformation, mrOk).text(QStringLiteral("PAYMENT HAS BEEN ADDED!"));
        w.Buttons->click(RecordButtonBar::Save);
        QCOMPARE(dialogs.remaining(), 0);
        // 70 + 30 of the cheque to INV1, 50 of it to INV2.
        QStringList amounts;
        // mid(2) skips the invoices' rows. Of each row, fields 3 and 4 give the tender kind and
        // reference, and field 7 is cut after its third comma: "Payment - Inv:
        // INV1,0,C,7000/4200/7000" leaves "7000/4200/7000".
        for (const QString &row : rtRows(t->db(), world.core).mid(2))
            amounts << row.section(QLatin1Char(';'), 3, 4) + QLatin1Char(':')
                           + row.section(QLatin1Char(';'), 7, 7).section(QLatin1Char(','), 3);
        QCOMPARE(amounts, (QStringList{"Cash;CUST01INV1:7000/4200/7000", "Cheq;CUST01INV1:3000/1800/3000",
                                       "Cheq;CUST01INV2:5000/3000/5000"}));
        QVERIFY(world.tenders().empty());
    }

    // Another user pays part of the invoice chosen while the tenders are
    // entered: Save refuses, so the invoice is not paid twice, and the
    // tenders stay.
    void invoicePaidMeanwhile_data() { CompanyTestDb::addBackendRows(); }
    void invoicePaidMeanwhile()
    {
        COMPANY_TEST_DB(t);
        PayWorld world(*t, false);
        TSalePayWin &w = world.open();
        w.InvoiceGridDblClick(0);
        ScriptedDialogs dialogs;
        dialogs.modal<TTendering>([&](TTendering &d) {
            tenderOn(d, Tender::Cash, QStringLiteral("100"));
            return mrNone;
        });
        w.AddButtonClick();
        // Posted straight to the ledger, past the window, as another user would. INV1 is now due
        // 90.00, while the window still holds the 100.00 it was chosen with and a tender for that
        // sum.
        Payments::postPayment(t->db(), settings(false), customer, {{QStringLiteral("INV1"), 100, EUR}},
                              {tender(Tender::Cheque, "10", "10", EUR, QString())}, QDate::currentDate());
        // Taken after the other user's payment, so the comparison below is about what Save does
        // and nothing else.
        const QString before = snapshot(t->db(), false);
        dialogs.message(mtWarning, mrOk)
            .text(QStringLiteral("The balance of invoice INV1 has changed since it was chosen.\rThe payment has not been saved!"));
        w.Buttons->click(RecordButtonBar::Save);
        QCOMPARE(dialogs.remaining(), 0);
        QCOMPARE(snapshot(t->db(), false), before);
        QCOMPARE(world.tenders().size(), size_t(1));
        QVERIFY(w.paymentInProgress());
        // Cancel drops the entry without a question and unlocks the invoice grid.
        w.Buttons->click(RecordButtonBar::Cancel);
        QVERIFY(!w.paymentInProgress());
        QVERIFY(w.InvoiceGrid->isEnabled());
    }

    // Editing an unposted cash payment: the dialog opens on the Cash page
    // with the old amount, the balance is what is due plus the payment; a
    // cheque of 50.00 replaces it. Then the payment is deleted.
    void editThenDelete_data() { CompanyTestDb::addBackendRows(); }
    void editThenDelete()
    {
        COMPANY_TEST_DB(t);
        PayWorld world(*t, false);
        // INV1 is partly paid before the window opens: 40.00 in cash, leaving 60.00 due.
        Payments::postPayment(t->db(), settings(false), customer, {{QStringLiteral("INV1"), 100, EUR}},
                              {tender(Tender::Cash, "40", "40", EUR, QString())}, QDate::currentDate());
        TSalePayWin &w = world.open();
        w.PageControl1->setCurrentIndex(1);
        w.PaidGrid->setCurrentCell(0, 0);
        ScriptedDialogs dialogs;
        // The values are copied out because the dialog is gone by the time they can be compared.
        QString shownAmount, shownBalance;
        int shownPage = -1;
        dialogs.modal<TTendering>([&](TTendering &d) {
            shownPage = d.PageControl1->currentIndex();
            shownAmount = d.CashTendered->text().simplified();
            shownBalance = d.BalanceEdit->text().simplified();
            d.LMDButton6Click();   // Cancel on the page
            // 50.00 does not cover the balance of 100.00, so the dialog does not close by itself
            // as it does when paid in full; LMDButton18 is clicked to end it.
            tenderOn(d, Tender::Cheque, QStringLiteral("50"));
            d.LMDButton18->click();
            return mrNone;
        });
        w.EditButtonClick();
        QCOMPARE(shownPage, int(Tender::Cash));
        QCOMPARE(shownAmount, QString(QChar(0x20AC)) + QStringLiteral(" 40.00"));
        // 60.00 still due plus the 40.00 being edited: the old payment is counted as not yet made.
        QCOMPARE(shownBalance, QString(QChar(0x20AC)) + QStringLiteral(" 100.00"));
        QVERIFY(w.paymentInProgress());
        QVERIFY(!w.EditButton->isEnabled());
        // The page cannot be changed during the entry.
        w.PageControl1->setCurrentIndex(0);
        QCOMPARE(w.PageControl1->currentIndex(), 1);

        dialogs.message(mtInformation, mrOk).text(QStringLiteral("PAYMENT HAS BEEN MODIFIED!"));
        w.Buttons->click(RecordButtonBar::Save);
        QCOMPARE(dialogs.remaining(), 0);
        // The first group is what is paid and the second what is due: 50.00 each. The cheque has
        // taken the place of the 40.00 and is not added to it.
        QCOMPARE(stRows(t->db(), stub).value(0), QStringLiteral("INV1;0;Cheq;5000/3000/5000;5000/3000/5000"));
        QCOMPARE(gridRow(w.PaidGrid, 0).mid(1, 3), (QStringList{"INV1", "50.00", "Cheq"}));

        w.PaidGrid->setCurrentCell(0, 0);
        dialogs.message(mtWarning, mrNo).text(QStringLiteral("ABOUT TO DELETE PAYMENT!  CONFIRM DELETION?"));
        w.DelButtonClick();
        // After the answer No the payment is still there: two invoice rows and one payment row.
        // After Yes the count falls to two.
        QCOMPARE(rtRows(t->db(), stub).size(), qsizetype(3));
        dialogs.message(mtWarning, mrYes).text(QStringLiteral("ABOUT TO DELETE PAYMENT!  CONFIRM DELETION?"));
        dialogs.message(mtInformation, mrOk).text(QStringLiteral("PAYMENT HAS BEEN DELETED"));
        w.DelButtonClick();
        QCOMPARE(dialogs.remaining(), 0);
        QCOMPARE(rtRows(t->db(), stub).size(), qsizetype(2));
        // The whole 100.00 is due again, but the last tender kind, Cheq, stays on the invoice.
        QCOMPARE(stRows(t->db(), stub).value(0), QStringLiteral("INV1;0;Cheq;0/0/0;10000/6000/10000"));
        QCOMPARE(cellText(w.PaidGrid, 0, TSalePayWin::PaidDate), QString());
    }

    // Leaving the customer with invoices selected is refused with a message.
    void selectionKeepsTheCustomer_data() { CompanyTestDb::addBackendRows(); }
    void selectionKeepsTheCustomer()
    {
        COMPANY_TEST_DB(t);
        PayWorld world(*t, false);
        // Added before the window opens. ZED01 sorts after CUST01, so the window starts on the
        // first customer with Next enabled and Prior not.
        append(t->db(), stub + QStringLiteral("RA"), {{QStringLiteral("Customer"), QStringLiteral("ZED01")},
                                                      {QStringLiteral("Company"), QStringLiteral("Zed plc")},
                                                      {QStringLiteral("Currency"), EUR}});
        TSalePayWin &w = world.open();
        QVERIFY(w.Buttons->isButtonEnabled(RecordButtonBar::Next));
        QVERIFY(!w.Buttons->isButtonEnabled(RecordButtonBar::Prior));
        w.InvoiceGridDblClick(1);
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrOk).text(
            QStringLiteral("Please clear the current selection\r before choosing another customer!"));
        w.Buttons->click(RecordButtonBar::Next);
        QCOMPARE(dialogs.remaining(), 0);
        QCOMPARE(w.CustName->text(), QStringLiteral("Acme Ltd"));
        w.clearselectClick();
        w.Buttons->click(RecordButtonBar::Next);
        QCOMPARE(w.CustName->text(), QStringLiteral("Zed plc"));
        // ZED01 has no invoices, so an empty first row shows that the grid was read again for the
        // new customer.
        QCOMPARE(cellText(w.InvoiceGrid, 0, TSalePayWin::ColInvoice), QString());
        QVERIFY(!w.Buttons->isButtonEnabled(RecordButtonBar::Next));
    }

    // Space or Return on an invoice line picks it, and again drops it, as a
    // double click does.
    void keyboardPicksInvoices_data() { CompanyTestDb::addBackendRows(); }
    void keyboardPicksInvoices()
    {
        COMPANY_TEST_DB(t);
        PayWorld world(*t, false);
        TSalePayWin &w = world.open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.InvoiceGrid->setFocus();
        w.InvoiceGrid->setCurrentCell(1, TSalePayWin::ColInvoice);
        QTest::keyClick(w.InvoiceGrid, Qt::Key_Space);
        QCOMPARE(cellText(w.InvoiceGrid, 1, TSalePayWin::ColSelected), QStringLiteral("*"));
        QCOMPARE(w.InvoiceToPay->text(), QStringLiteral("1"));
        QTest::keyClick(w.InvoiceGrid, Qt::Key_Up);
        QCOMPARE(w.InvoiceGrid->currentRow(), 0);
        QTest::keyClick(w.InvoiceGrid, Qt::Key_Return);
        QCOMPARE(cellText(w.InvoiceGrid, 0, TSalePayWin::ColSelected), QStringLiteral("*"));
        QCOMPARE(w.InvoiceToPay->text(), QStringLiteral("2"));
        QCOMPARE(w.SelectedTotal, 150.0);
        QVERIFY(w.AddButton->isEnabled());
        // Return and the keypad's Enter are different key codes in Qt, so both are tried. This
        // press drops INV1 again: 150.00 less 100.00 leaves 50.00.
        QTest::keyClick(w.InvoiceGrid, Qt::Key_Enter);   // the keypad's Enter
        QCOMPARE(cellText(w.InvoiceGrid, 0, TSalePayWin::ColSelected), QString());
        QCOMPARE(w.InvoiceToPay->text(), QStringLiteral("1"));
        QCOMPARE(w.SelectedTotal, 50.0);
        // A line without an invoice is not picked.
        w.InvoiceGrid->setCurrentCell(5, TSalePayWin::ColInvoice);
        QTest::keyClick(w.InvoiceGrid, Qt::Key_Space);
        QCOMPARE(w.InvoiceToPay->text(), QStringLiteral("1"));
        // Tab leaves the grid (it does not walk its cells), so the buttons
        // below it are reached by keyboard.
        QTest::keyClick(w.InvoiceGrid, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != w.InvoiceGrid);
    }

    // Typing a customer's code into the closed customer list chooses that
    // customer and shows its account, wherever the code lies in the list.
    void typingACodeChoosesTheCustomer_data()
    {
        // The data function is written out because the test needs a code beside the back end,
        // which addBackendRows does not supply here.
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("code");
        for (const char *backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s, beyond the rows read", backend) << backend << "C0137";
            QTest::addRow("%s, the last", backend) << backend << "CUST01";
        }
    }
    void typingACodeChoosesTheCustomer()
    {
        QFETCH(QString, code);
        COMPANY_TEST_DB(t);
        PayWorld world(*t, false);
        {
            engine::Table ra(t->db(), stub + QStringLiteral("RA"));
            ra.open();
            for (int i = 0; i < 150; ++i) {
                ra.append();
                // Codes run from C0000 to C0149, padded to four digits so that they sort in number
                // order. All of them come before CUST01, which makes that customer the last in the
                // list.
                ra.fieldByName(QStringLiteral("Customer")).setAsString(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
                ra.fieldByName(QStringLiteral("Company")).setAsString(QStringLiteral("Company %1").arg(i));
                ra.fieldByName(QStringLiteral("Currency")).setAsString(EUR);
                ra.fieldByName(QStringLiteral("Status")).setAsFloat(1000 + i);
                ra.post();
            }
        }
        TSalePayWin &w = world.open();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.CustName->text(), QStringLiteral("Company 0"));
        w.EditCust->setFocus();
        // The keys come faster than the program gets back to its events.
        QTest::keyClicks(w.EditCust, code);
        // Gives the event loop time to carry out whatever the keys left waiting before the result
        // is read.
        QTest::qWait(50);
        // The box shows more than the bare code, so the code is taken out of its text before
        // comparing.
        QCOMPARE(PickLists::CustomerCode(w.EditCust->currentText()), code);
        // For C0137, mid(1) is "0137" and toInt gives 137, so "Company 137" is expected. The added
        // customers have no invoices, hence the empty grid for that code.
        QCOMPARE(w.CustName->text(), code == customer ? QStringLiteral("Acme Ltd") : QStringLiteral("Company %1").arg(code.mid(1).toInt()));
        QCOMPARE(cellText(w.InvoiceGrid, 0, TSalePayWin::ColInvoice), code == customer ? QStringLiteral("INV1") : QString());
    }

    // The balance shows its symbol where the locale puts it, and before the
    // amount when the locale says nothing, as every other window shows money.
    void moneyAsTheProgramShowsIt_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("picked");
        const QString euro(QChar(0x20AC));
        // The German format puts a no-break space between amount and symbol; an ordinary space
        // would not compare equal.
        const QString nbsp(QChar(0x00A0));
        const QLocale de(QLocale::German, QLocale::Germany);
        for (const char *backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s: C", backend) << QString::fromLatin1(backend) << QLocale::c()
                                            << euro + QStringLiteral("150.00") << euro + QStringLiteral("100.00");
            QTest::addRow("%s: de_DE", backend) << QString::fromLatin1(backend) << de
                                                << QStringLiteral("150,00") + nbsp + euro
                                                << QStringLiteral("100,00") + nbsp + euro;
        }
    }
    void moneyAsTheProgramShowsIt()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, balance);
        QFETCH(QString, picked);
        COMPANY_TEST_DB(t);
        // A default-constructed QLocale is a copy of the current default, so this keeps the locale
        // set in initTestCase.
        const QLocale before;
        QLocale::setDefault(locale);
        // Restored by a guard because a failing QCOMPARE returns at once and would leave the later
        // tests in the wrong locale. It is declared before world, so the window is gone when the
        // locale changes back.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
        PayWorld world(*t, false);
        TSalePayWin &w = world.open();
        // Before anything is picked the balance is the customer's whole debt, 100.00 and 50.00;
        // AmountToPay then shows INV1 alone.
        QCOMPARE(w.SuppBalance->text(), balance);
        w.InvoiceGridDblClick(0);
        QCOMPARE(w.AmountToPay->text(), picked);
    }
};

// A class with Q_OBJECT defined in a source file needs its moc output included in that same file,
// after the class is complete.
VANTORELL_TEST(TestSalePay)
#include "tst_SalePay.moc"
