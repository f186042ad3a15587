#pragma once
#include <QString>

class QTime;
struct AlarmAppointment;

// The texts of the diary reminder, the alert that an appointment's alarm
// raises.
namespace DiaryReminder {

// The appointment's description as the reminder shows it: an ampersand
// between blanks is doubled (the alert's label would take a single one for a
// shortcut mark); a text whose first line runs past 70 characters is cut to
// its first 60 followed by "..."; a first line ending between the 40th and
// the 70th character is kept with its line break and the rest dropped;
// anything else stays whole.
QString ShortDescription(const QString &description);

// A time of day in the system's long time format (without a time zone).
QString LongTimeText(const QTime &time);

// "Appointment:", "Start Time:" and "End Time:" lines, each ended by a
// carriage return, and one more carriage return.
QString MessageText(const AlarmAppointment &appt);

}
