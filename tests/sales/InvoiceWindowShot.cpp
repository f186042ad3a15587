// Shows the invoice window with an invoice being entered and one stored, and
// saves pictures of it: sales_invoice_shot <folder for the PNG files> [dual]
// ("dual": a company with two sales taxes).
// For looking at the window by eye (run under a display or Xvfb).
#include "sales/SInvoice.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/CompanyTestDb.h"

#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/Table.h"

#include <QApplication>
#include <QComboBox>
#include <QTest>

// The order matters: the company is built and seeded first, then the global settings are filled,
// then the data module is pointed at it, and only then is the window created.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Without a folder argument the pictures go to the current directory.
    const QString out = app.arguments().value(1, QStringLiteral("."));
    QString why;
    auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
    if (!t)
        return 1;
    using namespace InvoiceLedger;
    createTables(t->db());
    seed(t->db());
    TolvaVars::AccountsFileCore = core;
    TolvaVars::CurrentFileStub = core;
    TolvaVars::BaseCurrency = QStringLiteral("GBP");
    TolvaVars::BaseCurrencySymbol = QString(QChar(0x00A3));
    TolvaVars::CoreCurrency = QStringLiteral("EUR");
    TolvaVars::CoreCurrencySymbol = QString(QChar(0x20AC));
    TolvaVars::CurrencyRate = 0.6;
    TolvaVars::Tax1Name = QStringLiteral("VAT");
    if (app.arguments().value(2) == QLatin1String("dual")) {
        TolvaVars::UseDualTax = true;
        TolvaVars::Tax1Name = QStringLiteral("GST");
        TolvaVars::Tax2Name = QStringLiteral("PST");
        TolvaVars::Tax1Abbrev = QStringLiteral("G");
        TolvaVars::Tax2Abbrev = QStringLiteral("P");
    }
    TolvaVars::LogonUserID = QStringLiteral("ANN");
    // The main window's standard header colours.
    TolvaVars::GradientStartColor = QColor(0xFF, 0xFF, 0xFF);
    TolvaVars::GradientEndColor = QColor(0xC4, 0xD7, 0xED);
    TCRMDataModule dm;
    CRMDataModule = &dm;
    // Both sessions are closed before they are pointed at the test company, and the databases
    // follow their sessions.
    dm.CRMSession->close();
    dm.QZSession->close();
    t->pointSession(*dm.CRMSession);
    t->pointSession(*dm.QZSession);
    t->pointDatabase(*dm.CRMDB);
    t->pointDatabase(*dm.QZ2DB);
    dm.RepointCompany(core, core, true);
    {
        // The first tax row gets 175, meaning 17.5%, the same as the first rate in settings(), so
        // the window and the direct posting below agree. The block closes the table before the
        // posting starts.
        engine::Table vat(t->db(), core + QStringLiteral("VAT"));
        vat.open();
        vat.first();
        vat.edit();
        vat.fieldByName(QStringLiteral("VAT Rate")).setValue(QStringLiteral("175"));
        vat.post();
    }
    // Posted before the window exists, so the first picture has a stored invoice to show. Its
    // goods come to 10 x 85 + 120.40 = 970.40 USD; the third line has no quantity and carries only
    // text.
    Invoicing::postInvoice(t->db(), settings(false),
                           draft(QStringLiteral("I000000041"), QStringLiteral("USD"),
                                 {line(1, "Consulting, March", 10, 85, "A"), line(2, "Travel", 1, 120.4, "N"),
                                  line(3, "Delivered to site office", 0, 0, "N")}));
    TSalesInvoice w;
    w.show();
    // Waiting runs the event loop, which lets pending painting finish before the picture is taken.
    QTest::qWait(300);
    w.grab().save(out + QStringLiteral("/invoice-browse.png"));

    // The handlers are called directly because setting a widget from code does not move the focus.
    // They follow the order of a user's entry: customer, invoice number, currency, then lines.
    w.AddButtonClick();
    w.EditCust->setCurrentIndex(0);
    w.EditCustExit();
    w.InvoiceEditEnter();
    w.CurrencyEdit->setCurrentIndex(w.CurrencyEdit->findText(QStringLiteral("GBP")));
    w.CurrencyEditExit();
    const struct { const char *d; double q, u; const char *v; } lines[] = {
        {"Widget (WID-0000000012)", 4, 12.5, "A"}, {"Service call", 1, 60, "A"}, {"Spare parts", 3, 7.2, "N"}};
    for (const auto &l : lines) {
        // Each line keeps the grid's order: description, leave column 1, cost and quantity, leave
        // column 2, tax code, post. The goods values are 50.00, 60.00 and 21.60.
        w.Temp->append();
        w.Temp->fieldByName(QStringLiteral("Item/Description")).setValue(QString::fromLatin1(l.d));
        w.LeaveLineColumn(1);
        w.Temp->fieldByName(QStringLiteral("Unit Cost")).setValue(l.u);
        w.Temp->fieldByName(QStringLiteral("Qty")).setValue(l.q);
        w.LeaveLineColumn(2);
        w.Temp->fieldByName(QStringLiteral("VAT")).setValue(QString::fromLatin1(l.v));
        w.Temp->post();
    }
    QTest::qWait(300);
    w.grab().save(out + QStringLiteral("/invoice-entry.png"));
    w.SaveButtonClick();
    QTest::qWait(300);
    w.grab().save(out + QStringLiteral("/invoice-saved.png"));
    CRMDataModule = nullptr;
    return 0;
}
