/*
 * Runs SQL on sqlite3 or libpq directly and turns every result into canonical text, so that one
 * expected string fits both back ends. The shared part builds catalog entries with makeTable(),
 * creates tables from them and composes INSERT statements; two private classes supply column
 * types, parameter binding and result reading. createTable() must precede insert(), which needs
 * the stored entry to name the columns. SQL uses $1, $2 and so on for both back ends, and a failed
 * statement leaves its message in the shared error field.
 */
#include "tests/sql/SqlTestDb.h"
#include "engine/Values.h"
#include "engine/sql/SqliteFunctions.h"
#include "tests/support/TestServer.h"

#include <QDate>
#include <QTime>
#include <cmath>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

using engine::FieldType;

// Makes reals comparable as text despite rounding noise: 0.1 + 0.2 is formatted as "0.300000" and
// becomes "0.3", while 12.0 takes the integer path and becomes "12".
QString canonicalReal(double value)
{
    // The bound of 1e15 keeps the conversion to qint64 well inside its range. Going through an
    // integer also turns -0.0 into "0".
    if (std::fabs(value - std::round(value)) < 1e-9 && std::fabs(value) < 1e15)
        return QString::number(qint64(std::llround(value)));
    QString s = QString::number(value, 'f', 6);
    while (s.endsWith(u'0'))
        s.chop(1);
    return s;
}

// Splits each text at the colons. "SchedName:String:30:upper" gives an upper-case String field of
// size 30; "Date:Float" has no third or fourth part, so value() yields empty texts, the size
// becomes 0 and upperCase false. A field name therefore can't contain a colon.
engine::TableInfo makeTable(const QString &name, const QStringList &fields, const QString &primary,
                            bool caseInsensitivePrimary)
{
    static const std::pair<const char *, FieldType> types[] = {
        {"String", FieldType::String}, {"Smallint", FieldType::Smallint}, {"Integer", FieldType::Integer},
        {"AutoInc", FieldType::AutoInc}, {"Boolean", FieldType::Boolean}, {"Float", FieldType::Float},
        {"Currency", FieldType::Currency}, {"Date", FieldType::Date}, {"Time", FieldType::Time},
        {"DateTime", FieldType::DateTime}, {"Memo", FieldType::Memo}, {"Blob", FieldType::Blob}};
    engine::TableInfo t;
    t.logicalName = name;
    t.physicalName = engine::physicalName(name);
    for (const QString &text : fields) {
        const QStringList parts = text.split(u':');
        engine::FieldDef f;
        f.name = parts.value(0);
        // The type word is matched with its exact letter case. A word that is not in the list
        // leaves the type that FieldDef starts with.
        for (const auto &[word, type] : types)
            if (parts.value(1) == QLatin1String(word))
                f.type = type;
        f.size = parts.value(2).toInt();
        f.upperCase = parts.value(3) == QLatin1String("upper");
        t.fields.push_back(f);
    }
    // Without primary fields the entry gets no index at all, and code that reads indexes[0] must
    // not be used on it.
    if (!primary.isEmpty()) {
        engine::IndexDef i;
        i.fields = primary;
        i.primary = true;
        i.unique = true;
        i.caseInsensitive = caseInsensitivePrimary;
        t.indexes.push_back(i);
    }
    return t;
}

// Only names and types reach the database. Sizes, upper-casing and indexes stay in the catalog
// entry, so neither back end enforces a unique key or an order; the translated SQL has to bring
// these about.
bool SqlTestDb::createTable(const engine::TableInfo &table)
{
    QStringList columns{recordIdColumn()};
    for (const engine::FieldDef &f : table.fields)
        columns << engine::sqlName(f.name) + u' ' + columnType(f.type);
    if (!exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(engine::sqlName(table.logicalName))))
        return false;
    if (!exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(engine::sqlName(table.logicalName), columns.join(u", "))))
        return false;
    // The entry is kept only after both statements succeeded, so insert() can't find a table that
    // was not created. A deque keeps its elements in place on push_back, so pointers from table()
    // stay valid while more tables are added.
    tables.push_back(table);
    return true;
}

