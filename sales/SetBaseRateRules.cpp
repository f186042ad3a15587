/*
 * Reads the currency table, recalculates its rates against a new reference currency, and keeps the
 * table, the settings file and the TolvaVars globals in step. A choice is first worked out as a
 * set of new globals plus the keys to write; the file is written next and the globals are assigned
 * last. When rates are recalculated too, the file is written inside the open transaction along
 * with a note of the work, and the commit follows. finishInterruptedRebase() reads that note later
 * to decide whether the table still needs the change.
 */
#include "sales/SetBaseRateRules.h"

#include "core/TolvaVars.h"
#include "engine/CloseAtEnd.h"
#include "engine/Currency.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "platform/IniFile.h"
#include "sales/EuroRateRules.h"
#include "sales/LedgerRates.h"
#include "sales/Logging.h"

#include <QLocale>

namespace SetBaseRateRules {

namespace {
const QString ConversionRate = QStringLiteral("Conversion Rate");
}

// The rows are copies, so they stay usable after the table is closed and do not follow later
// edits. saveChoice() relies on this to keep the old rates while the table is rewritten.
std::vector<CurrencyRow> readCurrencies(engine::Database &db, const QString &table)
{
    engine::Table t(db, table);
    const engine::CloseAtEnd close(t);
    t.setIndexFieldNames(QStringLiteral("Code"));
    t.open();
    std::vector<CurrencyRow> rows;
    for (t.first(); !t.eof(); t.next())
        rows.push_back({t.fieldByName(QStringLiteral("Code")).asString(),
                        t.fieldByName(QStringLiteral("Symbol")).asString(),
                        t.fieldByName(QStringLiteral("Currency")).asString(), t.fieldByName(ConversionRate).asFloat()});
    return rows;
}

// The pointer leads into `rows`, so the vector must outlive it and must not be resized meanwhile.
// The match is exact, including case, and null means no such code.
const CurrencyRow *findCurrency(const std::vector<CurrencyRow> &rows, const QString &code)
{
    for (const CurrencyRow &row : rows)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The rounding makes this a one-way step. A rate of 1 against 3 gives 0.333333, and dividing 1 by
// that gives 3.000003, so changing the reference back does not always restore the old rates.
double rebasedRate(double rate, double b)
{
    const long double divisor = Ledger::usableRate(b) ? b : 1.0;
    return static_cast<double>(engine::roundHalfEven(static_cast<long double>(rate) / divisor * 1000000.0L)
                               / 1000000.0L);
}

namespace {

// Opens no transaction of its own, so the caller must hold one or a failure would leave some rows
// converted and others not. With rates A 1, B 1.25 and C 0.85, a rebasing on B gives A 0.8, B 1
// and C 0.68.
void rebaseRows(engine::Database &db, const QString &table, const QString &newReference)
{
    {
        engine::Table t(db, table);
        const engine::CloseAtEnd close(t);
        t.open();
        // Fetched before the loop, because the loop overwrites the new reference's own row with 1,
        // and the rows after it still need the old rate.
        const QVariant found = t.lookup(QStringLiteral("Code"), newReference, ConversionRate);
        const double b = found.isValid() && !found.isNull() ? found.toDouble() : 1.0;
        for (t.first(); !t.eof(); t.next()) {
            const bool isReference = t.fieldByName(QStringLiteral("Code")).asString() == newReference;
            const double rate = t.fieldByName(ConversionRate).asFloat();
            t.edit();
            // The reference row is set to 1 outright, since dividing would not give 1 when its old
            // rate is unusable: 0 would stay 0.
            t.fieldByName(ConversionRate).setValue(isReference ? 1.0 : rebasedRate(rate, b));
            t.post();
        }
    }
}

}

void rebase(engine::Database &db, const QString &table, const QString &newReference)
{
    engine::TransactionGuard transaction(db, true);
    rebaseRows(db, table, newReference);
    transaction.commit();
}

namespace {

const QString CurrencySection = QStringLiteral("Currency");
// The note of a rebasing written with the keys and removed once the table
// is committed: the new reference and its rate before the rebasing.
const QString RebaseSection = QStringLiteral("CurrencyRebase");
const QString RebaseReference = QStringLiteral("Reference");
const QString RebaseOldRate = QStringLiteral("OldRate");

// The currency globals a choice sets.
struct CurrencyGlobals {
    QString core, coreName, coreSymbol, base, baseName, baseSymbol, rateText;
    double rate = 1;

    // The values are matched to the members by position, and seven of them are strings. A change
    // of order in either list would therefore compile and mix them up.
    static CurrencyGlobals current()
    {
        using namespace TolvaVars;
        return {CoreCurrency, CoreCurrencyName, CoreCurrencySymbol, BaseCurrency, BaseCurrencyName,
                BaseCurrencySymbol, CurrencyRateText, CurrencyRate};
    }
    void apply() const
    {
        using namespace TolvaVars;
        CoreCurrency = core;
        CoreCurrencyName = coreName;
        CoreCurrencySymbol = coreSymbol;
        BaseCurrency = base;
        BaseCurrencyName = baseName;
        BaseCurrencySymbol = baseSymbol;
        CurrencyRateText = rateText;
        CurrencyRate = rate;
    }
};

// The globals after a choice, and the keys it writes.
CurrencyGlobals chosenGlobals(const Choice &choice, const std::vector<CurrencyRow> &rows,
                              std::vector<IniFile::Change> &keys)
{
    // Starting from the present values means that whatever the choice does not settle keeps its
    // old value, and is written back unchanged below.
    CurrencyGlobals g = CurrencyGlobals::current();
    const auto write = [&](const char *key, const QString &value) {
        keys.push_back({CurrencySection, QString::fromLatin1(key), value});
    };
    // Handled before the home currency, because the test for home being the reference must see the
    // new reference code, not the old one.
    if (choice.reference != g.core) {
        const CurrencyRow *row = findCurrency(rows, choice.reference);
        g.core = choice.reference;
        g.coreName = choice.referenceName;
        g.coreSymbol = row ? row->symbol : QString();
        write("Core", g.core);
        write("CoreDescription", g.coreName);
        write("CoreSymbol", g.coreSymbol);
    }
    g.base = choice.home;
    g.baseName = choice.homeName;
    write("Base", g.base);
    if (choice.home == g.core) {
        g.rate = 1;
        g.rateText = QStringLiteral("1");
        g.baseSymbol = g.coreSymbol;
    } else if (const CurrencyRow *row = findCurrency(rows, choice.home); row && Ledger::usableRate(row->rate)) {
        // After a rebasing, `rows` must hold the new rates, or Conv would be stored against the
        // old reference.
        g.rate = row->rate;
        g.rateText = EuroRateRules::shortestRateText(row->rate, QLocale());
        g.baseSymbol = row->symbol;
    }
    write("Description", choice.homeName);
    write("Conv", g.rateText);
    write("Symbol", g.baseSymbol);
    return g;
}

}

void storeChoice(const Choice &choice, const std::vector<CurrencyRow> &rows, IniFile &borvane)
{
    std::vector<IniFile::Change> keys;
    const CurrencyGlobals chosen = chosenGlobals(choice, rows, keys);
    // Writing first means that an exception here leaves the globals untouched.
    borvane.writeAll(keys);
    chosen.apply();
}

void saveChoice(engine::Database &db, const QString &table, const Choice &choice, bool rebaseTable,
                IniFile &borvane)
{
    if (!rebaseTable) {
        storeChoice(choice, readCurrencies(db, table), borvane);
        return;
    }
    engine::TransactionGuard transaction(db);
    // Taken before the rows are converted, since the note needs the reference's old rate.
    const std::vector<CurrencyRow> before = readCurrencies(db, table);
    const CurrencyRow *reference = findCurrency(before, choice.reference);
    rebaseRows(db, table, choice.reference);

    std::vector<IniFile::Change> keys;
    // The table is read again inside the transaction, so the home rate that goes into the keys is
    // the converted one.
    const CurrencyGlobals chosen = chosenGlobals(choice, readCurrencies(db, table), keys);
    // What the keys hold now, to put back should the commit fail.
    std::vector<IniFile::Change> previous;
    for (const IniFile::Change &key : keys) {
        // An empty value marks a key that did not exist, so that undoing the write removes it
        // rather than leaving it blank.
        previous.push_back({key.section, key.key, std::nullopt});
        if (borvane.valueExists(key.section, key.key))
            previous.back().value = borvane.readString(key.section, key.key);
    }
    previous.push_back({RebaseSection, QString(), std::nullopt});
    keys.push_back({RebaseSection, RebaseReference, choice.reference});
    // Seventeen significant digits bring a double back from text unchanged, which the exact
    // comparison in finishInterruptedRebase() depends on. 1.1, for example, is written as
    // 1.1000000000000001.
    keys.push_back({RebaseSection, RebaseOldRate, QString::number(reference ? reference->rate : 1.0, 'g', 17)});
    borvane.writeAll(keys);   // a failure rolls the rebasing back

    try {
        transaction.commit();
    } catch (...) {
        try {
            borvane.writeAll(previous);
        } catch (const std::exception &e) {
            // The note stays: the next opening of the company completes the rebasing.
            qCWarning(lcSales).noquote() << "The currency settings could not be put back after a failed rebasing:"
                                         << e.what();
        }
        throw;
    }
    // Reached only after the commit, so a failed save never shows in the running program. Removing
    // the note comes later still, and its failure is only logged because the choice is already
    // stored.
    chosen.apply();
    try {
        borvane.eraseSection(RebaseSection);
    } catch (const std::exception &e) {
        // The table and the settings agree; the note is removed next time.
        qCWarning(lcSales).noquote() << "The note of a finished rebasing stays:" << e.what();
    }
}

// With an old rate of 1.25 in the note, a row still at 1.25 is rebased, a row at 1 is taken as
// done, and a row at 1.3 only brings a warning. A code without a row is dropped silently.
bool finishInterruptedRebase(engine::Database &db, const QString &table, IniFile &borvane)
{
    const QString reference = borvane.readString(RebaseSection, RebaseReference);
    if (reference.isEmpty())
        return false;
    const double oldRate = borvane.readFloat(RebaseSection, RebaseOldRate, 1.0);
    const std::vector<CurrencyRow> rows = readCurrencies(db, table);
    const CurrencyRow *row = findCurrency(rows, reference);
    // Rebased already, the row has rate 1; one with another rate than its
    // old one was changed since by someone else and is left alone.
    const bool pending = row && row->rate != 1.0 && row->rate == oldRate;
    if (row && !pending && row->rate != 1.0)
        qCWarning(lcSales).noquote() << "An interrupted rebasing on" << reference
                                     << "is not completed: the rate has changed since to" << row->rate;
    if (pending) {
        qCInfo(lcSales).noquote() << "Completing an interrupted rebasing of" << table << "on" << reference;
        rebase(db, table, reference);
    }
    // Done last, so that an exception from rebase() leaves the note in place for another try.
    borvane.eraseSection(RebaseSection);
    return pending;
}

}
