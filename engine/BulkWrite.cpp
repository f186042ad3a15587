#include "engine/BulkWrite.h"

#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Logging.h"

namespace engine {

BulkWrite::BulkWrite(Database &db) : m_db(db)
{
    // A server keeps its own cache; a SQLite connection's is its own memory.
    Connection &c = db.connection();
    if (c.kind() != BackendKind::Sqlite)
        return;
    auto r = c.select(QStringLiteral("PRAGMA cache_size"));
    const long long usual = r->next() ? r->value(0).toLongLong() : 0;
    while (r->next()) {
    }
    // Only ever smaller: a cache set in kilobytes (negative) or in pages of
    // at least 4 kB (positive).
    if (usual == 0 || (usual < 0 && -usual <= cacheKb) || (usual > 0 && usual * 4 <= cacheKb))
        return;
    c.exec(QStringLiteral("PRAGMA cache_size=-%1").arg(cacheKb));
    m_usual = usual;
}

BulkWrite::~BulkWrite()
{
    if (m_usual == 0)
        return;
    try {
        m_db.connection().exec(QStringLiteral("PRAGMA cache_size=%1").arg(m_usual));
    } catch (...) {
        logCaughtFailure(lcEngine(), "Giving the database its usual page cache back");
    }
}

}

#include "engine/Catalog.h"
#include "engine/CatalogStore.h"
#include "engine/EngineError.h"
#include "engine/RowWrite.h"
#include "engine/Values.h"
#include "engine/WriteScope.h"

#include <QDate>

#include <algorithm>
#include <limits>
#include <optional>

