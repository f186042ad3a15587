/*
 * Turns the activities of a date range into bars stacked per sales stage, with labels and pop-up
 * text. load runs the SQL of barSql, sizes each kept row with barLength and starts it where its
 * stage's running total stands, so row order decides where a bar lies. The status number is the
 * one index shared by the stage table, the bars and the totals.
 */
#include "sales/FunnelData.h"

#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Query.h"

#include <algorithm>
#include <cmath>

namespace Funnel {

// The position in the table is the activity's Status, so reordering entries would relabel stored
// activities.
const std::array<Stage, StageCount> &stages()
{
    static const std::array<Stage, StageCount> all = {{
        {"Prospects", "Prospect", qRgb(0, 0, 255)},
        {"Contacted", "Contacted", qRgb(255, 0, 255)},
        {"Presented", "Presented", qRgb(0, 255, 255)},
        {"Quoted", "Quoted", qRgb(128, 128, 128)},
        {"Evaluating", "Evaluating", qRgb(255, 128, 0)},
        {"For Approval", "For Approval", qRgb(255, 255, 0)},
        {"Won", "Won", qRgb(0, 255, 0)},
        {"Lost", "Lost", qRgb(255, 0, 0)},
    }};
    return all;
}

QString activityName(int status)
{
    if (status < 0 || status >= StageCount)
        return {};
    return QString::fromLatin1(stages()[size_t(status)].activity);
}

QString rowLabel(double row)
{
    // lround takes halves away from zero: -0.4 gives row 0, while -0.5 and 7.5 give -1 and 8 and
    // so no label.
    const long r = std::lround(row);
    if (r < 0 || r >= StageCount)
        return {};
    return QString::fromLatin1(stages()[size_t(r)].rowLabel);
}

double barLength(Measure measure, double value, int probability)
{
    switch (measure) {
    case Measure::Events: return 1;
    case Measure::RawValue: return value;
    case Measure::ForecastValue: return probability * value / 100;
    }
    return 0;
}

double Chart::maxTotal() const
{
    // The array has a fixed size above zero, so max_element has an element to point at; with no
    // bars the result is 0.
    return *std::max_element(totals.begin(), totals.end());
}

QStringList barSql(const QString &stub, bool homeCurrency)
{
    // Either money column is renamed Amount, so load reads one field whatever the currency.
    return {QStringLiteral("Select EventID, CustomerID, Status, Probability, ")
                + (homeCurrency ? QStringLiteral("Value") : QStringLiteral("EValue")) + QStringLiteral(" as Amount"),
            QStringLiteral("from ") + stub + QStringLiteral("EV"),
            QStringLiteral("where (Status < 8) and (Date >= :From) and (Date <= :To)")};
}

QString rangeFilter(const QDate &from, const QDate &to)
{
    return QStringLiteral("(Status < 8) and (Date >= '%1') and (Date <= '%2')")
        .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate));
}

Chart load(engine::Database &crm, const QString &stub, const QDate &from, const QDate &to, Measure measure,
           bool homeCurrency)
{
    Chart chart;
    engine::Query q(crm);
    q.setSql(barSql(stub, homeCurrency));
    q.params().setValue(QStringLiteral("From"), from);
    q.params().setValue(QStringLiteral("To"), to);
    q.open();
    engine::Field &id = q.fieldByName(QStringLiteral("EventID"));
    engine::Field &customer = q.fieldByName(QStringLiteral("CustomerID"));
    engine::Field &status = q.fieldByName(QStringLiteral("Status"));
    engine::Field &probability = q.fieldByName(QStringLiteral("Probability"));
    engine::Field &amount = q.fieldByName(QStringLiteral("Amount"));
    for (q.first(); !q.eof(); q.next()) {
        const int s = status.asInteger();
        // The SQL bounds Status only from above; a negative one would index outside totals.
        if (s < 0 || s >= StageCount)
            continue;
        Bar bar;
        bar.stage = s;
        bar.eventId = id.asInteger();
        bar.customerId = customer.isNull() ? 0 : customer.asInteger();
        // With ForecastValue, 2000 at 50% spans 0 to 1000 and a following 500 at 20% in that stage
        // spans 1000 to 1100.
        bar.start = chart.totals[size_t(s)];
        bar.end = bar.start + barLength(measure, amount.asFloat(), probability.asInteger());
        chart.totals[size_t(s)] = bar.end;
        chart.bars.push_back(bar);
    }
    return chart;
}

QString popupMessage(const QString &person, bool showValues, double value, int probability, const QString &followup)
{
    QString text = QStringLiteral("Owner:         ") + person;
    if (showValues)
        text += QStringLiteral("\nValue:           ") + QString::number(value, 'g', 15);
    text += QStringLiteral("\nConfidence:  ") + QString::number(probability);
    text += QStringLiteral("\nComments:   ") + followup;
    return text;
}

int popupHeight(const QString &followup)
{
    // Splitting an empty string would still yield one piece, hence the separate case: no text
    // gives 68, "a\nb" gives 100.
    const int lines = followup.isEmpty() ? 0 : int(followup.split(QLatin1Char('\n')).size());
    return 16 * lines + 68;
}

}
