#pragma once
#include "engine/Currency.h"

#include <QDate>
#include <QString>
#include <optional>

// The arithmetic of the activity windows and the history statistics, apart
// from any window so that it can be checked on its own.
namespace ActivityFigures {

// An activity's value is kept in both currencies; the one the user works in
// is typed, the other follows at the working rate (home units per reference
// unit), rounded to whole hundredths, halves to the even one.
engine::Currency referenceFromHome(engine::Currency value, double currencyRate);
engine::Currency homeFromReference(engine::Currency referenceValue, double currencyRate);

// The average sale per month: the average invoice over the days from the
// first to the last sale, both counted, times 30. None ("N/A") with fewer
// than two sales or when they all fall on one day.
std::optional<long double> averageSalePerMonth(qint64 salesCount, long double averageSale, double firstDay,
                                               double lastDay);

// The contact interval: the days between the first and the last activity
// over the number of contacts, as "<n> Days" (rounded, halves to even), or
// "Daily" below one day. "N/A" when there is no contact to divide by.
QString contactInterval(const QDate &firstDate, const QDate &lastDate, qint64 contacts);

// The win rate: won over won and lost, in whole percent ("75%"), "0%" when
// there is neither.
QString winRate(qint64 won, qint64 lost);

}
