// A user changes a tax rate and a currency rate in their windows, then opens
// the invoice window: it uses the new rates.
#include "sales/EuroRate.h"
#include "sales/VATTable.h"
#include "tests/sales/InvoiceWindowWorld.h"

#include "core/TolvaVars.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace InvoiceWindowTest;

class TestTaxRatesInInvoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with the test by the _data suffix and runs the test once per row added
    // here, so the two names must change together.
    void invoiceUsesTheChangedRates_data() { CompanyTestDb::addBackendRows(); }
    void invoiceUsesTheChangedRates()
    {
        COMPANY_TEST_DB(t);
        const TempFolders folders;
        InvoiceWorld world(*t);
        {
            // The block ends the window's life before the currency window is made, so the tax rate
            // has to reach the invoice through what was saved.
            TVATTable vat;
            vat.EditButton->click();
            vat.RateEdits[0]->setText(QStringLiteral("20"));
            QVERIFY(vat.SaveButtonClick());
        }
        {
            TEuroRate currencies;
            // The row is looked up by its code, so the test does not depend on the order of the
            // currencies; the edit below then works on the grid's current row.
            for (int r = 0; r < currencies.Grid->rowCount(); ++r)
                if (currencies.Grid->item(r, TEuroRate::CodeColumn)->text() == QLatin1String("USD"))
                    currencies.Grid->setCurrentCell(r, 0);
            currencies.EditButton->click();
            currencies.Grid->item(currencies.Grid->currentRow(), TEuroRate::RateColumn)->setText(QStringLiteral("1.5"));
            QVERIFY(currencies.SaveButtonClick());
        }
        // Empties the rates held in memory, so the 200 checked below must have been loaded by
        // opening the invoice window. The rate is held in tenths of a percent: 20% is 200.
        TolvaVars::TaxRates = {};
        TSalesInvoice &w = world.open();
        QVERIFY(!w.failedToOpen());
        QVERIFY2(w.taxCodeItems().first().endsWith(QStringLiteral(" - 20%")), qPrintable(w.taxCodeItems().first()));
        QCOMPARE(TolvaVars::TaxRates[TolvaVars::TaxCodeA], 200);

        w.AddButtonClick();
        w.EditCust->setCurrentIndex(0);
        w.EditCustExit();
        w.InvoiceEditEnter();
        w.CurrencyEdit->setCurrentIndex(w.CurrencyEdit->findText(QStringLiteral("USD")));
        w.CurrencyEditExit();
        const QString captions = w.ExchangeRate1->text() + QStringLiteral(" | ") + w.ExchangeRate2->text();
        // 1.5 dollars to the euro: 1 USD = 0.66666 EUR, or 1 EUR = 1.5 USD.
        QVERIFY2(captions.contains(QStringLiteral("1 USD = 0.66666 EUR")) || captions.contains(QStringLiteral("1 EUR = 1.5 USD")),
                 qPrintable(captions));
        // 0.83333 is 1 / 1.2, the caption a dollar rate of 1.2 would give in place of the 1.5
        // saved above.
        QVERIFY2(!captions.contains(QStringLiteral("0.83333")), qPrintable(captions));
    }
};

VANTORELL_TEST(TestTaxRatesInInvoice)
#include "tst_TaxRatesInInvoice.moc"
