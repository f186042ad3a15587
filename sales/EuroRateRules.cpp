/*
 * Brings a currency table up to date, checks a row before it is posted and stores settings both in
 * memory and in the ini file. addReverseRate must come before fillEmptyReverseRates, which reads
 * the new field by name. checkRow posts nothing itself: it may change the row passed in, and its
 * result tells the caller whether to post and whether publishHomeRate should follow.
 * Ledger::usableRate decides which rates may be divided by.
 */
#include "sales/EuroRateRules.h"

#include "core/TolvaVars.h"
#include "engine/CloseAtEnd.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "platform/IniFile.h"
#include "sales/LedgerRates.h"

#include <QLocale>

namespace EuroRateRules {

namespace {
const QString ReverseRate = QStringLiteral("Reverse Rate");
const QString ConversionRate = QStringLiteral("Conversion Rate");
const QString CurrencySection = QStringLiteral("Currency");
}

bool addReverseRate(engine::Database &db, const QString &table)
{
    if (db.table(table).info.field(ReverseRate))
        return false;
    engine::Table t(db, table);
    engine::FieldDef field;
    field.name = ReverseRate;
    field.type = engine::FieldType::Float;
    t.addField(field);
    return true;
}

int fillEmptyReverseRates(engine::Database &db, const QString &table)
{
    int filled = 0;
    // The table object lives in an inner block, so it is gone before the commit is reached; an
    // exception on the way skips the commit.
    engine::TransactionGuard transaction(db, true);
    {
        engine::Table t(db, table);
        const engine::CloseAtEnd close(t);
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            // A reverse rate already present is kept even if it is not the exact inverse, so a
            // second run touches only rows still empty.
            if (!t.fieldByName(ReverseRate).isNull())
                continue;
            const double rate = t.fieldByName(ConversionRate).asFloat();
            if (!Ledger::usableRate(rate))
                continue;
            t.edit();
            // A conversion rate of 1.25 stores 0.8.
            t.fieldByName(ReverseRate).setValue(inverseRate(rate));
            t.post();
            ++filled;
        }
    }
    transaction.commit();
    return filled;
}

double inverseRate(double rate)
{
    return Ledger::usableRate(rate) ? 1.0 / rate : 0.0;
}

PostCheck checkRow(RowValues &row, const QString &reference, const QString &home)
{
    PostCheck check;
    if (row.code.size() < 3) {
        check.verdict = PostCheck::InvalidCode;
        return check;
    }
    // Exactly 1: the rate times a million must be a million, no less, no more.
    if (row.code == reference && static_cast<long double>(row.conversionRate) * 1000000.0L != 1000000.0L) {
        row.conversionRate = 1;
        check.referenceRateForced = true;
    }
    // Runs after the forcing above: a conversion rate of 0 on the reference row has already become
    // 1, while the reverse rate is tested as entered.
    if (!Ledger::usableRate(row.conversionRate) || !Ledger::usableRate(row.reverseRate)) {
        check.verdict = PostCheck::ZeroRate;
        return check;
    }
    check.isHome = row.code == home;
    return check;
}

QString referenceRateWarning(const QString &reference)
{
    QString central = QStringLiteral("The Euro is the central currency");
    central.replace(QStringLiteral("Euro"), reference);
    return QStringList{QStringLiteral("********** WARNING **********"), central,
                       QStringLiteral("used in the triangulation process"),
                       QStringLiteral("and must have a conversion rate"),
                       QStringLiteral("of exactly 1. See the help file"),
                       QStringLiteral("if you need further information.")}
        .join(QStringLiteral("\r\n"));
}

QString shortestRateText(double rate, const QLocale &locale)
{
    // QString::number ignores the locale and writes a point, which is swapped below. The 'g'
    // format turns 0.00001 into 1e-05, so such a rate is converted again with 'f'.
    QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
    if (text.contains(u'e') || text.contains(u'E'))
        text = QString::number(rate, 'f', QLocale::FloatingPointShortest);
    text.replace(u'.', locale.decimalPoint());
    return text;
}

void publishHomeRate(double rate, IniFile &borvane)
{
    TolvaVars::CurrencyRate = rate;
    // The default locale shapes the text, so a reader of Conv may meet 1,25 as well as 1.25.
    TolvaVars::CurrencyRateText = shortestRateText(rate, QLocale());
    borvane.writeString(CurrencySection, QStringLiteral("Conv"), TolvaVars::CurrencyRateText);
}

void storeRecalcOnEdit(bool on, IniFile &borvane)
{
    TolvaVars::RecalcOnEdit = on;
    borvane.writeBool(CurrencySection, QStringLiteral("RecalcOnEdit"), on);
}

}
