#pragma once
// A company's ledger tables on one back end, seeded for invoice tests: the
// customer CUST01 (30 due days, identity 57, currency GBP), the sales counter
// at 120, the receivables counter rows 1 and 340, and the invoice document
// number I000000041. Header only: shared by the tests and the helper process.
#include "core/CompanySchema.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "sales/InvoicePosting.h"

#include <QStringList>

namespace InvoiceLedger {

inline const QString core = QStringLiteral("TST");
inline const QString customer = QStringLiteral("CUST01");

inline void createTables(engine::Database &db)
{
    CompanySchema::createCompanyTables(db, QStringLiteral("TST"), core, CompanySchema::CompanyDetails{});
}

inline void append(engine::Database &db, const QString &table, const std::vector<std::pair<QString, QVariant>> &values)
{
    engine::Table t(db, table);
    t.open();
    t.append();
    for (const auto &[field, value] : values)
        t.fieldByName(field).setValue(value);
    t.post();
}

inline void seed(engine::Database &db)
{
    append(db, core + QStringLiteral("RA"), {{QStringLiteral("Customer"), customer},
                                             {QStringLiteral("Company"), QStringLiteral("Acme Ltd")},
                                             {QStringLiteral("Name"), QStringLiteral("Acme Ltd")},
                                             {QStringLiteral("Due Days"), 30.0},
                                             {QStringLiteral("Status"), 57.0},
                                             {QStringLiteral("Currency"), QStringLiteral("GBP")}});
    append(db, core + QStringLiteral("SF"), {{QStringLiteral("High Tran Number"), 120.0}});
    append(db, core + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 1.0}});
    append(db, core + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 340.0}});
    engine::Table docNums(db, QStringLiteral("DocNums"));
    docNums.open();
    docNums.first();
    docNums.next();
    docNums.edit();
    docNums.fieldByName(QStringLiteral("Number")).setValue(QStringLiteral("000000041"));
    docNums.post();
}

// Home GBP (0.6 per euro), reference EUR; tax rates A 17.5%, C 13.5%, the
// others 0; tax names GST and PST.
inline Invoicing::PostingSettings settings(bool dualTax)
{
    Invoicing::PostingSettings s;
    s.core = core;
    s.dualTax = dualTax;
    s.tax1Name = QStringLiteral("GST");
    s.tax2Name = QStringLiteral("PST");
    s.homeCurrency = QStringLiteral("GBP");
    s.referenceCurrency = QStringLiteral("EUR");
    s.currencyRate = 0.6;
    s.taxRates = {175, 0, 135, 0, 0, 0, 0, 0, 0, 0};
    return s;
}

inline Invoicing::InvoiceLine line(int n, const QString &description, double qty, double unit, const QString &vat,
                                   const QString &t2 = QString())
{
    // The total as the edit buffer holds it: quantity times the exact price.
    const engine::Currency price = *engine::Currency::fromDouble(unit);
    return Invoicing::InvoiceLine{n, description, qty, vat, t2, price, price.times(qty)};
}

inline Invoicing::InvoiceDraft draft(const QString &invoice, const QString &currency,
                                     const std::vector<Invoicing::InvoiceLine> &lines)
{
    Invoicing::InvoiceDraft d;
    d.invoice = invoice;
    d.customer = customer;
    d.salesPerson = QStringLiteral("ANN");
    d.reference = QStringLiteral("PO-7");
    d.terms = QStringLiteral("30 DAYS");
    d.currency = currency;
    d.date = QDate(2024, 1, 1);
    d.lines = lines;
    return d;
}

// Every row of a table, all fields as text, in the table's order.
inline QStringList dump(engine::Database &db, const QString &table)
{
    engine::Table t(db, table);
    t.open();
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        QStringList fields;
        for (int i = 0; i < t.fieldCount(); ++i)
            fields << t.field(i).asString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// The tables a save writes.
inline QStringList ledgerState(engine::Database &db)
{
    QStringList all;
    for (const QString &suffix : {QStringLiteral("SI"), QStringLiteral("ST"), QStringLiteral("RT"),
                                  QStringLiteral("SF"), QStringLiteral("RF")})
        all << suffix << dump(db, core + suffix);
    all << QStringLiteral("DocNums") << dump(db, QStringLiteral("DocNums"));
    return all;
}

}
