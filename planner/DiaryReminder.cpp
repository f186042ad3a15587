/*
 * Builds the plain text of the alert that an appointment's alarm raises. MessageText joins the
 * shortened description and the two times, which LongTimeText writes, into one string with
 * carriage returns between its lines. The functions keep no state between calls.
 */
#include "planner/DiaryReminder.h"

#include "planner/AppointmentAlarm.h"

#include <QLocale>
#include <QTime>

namespace {

constexpr int LongestFirstLine = 70;
constexpr int CutLength = 60;
constexpr int ShortestKeptLine = 40;
const QChar CR(13);

// The locale's long time format loses its time-zone fields ("t" outside
// quotes), which a time of day does not have.
QString formatWithoutZone(const QString &format)
{
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        // Quotes are copied through and only an unquoted t is dropped: "HH:mm:ss t" becomes
        // "HH:mm:ss" once trimmed() has taken the blank left at the end.
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        result += c;
    }
    return result.trimmed();
}

}

namespace DiaryReminder {

QString ShortDescription(const QString &description)
{
    QString text = description;
    text.replace(QStringLiteral(" & "), QStringLiteral(" && "));
    qsizetype breakAt = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\r' || text.at(i) == u'\n') {
            breakAt = i;
            break;
        }
    }
    const qsizetype firstLineEnd = breakAt + 1;   // the break's place, counted from 1
    // Lengths include the doubled ampersands. Without a break, 70 characters stay whole and 71 are
    // cut. A break at index 39 counts as 40, so the text is kept up to it; one at index 70 counts
    // as 71, so the text is cut.
    if ((breakAt < 0 && text.size() > LongestFirstLine) || firstLineEnd > LongestFirstLine)
        return text.left(CutLength) + QStringLiteral("...");
    if (breakAt >= 0 && firstLineEnd >= ShortestKeptLine) {
        // A carriage return and line feed are one break, kept together.
        qsizetype keep = firstLineEnd;
        if (text.at(breakAt) == u'\r' && keep < text.size() && text.at(keep) == u'\n')
            ++keep;
        return text.left(keep);
    }
    return text;
}

QString LongTimeText(const QTime &time)
{
    const QLocale locale = QLocale::system();
    return locale.toString(time, formatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
}

QString MessageText(const AlarmAppointment &appt)
{
    return QStringLiteral("Appointment:    ") + ShortDescription(appt.Description) + CR
           + QStringLiteral("Start Time:  ") + LongTimeText(appt.StartTime) + CR
           + QStringLiteral("End Time:    ") + LongTimeText(appt.EndTime) + CR + CR;
}

}
