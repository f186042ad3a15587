#pragma once
#include "widgets/TimeLineGeometry.h"
#include "widgets/TimeLineStream.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The campaigns window's logic, free of windows: the steps text stored in a
// campaign (the timeline's item stream with each step's note), each step's
// status against the clock, the task list's rows and order, the zoom of a
// time frame, the budgets in both currencies and the step panel's checks.
namespace CampaignPlan {

// A step's note, hung on its item (TItemData).
struct TItemData
{
    QString Note;
};

// The step's note ("" when it has none) and setting it (an empty note
// leaves the step without one).
QString stepNote(const TJvTimeItem &item);
void setStepNote(TJvTimeItem &item, const QString &note);

// The note after each record: the note and ESC, or "@@@" and ESC.
void saveNote(TJvTimeItem &item, QIODevice &stream);
// Reads up to ESC; false when the stream ends first.
bool loadNote(TJvTimeItem &item, TimeLine::StreamReader &reader);

// The campaign steps text of the items, and the items of a text (appended).
QByteArray saveSteps(const TJvTimeItems &items, const TimeLine::StreamFormats &formats);
void loadSteps(TJvTimeItems &items, const QByteArray &text, const TimeLine::StreamFormats &formats);

// --- status
struct StepStatus
{
    QString text;          // "Complete", "Not started yet", "Overdue", ...
    bool completed = false;
    bool late = false;
    int image = 2;         // 0 partly done, 1 finished, 2 not started
    int imageOffset = -5;
};
StepStatus stepStatus(const TJvTimeItem &item, int yearWidth, TimeLine::TDateTime now);

struct TaskRow
{
    TJvTimeItem *item = nullptr;
    QString caption, start, end, duration, owner, status, cost, comments;
    TimeLine::TDateTime startDate = 0, endDate = 0;
};

struct PlanSummary
{
    TimeLine::TDateTime earliest = 0;   // 0 when there is no step
    TimeLine::TDateTime latest = 0;
    int steps = 0;
    int completed = 0;
    int late = 0;
    std::vector<TaskRow> rows;
    // "Total of n tasks/events - ..." and whether it shows red.
    QString text() const;
    bool anyLate() const { return late > 0; }
};

// Recomputes every step's status mark, hint and the task list rows (the
// item's image, image offset, hint and WidthAs are set).
// The Cost column shows costText of TaskCost (homeCurrency) or TaskCostE;
// without costText it stays empty.
PlanSummary refreshPlan(TJvTimeItems &items, int yearWidth, TimeLine::TDateTime now, bool homeCurrency,
                        const std::function<QString(engine::Currency)> &costText = {});

// The short date text the window shows.
QString dateText(TimeLine::TDateTime date);

// --- time frames
enum TimeFrame { Week, Month, Quarter, Year, StartToEnd };
// The zoom of a time frame for a timeline `width` pixels wide; nullopt when
// "Start to end" spans no time (the previous zoom stays).
std::optional<int> frameYearWidth(TimeFrame frame, int width, TimeLine::TDateTime earliest,
                                  TimeLine::TDateTime latest);

// --- sorting the task list: column 0..7, ascending or not
void sortRows(std::vector<TaskRow> &rows, int column, bool ascending);

// --- money
// The amount in the other currency, to the cent (halves to even): to the
// reference currency divides by the rate, to the home currency multiplies.
engine::Currency convertAmount(engine::Currency amount, double rate, bool toReference);
struct StepCosts
{
    engine::Currency home, reference;
};
// A step's two costs from the typed cost in the currency shown.
StepCosts stepCosts(engine::Currency typed, bool homeCurrency, double rate);

// --- owners
// The fifteen colours of the owners, in the order of the users.
const std::vector<QColor> &ownerPalette();
// The caption colour on a fill: black on lime, yellow, aqua and white.
QColor textColorOn(const QColor &fill);

// --- the step panel's checks: an empty text when the values are sound.
QString checkStep(const QString &days, const QString &percent);

}
