/*
 * Moves CSV data into the staging table of one import kind and writes that table out again as a
 * CSV template. The kind number selects the table definition, the field list and the CSV columns,
 * so all of them must agree on which field sits at which position. rebuildStaging has to create
 * the table before loadStaging fills it or templateBytes reads it. A load runs inside one
 * transaction that is committed only after the whole file was read without an error. The template
 * bytes can then go to writeFileChecked, which knows nothing about import kinds.
 */
#include "admin/ImportStaging.h"

#include "admin/ImportKinds.h"
#include "engine/BulkWrite.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Table.h"

#include <QFile>
#include <QSaveFile>

namespace Import {

void rebuildStaging(engine::Database &memory, int kind)
{
    const engine::TableDef def = stagingDefinition(kind);
    engine::Table table(memory, def.name);
    // A table left by an earlier run of the same kind goes first, rows included, so the new one
    // starts empty with the current definition.
    if (table.exists())
        table.deleteTable();
    table.definition() = def;
    table.createTable();
}

LoadResult loadStaging(int kind, const QString &path, engine::Table &staging, const LoadProgress &progress)
{
    LoadResult result;
    const csv::Reader reader(csvColumns(kind), csvSettings());
    QStringList names;
    // The reader hands over values by position, so these names must keep the order of
    // csvColumns(kind); otherwise data lands in the wrong field.
    for (const StagingField &f : kindInfo(kind).fields)
        names << QString::fromUtf8(f.name);
    engine::Database &memory = *staging.database();
    engine::TransactionGuard transaction(memory, true);
    int fileRow = 0;
    csv::Error error;
    try {
        engine::RowAppender rows(memory, staging.tableName(), names);
        engine::RowValues given;
        error = reader.readFileValues(path, [&](const engine::RowValues &values, int row) {
            // Noted before the append, so an engine error names the row that raised it.
            fileRow = row;
            // A blank value keeps the field's default.
            given.resize(values.size());
            for (size_t i = 0; i < values.size(); ++i) {
                const engine::RowValue &v = values[i];
                // A null or an empty string counts as blank; a zero or a False is data and passes
                // through.
                bool blank = !v.given();
                if (v.kind == engine::RowValue::Kind::Variant) {
                    const QVariant &q = *v.variant;
                    blank = q.isNull()
                        || (q.typeId() == QMetaType::QString && static_cast<const QString *>(q.constData())->isEmpty());
                }
                given[i] = blank ? engine::RowValue() : v;
            }
            rows.append(given);
            // Entry n is the file row of the nth appended row: file rows 2, 3 and 5 give {2, 3, 5}
            // and a count of 3.
            result.fileRows.push_back(row);
            ++result.rows;
            return !progress || progress(result.rows);
        });
    } catch (const EDBISAMEngineError &e) {
        result.message = QStringLiteral("Row %1: %2").arg(fileRow).arg(e.Message);
        result.rows = 0;
        result.fileRows.clear();
        return result;
    }
    // Reading that stopped early ends here, before the commit; the cancelled flag tells the user's
    // stop from a bad file.
    if (error) {
        result.cancelled = error.reason == csv::Error::Reason::Cancelled;
        result.message = error.text();
        result.rows = 0;
        result.fileRows.clear();
        return result;
    }
    transaction.commit();
    // The dataset reads the rows it did not write itself.
    staging.refresh();
    result.ok = true;
    return result;
}

namespace {

QString sampleValue(const StagingField &f)
{
    switch (f.type) {
    case engine::FieldType::String: return QString(f.size, QLatin1Char('X'));
    case engine::FieldType::Float:
    case engine::FieldType::Currency: return QStringLiteral("9.99");
    case engine::FieldType::Boolean: return QStringLiteral("True");
    case engine::FieldType::Smallint: return QStringLiteral("9");
    case engine::FieldType::Integer: return QStringLiteral("999");
    case engine::FieldType::Date: return QStringLiteral("01/01/2006");
    default: return QString();
    }
}

QString storedValue(const StagingField &f, const engine::Field &field)
{
    if (field.isNull())
        return QString();
    switch (f.type) {
    case engine::FieldType::Boolean: return field.asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    case engine::FieldType::Date: return field.asDate().toString(QStringLiteral("dd/MM/yyyy"));
    case engine::FieldType::Time: return field.asTime().toString(QStringLiteral("hh:mm:ss"));
    case engine::FieldType::Currency: return field.asCurrency().toString();
    // Fifteen significant digits print 0.1 as 0.1, without binary rounding noise, and the decimal
    // sign is a point in every locale, so it cannot be mistaken for the separator.
    case engine::FieldType::Float: return QString::number(field.asFloat(), 'g', 15);
    default: return field.asString();
    }
}

bool quoted(const StagingField &f)
{
    return f.type == engine::FieldType::String || f.type == engine::FieldType::Memo;
}

// Inner quotes are doubled, so 5" pipe becomes "5"" pipe".
QString quote(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

}

QByteArray templateBytes(int kind, engine::Table &staging)
{
    const auto &fields = kindInfo(kind).fields;
    QStringList titles;
    for (const StagingField &f : fields)
        titles << f.label();
    // Titles are joined without quotes, so a field label must not contain a comma.
    QByteArray bytes = csv::encodeWindows1252(titles.join(QLatin1Char(','))) + "\r\n";
    const auto line = [&](const std::function<QString(const StagingField &, size_t)> &valueOf) {
        QStringList values;
        for (size_t i = 0; i < fields.size(); ++i) {
            const QString v = valueOf(fields[i], i);
            values << (quoted(fields[i]) ? quote(v) : v);
        }
        bytes += csv::encodeWindows1252(values.join(QLatin1Char(','))) + "\r\n";
    };
    staging.first();
    if (staging.isEmpty()) {
        line([](const StagingField &f, size_t) { return sampleValue(f); });
        return bytes;
    }
    // The walk leaves the table's cursor at the end, not on the row where it stood before.
    for (; !staging.eof(); staging.next())
        line([&](const StagingField &f, size_t) { return storedValue(f, staging.fieldByName(QString::fromUtf8(f.name))); });
    return bytes;
}

bool writeFileChecked(const QString &path, const QByteArray &bytes, QString *why)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure up
    // to there keeps the old file. The why pointer must not be null.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *why = file.errorString();
        return false;
    }
    QFile back(path);
    if (!back.open(QIODevice::ReadOnly) || back.readAll() != bytes) {
        *why = QStringLiteral("the file does not hold what was written");
        return false;
    }
    return true;
}

}