// Positions in the list match positions in the table's fields, so it must not be longer than the
// field list. The hidden recordid is never named, which leaves its numbering to the database. Two
// values give "VALUES ($1, $2)".
bool SqlTestDb::insert(const QString &name, const QVariantList &values)
{
    const engine::TableInfo *t = table(name);
    if (!t) {
        error = QStringLiteral("no table ") + name;
        return false;
    }
    QStringList columns;
    QStringList marks;
    QVariantList stored = values;
    for (qsizetype i = 0; i < values.size(); ++i) {
        columns << engine::sqlName(t->fields[size_t(i)].name);
        marks << QStringLiteral("$%1").arg(i + 1);
        // Currency is kept as a whole count of ten-thousandths, so 2 units become 20000 before
        // binding. The change is made in the copy; the caller's list stays as it was.
        if (t->fields[size_t(i)].type == engine::FieldType::Currency)   // amounts given in units
            stored[i] = engine::toStoredValue(engine::currencyOf(values.at(i)));
    }
    return exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(engine::sqlName(t->logicalName), columns.join(u", "), marks.join(u", ")),
                stored);
}

const engine::TableInfo *SqlTestDb::table(const QString &name) const
{
    for (const engine::TableInfo &t : tables)
        if (t.logicalName.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

engine::TableLookup SqlTestDb::lookup() const
{
    // The returned function holds this object's address, so it must not be called after the
    // database is destroyed.
    return [this](const QString &name) { return table(name); };
}

bool SqlTestDb::postgresConfigured()
{
    return TestServer::configured();
}

namespace {

// Each object owns its own connection, and a ":memory:" database belongs to one connection alone.
// Everything created in it vanishes when the destructor closes it.
class SqliteDb : public SqlTestDb
{
public:
    SqliteDb()
    {
        sqlite3_open(":memory:", &db);
        // SQLite registers functions per connection, so this has to happen for every new object
        // before translated SQL that uses them is prepared.
        engine::registerSqliteFunctions(db);
    }
    ~SqliteDb() override { sqlite3_close(db); }

    engine::BackendKind kind() const override { return engine::BackendKind::Sqlite; }

    bool exec(const QString &sql, const QVariantList &params) override { return run(sql, params, nullptr); }

    bool query(const QString &sql, const QVariantList &params, QStringList *rows) override
    {
        rows->clear();
        return run(sql, params, rows);
    }

protected:
    QString columnType(FieldType type) const override
    {
        // Dates, times, strings and memos fall through to TEXT. ISO dates written as text sort and
        // compare in calendar order, so "2024-03-05" is less than "2024-03-10" without a date
        // type.
        switch (type) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::AutoInc:
        case FieldType::Boolean:
            return QStringLiteral("INTEGER");
        case FieldType::Float:
            return QStringLiteral("REAL");
        case FieldType::Currency:
            return QStringLiteral("INTEGER");   // ten-thousandths, as the engine stores them
        case FieldType::Blob:
            return QStringLiteral("BLOB");
        default:
            return QStringLiteral("TEXT");
        }
    }
    // An INTEGER PRIMARY KEY is SQLite's own row number. Left out of an INSERT it gets the next
    // number, so ordering by it gives insertion order.
    QString recordIdColumn() const override { return QStringLiteral("\"recordid\" INTEGER PRIMARY KEY"); }

private:
    sqlite3 *db = nullptr;

    // The message is copied before sqlite3_finalize(), since a later SQLite call may replace it.
    // After a failed prepare the statement is null, which sqlite3_finalize() accepts.
    bool fail(sqlite3_stmt *stmt)
    {
        error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        return false;
    }

    bool run(const QString &sql, const QVariantList &params, QStringList *rows)
    {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK)
            return fail(stmt);
        for (qsizetype i = 0; i < params.size(); ++i) {
            // SQLite treats "$1" as a name and numbers parameters by first appearance: in "b = $2
            // AND a = $1" the index of $2 is 1. Binding by position would swap the two, so the
            // index is looked up. An index of 0 means the SQL doesn't use that parameter, and it
            // is skipped.
            const int index = sqlite3_bind_parameter_index(stmt, QStringLiteral("$%1").arg(i + 1).toUtf8().constData());
            if (index > 0)
                bind(stmt, index, params[i]);
        }
        while (true) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                return fail(stmt);
            // A statement run without a result list is still stepped to the end, because it takes
            // effect, and reports its errors, only while stepping.
            if (!rows)
                continue;
            QStringList values;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // The type is that of the stored value, not of the column. Booleans are stored as
                // 0 or 1 and so already have their canonical form.
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_NULL:
                    values << QStringLiteral("NULL");
                    break;
                case SQLITE_INTEGER:
                    values << QString::number(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    values << canonicalReal(sqlite3_column_double(stmt, c));
                    break;
                default:
                    values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)));
                }
            }
            *rows << values.join(u'|');
        }
        sqlite3_finalize(stmt);
        return true;
    }

    // NULL is decided by a missing type, not by isNull(). Types without a case of their own are
    // bound as their text.
    static void bind(sqlite3_stmt *stmt, int index, const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(stmt, index);
            break;
        case QMetaType::Bool:
            sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
            sqlite3_bind_double(stmt, index, v.toDouble());
            break;
        case QMetaType::QDate:
            bindText(stmt, index, v.toDate().toString(Qt::ISODate));
            break;
        case QMetaType::QTime:
            bindText(stmt, index, v.toTime().toString(QStringLiteral("HH:mm:ss")));
            break;
        default:
            bindText(stmt, index, v.toString());
        }
    }
    static void bindText(sqlite3_stmt *stmt, int index, const QString &s)
    {
        const QByteArray b = s.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The array is gone when this method
        // returns, well before the statement is stepped.
        sqlite3_bind_text(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
};

// Takes over the connection and closes it at the end. start() must succeed before tables are
// created: it sets the schema they go into and the collation that columnType() appends.
class PostgresDb : public SqlTestDb
{
public:
    explicit PostgresDb(PGconn *connection) : conn(connection) {}
    ~PostgresDb() override
    {
        // The schema has to go while the connection is still open; CASCADE takes its tables along.
        // A failure here is ignored.
        if (!schema.isEmpty())
            exec(QStringLiteral("DROP SCHEMA \"%1\" CASCADE").arg(schema), {});
        PQfinish(conn);
    }

    bool start()
    {
        static int counter = 0;
        // The process id separates test programs running at once, and the counter separates
        // databases within one program: process 4321 gets sqltest_4321_1, then sqltest_4321_2.
        schema = QStringLiteral("sqltest_%1_%2").arg(getpid()).arg(++counter);
        if (!exec(QStringLiteral("CREATE SCHEMA \"%1\"").arg(schema), {}))
            return false;
        // With only this schema on the path, unqualified table names are created and found here,
        // not in the server's public schema.
        if (!exec(QStringLiteral("SET search_path TO \"%1\"").arg(schema), {}))
            return false;
        // Texts get a linguistic collation where the server has one, so that the
        // tests show the translation ordering by character codes whatever the
        // server's own locale is.
        QStringList found;
        if (!query(QStringLiteral("SELECT collname FROM pg_collation WHERE collname = 'und-x-icu'"), {}, &found))
            return false;
        if (!found.isEmpty())
            textCollation = QStringLiteral(" COLLATE \"und-x-icu\"");
        return true;
    }

    engine::BackendKind kind() const override { return engine::BackendKind::Postgres; }

    bool exec(const QString &sql, const QVariantList &params) override { return run(sql, params, nullptr); }

    bool query(const QString &sql, const QVariantList &params, QStringList *rows) override
    {
        rows->clear();
        return run(sql, params, rows);
    }

protected:
    QString columnType(FieldType type) const override
    {
        switch (type) {
        case FieldType::Smallint:
            return QStringLiteral("smallint");
        case FieldType::Integer:
        case FieldType::AutoInc:
            return QStringLiteral("integer");
        case FieldType::Boolean:
            return QStringLiteral("boolean");
        case FieldType::Float:
            return QStringLiteral("double precision");
        case FieldType::Currency:
            return QStringLiteral("bigint");
        case FieldType::Date:
            return QStringLiteral("date");
        case FieldType::Time:
            return QStringLiteral("time");
        case FieldType::DateTime:
            return QStringLiteral("timestamp");
        case FieldType::Blob:
            return QStringLiteral("bytea");
        default:
            return QStringLiteral("text") + textCollation;
        }
    }
    QString recordIdColumn() const override
    {
        return QStringLiteral("\"recordid\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    }

private:
    PGconn *conn;
    QString schema;
    QString textCollation;

    bool run(const QString &sql, const QVariantList &params, QStringList *rows)
    {
        // texts owns the bytes and values points into them. All three lists get their full size
        // first, so nothing moves and the pointers hold until PQexecParams() has returned.
        std::vector<QByteArray> texts(size_t(params.size()));
        std::vector<const char *> values(size_t(params.size()));
        std::vector<Oid> types(size_t(params.size()));
        for (qsizetype i = 0; i < params.size(); ++i) {
            const QVariant &v = params[i];
            const size_t k = size_t(i);
            switch (v.typeId()) {
            case QMetaType::UnknownType:
                values[k] = nullptr;
                // Type 0 lets the server infer the type from the context. The continue matters:
                // the line after the switch would replace the null pointer with an empty text.
                types[k] = 0;
                continue;
            case QMetaType::Bool:
                texts[k] = v.toBool() ? "t" : "f";
                types[k] = 16;
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
                texts[k] = QByteArray::number(v.toLongLong());
                // The numbers are PostgreSQL's type ids: 16 bool, 20 int8, 25 text, 701 float8,
                // 1082 date, 1083 time. Integers go out as int8 whatever the column; an INSERT
                // converts them to smallint or integer.
                types[k] = 20;
                break;
            case QMetaType::Double:
                // Seventeen significant digits are enough for a double to come back from text
                // unchanged.
                texts[k] = QByteArray::number(v.toDouble(), 'g', 17);
                types[k] = 701;
                break;
            case QMetaType::QDate:
                texts[k] = v.toDate().toString(Qt::ISODate).toUtf8();
                types[k] = 1082;
                break;
            case QMetaType::QTime:
                texts[k] = v.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
                types[k] = 1083;
                break;
            default:
                texts[k] = v.toString().toUtf8();
                types[k] = 25;
            }
            values[k] = texts[k].constData();
        }
        PGresult *res = PQexecParams(conn, sql.toUtf8().constData(), int(params.size()), types.data(),
                                     values.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(res);
        // Statements without a result end in PGRES_COMMAND_OK, queries in PGRES_TUPLES_OK. The
        // message belongs to the result, so it is copied before PQclear().
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            error = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
            PQclear(res);
            return false;
        }
        if (rows) {
            for (int r = 0; r < PQntuples(res); ++r) {
                QStringList row;
                for (int c = 0; c < PQnfields(res); ++c)
                    row << value(res, r, c);
                *rows << row.join(u'|');
            }
        }
        PQclear(res);
        return true;
    }

    static QString value(PGresult *res, int r, int c)
    {
        // NULL has to be tested first, since PQgetvalue() returns an empty text for it.
        if (PQgetisnull(res, r, c))
            return QStringLiteral("NULL");
        const QString text = QString::fromUtf8(PQgetvalue(res, r, c));
        switch (PQftype(res, c)) {
        case 16:
            return text == QLatin1String("t") ? QStringLiteral("1") : QStringLiteral("0");
        case 700:
        case 701:
            return canonicalReal(text.toDouble());
        // The prefix makes a numeric result fail the comparison: "numeric:2.5" does not match the
        // expected "2.5".
        case 1700:
            // The engine reads integers, reals and texts; numeric is none of them.
            return QStringLiteral("numeric:") + text;
        default:
            return text;
        }
    }
};

}

std::unique_ptr<SqlTestDb> SqlTestDb::sqlite()
{
    return std::make_unique<SqliteDb>();
}

std::unique_ptr<SqlTestDb> SqlTestDb::postgres(QString *error)
{
    const QString conninfo = QStringLiteral("host=%1 port=%2 user=%3 dbname=postgres connect_timeout=10")
                                 .arg(TestServer::host(), QString::number(TestServer::port()), TestServer::user());
    PGconn *conn = PQconnectdb(conninfo.toUtf8().constData());
    // libpq hands back a connection object even when connecting failed. It carries the message and
    // must still be released with PQfinish().
    if (PQstatus(conn) != CONNECTION_OK) {
        *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        return nullptr;
    }
    // Dropping a missing table or a schema with contents raises notices, which libpq would print
    // to stderr among the test output.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    auto db = std::make_unique<PostgresDb>(conn);
    if (!db->start()) {
        *error = db->lastError();
        return nullptr;
    }
    return db;
}
