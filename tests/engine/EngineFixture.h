#pragma once
#include "engine/Database.h"
#include "engine/FieldDefs.h"
#include "engine/Session.h"

#include <memory>

class CompanyTestDb;

// One database on one back end for an engine test: the fresh database of the
// fixture kit (tests/support/CompanyTestDb.h), plus another user's session on
// it and the arguments that lead a helper process there. Every engine test is
// data-driven with one row per back end (addBackendRows) and starts with
// ENGINE_FIXTURE(fx). Without VANTORELL_PG_PORT the postgres rows skip; with
// it set, a server that cannot be used fails them.
namespace engine {
class Connection;
}

class EngineFixture
{
public:
    ~EngineFixture();

    static void addBackendRows();
    // nullptr with *why set ("skip: ..." to skip, else the failure).
    static std::unique_ptr<EngineFixture> create(const QString &backend, QString *why);

    QString backend() const;
    engine::Session &session();
    engine::Database &db();

    // Another session on the same database (as another user would have it).
    engine::Database &otherUser();
    // How a helper process reaches the same database: "sqlite <folder>" or
    // "postgres <database>".
    QStringList locationArguments() const;
    // A back-end connection of its own to the same database, below the
    // engine's datasets and catalog (to look at or lay out what is stored).
    std::unique_ptr<engine::Connection> rawConnection() const;

    // A Session whose remote or local settings reach the same place.
    static void configure(engine::Session &session, const QString &backend);

private:
    EngineFixture() = default;

    std::unique_ptr<CompanyTestDb> m_database;
    std::unique_ptr<engine::Session> m_otherSession;
    std::unique_ptr<engine::Database> m_otherDb;
};

#define ENGINE_FIXTURE(fx)                                                     \
    QFETCH(QString, backend);                                                  \
    std::unique_ptr<EngineFixture> fx;                                         \
    {                                                                          \
        QString why_;                                                          \
        fx = EngineFixture::create(backend, &why_);                            \
        if (!fx && why_.startsWith(QLatin1String("skip: ")))                   \
            QSKIP(qPrintable(why_.mid(6)));                                    \
        if (!fx)                                                               \
            QFAIL(qPrintable(why_));                                           \
    }

// Field and table definitions for tests.
namespace fixture {
engine::FieldDef field(const QString &name, engine::FieldType type, int size = 0);
engine::IndexDef index(const QString &name, const QString &fields, bool unique = false, bool nocase = false);
engine::IndexDef primary(const QString &fields, bool nocase = false);
}
