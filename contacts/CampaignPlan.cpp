/*
 * Turns a campaign's timeline items into stored text and back, and works out what the window shows
 * about them. refreshPlan is the centre: it takes each item's status from stepStatus, writes the
 * mark and hint back into the item, and collects totals and a display row. The rows can then be
 * sorted, and the earliest and latest dates it finds feed the start-to-end zoom. Dates are day
 * counts with fractions, so adding a width in days gives an end date.
 */
#include "contacts/CampaignPlan.h"

#include <QBuffer>
#include <QLocale>

#include <algorithm>
#include <cmath>

using TimeLine::roundEven;
using TimeLine::TDateTime;

namespace CampaignPlan {

namespace {

// ESC ends each note and the marker below stands for a missing one; both are part of the stored
// format, so changing either makes saved campaigns unreadable.
constexpr char ESC = 27;
const QByteArray NoNote("@@@");

}

QString stepNote(const TJvTimeItem &item)
{
    // The pointer form of any_cast gives null for an item with no data or data of another type,
    // where the reference form would throw.
    if (const auto *data = std::any_cast<TItemData>(&item.Data))
        return data->Note;
    return QString();
}

void setStepNote(TJvTimeItem &item, const QString &note)
{
    if (note.isEmpty())
        item.Data.reset();
    else
        item.Data = TItemData{note};
}

void saveNote(TJvTimeItem &item, QIODevice &stream)
{
    const QString note = stepNote(item);
    // Something is written even without a note, because loadNote expects one ESC-ended piece after
    // every record; leaving it out would put the next record out of step.
    QByteArray bytes = note.isEmpty() ? NoNote : TimeLine::encodeText(note);
    bytes.append(ESC);
    // A short write counts as a failure too, so a cut-off text is not taken for a complete one.
    if (stream.write(bytes) != bytes.size())
        throw std::runtime_error(("The steps could not be written: " + stream.errorString()).toStdString());
}

bool loadNote(TJvTimeItem &item, TimeLine::StreamReader &reader)
{
    const std::optional<QByteArray> bytes = reader.readUntil(ESC);
    if (!bytes)
        return false;
    // The marker leaves the item's data as it is, so stepNote gives an empty text for a newly
    // loaded item.
    if (*bytes != NoNote)
        item.Data = TItemData{TimeLine::decodeText(*bytes)};
    return true;
}

QByteArray saveSteps(const TJvTimeItems &items, const TimeLine::StreamFormats &formats)
{
    // saveNote here and loadNote in loadSteps are a pair: whatever one writes after a record, the
    // other must consume exactly.
    return TimeLine::saveItems(items, formats, saveNote);
}

void loadSteps(TJvTimeItems &items, const QByteArray &text, const TimeLine::StreamFormats &formats)
{
    TimeLine::StreamReader reader(text);
    TimeLine::loadItems(items, reader, formats, loadNote);
}

namespace {

// A mark's offset in pixels from the bar's left edge, kept within a range the
// drawing can add to a bar's position however long the stored step is.
int markOffset(double pixels)
{
    // Clamping comes before rounding so that the result fits an int, even after the 15 pixels are
    // taken off: 200 pixels give 185.
    constexpr double bound = 1 << 30;
    return roundEven(std::clamp(pixels, -bound, bound)) - 15;
}

}

// The mark and the schedule both follow the finished share of the step. With yearWidth 3650 a day
// is 10 pixels; a step of 20 days at 50 percent has its mark at 100 - 15 = 85 and falls behind
// once more than 10 days have passed since its start.
StepStatus stepStatus(const TJvTimeItem &item, int yearWidth, TDateTime now)
{
    const TDateTime d = item.Date();
    const double w = item.Width();
    const int c = item.Complete();
    // A stored percentage outside 0-100 still counts as partly done, but its
    // mark and its point of schedule stay within the step.
    const int done = std::clamp(c, 0, 100);
    const double dayWidth = yearWidth / 365.0;
    StepStatus s;
    if (c == 100) {
        s.text = QStringLiteral("Complete");
        s.completed = true;
        s.image = 1;
        s.imageOffset = markOffset(dayWidth * w);
    } else if (c == 0) {
        s.image = 2;
        s.imageOffset = -5;
        // The end itself still counts as in time; the step is overdue only after it.
        if (now <= d + w) {
            s.text = QStringLiteral("Not started yet");
        } else {
            s.text = QStringLiteral("Overdue");
            s.late = true;
        }
    } else {
        s.image = 0;
        s.imageOffset = markOffset(dayWidth * w / 100 * done);
        if (now > d + w * done / 100) {
            s.text = QStringLiteral("Behind schedule");
            s.late = true;
        } else {
            s.text = QStringLiteral("On schedule");
        }
    }
    return s;
}

QString dateText(TDateTime date)
{
    // Read once and kept, so a change of the system's date format shows only after a restart.
    static const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    return TimeLine::toDate(date).toString(format);
}

QString PlanSummary::text() const
{
    // The third figure is what remains: 10 steps with 3 completed and 2 late leave 5. This works
    // because stepStatus never marks a step both completed and late.
    return QStringLiteral("Total of %1 tasks/events - %2 completed, %3 on schedule or not started, %4 late or overdue")
        .arg(steps)
        .arg(completed)
        .arg(steps - completed - late)
        .arg(late);
}

PlanSummary refreshPlan(TJvTimeItems &items, int yearWidth, TDateTime now, bool homeCurrency,
                        const std::function<QString(engine::Currency)> &costText)
{
    PlanSummary plan;
    plan.steps = items.Count();
    plan.rows.reserve(std::size_t(items.Count()));
    for (int i = 0; i < items.Count(); ++i) {
        TJvTimeItem &item = *items[i];
        const StepStatus s = stepStatus(item, yearWidth, now);
        plan.completed += s.completed ? 1 : 0;
        plan.late += s.late ? 1 : 0;
        item.SetImageIndex(s.image);
        item.SetImageOffset(s.imageOffset);
        item.SetWidthAs(asDays);
        const TDateTime d = item.Date();
        const TDateTime end = d + item.Width();
        item.SetHint(item.Caption() + QStringLiteral(" - ") + item.TaskOwner() + QStringLiteral("   ") + dateText(d)
                     + QStringLiteral(" to ") + dateText(end) + QStringLiteral("\r\nStatus: ") + s.text);
        // Zero means that no date has been taken yet, so the first step sets both ends.
        if (plan.earliest == 0 || plan.earliest > d)
            plan.earliest = d;
        if (plan.latest == 0 || plan.latest < end)
            plan.latest = end;
        TaskRow row;
        // The row only points at the item, so the rows must be rebuilt after items are removed.
        row.item = &item;
        row.caption = item.Caption();
        row.start = dateText(d);
        row.end = dateText(end);
        row.startDate = d;
        row.endDate = end;
        row.duration = QString::number(item.Width());
        row.owner = item.TaskOwner();
        row.status = s.text;
        // An empty std::function throws when called, hence the test.
        if (costText)
            row.cost = costText(homeCurrency ? item.TaskCost() : item.TaskCostE());
        row.comments = stepNote(item);
        plan.rows.push_back(std::move(row));
    }
    return plan;
}

std::optional<int> frameYearWidth(TimeFrame frame, int width, TDateTime earliest, TDateTime latest)
{
    switch (frame) {
    case Week: return width * 52;
    case Month: return width * 12;
    case Quarter: return width * 4;
    case Year: return width;
    case StartToEnd: {
        // The span also counts the earliest step's day of the month. From the 10th to a date 50
        // days later it is 60 days, and a timeline 600 pixels wide gets 600 / (60 / 365) = 3650
        // pixels a year.
        const int day = TimeLine::toDate(earliest).day();
        const double span = day + latest - earliest;
        // Written as a negation so that a span that is not a number is refused along with zero and
        // negative ones.
        if (!(span > 0))
            return std::nullopt;
        const double yw = width / (span / 365);
        // Very short spans give huge zooms; the limit keeps the value within an int before it is
        // rounded.
        if (!std::isfinite(yw) || yw > 1e9)
            return std::nullopt;
        return roundEven(yw);
    }
    }
    return std::nullopt;
}

void sortRows(std::vector<TaskRow> &rows, int column, bool ascending)
{
    // Serves the text columns only; the dates and the duration are compared as numbers below.
    auto text = [column](const TaskRow &r) -> const QString & {
        switch (column) {
        case 0: return r.caption;
        case 4: return r.owner;
        case 5: return r.status;
        case 6: return r.cost;
        default: return r.comments;
        }
    };
    auto compare = [&](const TaskRow &a, const TaskRow &b) -> int {
        switch (column) {
        case 1: return roundEven(a.startDate - b.startDate);
        case 2: return roundEven(a.endDate - b.endDate);
        case 3: return a.duration.toInt() - b.duration.toInt();
        default: return QString::compare(text(a), text(b), Qt::CaseInsensitive);
        }
    };
    // Rows that compare equal keep their order. Descending turns the test round instead of
    // reversing the list, so this holds both ways.
    std::stable_sort(rows.begin(), rows.end(), [&](const TaskRow &a, const TaskRow &b) {
        const int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
}

engine::Currency convertAmount(engine::Currency amount, double rate, bool toReference)
{
    // A rate that is zero, negative or not a number counts as 1, which leaves the amount unchanged
    // and avoids dividing by zero.
    if (!(rate > 0))
        rate = 1;
    const long double hundredths = amount.scaled(2);
    const long double converted = toReference ? hundredths / rate : hundredths * rate;
    // Halves go to the even cent: 0.05 divided by a rate of 2 is 2.5 cents and becomes 0.02. The
    // count below is in ten-thousandths, hence the factor 100.
    const long double cents = engine::roundHalfEven(converted);
    return engine::Currency::fromCount(static_cast<qint64>(cents) * 100);
}

StepCosts stepCosts(engine::Currency typed, bool homeCurrency, double rate)
{
    // The typed amount is kept exactly in its own currency; only the other one is derived and
    // rounded.
    if (homeCurrency)
        return {typed, convertAmount(typed, rate, true)};
    return {convertAmount(typed, rate, false), typed};
}

const std::vector<QColor> &ownerPalette()
{
    static const std::vector<QColor> colours{
        QColor(255, 0, 0),     QColor(0, 255, 0),   QColor(0, 0, 255),   QColor(255, 0, 255), QColor(0, 255, 255),
        QColor(255, 255, 0),   QColor(128, 0, 0),   QColor(0, 128, 0),   QColor(0, 0, 128),   QColor(128, 0, 128),
        QColor(0, 128, 128),   QColor(128, 128, 0), QColor(128, 128, 128), QColor(192, 192, 192), QColor(0, 0, 0)};
    return colours;
}

QColor textColorOn(const QColor &fill)
{
    // rgb() sets the alpha bits, so they are masked off; otherwise none of the plain values below
    // would match.
    const QRgb c = fill.rgb() & 0xFFFFFF;
    for (QRgb light : {QRgb(0x00FF00), QRgb(0xFFFF00), QRgb(0x00FFFF), QRgb(0xFFFFFF)})
        if (c == light)
            return Qt::black;
    return Qt::white;
}

QString checkStep(const QString &days, const QString &percent)
{
    // toInt sets the flag on every call, so one variable serves both checks. Text such as "2.5"
    // fails, and the duration's message comes first when both are wrong.
    bool ok = false;
    const int d = days.trimmed().toInt(&ok);
    if (!ok || d < 1)
        return QStringLiteral("The duration must be a whole number of days, at least 1.");
    const int p = percent.trimmed().toInt(&ok);
    if (!ok || p < 0 || p > 100)
        return QStringLiteral("The percentage complete must be a whole number from 0 to 100.");
    return QString();
}

}
