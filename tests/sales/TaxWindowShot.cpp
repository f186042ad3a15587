// Shows the tax-code, currency, base-currency, working-currency and
// accounts-link windows over a small company and saves a picture of each:
// sales_tax_shot <folder for the PNG files>. For looking at them by eye.
#include "sales/BorvaneLink.h"
#include "sales/DefaultCurrency.h"
#include "sales/EuroRate.h"
#include "sales/SInvoice.h"
#include "sales/SetBaseRate.h"
#include "sales/VATTable.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/AccountingCompany.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TempFolders.h"

#include "core/CRMData.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "platform/IniFile.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The window has to be shown and the pending events run before the grab, so that its layout and
// first paint are done when the picture is taken. Saving creates no folder, so the one in the path
// must exist.
void shoot(QWidget &w, const QString &file)
{
    w.show();
    QApplication::processEvents();
    w.grab().save(file);
    w.hide();
}

}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The first argument is the output folder, with the current one as default; the second, read
    // further down, replaces "VAT" as the name of the first tax.
    const QString out = app.arguments().value(1, QStringLiteral("."));
    const TempFolders folders;
    QString why;
    // Two separate databases are needed: t holds the company whose windows are shown, books the
    // accounting company that the link window is to find.
    auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
    auto books = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
    if (!t || !books)
        return 1;
    using namespace InvoiceLedger;
    createTables(t->db());
    AccountingCompany::build(books->db());
    // The windows read these globals, so they are set before the first one is built. With GBP as
    // base and EUR as core currency, the rate 0.6 means 0.60 pounds to one euro.
    TolvaVars::AccountsFileCore = core;
    TolvaVars::CurrentFileStub = core;
    TolvaVars::BaseCurrency = QStringLiteral("GBP");
    TolvaVars::BaseCurrencyName = QStringLiteral("Pound Sterling");
    TolvaVars::CoreCurrency = QStringLiteral("EUR");
    TolvaVars::CoreCurrencyName = QStringLiteral("Euro");
    TolvaVars::CurrencyRate = 0.6;
    TolvaVars::Tax1Name = app.arguments().value(2, QStringLiteral("VAT"));
    TolvaVars::GradientStartColor = QColor(0xFF, 0xFF, 0xFF);
    TolvaVars::GradientEndColor = QColor(0xC4, 0xD7, 0xED);
    TCRMDataModule dm;
    CRMDataModule = &dm;
    // Both sessions are closed before they are pointed at the fixture's database, and
    // RepointCompany follows once the databases are set. It gets the same prefix twice, so the
    // accounting side works on the company's own tables.
    dm.CRMSession->close();
    dm.QZSession->close();
    t->pointSession(*dm.CRMSession);
    t->pointSession(*dm.QZSession);
    t->pointDatabase(*dm.CRMDB);
    t->pointDatabase(*dm.QZ2DB);
    dm.RepointCompany(core, core, true);

    const QString root = folders.root() + QStringLiteral("/Borvane Accounts II CS");
    QDir().mkpath(root);
    // The registry folder and StartupDir share one parent, because the link window looks for the
    // accounting product beside the program's own folder. The 0 for "Connection" makes that search
    // local instead of going to a server.
    AccountingCompany::writeRegistryFile(root, 1, {books->location(), core, QStringLiteral("Borvane Demo Ltd")});
    IniFile(SettingsFiles::borvaneIni()).writeInteger(QStringLiteral("Client Settings"), QStringLiteral("Connection"), 0);
    TolvaVars::StartupDir = folders.root() + QStringLiteral("/Vantorell");

    {
        // Each window lives in its own block, so it is destroyed before the next one opens on the
        // same tables. The click on Edit makes the picture show the window in its editing state.
        TVATTable w;
        w.EditButton->click();
        shoot(w, out + QStringLiteral("/tax-vat-table.png"));
    }
    {
        TEuroRate w;
        w.EditButton->click();
        shoot(w, out + QStringLiteral("/tax-currency-table.png"));
    }
    {
        TSetBaseRate w;
        shoot(w, out + QStringLiteral("/tax-base-currencies.png"));
    }
    {
        TDefaultCurrency w;
        shoot(w, out + QStringLiteral("/tax-working-currency.png"));
    }
    // A user changes code A to 20 % and the dollar to 1.5 per euro; the
    // invoice window then uses both.
    seed(t->db());
    {
        TVATTable w;
        w.EditButton->click();
        w.RateEdits[0]->setText(QStringLiteral("20"));
        w.SaveButtonClick();
    }
    {
        TEuroRate w;
        // The dollar's row is searched by code, so the step does not depend on the order of the
        // grid. It is made current before Edit is clicked, since the rate is then typed into the
        // current row.
        for (int r = 0; r < w.Grid->rowCount(); ++r)
            if (w.Grid->item(r, TEuroRate::CodeColumn)->text() == QLatin1String("USD"))
                w.Grid->setCurrentCell(r, 0);
        w.EditButton->click();
        w.Grid->item(w.Grid->currentRow(), TEuroRate::RateColumn)->setText(QStringLiteral("1.5"));
        w.SaveButtonClick();
        shoot(w, out + QStringLiteral("/tax-currency-saved.png"));
    }
    {
        TSalesInvoice w;
        w.resize(1000, 700);
        // Values set from code move no focus, so the enter, exit and leave-column handlers are
        // called by hand in the order a user would cause them: customer, then currency, then the
        // line's columns.
        w.AddButtonClick();
        w.EditCust->setCurrentIndex(0);
        w.EditCustExit();
        w.InvoiceEditEnter();
        w.CurrencyEdit->setCurrentIndex(w.CurrencyEdit->findText(QStringLiteral("USD")));
        w.CurrencyEditExit();
        w.Temp->append();
        w.Temp->fieldByName(QStringLiteral("Item/Description")).setValue(QStringLiteral("Widget"));
        w.LeaveLineColumn(1);
        // The line is 2 at 50.00 in dollars under code A, so both values saved above, 20 % and 1.5
        // per euro, bear on this picture.
        w.Temp->fieldByName(QStringLiteral("Unit Cost")).setValue(50.0);
        w.Temp->fieldByName(QStringLiteral("Qty")).setValue(2.0);
        w.LeaveLineColumn(2);
        w.Temp->fieldByName(QStringLiteral("VAT")).setValue(QStringLiteral("A"));
        w.Temp->post();
        shoot(w, out + QStringLiteral("/tax-invoice-uses-rates.png"));
        w.Temp->cancel();
    }
    {
        TBorvaneLink w;
        shoot(w, out + QStringLiteral("/tax-link-page1.png"));
        w.NextButton->click();
        // Row 0 is the one company registered above; selecting it shows the second page with a
        // choice made.
        w.StringGrid1->selectRow(0);
        shoot(w, out + QStringLiteral("/tax-link-page2.png"));
    }
    // The global points at a local object, so it is cleared before that object is destroyed on
    // return.
    CRMDataModule = nullptr;
    return 0;
}
