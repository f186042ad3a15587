#pragma once
// The company tables the tax and currency windows edit, on one back end, and
// the program's own session and database on them (as the data module's
// would be), apart from the fixture's session, which plays another user.
#include "tests/support/CompanyTestDb.h"

#include "core/CompanySchema.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <QVariant>

namespace TaxCurrencyTest {

inline const QString stub = QStringLiteral("CRMData1");

// The company's own tax-code and currency tables (stub + VAT, stub + EU)
// with their seed rows: ten tax codes, and EUR 1, USD 1.2, GBP 0.6.
inline void createTaxAndCurrencyTables(engine::Database &db, const QString &prefix = stub)
{
    for (const CompanySchema::CompanyTable &table : CompanySchema::ledgerTables(prefix))
        if (table.definition.name == prefix + QStringLiteral("VAT") || table.definition.name == prefix + QStringLiteral("EU"))
            CompanySchema::createWithSeedRows(db, table);
}

// The program's session and database on the fixture's database; record
// locks held by another user are given up on quickly.
class ProgramDb
{
public:
    explicit ProgramDb(CompanyTestDb &t) : session(sessionName()), db(session, QStringLiteral("TaxProgramDB"))
    {
        t.pointSession(session);
        t.pointDatabase(db);
        session.setLockRetryCount(2);
        session.setLockWaitTime(20);
        db.open();
    }

    engine::Session session;
    engine::Database db;

private:
    static QString sessionName()
    {
        static int n = 0;
        return QStringLiteral("TaxProgram%1").arg(++n);
    }
};

// The value of a field in the row whose `Code` is code.
inline QVariant valueOf(engine::Database &db, const QString &table, const QString &code, const QString &field)
{
    engine::Table t(db, table);
    t.open();
    const QVariant v = t.lookup(QStringLiteral("Code"), code, field);
    t.close();
    return v;
}

// Holds one row of a table in edit (its record lock) on the fixture's
// session, as another user would, until destroyed.
class HeldRow
{
public:
    HeldRow(engine::Database &db, const QString &table, const QString &code) : m_table(db, table)
    {
        m_table.open();
        QVERIFY(m_table.locate(QStringLiteral("Code"), code));
        m_table.edit();
    }
    ~HeldRow() { m_table.cancel(); }

private:
    engine::Table m_table;
};

// Fresh global settings for each test: home GBP, reference EUR.
inline void homeGbpReferenceEuro()
{
    using namespace TolvaVars;
    ClearVars();
    CurrentFileStub = stub;
    AccountsFileCore = stub;
    BaseCurrency = QStringLiteral("GBP");
    BaseCurrencyName = QStringLiteral("Pound Sterling");
    BaseCurrencySymbol = QString(QChar(0x00A3));
    CoreCurrency = QStringLiteral("EUR");
    CoreCurrencyName = QStringLiteral("Euro");
    CoreCurrencySymbol = QString(QChar(0x20AC));
    CurrencyRate = 0.6;
    CurrencyRateText = QStringLiteral("0.6");
    Tax1Name = QStringLiteral("VAT");
}

}
