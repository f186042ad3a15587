/*
 * Keeps one catalog row per table, with the fields and indexes packed as JSON, and turns rows into
 * StoredTable values and back. ensure() has to run before the rest, as it creates the catalog, the
 * structure version row and, on PostgreSQL, the missing counters. insert(), update() and remove()
 * each end by changing the structure version, so whoever kept the old token can tell that
 * definitions have changed. AutoInc counters live in one sequence per table on PostgreSQL and in
 * the lastautoinc column otherwise; moving them leaves the version alone.
 */
#include "engine/CatalogStore.h"
#include "engine/CatalogFormat.h"
#include "engine/Connection.h"
#include "engine/EngineError.h"
#include "engine/Values.h"

#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace engine::catalog {

namespace {
const QString catalogName = QStringLiteral("vantorell$catalog");
const QString versionName = QStringLiteral("vantorell$structure");

bool usesSequences(const Connection &c) { return c.kind() == BackendKind::Postgres; }

// The PostgreSQL sequence of a table's AutoInc counter, quoted.
QString sequenceName(qint64 id) { return quoteIdentifier(QStringLiteral("vantorell$autoinc%1").arg(id)); }

// The first nextval gives last + 1: a last of 41 starts the sequence at 42, and 0 or a negative
// last starts it at 1. MINVALUE 0 is there so that setLastAutoInc() can put the counter back to 0,
// which the default minimum of 1 would refuse.
void createSequence(Connection &c, qint64 id, qint64 last)
{
    const QString seq = sequenceName(id);
    // Ids can come back, since insert() takes the highest one plus 1, so a sequence left under
    // this name is replaced rather than continued.
    c.exec(QStringLiteral("DROP SEQUENCE IF EXISTS %1").arg(seq));
    c.exec(QStringLiteral("CREATE SEQUENCE %1 AS bigint MINVALUE 0 START WITH %2").arg(seq).arg(std::max<qint64>(last, 0) + 1));
}

// The shift leaves 62 bits, so the token lies between 1 and 2^62: it fits a BIGINT and is never 0,
// the answer of structureVersion() for a missing row. The update relies on the row that ensure()
// writes.
void changeVersion(Connection &c)
{
    // A random token rather than a count: a change rolled back leaves the
    // old token, and no later change can bring back the undone one.
    const qint64 token = qint64(QRandomGenerator::global()->generate64() >> 2) + 1;
    c.exec(QStringLiteral("UPDATE %1 SET \"version\" = $1 WHERE \"id\" = 1").arg(quoteIdentifier(versionName)), {token});
}

// fromRow() reads these by position, from 0 for id to 7 for nextindex, so the two must change
// together. The "name" column is left out because the physical name is derived from the logical
// one.
QString columns()
{
    return QStringLiteral("\"id\", \"logicalname\", \"description\", \"userversion\", \"lastautoinc\", "
                          "\"fields\", \"indexes\", \"nextindex\"");
}

// The value is converted to the field's type first, so the kind of JSON value depends on that type
// and not on what the caller's variant held. No default becomes JSON null.
QJsonValue defaultToJson(const QVariant &v, FieldType type)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue();
    const QVariant typed = toFieldValue(v, type);
    // JSON strings cannot carry arbitrary bytes; base64 is plain ASCII and passes through Latin-1
    // unchanged in both directions.
    if (type == FieldType::Blob)
        return QString::fromLatin1(typed.toByteArray().toBase64());
    if (type == FieldType::Boolean)
        return typed.toBool();
    // A JSON number with a fraction is a double, which cannot hold an amount such as 0.1 exactly.
    if (type == FieldType::Currency)
        return variantText(typed);   // exact
    if (type == FieldType::Float)
        return typed.toDouble();
    if (type == FieldType::Smallint || type == FieldType::Integer || type == FieldType::AutoInc)
        return typed.toInt();
    // Types that reach this line, like Currency above, depend on toFieldValue() being able to read
    // back what variantText() writes.
    return variantText(typed);
}

QVariant defaultFromJson(const QJsonValue &v, FieldType type)
{
    // A missing key reads as undefined, so an entry without "default" loads as a field without
    // one.
    if (v.isNull() || v.isUndefined())
        return QVariant();
    if (type == FieldType::Blob)
        return QByteArray::fromBase64(v.toString().toLatin1());
    return toFieldValue(v.toVariant(), type);
}