namespace engine {

namespace {
constexpr qint64 tableLockKey = 0;   // as a dataset takes the table

// The table columns of the named fields, in that order (none named: every
// field in table order), as a dataset's declared fields are found.
std::vector<int> namedColumns(const TableInfo &info, const QStringList &names)
{
    std::vector<int> columns;
    if (names.isEmpty()) {
        for (size_t i = 0; i < info.fields.size(); ++i)
            columns.push_back(int(i));
        return columns;
    }
    for (const QString &n : names) {
        const FieldDef *def = info.field(n);
        if (!def)
            raise(InvalidOperation, QStringLiteral("Field '%1' not found in table %2").arg(n, info.logicalName));
        columns.push_back(int(def - info.fields.data()));
    }
    return columns;
}

// Whether a value is in the typed form the field keeps already, which
// toFieldValue would give back as it is (a run of rows mostly gives such).
bool typedAlready(const QVariant &v, FieldType type)
{
    switch (v.metaType().id()) {
    case QMetaType::QString:
        return type == FieldType::String && !static_cast<const QString *>(v.constData())->isNull();
    case QMetaType::Int:
        return type == FieldType::Integer || type == FieldType::AutoInc;
    case QMetaType::Double:
        return type == FieldType::Float;
    case QMetaType::Bool:
        return type == FieldType::Boolean;
    case QMetaType::QDate:
        return type == FieldType::Date && static_cast<const QDate *>(v.constData())->isValid();
    default:
        return false;
    }
}

// A text for a String field bound as the bytes given, where that stores
// what the QString path stores: plain ASCII, whose upper case and cut to the
// field's size go byte for byte. False for anything else (empty, or with
// other characters), which goes the QString path.
bool plainText(const FieldDef &def, QByteArrayView text, QByteArray &upper, RowValue &out)
{
    const qsizetype size = text.size();
    if (size == 0 || asciiPrefix(text) != size)
        return false;
    const char *p = text.data();
    const qsizetype n = def.size > 0 ? std::min<qsizetype>(size, def.size) : size;
    const auto isLower = [](char c) { return c >= 'a' && c <= 'z'; };
    if (!def.upperCase || std::none_of(p, p + n, isLower)) {
        out = RowValue::ofText(text.first(n));
        return true;
    }
    upper.resize(n);
    for (qsizetype i = 0; i < n; ++i)
        upper[i] = isLower(p[i]) ? char(p[i] - ('a' - 'A')) : p[i];
    out = RowValue::ofText(upper);
    return true;
}

// A whole number that a field of the type stores as it stands (toFieldValue
// keeps it and checks only its range).
bool wholeFits(FieldType type, qint64 n)
{
    switch (type) {
    case FieldType::Smallint: return n >= std::numeric_limits<qint16>::min() && n <= std::numeric_limits<qint16>::max();
    case FieldType::Integer: return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
    default: return false;
    }
}
}

RowAppender::RowAppender(Database &db, const QString &tableName, const QStringList &fieldNames)
    : m_db(db), m_table(std::make_unique<StoredTable>(db.lockTable(tableName, false)))
{
    try {
        const TableInfo &info = m_table->info;
        m_columns = namedColumns(info, fieldNames);
        for (size_t i = 0; i < m_columns.size(); ++i) {
            const FieldDef &def = info.fields[size_t(m_columns[i])];
            m_defs.push_back(&def);
            m_defaults.push_back(def.defaultValue.isValid() ? toFieldValue(def.defaultValue, def.type) : QVariant());
            m_numbered = m_numbered || def.type == FieldType::AutoInc;
            if (def.type == FieldType::AutoInc || def.type == FieldType::Memo)
                m_numberedOrMemo.push_back(i);
        }
        m_insert = writeStatement(*m_table, m_columns, true);
        m_params.resize(m_columns.size());
        m_bound.resize(m_columns.size());
        m_upper.resize(m_columns.size());
    } catch (...) {
        db.releaseLock(m_table->id, tableLockKey, false);
        throw;
    }
}

RowAppender::~RowAppender()
{
    try {
        if (m_db.isConnected())
            giveBackNumbers(m_db.connection());
    } catch (...) {
        logCaughtFailure(lcEngine(), "Giving back the numbers a run of rows did not use");
    }
    try {
        if (m_db.isConnected())
            m_db.releaseLockAtTransactionEnd(m_table->id, tableLockKey, false);
    } catch (...) {
        logCaughtFailure(lcEngine(), "Letting go of a table rows were appended to");
    }
}

void RowAppender::reserveNumbers(qint64 count)
{
    Connection &c = m_db.connection();
    if (!m_numbered || count <= 0 || !catalog::autoIncIsTransactional(c) || !c.inTransaction())
        return;
    giveBackNumbers(c);
    // The transaction holds the database for writing: nobody else draws
    // from the counter until it ends, and a rollback puts it back.
    static const QString take = QStringLiteral("UPDATE %1 SET \"lastautoinc\" = \"lastautoinc\" + $2 "
                                               "WHERE \"id\" = $1 RETURNING \"lastautoinc\"")
                                    .arg(quoteIdentifier(catalog::tableName()));
    auto r = c.select(take, {m_table->id, count});
    if (!r->next())
        raise(TableMissing, QStringLiteral("The table is no longer in the catalog"));
    m_reservedTo = r->value(0).toLongLong();
    while (r->next()) {
    }
    m_next = m_reservedTo - count + 1;
}

qint64 RowAppender::nextNumber(Connection &c)
{
    if (m_next <= m_reservedTo && c.inTransaction())
        return m_next++;
    return catalog::nextAutoInc(c, m_table->id);
}

void RowAppender::giveBackNumbers(Connection &c)
{
    if (m_next > m_reservedTo)
        return;
    // Values taken and not used go back, unless the counter moved on past
    // them meanwhile (they are then never used: a gap, never a repeat).
    static const QString back = QStringLiteral("UPDATE %1 SET \"lastautoinc\" = $3 WHERE \"id\" = $1 AND "
                                               "\"lastautoinc\" = $2")
                                    .arg(quoteIdentifier(catalog::tableName()));
    const qint64 reservedTo = m_reservedTo;
    const qint64 used = m_next - 1;
    m_next = 1;
    m_reservedTo = 0;
    if (c.inTransaction())
        c.exec(back, {m_table->id, reservedTo, used});
}

int RowAppender::fieldIndex(const QString &name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_table->info.fields[size_t(m_columns[i])].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    raise(InvalidOperation, QStringLiteral("Field '%1' is not appended to table %2").arg(name, m_table->info.logicalName));
}

qint64 RowAppender::append(const std::vector<QVariant> &values)
{
    m_given.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        m_given[i] = RowValue::of(values[i]);
    return append(m_given);
}

qint64 RowAppender::append(const RowValues &values)
{
    Connection &c = m_db.connection();
    for (size_t i = 0; i < m_defs.size(); ++i) {
        const FieldDef &def = *m_defs[i];
        static const RowValue nothing;
        const RowValue &given = i < values.size() ? values[i] : nothing;
        if (given.kind == RowValue::Kind::Text && def.type == FieldType::String
            && plainText(def, given.text, m_upper[i], m_bound[i]))
            continue;
        if (given.kind == RowValue::Kind::Integer && wholeFits(def.type, given.integer)) {
            m_bound[i] = given;
            continue;
        }
        if (!given.given() && !m_defaults[i].isValid() && def.type != FieldType::AutoInc) {
            // NULL, as writtenValue() leaves nothing.
            if (def.required)
                raise(RequiredFieldMissing, QStringLiteral("Field '%1' must have a value").arg(def.name));
            // Nothing of an earlier row may stay for the pass over memos.
            m_params[i] = QVariant();
            m_bound[i] = RowValue();
            continue;
        }
        QVariant v;
        if (!given.given()) {
            v = writtenValue(def, m_defaults[i]);
        } else {
            const QVariant made = given.kind == RowValue::Kind::Variant ? QVariant() : given.toVariant();
            const QVariant &in = given.kind == RowValue::Kind::Variant ? *given.variant : made;
            v = writtenValue(def, typedAlready(in, def.type) ? in : toFieldValue(in, def.type));
        }
        if (!v.isValid() && def.required && def.type != FieldType::AutoInc)
            raise(RequiredFieldMissing, QStringLiteral("Field '%1' must have a value").arg(def.name));
        m_params[i] = std::move(v);
        m_bound[i] = RowValue::of(m_params[i]);
    }
    // The counter and the insert stand or fall together, as a dataset's post
    // keeps them.
    std::optional<WriteScope> scope;
    if (m_numbered && catalog::autoIncIsTransactional(c))
        scope.emplace(c, WriteScope::SingleWrite);
    qint64 number = 0;
    for (const size_t i : m_numberedOrMemo) {
        const FieldType type = m_defs[i]->type;
        QVariant &v = m_params[i];
        if (type == FieldType::AutoInc) {
            if (!v.isValid()) {
                if (number == 0)
                    number = nextNumber(c);
                v = int(number);
            } else {
                giveBackNumbers(c);
                catalog::raiseAutoInc(c, m_table->id, v.toLongLong());
                number = number == 0 ? v.toLongLong() : number;
            }
        } else if (v.isValid()) {
            v = storedMemo(v, c.kind());
        }
        m_bound[i] = RowValue::of(v);
    }
    if (scope) {
        c.execValues(m_insert, m_bound);
        scope->commit();
    } else {
        c.execSingleValues(m_insert, m_bound);
    }
    return number;
}

RowReader::RowReader(Database &db, const QString &tableName, const QStringList &fieldNames) : m_db(db)
{
    const StoredTable t = db.lockTable(tableName, false);
    m_tableId = t.id;
    try {
        QStringList columns{QStringLiteral("\"recordid\"")};
        for (const int column : namedColumns(t.info, fieldNames)) {
            const FieldDef &def = t.info.fields[size_t(column)];
            m_names << def.name;
            m_types.push_back(def.type);
            columns << sqlName(def.name);
        }
        m_select = QStringLiteral("SELECT %1 FROM %2 WHERE \"recordid\" > $1 ORDER BY \"recordid\" LIMIT %3")
                       .arg(columns.join(QStringLiteral(", ")), quoteIdentifier(t.info.physicalName))
                       .arg(pageRows);
        m_values.resize(m_types.size());
        m_variants.resize(m_types.size());
    } catch (...) {
        db.releaseLock(m_tableId, tableLockKey, false);
        throw;
    }
}

RowReader::~RowReader()
{
    try {
        if (m_db.isConnected())
            m_db.releaseLockAtTransactionEnd(m_tableId, tableLockKey, false);
    } catch (...) {
        logCaughtFailure(lcEngine(), "Letting go of a table whose rows were read");
    }
}

int RowReader::fieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    raise(InvalidOperation, QStringLiteral("Field '%1' is not read").arg(name));
}

