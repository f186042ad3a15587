#pragma once
// A company for the window benchmarks, on SQLite or the test PostgreSQL
// (tests/support/CompanyTestDb), opened in the data module as the program
// opens it. Besides the ledger's seeded customer CUST01 it holds `customers`
// customers C00000, C00001, ... and `invoices` open sales invoices spread
// over them in turn, each a main ledger record and two line records, a
// sales header and two sales lines. Rows are written by SQL in one
// statement a table: the counts, not the way they were written, are what
// the windows meet.
#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/Connection.h"
#include "engine/Table.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/CompanyTestDb.h"

#include <QDate>
#include <QFile>
#include <memory>

namespace bench {

// The resident size of the process in MB.
inline double residentMegabytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Customer n's code: "C" and n in five digits (up to 100,000 customers).
inline QString customerCode(int n)
{
    return QStringLiteral("C%1").arg(n, 5, 10, QLatin1Char('0'));
}

struct WindowCompany {
    std::unique_ptr<CompanyTestDb> place;
    std::unique_ptr<TCRMDataModule> dm;

    WindowCompany(const QString &backend, int customers, int invoices, QString *why)
    {
        place = CompanyTestDb::create(backend, why);
        if (!place)
            return;
        engine::Database &db = place->db();
        InvoiceLedger::createTables(db);
        InvoiceLedger::seed(db);
        fill(db, customers, invoices);
        engine::Table vat(db, InvoiceLedger::core + QStringLiteral("VAT"));
        vat.open();
        vat.first();
        vat.edit();
        vat.fieldByName(QStringLiteral("VAT Rate")).setValue(QStringLiteral("175"));
        vat.post();
    }

    static void fill(engine::Database &db, int customers, int invoices)
    {
        engine::Connection &c = db.connection();
        const QString t = InvoiceLedger::core.toLower();
        const auto series = [](int last) {
            return QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ")
                .arg(last);
        };
        // The code of customer k as SQL: "C" and k in five digits.
        const auto code = [](const QString &k) {
            return QStringLiteral("('C' || substr(CAST(100000 + %1 AS TEXT), 2))").arg(k);
        };
        engine::TransactionGuard guard(db);
        if (customers > 0)
            c.exec(series(customers - 1)
                   + QStringLiteral("INSERT INTO \"%1ra\" (\"customer\", \"company\", \"name\", \"status\", \"state\", "
                                    "\"currency\", \"due days\") SELECT %2, 'Company ' || i, 'Company ' || i, "
                                    "1000 + i, 'B', 'GBP', 30 FROM s")
                         .arg(t, code(QStringLiteral("i"))));
        const QString owner = customers > 0 ? code(QStringLiteral("(i % %1)").arg(customers)) : QStringLiteral("'CUST01'");
        if (invoices > 0) {
            for (int seq = 1; seq <= 3; ++seq)
                c.exec(series(invoices - 1)
                       + QStringLiteral("INSERT INTO \"%1rt\" (\"date\", \"transaction\", \"customer\", "
                                        "\"customer/invoice\", \"invoice\", \"status\", \"transaction type\", "
                                        "\"void posted\", \"currency\", \"amount1\", \"due date\") SELECT 150000 + i / 50, "
                                        "(1000 + i) * 100 + %2, %3, %3 || 'N' || i, 'N' || i, 0, 'I', 'S', 'GBP', "
                                        "10.5 * (i % 1000 + 1), 150030 + i / 50 FROM s")
                             .arg(t)
                             .arg(seq)
                             .arg(owner));
            c.exec(series(invoices - 1)
                   + QStringLiteral("INSERT INTO \"%1st\" (\"date\", \"transaction\", \"invoice\", \"posted\", "
                                    "\"void posted\", \"status\", \"customer number\", \"terms\") SELECT 150000 + i / 50, "
                                    "(1000 + i) * 100 + 1, 'N' || i, 'Y', 'S', 0, %2, '30 DAYS' FROM s")
                         .arg(t, owner));
            for (int line = 2; line <= 3; ++line)
                c.exec(series(invoices - 1)
                       + QStringLiteral("INSERT INTO \"%1si\" (\"transaction\", \"quantity\", \"description\", "
                                        "\"vat code\", \"unit price\", \"total income\", \"invoice\") SELECT "
                                        "(1000 + i) * 100 + %2, 1, 'Item', 'A', 10.5, 10.5, 'N' || i FROM s")
                             .arg(t)
                             .arg(line));
        }
        guard.commit();
        c.exec(QStringLiteral("ANALYZE"));
    }

    // `count` open activities of the last 30 days (today back to 29 days
    // ago, in turn) in the activities table, spread over the customers
    // C00000, C00001, ... (their numbers 1000, 1001, ...) and the funnel's
    // stages, as the funnel meets them.
    void addActivities(int count, int customers)
    {
        engine::Connection &c = place->db().connection();
        const bool pg = c.kind() == engine::BackendKind::Postgres;
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString day = pg ? QStringLiteral("DATE '%1' - (i %% 30)").arg(today)
                               : QStringLiteral("date('%1', '-' || (i %% 30) || ' days')").arg(today);
        engine::TransactionGuard guard(place->db());
        c.exec(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) "
                              "INSERT INTO \"%2ev\" (\"eventid\", \"customerid\", \"resourceid\", \"eventtype\", "
                              "\"date\", \"status\", \"probability\", \"value\", \"evalue\") SELECT 100 + i, "
                              "1000 + i %% %3, 1, 5, %4, i %% 8, 50, (1000 + i %% 97) * 10000, (900 + i %% 97) * 10000 FROM s")
                   .arg(count - 1)
                   .arg(InvoiceLedger::core.toLower())
                   .arg(std::max(1, customers))
                   .arg(day)
                   .replace(QLatin1String("%%"), QLatin1String("%")));
        guard.commit();
        c.exec(QStringLiteral("ANALYZE"));
    }

    void open()
    {
        using namespace TolvaVars;
        ClearVars();
        AccountsFileCore = InvoiceLedger::core;
        CurrentFileStub = InvoiceLedger::core;
        BaseCurrency = QStringLiteral("GBP");
        CoreCurrency = QStringLiteral("EUR");
        CurrencyRate = 0.6;
        Tax1Name = QStringLiteral("VAT");
        Tax2Name = QStringLiteral("ST2");
        LogonUserID = QStringLiteral("ANN");
        UserResourceID = 7;
        UseHomeCurrency = true;
        UseDualTax = false;
        dm = std::make_unique<TCRMDataModule>();
        CRMDataModule = dm.get();
        dm->CRMSession->close();
        dm->QZSession->close();
        place->pointSession(*dm->CRMSession);
        place->pointSession(*dm->QZSession);
        place->pointDatabase(*dm->CRMDB);
        place->pointDatabase(*dm->QZ2DB);
        dm->RepointCompany(InvoiceLedger::core, InvoiceLedger::core, true);
    }

    void close()
    {
        CRMDataModule = nullptr;
        dm.reset();
    }
};

}