QString fieldsToJson(const std::vector<FieldDef> &fields)
{
    QJsonArray a;
    for (const FieldDef &f : fields) {
        QJsonObject o;
        o[QStringLiteral("name")] = f.name;
        // Stored by name, so the numeric values of FieldType may change without altering old rows;
        // a name that fieldTypeFromName() does not know makes the row fail to load.
        o[QStringLiteral("type")] = fieldTypeName(f.type);
        o[QStringLiteral("size")] = f.size;
        o[QStringLiteral("required")] = f.required;
        o[QStringLiteral("upper")] = f.upperCase;
        o[QStringLiteral("default")] = defaultToJson(f.defaultValue, f.type);
        o[QStringLiteral("description")] = f.description;
        a.append(o);
    }
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

std::vector<FieldDef> fieldsFromJson(const QString &text)
{
    std::vector<FieldDef> fields;
    const QJsonArray a = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &v : a) {
        const QJsonObject o = v.toObject();
        FieldDef f;
        f.name = o.value(QStringLiteral("name")).toString();
        // The type has to be known before the default is read, because it decides how that is
        // decoded. An unknown name raises, and one such field stops loadAll() for the whole
        // catalog.
        if (!fieldTypeFromName(o.value(QStringLiteral("type")).toString(), &f.type))
            raise(InvalidOperation, QStringLiteral("Damaged catalog entry for field %1").arg(f.name));
        f.size = o.value(QStringLiteral("size")).toInt();
        f.required = o.value(QStringLiteral("required")).toBool();
        f.upperCase = o.value(QStringLiteral("upper")).toBool();
        f.defaultValue = defaultFromJson(o.value(QStringLiteral("default")), f.type);
        f.description = o.value(QStringLiteral("description")).toString();
        fields.push_back(f);
    }
    return fields;
}

// Entry i of physical is the database's own name for index i. When that list is shorter, the
// remaining indexes get an empty name: three indexes with one name store that name and two empty
// strings.
QString indexesToJson(const std::vector<IndexDef> &indexes, const std::vector<QString> &physical)
{
    QJsonArray a;
    for (size_t i = 0; i < indexes.size(); ++i) {
        const IndexDef &x = indexes[i];
        QJsonObject o;
        o[QStringLiteral("name")] = x.name;
        o[QStringLiteral("fields")] = x.fields;
        o[QStringLiteral("primary")] = x.primary;
        o[QStringLiteral("unique")] = x.unique;
        o[QStringLiteral("nocase")] = x.caseInsensitive;
        o[QStringLiteral("descending")] = x.descending;
        o[QStringLiteral("compression")] = x.compression;
        o[QStringLiteral("physical")] = i < physical.size() ? physical[i] : QString();
        a.append(o);
    }
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// Appends to info.indexes and indexNames in the same pass, which keeps them equal in length and
// position. Nothing is cleared first, so t must start without indexes.
void indexesFromJson(const QString &text, StoredTable &t)
{
    const QJsonArray a = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &v : a) {
        const QJsonObject o = v.toObject();
        IndexDef x;
        x.name = o.value(QStringLiteral("name")).toString();
        x.fields = o.value(QStringLiteral("fields")).toString();
        x.primary = o.value(QStringLiteral("primary")).toBool();
        x.unique = o.value(QStringLiteral("unique")).toBool();
        x.caseInsensitive = o.value(QStringLiteral("nocase")).toBool();
        x.descending = o.value(QStringLiteral("descending")).toBool();
        x.compression = o.value(QStringLiteral("compression")).toString();
        t.info.indexes.push_back(x);
        t.indexNames.push_back(o.value(QStringLiteral("physical")).toString());
    }
}

// Reads the row the set stands on, so next() must have returned true before the call.
StoredTable fromRow(RowSet &r)
{
    StoredTable t;
    t.id = r.value(0).toLongLong();
    t.info.logicalName = r.value(1).toString();
    t.info.physicalName = physicalName(t.info.logicalName);
    t.info.description = r.value(2).toString();
    t.info.userVersion = int(r.value(3).toLongLong());
    // Where sequences are used, nothing here writes this column after insert(), so it falls behind
    // as numbers are drawn; lastAutoInc() gives the current value.
    t.info.lastAutoInc = r.value(4).toLongLong();
    t.info.fields = fieldsFromJson(r.value(5).toString());
    indexesFromJson(r.value(6).toString(), t);
    t.nextIndexNumber = int(r.value(7).toLongLong());
    return t;
}
}

