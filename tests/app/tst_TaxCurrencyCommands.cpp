// The tax and currency commands of the main window open their dialogs; a user
// who changes a tax rate and a currency rate through them sees the invoice
// window use the new rates.
#include "sales/DefaultCurrency.h"
#include "sales/EuroRate.h"
#include "sales/SInvoice.h"
#include "sales/SetBaseRate.h"
#include "sales/VATTable.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/OutlookBar.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Called by both tests after LogonProgram is built, so these values replace whatever currencies
// the log-on left in the globals.
void setCurrencies()
{
    using namespace TolvaVars;
    BaseCurrency = QStringLiteral("GBP");
    BaseCurrencyName = QStringLiteral("Pound Sterling");
    CoreCurrency = QStringLiteral("EUR");
    CoreCurrencyName = QStringLiteral("Euro");
    CurrencyRate = 0.6;
}

}

class TestTaxCurrencyCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachCommandShowsItsDialog_data()
    {
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Maintain Sales Tax Table") << "MaintainVATTable1" << "TVATTable" << "VAT Table Maintenance";
        QTest::newRow("Maintain Currency Table") << "MaintainCurrencyTable1" << "TEuroRate" << "Currency Conversion Table";
        QTest::newRow("Set Base Currencies") << "SetBaseCurrencies1" << "TSetBaseRate" << "Base Currencies";
        QTest::newRow("Set Working Currency") << "SetWorkingCurrency1" << "TDefaultCurrency" << "Set Working Currency";
    }
    void eachCommandShowsItsDialog()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, dialogClass);
        QFETCH(QString, caption);
        LogonProgram program;
        setCurrencies();
        // Both start empty, so a command that opens no dialog fails the comparisons below.
        QString shownClass, shownCaption;
        {
            ScriptedDialogs dialogs;
            // The handler runs while the dialog is up, because its class and title can't be read
            // once it has closed. mrCancel ends it without accepting anything.
            dialogs.modal([&](QDialog &d) {
                shownClass = QString::fromLatin1(d.metaObject()->className());
                shownCaption = d.windowTitle();
                return mrCancel;
            });
            program.window().findChild<QAction *>(menuItem)->trigger();
        }
        QCOMPARE(shownClass, dialogClass);
        QCOMPARE(shownCaption, caption);
        // A wait cursor set while the dialog was being opened must be gone again by the time the
        // command returns.
        QVERIFY(!QApplication::overrideCursor());
    }

    void invoiceWindowUsesChangedRates()
    {
        LogonProgram program;
        setCurrencies();
        // The customer trades in GBP, so a USD rate can appear on the invoice only through the
        // currency chosen by hand further down.
        program.insert(LogonProgram::Stub + QStringLiteral("RA"),
                       {{QStringLiteral("Customer"), QStringLiteral("CUST01")},
                        {QStringLiteral("Company"), QStringLiteral("Acme Ltd")},
                        {QStringLiteral("Name"), QStringLiteral("Acme Ltd")},
                        {QStringLiteral("Currency"), QStringLiteral("GBP")}});
        TForm1 &w = program.window();
        {
            ScriptedDialogs dialogs;
            // Drives the window as a user would: edit, type, save, close. CloseButton has already
            // ended the dialog, so the handler returns mrNone.
            dialogs.modal<TVATTable>([](TVATTable &d) {
                d.EditButton->click();
                d.RateEdits[0]->setText(QStringLiteral("20"));
                d.SaveButton->click();
                d.CloseButton->click();
                return mrNone;
            });
            dialogs.modal<TEuroRate>([](TEuroRate &d) {
                // Looks for the USD row by its code, since its position in the grid depends on the
                // table's contents. Edit and the new rate below both act on the row made current
                // here.
                for (int r = 0; r < d.Grid->rowCount(); ++r)
                    if (d.Grid->item(r, TEuroRate::CodeColumn)->text() == QLatin1String("USD"))
                        d.Grid->setCurrentCell(r, 0);
                d.EditButton->click();
                d.Grid->item(d.Grid->currentRow(), TEuroRate::RateColumn)->setText(QStringLiteral("1.5"));
                d.SaveButton->click();
                d.CloseButton->click();
                return mrNone;
            });
            w.findChild<QAction *>(QStringLiteral("MaintainVATTable1"))->trigger();
            w.findChild<QAction *>(QStringLiteral("MaintainCurrencyTable1"))->trigger();
        }
        // Rates are held in tenths of a percent: the 20 typed in the table becomes 200.
        QCOMPARE(TolvaVars::TaxRates[TolvaVars::TaxCodeA], 200);
        // Wiped so that the 200 found after the invoice window opens can only come from reading
        // the stored table again, not from what the dialog left in memory.
        TolvaVars::TaxRates = {};
        w.findChild<QAction *>(QStringLiteral("InvoiceEntry1"))->trigger();
        TSalesInvoice *invoice = nullptr;
        // The invoice window is an MDI child, so it is found by the type of the widget inside each
        // subwindow.
        for (QMdiSubWindow *child : w.MdiArea->subWindowList())
            if (auto *found = qobject_cast<TSalesInvoice *>(child->widget()))
                invoice = found;
        QVERIFY(invoice);
        QCOMPARE(TolvaVars::TaxRates[TolvaVars::TaxCodeA], 200);
        QVERIFY2(invoice->taxCodeItems().first().endsWith(QStringLiteral(" - 20%")),
                 qPrintable(invoice->taxCodeItems().first()));
        invoice->AddButtonClick();
        invoice->EditCust->setCurrentIndex(0);
        // The test doesn't move the focus from box to box, so it calls the leaving handlers
        // itself, here and for the currency.
        invoice->EditCustExit();
        invoice->CurrencyEdit->setCurrentIndex(invoice->CurrencyEdit->findText(QStringLiteral("USD")));
        invoice->CurrencyEditExit();
        const QString captions = invoice->ExchangeRate1->text() + QStringLiteral(" | ") + invoice->ExchangeRate2->text();
        // Either direction of the rate is accepted. With 1.5 USD to the euro, one USD is 1 / 1.5 =
        // 0.666666..., which the caption cuts to five decimals (0.66666) instead of rounding to
        // 0.66667.
        QVERIFY2(captions.contains(QStringLiteral("1 USD = 0.66666 EUR")) || captions.contains(QStringLiteral("1 EUR = 1.5 USD")),
                 qPrintable(captions));
    }
};

VANTORELL_TEST(TestTaxCurrencyCommands)
#include "tst_TaxCurrencyCommands.moc"
