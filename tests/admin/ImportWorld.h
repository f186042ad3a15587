#pragma once
// A fresh company on one back end for the import tests (file stub and ledger
// prefix "TST"), CSV files built field by field, one import run through the
// staging table in "Memory", and a snapshot of every table's rows.
#include "admin/ImportCopy.h"
#include "admin/ImportKinds.h"
#include "admin/ImportStaging.h"
#include "core/CompanySchema.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/CompanyTestDb.h"

#include <QFile>
#include <QTemporaryDir>

namespace ImportWorld {

inline const QString stub = QStringLiteral("TST");

using InvoiceLedger::append;

// The company's tables, the counters (SF 120; RF rows 1 and 340), a currency
// XYZ at rate 2 and one existing customer OLD001.
inline void build(engine::Database &db)
{
    CompanySchema::CompanyDetails details;
    details.name = QStringLiteral("Old Name Ltd");
    details.phone = QStringLiteral("01 234");
    details.fax = QStringLiteral("01 235");
    CompanySchema::createCompanyTables(db, stub, stub, details);
    append(db, stub + QStringLiteral("SF"), {{QStringLiteral("High Tran Number"), 120.0}});
    append(db, stub + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 1.0}});
    append(db, stub + QStringLiteral("RF"), {{QStringLiteral("High Tran Number"), 340.0}});
    append(db, stub + QStringLiteral("EU"), {{QStringLiteral("Code"), QStringLiteral("XYZ")},
                                            {QStringLiteral("Conversion Rate"), 2.0}});
    append(db, stub + QStringLiteral("EU"), {{QStringLiteral("Code"), QStringLiteral("NUL")},
                                            {QStringLiteral("Conversion Rate"), 0.0}});
    append(db, stub + QStringLiteral("RA"), {{QStringLiteral("Customer"), QStringLiteral("OLD001")},
                                            {QStringLiteral("Status"), 5.0}});
}

// One CSV line of a kind: values placed by field name, the rest blank; texts
// quoted as the template writes them.
inline QByteArray row(int kind, const std::vector<std::pair<const char *, QString>> &values)
{
    const auto &fields = Import::kindInfo(kind).fields;
    QStringList cells(qsizetype(fields.size()));
    for (const auto &[name, value] : values) {
        size_t i = 0;
        while (i < fields.size() && QString::fromUtf8(fields[i].name) != QString::fromUtf8(name))
            ++i;
        if (i == fields.size())
            qFatal("no field %s in kind %d", name, kind);
        QString v = value;
        cells[qsizetype(i)] = v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n'))
            ? QLatin1Char('"') + v.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"')
            : v;
    }
    return cells.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

inline QByteArray titles(int kind)
{
    QStringList labels;
    for (const auto &f : Import::kindInfo(kind).fields)
        labels << f.label();
    return labels.join(QLatin1Char(',')).toUtf8() + "\r\n";
}

inline Import::CopySettings settings(double currencyRate)
{
    Import::CopySettings s;
    s.fileStub = stub;
    s.coreCurrency = QStringLiteral("EUR");
    s.currencyRate = currencyRate;
    s.userResourceId = 7;
    return s;
}

// Loads the file's bytes into the kind's staging table and copies them.
// Returns the failure text ("" on success; `counts` then gets the rows each
// table received); raises ImportCancelled.
inline QString run(engine::Database &db, engine::Session &session, int kind, const QByteArray &bytes,
                   const Import::CopySettings &s, const Import::Progress &progress = {},
                   Import::RunCounts *counts = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("import.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QStringLiteral("cannot write the file");
    file.close();
    Import::rebuildStaging(session.memoryDatabase(), kind);
    engine::Table staging(session.memoryDatabase(), QString::fromUtf8(Import::kindInfo(kind).stagingTable));
    staging.setExclusive(true);
    staging.open();
    const Import::LoadResult loaded = Import::loadStaging(kind, path, staging);
    if (!loaded.ok)
        return loaded.message;
    try {
        const Import::RunCounts written = Import::copyStaging(kind, staging, db, s, loaded.fileRows, progress);
        if (counts)
            *counts = written;
    } catch (const Import::ImportFailed &e) {
        return e.text;
    }
    return QString();
}

// Every table's rows as text, in primary order.
inline QStringList snapshot(engine::Database &db)
{
    QStringList all;
    QStringList names = db.tableNames();
    names.sort(Qt::CaseInsensitive);
    for (const QString &name : names) {
        engine::Table t(db, name);
        t.open();
        all << QStringLiteral("[%1]").arg(name);
        for (t.first(); !t.eof(); t.next()) {
            QStringList values;
            for (int i = 0; i < t.fieldCount(); ++i)
                values << t.field(i).asString();
            all << values.join(QLatin1Char('|'));
        }
    }
    return all;
}

// The rows of a table as maps of field name to value, in primary order (or
// the order of `index` fields).
inline std::vector<QVariantMap> rows(engine::Database &db, const QString &table, const QString &index = QString())
{
    engine::Table t(db, table);
    if (!index.isEmpty())
        t.setIndexFieldNames(index);
    t.open();
    std::vector<QVariantMap> out;
    for (t.first(); !t.eof(); t.next()) {
        QVariantMap m;
        for (int i = 0; i < t.fieldCount(); ++i)
            m.insert(t.field(i).fieldName(), t.field(i).value());
        out.push_back(m);
    }
    return out;
}

}
