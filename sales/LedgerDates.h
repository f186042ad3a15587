#pragma once

class QDate;
class QDateTime;

// Ledger dates (`Date`, `Due Date`, `Discount Date` of RT; `Date`,
// `Date Shipped` of ST) are floating-point day numbers: the whole calendar
// day counted from 30 December 1899, plus 109571 (109571 is the number of
// days from 1 January 1600 to 30 December 1899 in the Gregorian calendar, so
// 1 January 1600 is day 0 and 1 January 2024 day 154863). The time of day is
// never part of a ledger date.
namespace Ledger {

// The day number of 30 December 1899.
inline constexpr int DayOffset = 109571;

// The day number of a calendar day; raises std::invalid_argument for an
// invalid date.
double dayNumber(const QDate &date);
// The day number of the calendar day of a moment (its time is dropped).
double dayNumber(const QDateTime &moment);

// The calendar day a day number shows (any fraction of a day is dropped); an
// invalid date for a value that is not a finite number or lies beyond
// any calendar (more than 10^12 days away).
QDate dateOf(double day);

// A due date: the document's day number plus the customer's `Due Days`.
inline double dueDate(double day, double dueDays) { return day + dueDays; }

}