QString tableName() { return catalogName; }

bool isEngineTable(const QString &physical)
{
    return physical.compare(catalogName, Qt::CaseInsensitive) == 0
           || physical.compare(versionName, Qt::CaseInsensitive) == 0
           || physical.compare(formatTableName(), Qt::CaseInsensitive) == 0;
}

// CREATE TABLE IF NOT EXISTS can still fail on the server when another
// session makes the same table at that moment (two users opening a new
// database at once): the table is there then, which is all that was wanted.
static void createIfMissing(Connection &c, const QString &name, const QString &columns)
{
    try {
        c.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoteIdentifier(name), columns));
    } catch (const EDBISAMEngineError &) {
        // After an error PostgreSQL refuses further statements in the same transaction, so the
        // check below could not run there.
        if (c.inTransaction())
            throw;
        const QStringList tables = c.tableNames();
        if (std::none_of(tables.begin(), tables.end(),
                         [&](const QString &t) { return t.compare(name, Qt::CaseInsensitive) == 0; }))
            throw;
    }
}

void ensure(Connection &c)
{
    // "name" holds the lower-case physical name, so its UNIQUE constraint works without regard to
    // case: CRMData1EV and crmdata1ev both store crmdata1ev, and the second is refused.
    createIfMissing(c, catalogName,
                    QStringLiteral("\"id\" BIGINT PRIMARY KEY, \"name\" TEXT NOT NULL UNIQUE, "
                                   "\"logicalname\" TEXT NOT NULL, \"description\" TEXT, \"userversion\" BIGINT, "
                                   "\"lastautoinc\" BIGINT NOT NULL, \"fields\" TEXT NOT NULL, \"indexes\" TEXT NOT NULL, "
                                   "\"nextindex\" BIGINT NOT NULL"));
    const QString version = quoteIdentifier(versionName);
    createIfMissing(c, versionName, QStringLiteral("\"id\" INTEGER PRIMARY KEY, \"version\" BIGINT NOT NULL"));
    // Written only when missing: opening a database must not wait for another user's writes.
    bool haveVersion = false;
    {
        auto r = c.select(QStringLiteral("SELECT 1 FROM %1 WHERE \"id\" = 1").arg(version));
        haveVersion = r->next();
    }
    // Two sessions may both find the row missing; the later insert then does nothing instead of
    // failing on the primary key.
    if (!haveVersion)
        c.exec(QStringLiteral("INSERT INTO %1 (\"id\", \"version\") VALUES (1, 1) ON CONFLICT DO NOTHING").arg(version));
    if (usesSequences(c)) {
        // Tables made before their counters were sequences get one that
        // continues from the stored last value.
        std::vector<std::pair<qint64, qint64>> missing;
        {
            // to_regclass gives NULL for an unknown name, where a cast to regclass would raise.
            // The name must be built just as sequenceName() builds it: if they differed, each
            // opening would take the counters for missing and start them again from the old stored
            // value.
            auto r = c.select(QStringLiteral("SELECT \"id\", \"lastautoinc\" FROM %1 WHERE to_regclass("
                                             "quote_ident('vantorell$autoinc' || \"id\")) IS NULL")
                                  .arg(quoteIdentifier(catalogName)));
            // Collected first, so that no result is open on the connection while createSequence()
            // runs its statements.
            while (r->next())
                missing.emplace_back(r->value(0).toLongLong(), r->value(1).toLongLong());
        }
        for (const auto &[id, last] : missing)
            createSequence(c, id, last);
    }
}

QString structureVersionSql()
{
    static const QString sql =
        QStringLiteral("SELECT \"version\" FROM %1 WHERE \"id\" = 1").arg(quoteIdentifier(versionName));
    return sql;
}

// Tokens are random, so they can only be compared for equality; a larger one is not a later one.
qint64 structureVersion(Connection &c)
{
    auto r = c.selectRepeated(structureVersionSql());
    return r->next() ? r->value(0).toLongLong() : 0;
}

