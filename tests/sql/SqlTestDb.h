#pragma once
#include "engine/Catalog.h"
#include "engine/Connection.h"

#include <QStringList>
#include <QVariant>
#include <deque>
#include <memory>

// A small database for the translation tests, reached through sqlite3 or
// libpq directly: it creates tables from catalog entries (with the hidden
// recordid), inserts rows and runs translated SQL. Values come back as
// canonical texts so that both back ends can be compared with one expectation:
// NULL as "NULL", whole numbers without decimals ("12", also for 12.0), other
// reals with at most six decimals ("2.5"), Booleans as "1"/"0", dates and times
// as ISO texts.
class SqlTestDb
{
public:
    virtual ~SqlTestDb() = default;

    // An in-memory SQLite database with the engine's SQL functions.
    static std::unique_ptr<SqlTestDb> sqlite();
    // A fresh schema on the PostgreSQL server named by VANTORELL_PG_HOST/PORT/USER.
    // Returns nullptr and sets error when the server cannot be used.
    static std::unique_ptr<SqlTestDb> postgres(QString *error);
    // True when the environment names a PostgreSQL server for the tests.
    static bool postgresConfigured();

    virtual engine::BackendKind kind() const = 0;
    // Runs a statement; returns false with lastError() set on failure.
    virtual bool exec(const QString &sql, const QVariantList &params = {}) = 0;
    // Runs a query: one entry per row, the row's values joined by '|'.
    virtual bool query(const QString &sql, const QVariantList &params, QStringList *rows) = 0;
    QString lastError() const { return error; }

    // Creates the table (replacing one of that name) and keeps its catalog entry.
    bool createTable(const engine::TableInfo &table);
    // Appends a row; values in field order (fewer values leave the rest NULL).
    bool insert(const QString &table, const QVariantList &values);
    // Finds a table created here, by logical name without regard to case.
    const engine::TableInfo *table(const QString &name) const;
    engine::TableLookup lookup() const;

protected:
    QString error;
    virtual QString columnType(engine::FieldType type) const = 0;
    virtual QString recordIdColumn() const = 0;

private:
    std::deque<engine::TableInfo> tables;
};

// Canonical text of a real (see SqlTestDb).
QString canonicalReal(double value);

// Builds a catalog entry: fields as "Name:Type[:size[:upper]]" (Type one of String,
// Smallint, Integer, AutoInc, Boolean, Float, Currency, Date, Time, DateTime,
// Memo, Blob) and the primary index's fields joined by ';' (may be empty).
engine::TableInfo makeTable(const QString &name, const QStringList &fields, const QString &primary = {},
                            bool caseInsensitivePrimary = false);
