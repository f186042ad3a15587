#pragma once
#include "core/CRMData.h"
#include "core/CompanySchema.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "tests/support/CompanyTestDb.h"

#include <QTest>
#include <initializer_list>
#include <memory>
#include <utility>

// The data module over companies made by the program's own schema code in one
// test database (CompanyTestDb), opened the way Open Company and Create
// Company do: the main session and CRMDB pointed at the database, the
// accounting side copied from the main side (or taken from a link row), then
// the data module re-pointed.
class CRMDataFixture
{
public:
    explicit CRMDataFixture(std::unique_ptr<CompanyTestDb> database) : m_db(std::move(database))
    {
        TolvaVars::ClearVars();
        dm = std::make_unique<TCRMDataModule>();
        dm->CRMSession->close();
        m_db->pointSession(*dm->CRMSession);
        dm->CRMSession->open();
    }
    ~CRMDataFixture()
    {
        dm.reset();
        TolvaVars::ClearVars();
    }

    CompanyTestDb &database() { return *m_db; }
    engine::Database &db() { return m_db->db(); }

    // The 24 tables of a company with this stub (and the stub as core).
    void createCompany(const QString &stub)
    {
        CompanySchema::CompanyDetails d;
        d.name = QStringLiteral("Company ") + stub;
        CompanySchema::createCompanyTables(db(), stub, stub, d);
    }

    // Open Company without an accounts link (creating: Create Company).
    void openCompany(const QString &stub, bool creating = false)
    {
        pointMainDatabase();
        TolvaVars::CurrentFileStub = stub;
        dm->CopyMainToAccounts();
        dm->RepointCompany(stub, TolvaVars::AccountsFileCore, creating);
    }

    // Open Company with the accounts link row of the company's BorvaneLink.
    void openLinkedCompany(const QString &stub)
    {
        pointMainDatabase();
        TolvaVars::CurrentFileStub = stub;
        dm->ConfigureAccountsFromLink(dm->ReadLinkRow());
        dm->RepointCompany(stub, TolvaVars::AccountsFileCore, false);
    }

    // Appends one row to a table of the test database, through the
    // fixture's own session (as another user would).
    static void insert(engine::Database &db, const QString &table,
                       std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        engine::Table t(db, table);
        t.open();
        t.append();
        for (const auto &[name, value] : values)
            t.fieldByName(QString::fromLatin1(name)).setValue(value);
        t.post();
        t.close();
    }
    void insert(const QString &table, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        insert(db(), table, values);
    }

    std::unique_ptr<TCRMDataModule> dm;

private:
    void pointMainDatabase()
    {
        dm->CRMDB->close();
        m_db->pointDatabase(*dm->CRMDB);
        dm->CRMDB->open();
    }

    std::unique_ptr<CompanyTestDb> m_db;
};

// `fx`: a CRMDataFixture on a fresh database of the row's back end.
#define CRMDATA_FIXTURE(fx)                                                                      \
    COMPANY_TEST_DB(fxDatabase_);                                                                \
    std::unique_ptr<CRMDataFixture> fx;                                                          \
    try {                                                                                        \
        fx = std::make_unique<CRMDataFixture>(std::move(fxDatabase_));                           \
    } catch (const EDBISAMEngineError &e_) {                                                     \
        QFAIL(qPrintable(QStringLiteral("engine error %1: %2").arg(e_.ErrorCode).arg(e_.Message))); \
    }

// `fx`: a CRMDataFixture on a fresh folder database, for cases where the back
// end makes no difference.
#define CRMDATA_SQLITE_FIXTURE(fx)                                                               \
    std::unique_ptr<CRMDataFixture> fx;                                                          \
    {                                                                                            \
        QString why_;                                                                            \
        std::unique_ptr<CompanyTestDb> db_ = CompanyTestDb::create(QStringLiteral("sqlite"), &why_); \
        if (!db_)                                                                                \
            QFAIL(qPrintable(why_));                                                             \
        try {                                                                                    \
            fx = std::make_unique<CRMDataFixture>(std::move(db_));                               \
        } catch (const EDBISAMEngineError &e_) {                                                 \
            QFAIL(qPrintable(QStringLiteral("engine error %1: %2").arg(e_.ErrorCode).arg(e_.Message))); \
        }                                                                                        \
    }

// Runs statements, failing the test (not crashing it) on an engine error.
#define CRMDATA_GUARD(...)                                                                       \
    do {                                                                                         \
        try {                                                                                    \
            __VA_ARGS__;                                                                         \
        } catch (const EDBISAMEngineError &e_) {                                                 \
            QFAIL(qPrintable(QStringLiteral("engine error %1: %2").arg(e_.ErrorCode).arg(e_.Message))); \
        }                                                                                        \
    } while (false)
