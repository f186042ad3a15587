#pragma once
// The invoice window over a company of one back end: the data module's two
// sessions on it, the settings of a GBP company with the euro as reference
// currency, and helpers that type invoices and hold rows from another
// process.
#include "sales/SInvoice.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/CompanyTestDb.h"
#include "widgets/DateBox.h"

#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/Table.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

namespace InvoiceWindowTest {

using namespace InvoiceLedger;

// A company on one back end with the data module's two sessions on it, the
// settings of a GBP company with the euro as reference currency.
class InvoiceWorld
{
public:
    explicit InvoiceWorld(CompanyTestDb &t) : m_t(t)
    {
        createTables(t.db());
        seed(t.db());
        TolvaVars::ClearVars();
        TolvaVars::AccountsFileCore = core;
        TolvaVars::CurrentFileStub = core;
        TolvaVars::BaseCurrency = QStringLiteral("GBP");
        TolvaVars::BaseCurrencySymbol = QString(QChar(0x00A3));
        TolvaVars::CoreCurrency = QStringLiteral("EUR");
        TolvaVars::CoreCurrencySymbol = QString(QChar(0x20AC));
        TolvaVars::CurrencyRate = 0.6;
        TolvaVars::Tax1Name = QStringLiteral("VAT");
        TolvaVars::Tax2Name = QStringLiteral("ST2");
        TolvaVars::LogonUserID = QStringLiteral("ANN");
        dm = std::make_unique<TCRMDataModule>();
        CRMDataModule = dm.get();
        dm->CRMSession->close();
        dm->QZSession->close();
        t.pointSession(*dm->CRMSession);
        t.pointSession(*dm->QZSession);
        dm->QZSession->setLockRetryCount(2);
        dm->QZSession->setLockWaitTime(20);
        t.pointDatabase(*dm->CRMDB);
        t.pointDatabase(*dm->QZ2DB);
        dm->RepointCompany(core, core, true);
        // A tax table with the standard rate first.
        engine::Table vat(t.db(), core + QStringLiteral("VAT"));
        vat.open();
        vat.first();
        vat.edit();
        vat.fieldByName(QStringLiteral("VAT Rate")).setValue(QStringLiteral("175"));
        vat.post();
    }
    ~InvoiceWorld()
    {
        window.reset();
        CRMDataModule = nullptr;
        dm.reset();
        TolvaVars::ClearVars();
    }

    TSalesInvoice &open()
    {
        window = std::make_unique<TSalesInvoice>();
        return *window;
    }

    // Types one line into the buffer as the grid does.
    static void typeLine(TSalesInvoice &w, const QString &description, double qty, double unit, const QString &vat)
    {
        w.Temp->append();
        w.Temp->fieldByName(QStringLiteral("Item/Description")).setValue(description);
        w.LeaveLineColumn(1);
        w.Temp->fieldByName(QStringLiteral("Unit Cost")).setValue(unit);
        w.Temp->fieldByName(QStringLiteral("Qty")).setValue(qty);
        w.LeaveLineColumn(2);
        if (qty != 0) {
            w.Temp->fieldByName(QStringLiteral("VAT")).setValue(vat);
            w.Temp->post();
        }
    }

    int activities(const QString &invoice)
    {
        engine::Table ev(m_t.db(), core + QStringLiteral("EV"));
        ev.open();
        int n = 0;
        for (ev.first(); !ev.eof(); ev.next())
            n += ev.fieldByName(QStringLiteral("Invoice")).asString() == invoice;
        return n;
    }

    std::unique_ptr<TCRMDataModule> dm;
    std::unique_ptr<TSalesInvoice> window;

private:
    CompanyTestDb &m_t;
};

// Enters a two-line invoice for CUST01 in GBP with the proposed number.
inline void enterInvoice(TSalesInvoice &w, const QString &number = QStringLiteral("I000000041"))
{
    w.AddButtonClick();
    w.EditCust->setCurrentIndex(0);
    w.EditCustExit();
    w.InvoiceEditEnter();
    QCOMPARE(w.InvoiceEdit->currentText(), number);
    w.CurrencyEdit->setCurrentIndex(w.CurrencyEdit->findText(QStringLiteral("GBP")));
    w.CurrencyEditExit();
    InvoiceWorld::typeLine(w, QStringLiteral("Widget"), 2, 50, QStringLiteral("A"));
    InvoiceWorld::typeLine(w, QStringLiteral("Service"), 1, 20, QStringLiteral("N"));
}

inline QProcess *startLocker(CompanyTestDb &t, const QString &table, const QString &field, const QString &value)
{
    auto *p = new QProcess;
    p->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/sales_post_helper"));
    p->setArguments({t.backend(), t.location(), QStringLiteral("lock"), table, field, value});
    p->start();
    QByteArray out;
    while (!out.contains("locked") && p->state() != QProcess::NotRunning) {
        p->waitForReadyRead(200);
        out += p->readAllStandardOutput();
    }
    return p;
}

inline void stop(QProcess *p)
{
    ::kill(pid_t(p->processId()), SIGKILL);
    p->waitForFinished(5000);
    delete p;
}

}
