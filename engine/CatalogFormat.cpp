#include "engine/CatalogFormat.h"
#include "engine/CatalogStore.h"
#include "engine/Connection.h"
#include "engine/Dialect.h"
#include "engine/EngineError.h"
#include "engine/TableSchema.h"
#include "engine/Values.h"
#include "engine/WriteScope.h"

namespace engine::catalog {

namespace {

const QString formatName = QStringLiteral("vantorell$format");

bool hasFormatTable(Connection &c)
{
    const QStringList names = c.tableNames();
    for (const QString &n : names)
        if (n.compare(formatName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The format row; 0 when the table has none.
int formatRow(Connection &c)
{
    auto r = c.select(QStringLiteral("SELECT \"version\" FROM %1").arg(quoteIdentifier(formatName)));
    return r->next() ? int(r->value(0).toLongLong()) : 0;
}

bool catalogHasTables(Connection &c)
{
    auto r = c.select(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(tableName())));
    return r->next() && r->value(0).toLongLong() > 0;
}

QString countFromUnits(const QString &column, BackendKind kind)
{
    return kind == BackendKind::Postgres ? QStringLiteral("CAST(round(%1 * 10000) AS bigint)").arg(column)
                                         : QStringLiteral("CAST(round(%1 * 10000) AS INTEGER)").arg(column);
}

// Format 1 -> 2 for one table: its Currency columns from doubles of units to
// counts of ten-thousandths. PostgreSQL changes the column types in place;
// SQLite (which cannot) builds the table anew under its name with the rows,
// row numbers and auto-increment high-water mark of the old one (and its
// indexes in their current form: true).
bool convertCurrencyColumns(Connection &c, StoredTable &t)
{
    std::vector<const FieldDef *> money;
    for (const FieldDef &f : t.info.fields)
        if (f.type == FieldType::Currency)
            money.push_back(&f);
    if (money.empty())
        return false;
    const QString table = quoteIdentifier(t.info.physicalName);
    if (c.kind() == BackendKind::Postgres) {
        QStringList changes;
        for (const FieldDef *f : money)
            changes << QStringLiteral("ALTER COLUMN %1 TYPE %2 USING %3")
                           .arg(sqlName(f->name), c.columnType(f->type, f->size), countFromUnits(sqlName(f->name), c.kind()));
        c.exec(QStringLiteral("ALTER TABLE %1 %2").arg(table, changes.join(QStringLiteral(", "))));
        return false;
    }
    const QString old = quoteIdentifier(t.info.physicalName + QStringLiteral("$format1"));
    qint64 sequence = -1;
    {
        auto r = c.select(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = $1"), {t.info.physicalName});
        if (r->next())
            sequence = r->value(0).toLongLong();
    }
    c.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(table, old));
    QStringList columns{dialect::recordIdColumn(c.kind())};
    QStringList names{QStringLiteral("\"recordid\"")};
    QStringList values{QStringLiteral("\"recordid\"")};
    for (const FieldDef &f : t.info.fields) {
        columns << sqlName(f.name) + u' ' + c.columnType(f.type, f.size);
        names << sqlName(f.name);
        values << (f.type == FieldType::Currency ? countFromUnits(sqlName(f.name), c.kind()) : sqlName(f.name));
    }
    c.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
    c.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 ORDER BY \"recordid\"")
               .arg(table, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")), old));
    c.exec(QStringLiteral("DROP TABLE %1").arg(old));
    if (sequence >= 0)
        c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = $2 WHERE name = $1 AND seq < $2"),
               {t.info.physicalName, sequence});
    schema::recreateIndexes(c, t);
    return true;
}

// The text columns of a PostgreSQL table that do not compare by character
// codes (made before text columns were created COLLATE "C").
QStringList uncollatedTextColumns(Connection &c, const StoredTable &t)
{
    QStringList columns;
    auto r = c.select(QStringLiteral("SELECT a.attname FROM pg_catalog.pg_attribute a "
                                     "JOIN pg_catalog.pg_collation co ON co.oid = a.attcollation "
                                     "WHERE a.attrelid = CAST($1 AS regclass) AND a.attnum > 0 "
                                     "AND NOT a.attisdropped AND co.collname <> 'C'"),
                      {quoteIdentifier(t.info.physicalName)});
    while (r->next())
        columns << r->value(0).toString();
    return columns;
}

// Whether a case-blind index was built on the back end's own lower()
// rather than the engine's folding (dialect::foldCase).
bool oldCaseBlindIndex(Connection &c, const QString &index)
{
    const bool pg = c.kind() == BackendKind::Postgres;
    auto r = c.select(pg ? QStringLiteral("SELECT pg_catalog.pg_get_indexdef(CAST($1 AS regclass))")
                         : QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = $1"),
                      {pg ? quoteIdentifier(index) : index});
    const QString definition = r->next() ? r->value(0).toString() : QString();
    return definition.contains(QLatin1String("lower("), Qt::CaseInsensitive)
           && !definition.contains(pg ? QLatin1String("und-x-icu") : QLatin1String("vt_lower("), Qt::CaseInsensitive);
}

// Texts compare by character codes and case-blind keys fold every letter
// alike (see dialect::foldCase), as the tables made now have them. A table
// made before keeps columns under the server's collation (PostgreSQL) and
// case-blind indexes on the back end's own lower(), which folds only ASCII
// on SQLite and follows the column's collation on PostgreSQL: their order
// and a query's ORDER BY would disagree. The columns get the "C" collation
// and old case-blind indexes are built again (with the others, so that none
// is built twice) in their current form.
void convertTextOrder(Connection &c, StoredTable &t, bool indexesCurrent)
{
    QStringList columns;
    if (c.kind() == BackendKind::Postgres) {
        const QStringList uncollated = uncollatedTextColumns(c, t);
        for (const FieldDef &f : t.info.fields)
            if (isTextType(f.type) && uncollated.contains(physicalName(f.name)))
                columns << f.name;
    }
    bool rebuild = false;
    for (size_t i = 0; i < t.info.indexes.size() && !indexesCurrent && !rebuild; ++i)
        rebuild = t.info.indexes[i].caseInsensitive && !t.indexNames[i].isEmpty()
                  && oldCaseBlindIndex(c, t.indexNames[i]);
    if (!rebuild && columns.isEmpty())
        return;
    if (rebuild) {
        for (const QString &name : t.indexNames)
            if (!name.isEmpty())
                c.exec(QStringLiteral("DROP INDEX %1").arg(quoteIdentifier(name)));
    }
    if (!columns.isEmpty()) {
        // The indexes left on these columns are built again by the server.
        QStringList changes;
        for (const QString &name : columns) {
            const FieldDef &f = *t.info.field(name);
            changes << QStringLiteral("ALTER COLUMN %1 TYPE %2 COLLATE \"C\"").arg(sqlName(f.name), c.columnType(f.type, f.size));
        }
        c.exec(QStringLiteral("ALTER TABLE %1 %2").arg(quoteIdentifier(t.info.physicalName), changes.join(QStringLiteral(", "))));
    }
    if (!rebuild)
        return;
    try {
        schema::recreateIndexes(c, t);
    } catch (const EDBISAMEngineError &e) {
        if (e.ErrorCode != KeyViolation)
            throw;
        raise(KeyViolation, QStringLiteral("The table %1 holds keys that differ only in the case of letters which a "
                                           "unique index without case now takes as one (%2)")
                                .arg(t.info.logicalName, e.Message));
    }
}

void convertFrom(Connection &c, int format)
{
    for (StoredTable &t : loadAll(c)) {
        const bool rebuilt = format < 2 && convertCurrencyColumns(c, t);
        convertTextOrder(c, t, rebuilt);
    }
}

}

QString formatTableName() { return formatName; }

int storedFormat(Connection &c)
{
    if (!hasFormatTable(c))
        return 1;
    const int v = formatRow(c);
    return v > 0 ? v : 1;
}

void ensureFormat(Connection &c)
{
    if (hasFormatTable(c) && formatRow(c) == CurrentFormat)
        return;
    WriteScope scope(c);
    // Two users opening an old database at once: the second waits here and
    // then finds it converted (SQLite's write transaction already excludes).
    if (c.kind() == BackendKind::Postgres)
        c.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(quoteIdentifier(tableName())));
    c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (\"version\" BIGINT NOT NULL)").arg(quoteIdentifier(formatName)));
    int format = formatRow(c);
    const bool marked = format > 0;
    if (!marked)
        format = catalogHasTables(c) ? 1 : CurrentFormat;
    if (format > CurrentFormat)
        raise(InvalidOperation,
              QStringLiteral("This database was written by a newer version of the program (data format %1); "
                             "this version reads data formats up to %2")
                  .arg(format)
                  .arg(CurrentFormat));
    if (format < CurrentFormat)
        convertFrom(c, format);
    if (marked)
        c.exec(QStringLiteral("UPDATE %1 SET \"version\" = $1").arg(quoteIdentifier(formatName)), {qint64(CurrentFormat)});
    else
        c.exec(QStringLiteral("INSERT INTO %1 (\"version\") VALUES ($1)").arg(quoteIdentifier(formatName)),
               {qint64(CurrentFormat)});
    scope.commit();
}

}