bool RowReader::next()
{
    // A page shorter than a whole one is the last.
    while (!m_page || !m_page->next()) {
        if (m_ended || (m_page && m_pageRead < pageRows)) {
            m_ended = true;
            m_page.reset();
            return false;
        }
        m_page = m_db.connection().selectRepeated(m_select, {m_last});
        m_pageRead = 0;
    }
    ++m_pageRead;
    m_last = m_page->value(0).toLongLong();
    for (size_t i = 0; i < m_types.size(); ++i) {
        // Texts and whole numbers as the database holds them, where it can
        // give them so; anything else typed.
        RowValue &v = m_values[i];
        const int column = int(i) + 1;
        const FieldType type = m_types[i];
        const bool text = type == FieldType::String;
        const bool whole = type == FieldType::Integer || type == FieldType::Smallint || type == FieldType::AutoInc;
        if ((text || whole) && m_page->rowValue(column, v)
            && (v.kind == RowValue::Kind::None || (text && v.kind == RowValue::Kind::Text)
                || (whole && v.kind == RowValue::Kind::Integer)))
            continue;
        m_variants[i] = m_page->fieldValue(column, type);
        v = RowValue::of(m_variants[i]);
    }
    return true;
}

QVariant RowReader::value(int i) const
{
    if (!m_page || i < 0 || i >= fieldCount())
        return QVariant();
    return m_page->fieldValue(i + 1, m_types[size_t(i)]);
}

}
