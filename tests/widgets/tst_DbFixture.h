#pragma once
#include "engine/Database.h"
#include "engine/DataSource.h"
#include "engine/Session.h"
#include "engine/Table.h"

#include <memory>

class CompanyTestDb;

// A database of its own (a folder database unless asked) for one widget test, the fixture
// kit's fresh database (tests/support/CompanyTestDb.h), with the small
// tables the widget tests share.
class DbFixture
{
public:
    // A database of the back end given (CompanyTestDb's rows: "sqlite",
    // "postgres"); throws with the reason, "skip: ..." when the back end is
    // not configured.
    explicit DbFixture(const QString &backend = QStringLiteral("sqlite"));
    ~DbFixture();

    engine::Session &session();
    engine::Database &db() { return *m_db; }
    QString folder() const;

    // "People": ID Integer (primary), Name String 10, City String 10 (code of
    // a row of Cities), Active Boolean, Born Date, Seen DateTime, Notes Memo,
    // Score Float. Row i (from 1) has ID i, Name "Name i", City "C" + (i % 3),
    // Active for even i, Born 2000-01-01 + i days, Score i / 4.
    void createPeople(int rows, const QString &name = QStringLiteral("People"));
    // "Cities": Code String 4 (primary), Title String 20: C0 "Ashford",
    // C1 "Bexley", C2 "Croydon".
    void createCities();

    // An open table of this database and a data source on it.
    engine::Table &open(const QString &table);
    engine::DataSource &source() { return *m_source; }

    // Another user's session on the same folder (its own connection and locks).
    engine::Database &otherUser();

private:
    std::unique_ptr<CompanyTestDb> m_database;
    engine::Database *m_db = nullptr;
    std::unique_ptr<engine::Table> m_table;
    std::unique_ptr<engine::DataSource> m_source;
    std::unique_ptr<engine::Session> m_otherSession;
    std::unique_ptr<engine::Database> m_otherDb;
};

// A database of the back end, or why the test cannot run there.
inline std::unique_ptr<DbFixture> fixtureOn(const QString &backend, QString *why)
{
    try {
        return std::make_unique<DbFixture>(backend);
    } catch (const std::exception &e) {
        *why = QString::fromUtf8(e.what());
        return nullptr;
    }
}

// `var`, a DbFixture of the back end; the test is skipped where the back end
// is not configured.
#define DB_FIXTURE_ON(var, backend)                                                                                    \
    QString why_;                                                                                                      \
    std::unique_ptr<DbFixture> var##_ = fixtureOn(backend, &why_);                                                     \
    if (!var##_) {                                                                                                     \
        if (why_.startsWith(QLatin1String("skip:")))                                                                   \
            QSKIP(qPrintable(why_));                                                                                   \
        QFAIL(qPrintable(why_));                                                                                       \
    }                                                                                                                  \
    DbFixture &var = *var##_
