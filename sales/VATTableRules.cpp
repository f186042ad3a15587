/*
 * Turns rate texts into whole tenths of a percent and back, and moves the code rows between the
 * table and plain structs. Typed and stored texts share one exact decimal parse and differ in the
 * divisor alone. Before a save each line goes through prepareLine; writeTaxCodes then writes the
 * prepared texts as they are and does not look at `fits`, so that has to be checked between the
 * two.
 */
#include "sales/VATTableRules.h"

#include "engine/CloseAtEnd.h"
#include "engine/Currency.h"
#include "engine/Database.h"
#include "engine/Table.h"

namespace VATTableRules {

namespace {

// The exact value of a decimal text with a point as separator; nullopt for
// anything else (a comma, letters, an empty text).
std::optional<engine::Currency> exactNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Exponents and blanks inside the number ("1e2", "1 7") are turned away here, before the
    // parse.
    for (const QChar c : trimmed)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+'))
            return std::nullopt;
    return engine::Currency::parse(trimmed);
}

// count / divisor rounded to the nearest whole number, halves to even.
long long roundedDivision(qint64 count, qint64 divisor)
{
    return static_cast<long long>(engine::roundHalfEven(static_cast<long double>(count) / divisor));
}

}

// 17.55 has the count 175500; divided by 1000 that is 175.5, which goes to the even 176.
std::optional<long long> tenthsOfTyped(const QString &typed)
{
    const std::optional<engine::Currency> value = exactNumber(typed);
    if (!value)
        return std::nullopt;
    // The count is the percentage in ten-thousandths.
    return roundedDivision(value->count(), engine::Currency::Scale / 10);
}

std::optional<long long> tenthsOfStored(const QString &stored)
{
    const std::optional<engine::Currency> value = exactNumber(stored);
    if (!value)
        return std::nullopt;
    // The text counts tenths already, so the whole scale is divided out: "175" has the count
    // 1750000 and gives 175.
    return roundedDivision(value->count(), engine::Currency::Scale);
}

QString shownRate(const QString &stored)
{
    const long long tenths = tenthsOfStored(stored).value_or(0);
    // The sign is kept apart because -5 / 10 is 0 in whole numbers: without it -5 tenths would
    // show as "0.5".
    const QString sign = tenths < 0 ? QStringLiteral("-") : QString();
    const long long magnitude = tenths < 0 ? -tenths : tenths;
    return sign + QString::number(magnitude / 10) + QLatin1Char('.') + QString::number(magnitude % 10);
}

QString storedRate(long long tenths)
{
    // Padding does not cut: 1000 would come out as four characters, so callers keep to 0 to
    // MaxTenths.
    return QString::number(tenths).rightJustified(3, u' ');
}

PreparedLine prepareLine(const SaveLine &line)
{
    PreparedLine p;
    p.description = line.description;
    const std::optional<long long> tenths = tenthsOfTyped(line.rateBox);
    if (!tenths) {
        p.wasNumber = false;
        p.stored = storedRate(0);
        return p;
    }
    p.fits = *tenths >= 0 && *tenths <= MaxTenths;
    // A refused rate leaves the same zero as a typed "0"; `fits` alone tells them apart.
    p.tenths = p.fits ? int(*tenths) : 0;
    p.stored = storedRate(p.tenths);
    return p;
}

std::vector<TaxCodeRow> readTaxCodes(engine::Database &db, const QString &table)
{
    engine::Table t(db, table);
    const engine::CloseAtEnd close(t);
    t.open();
    std::vector<TaxCodeRow> rows;
    for (t.first(); !t.eof() && rows.size() < size_t(RowCount); t.next())
        rows.push_back({t.fieldByName(QStringLiteral("Code")).asString(),
                        t.fieldByName(QStringLiteral("Description")).asString(),
                        t.fieldByName(QStringLiteral("VAT Rate")).asString()});
    return rows;
}

void writeTaxCodes(engine::Database &db, const QString &table, const std::vector<PreparedLine> &lines)
{
    engine::TransactionGuard transaction(db, true);
    {
        engine::Table t(db, table);
        const engine::CloseAtEnd close(t);
        t.open();
        t.first();
        for (const PreparedLine &line : lines) {
            // With fewer rows than lines the surplus lines are dropped; no row is added.
            if (t.eof())
                break;
            t.edit();
            t.fieldByName(QStringLiteral("VAT Rate")).setValue(line.stored);
            t.fieldByName(QStringLiteral("Description")).setValue(line.description);
            t.post();
            t.next();
        }
    }
    transaction.commit();
}

}