std::optional<StoredTable> load(Connection &c, const QString &logicalName)
{
    auto r = c.select(QStringLiteral("SELECT %1 FROM %2 WHERE \"name\" = $1").arg(columns(), quoteIdentifier(catalogName)),
                      {physicalName(logicalName)});
    if (!r->next())
        return std::nullopt;
    return fromRow(*r);
}

// The rows are read in full before returning, so a caller may alter tables while walking the list,
// as convertFrom() does.
std::vector<StoredTable> loadAll(Connection &c)
{
    std::vector<StoredTable> all;
    auto r = c.select(QStringLiteral("SELECT %1 FROM %2 ORDER BY \"name\"").arg(columns(), quoteIdentifier(catalogName)));
    while (r->next())
        all.push_back(fromRow(*r));
    return all;
}

// Sets t.id and the physical name as well, so the caller's object matches the stored row
// afterwards.
void insert(Connection &c, StoredTable &t)
{
    // An empty catalog gives 0 + 1 = 1; ids 1, 2 and 5 give 6.
    auto r = c.select(QStringLiteral("SELECT COALESCE(MAX(\"id\"), 0) + 1 FROM %1").arg(quoteIdentifier(catalogName)));
    t.id = r->next() ? r->value(0).toLongLong() : 1;
    r.reset();
    t.info.physicalName = physicalName(t.info.logicalName);
    c.exec(QStringLiteral("INSERT INTO %1 (\"id\", \"name\", \"logicalname\", \"description\", \"userversion\", "
                          "\"lastautoinc\", \"fields\", \"indexes\", \"nextindex\") "
                          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)")
               .arg(quoteIdentifier(catalogName)),
           {t.id, t.info.physicalName, t.info.logicalName, t.info.description, qint64(t.info.userVersion),
            t.info.lastAutoInc, fieldsToJson(t.info.fields), indexesToJson(t.info.indexes, t.indexNames),
            qint64(t.nextIndexNumber)});
    if (usesSequences(c))
        createSequence(c, t.id, t.info.lastAutoInc);
    changeVersion(c);
}

// The row is found by id, so a table can be renamed while its id, and the sequence named after it,
// stay the same.
void update(Connection &c, const StoredTable &t)
{
    // lastautoinc is left out because t may hold an older count: if it was loaded at 10 and
    // inserts have since reached 15, writing 10 back would hand out 11 again.
    c.exec(QStringLiteral("UPDATE %1 SET \"name\" = $2, \"logicalname\" = $3, \"description\" = $4, "
                          "\"userversion\" = $5, \"fields\" = $6, \"indexes\" = $7, \"nextindex\" = $8 "
                          "WHERE \"id\" = $1")
               .arg(quoteIdentifier(catalogName)),
           {t.id, physicalName(t.info.logicalName), t.info.logicalName, t.info.description,
            qint64(t.info.userVersion), fieldsToJson(t.info.fields), indexesToJson(t.info.indexes, t.indexNames),
            qint64(t.nextIndexNumber)});
    changeVersion(c);
}

// Removes the catalog row and the counter only; the table with the data is not dropped here.
void remove(Connection &c, qint64 id)
{
    c.exec(QStringLiteral("DELETE FROM %1 WHERE \"id\" = $1").arg(quoteIdentifier(catalogName)), {id});
    if (usesSequences(c))
        c.exec(QStringLiteral("DROP SEQUENCE IF EXISTS %1").arg(sequenceName(id)));
    changeVersion(c);
}

// True where a rollback also takes back the number drawn. nextval is not undone by a rollback, so
// a sequence leaves a gap instead.
bool autoIncIsTransactional(const Connection &c) { return !usesSequences(c); }

