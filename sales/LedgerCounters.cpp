/*
 * Reads and advances numbers kept in a table row that is found by its position. All three public
 * functions share goToRow and wholeValue; storing and drawing also go through changeCounter, which
 * takes the new value from a small function of the current one. A CloseAtEnd guard is set up
 * before the table is opened, so it covers every way out, exceptions included.
 */
#include "sales/LedgerCounters.h"
#include "sales/LedgerMoney.h"

#include "engine/CloseAtEnd.h"
#include "engine/Table.h"

#include <cmath>
#include <stdexcept>

namespace Ledger {

namespace {

const QString counterField = QStringLiteral("High Tran Number");

void goToRow(engine::Table &counters, int row)
{
    if (row < 0)
        throw std::out_of_range("Counter rows are counted from 0");
    counters.first();
    for (int i = 0; i < row && !counters.eof(); ++i)
        counters.next();
}

qint64 wholeValue(const engine::Table &counters)
{
    const double whole = round(counters.fieldByName(counterField).asFloat());
    // Below this limit a double holds every whole number exactly, so adding 1 always gives a
    // distinct value that survives the trip back into the field.
    if (std::fabs(whole) >= 9e15)
        throw std::out_of_range("The transaction counter is out of range");
    return static_cast<qint64>(whole);
}

// Edit (an empty table: insert), change, post; a failure cancels the edit
// so that the row's lock is released and nothing of it is kept.
template<typename Change>
qint64 changeCounter(engine::Table &counters, int row, Change change)
{
    const engine::CloseAtEnd use(counters, engine::CloseAtEnd::AsFound);
    if (!counters.isActive())
        counters.open();
    goToRow(counters, row);
    if (counters.isEmpty())
        counters.append();
    else
        counters.edit();
    try {
        // The value is read only after edit() has taken the row; reading it earlier could let two
        // users draw the same number.
        const qint64 value = change(wholeValue(counters));
        counters.fieldByName(counterField).setAsFloat(static_cast<double>(value));
        counters.post();
        return value;
    } catch (...) {
        counters.cancel();
        throw;
    }
}

}

qint64 readCounter(engine::Table &counters, int row)
{
    const engine::CloseAtEnd use(counters, engine::CloseAtEnd::AsFound);
    if (!counters.isActive())
        counters.open();
    goToRow(counters, row);
    return counters.isEmpty() ? 0 : wholeValue(counters);
}

void storeCounter(engine::Table &counters, int row, qint64 value)
{
    changeCounter(counters, row, [value](qint64) { return value; });
}

qint64 drawCounter(engine::Table &counters, int row)
{
    return changeCounter(counters, row, [](qint64 current) { return current + 1; });
}

}