// Each path lets the database move the counter and confirm the new value in one statement; a
// separate read and write would let two sessions draw the same number.
qint64 nextAutoInc(Connection &c, qint64 id)
{
    if (usesSequences(c)) {
        auto r = c.select(QStringLiteral("SELECT nextval($1::regclass)"), {sequenceName(id)});
        if (!r->next())
            raise(TableMissing, QStringLiteral("The table is no longer in the catalog"));
        return r->value(0).toLongLong();
    }
    // The value this connection stored last is most likely still the
    // stored one: moving the counter on from it when it is (compare and
    // set) costs a plain update, where reading the counter back costs the
    // catalog row's every column. Any other value (another user's insert, a
    // rollback, a value raised) fails the comparison and is read afresh.
    thread_local QHash<std::pair<const Connection *, qint64>, qint64> lastStored;
    // The connection is part of the key because one thread may use several. An entry is only a
    // guess that the update checks, so one left by a closed connection whose address is used again
    // cannot produce a wrong number.
    const auto key = std::make_pair(static_cast<const Connection *>(&c), id);
    const auto known = lastStored.constFind(key);
    if (known != lastStored.cend()) {
        static const QString step = QStringLiteral("UPDATE %1 SET \"lastautoinc\" = $3 WHERE \"id\" = $1 AND "
                                                   "\"lastautoinc\" = $2")
                                        .arg(quoteIdentifier(catalogName));
        // With 7 remembered, the update writes 8 only if the row still holds 7. One changed row
        // means 8 is ours; none means the counter moved or the row is gone, and the draw below
        // tells which.
        const qint64 value = *known + 1;
        if (c.exec(step, {id, *known, value}) == 1) {
            lastStored[key] = value;
            return value;
        }
    }
    static const QString draw = QStringLiteral("UPDATE %1 SET \"lastautoinc\" = \"lastautoinc\" + 1 WHERE \"id\" = $1 "
                                               "RETURNING \"lastautoinc\"")
                                    .arg(quoteIdentifier(catalogName));
    auto r = c.select(draw, {id});
    if (!r->next())
        raise(TableMissing, QStringLiteral("The table is no longer in the catalog"));
    const qint64 value = r->value(0).toLongLong();
    // SQLite keeps a statement active until it is stepped past its last row or reset, and outside
    // a transaction the change is committed only then.
    while (r->next()) {
    }
    // Keeps the map from growing without limit; forgetting everything costs each table one slower
    // draw.
    if (lastStored.size() >= 256)
        lastStored.clear();
    lastStored.insert(key, value);
    return value;
}

// Only ever moves the counter up: from 10, a value of 25 makes the next number 26, while 7 changes
// nothing.
void raiseAutoInc(Connection &c, qint64 id, qint64 value)
{
    if (usesSequences(c)) {
        // Sequences have no compare-and-set: a value drawn by another
        // session at this very moment may be passed over (never reused).
        c.select(QStringLiteral("SELECT setval($1::regclass, $2) FROM %1 WHERE "
                                "CASE WHEN is_called THEN last_value ELSE last_value - 1 END < $2")
                     .arg(sequenceName(id)),
                 {sequenceName(id), value});
        return;
    }
    c.exec(QStringLiteral("UPDATE %1 SET \"lastautoinc\" = $2 WHERE \"id\" = $1 AND \"lastautoinc\" < $2")
               .arg(quoteIdentifier(catalogName)),
           {id, value});
}

// Unlike raiseAutoInc() this can also lower the counter, after which numbers already given out are
// drawn again.
void setLastAutoInc(Connection &c, qint64 id, qint64 value)
{
    if (usesSequences(c)) {
        // The third argument marks the value as used, so 0 makes the next number 1. Negative
        // values become 0, the sequence's minimum.
        c.select(QStringLiteral("SELECT setval($1::regclass, $2, true)"), {sequenceName(id), std::max<qint64>(value, 0)});
        return;
    }
    c.exec(QStringLiteral("UPDATE %1 SET \"lastautoinc\" = $2 WHERE \"id\" = $1").arg(quoteIdentifier(catalogName)),
           {id, value});
}

qint64 lastAutoInc(Connection &c, qint64 id)
{
    if (usesSequences(c)) {
        // A sequence not yet drawn from holds its start value with is_called false: started at 42,
        // it reports 41 as the last number, and 42 after the first nextval.
        auto r = c.select(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE last_value - 1 END FROM %1")
                              .arg(sequenceName(id)));
        return r->next() ? r->value(0).toLongLong() : 0;
    }
    auto r = c.select(QStringLiteral("SELECT \"lastautoinc\" FROM %1 WHERE \"id\" = $1").arg(quoteIdentifier(catalogName)),
                      {id});
    if (!r->next())
        raise(TableMissing, QStringLiteral("The table is no longer in the catalog"));
    return r->value(0).toLongLong();
}

}
