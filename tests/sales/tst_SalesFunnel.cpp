/*
 * Checks the sales funnel on three levels: the bars and totals loaded from the database, the
 * window that draws and filters them, and the PDF report. Each test body first calls makeCompany,
 * and the expected strings, counts and sums are worked out by hand from its fixed activities. The
 * window tests then build a TSalesFunnel, after setting the TolvaVars flags where the display of
 * money matters, and read results back from its chart, event dataset, pop-ups or report. Those
 * flags are global, so they are cleared after every run. Changing a row, its date or its position
 * in the activities table shifts expectations in several tests at once.
 */
#include "sales/Funnel.h"
#include "sales/FunnelChart.h"
#include "sales/FunnelData.h"

#include "core/CompanySchema.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertStyles.h"
#include "core/DesktopAlertWindow.h"
#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "reports/Pipeline.h"
#include "reports/ReportOutput.h"
#include "reports/ReportModel.h"
#include "tests/support/AppFontSize.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"
#include "widgets/DbGrid.h"

#include <QComboBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QTest>

namespace {

// Prefix of the company's own tables, here the events and resources; the customer table uses the
// core prefix instead.
const QString stub = QStringLiteral("T01");
const QString core = QStringLiteral("BVX");
// A fixed day in place of today keeps ranges and printed dates the same on every run. It must stay
// above the activities table, which computes its dates from it during static initialisation, in
// order of definition.
const QDate day = QDate(2026, 6, 15);

// One row of the events table in compact form. The expected bars follow from these fields: the
// status picks the stage row, and one of the amounts, or a plain count of 1, gives the bar its
// length.
struct Activity {
    int customer;   // CustRecs Status
    // 1 or 2; makeCompany adds 100 on both sides of the link, so resource 2 is stored as
    // ResourceID 102, "Bob Seller".
    int resource;
    QDate date;
    // Stage row 0 to 7 in the chart; 8 and 9 are in the data to prove that they are left out.
    int status;
    // Amount used when home currency is asked for; evalue is its counterpart for the reference
    // currency. The two differ in the rows that are drawn, so a mix-up shows in the totals.
    double value;
    double evalue;
    // Percent applied by the forecast measure: 1000 at 50 counts as 500.
    int probability;
    const char *followup;
};

// Event IDs are 14, 15, ... in this order.
const Activity activities[] = {
    {1, 1, day, 3, 200, 180, 10, "first quote"},
    {2, 2, day.addDays(-3), 0, 1000, 900, 50, "cold call\nsecond line"},
    {1, 1, day.addDays(-1), 3, 300, 270, 20, ""},
    {2, 1, day.addDays(-40), 3, 999, 999, 99, "before the range"},
    {1, 2, day, 8, 500, 450, 100, "a payment"},
    {2, 2, day, 9, 600, 540, 100, "a follow-up"},
    {2, 2, day.addDays(-2), 3, 50, 45, 100, "third quote"},
    {1, 1, day.addDays(-5), 6, 75, 70, 100, "won"},
};

// Creates and fills just the three tables the funnel needs. Call it once on a fresh database,
// before loading a chart or building the window. Rows go in through engine::Table, so the same
// code serves both backends.
void makeCompany(engine::Database &db)
{
    const QStringList wanted = {stub + QStringLiteral("EV"), stub + QStringLiteral("VR"), core + QStringLiteral("RA")};
    // The definitions come from the application's own schema, so the tests run against the real
    // columns. Names are matched without regard to case.
    for (const auto &t : CompanySchema::companyTables(stub, core, {})) {
        if (wanted.contains(t.definition.name, Qt::CaseInsensitive))
            CompanySchema::createWithSeedRows(db, t);
    }
    engine::Table vr(db, stub + QStringLiteral("VR"));
    vr.open();
    for (const auto &[id, name] : {std::pair{1, "Ann Owner"}, std::pair{2, "Bob Seller"}}) {
        vr.append();
        vr.fieldByName(QStringLiteral("ResourceID")).setAsInteger(100 + id);
        vr.fieldByName(QStringLiteral("Description")).setAsString(QString::fromLatin1(name));
        vr.post();
    }
    engine::Table ra(db, core + QStringLiteral("RA"));
    ra.open();
    // The third value is what an event's CustomerID refers to: an activity with customer 2 belongs
    // to BETA, "Beta Bakers".
    const std::tuple<const char *, const char *, int> customers[] = {{"ACME", "Acme Tools", 1}, {"BETA", "Beta Bakers", 2}};
    for (const auto &[code, company, status] : customers) {
        ra.append();
        ra.fieldByName(QStringLiteral("Customer")).setAsString(QString::fromLatin1(code));
        ra.fieldByName(QStringLiteral("Company")).setAsString(QString::fromLatin1(company));
        ra.fieldByName(QStringLiteral("Status")).setAsFloat(status);
        ra.post();
    }
    engine::Table ev(db, stub + QStringLiteral("EV"));
    ev.open();
    // Appending in array order is what ties an event ID to its array index: ID 20 is
    // activities[6], the "third quote". Later tests index the array by ID minus 14, so new rows
    // belong at the end.
    for (const Activity &a : activities) {
        ev.append();
        ev.fieldByName(QStringLiteral("CustomerID")).setAsInteger(a.customer);
        ev.fieldByName(QStringLiteral("ResourceID")).setAsInteger(100 + a.resource);
        ev.fieldByName(QStringLiteral("Date")).setAsDate(a.date);
        ev.fieldByName(QStringLiteral("Status")).setAsInteger(a.status);
        ev.fieldByName(QStringLiteral("Value")).setValue(a.value);
        ev.fieldByName(QStringLiteral("EValue")).setValue(a.evalue);
        ev.fieldByName(QStringLiteral("Probability")).setAsInteger(a.probability);
        ev.fieldByName(QStringLiteral("Followup")).setAsString(QString::fromLatin1(a.followup));
        ev.post();
    }
}

// Flattens the bars into one string so that a failed comparison shows the whole chart. The form is
// event:stage@start-end; event 16 in stage 3, running from 200 to 500, reads "16:3@200-500". Bars
// keep the order of the chart, so the order is tested too.
QString describe(const Funnel::Chart &chart)
{
    QStringList parts;
    for (const Funnel::Bar &b : chart.bars)
        parts << QStringLiteral("%1:%2@%3-%4").arg(b.eventId).arg(b.stage).arg(b.start).arg(b.end);
    return parts.join(QLatin1Char(' '));
}

}

class TestSalesFunnel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after every data row, also after a failed one, so a money or currency flag
    // set by one row can't leak into the next.
    void cleanup() { TolvaVars::ClearVars(); }

    // The open activities of the range, in table order, each bar after the
    // previous ones of its stage; status 8 and 9 and rows outside the range
    // never appear.
    void bars_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("measure");
        QTest::addColumn<bool>("home");
        QTest::addColumn<QString>("bars");
        QTest::addColumn<QList<double>>("totals");
        // Expected results per measure, with one total for each of the eight stages. In stage 3,
        // events 14, 16 and 20 stack up: raw home values 200, 300 and 50 end at 200, 500 and 550;
        // forecast values 200 at 10%, 300 at 20% and 50 at 100% give 20, 60 and 50, ending at 20,
        // 80 and 130. Each stage's total is the end of its last bar.
        const struct {
            const char *name;
            Funnel::Measure measure;
            bool home;
            const char *bars;
            QList<double> totals;
        } cases[] = {
            {"events", Funnel::Measure::Events, true, "14:3@0-1 15:0@0-1 16:3@1-2 20:3@2-3 21:6@0-1",
             {1, 0, 0, 3, 0, 0, 1, 0}},
            {"raw value, home", Funnel::Measure::RawValue, true, "14:3@0-200 15:0@0-1000 16:3@200-500 20:3@500-550 21:6@0-75",
             {1000, 0, 0, 550, 0, 0, 75, 0}},
            {"raw value, reference", Funnel::Measure::RawValue, false,
             "14:3@0-180 15:0@0-900 16:3@180-450 20:3@450-495 21:6@0-70", {900, 0, 0, 495, 0, 0, 70, 0}},
            {"probable value", Funnel::Measure::ForecastValue, true,
             "14:3@0-20 15:0@0-500 16:3@20-80 20:3@80-130 21:6@0-75", {500, 0, 0, 130, 0, 0, 75, 0}},
        };
        // Four cases on two backends make eight rows. The values must be streamed in the order and
        // with the types of the columns above, hence the measure as an int.
        for (const char *backend : {"sqlite", "postgres"}) {
            for (const auto &c : cases) {
                QTest::addRow("%s %s", backend, c.name)
                    << QString::fromLatin1(backend) << int(c.measure) << c.home << QString::fromLatin1(c.bars)
                    << c.totals;
            }
        }
    }
    void bars()
    {
        COMPANY_TEST_DB(t);
        QFETCH(int, measure);
        QFETCH(bool, home);
        QFETCH(QString, bars);
        QFETCH(QList<double>, totals);
        makeCompany(t->db());
        // Both ends of the range count: event 14 lies on its last day and is expected. Event 17,
        // forty days back, falls outside.
        const Funnel::Chart chart =
            Funnel::load(t->db(), stub, day.addDays(-30), day, Funnel::Measure(measure), home);
        QCOMPARE(describe(chart), bars);
        QCOMPARE(QList<double>(chart.totals.begin(), chart.totals.end()), totals);
    }

    // No activity in the range: the eight stage rows only, no bar.
    void emptyRange_data() { CompanyTestDb::addBackendRows(); }
    void emptyRange()
    {
        COMPANY_TEST_DB(t);
        makeCompany(t->db());
        // The range starts one day after the newest activity, so nothing can match and the largest
        // total is 0.
        const Funnel::Chart chart =
            Funnel::load(t->db(), stub, day.addDays(1), day.addDays(30), Funnel::Measure::Events, true);
        QVERIFY(chart.bars.empty());
        QCOMPARE(chart.maxTotal(), 0.0);
        QCOMPARE(Funnel::rowLabel(0), QStringLiteral("Prospects"));
        // Labels are asked for by axis position, which may be fractional: 6.6 gives the label of
        // row 7, not of row 6.
        QCOMPARE(Funnel::rowLabel(6.6), QStringLiteral("Lost"));
        QCOMPARE(Funnel::activityName(5), QStringLiteral("For Approval"));
    }

    // A click on a bar pops up its activity; a second click closes the
    // first pop-up before the next one shows. Without the right to see
    // money only "Events" is offered and the pop-up has no value line.
    void clickingBars_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<bool>("money");
        QTest::newRow("sqlite, money shown") << QStringLiteral("sqlite") << true;
        QTest::newRow("sqlite, no money right") << QStringLiteral("sqlite") << false;
        QTest::newRow("postgres, money shown") << QStringLiteral("postgres") << true;
    }
    void clickingBars()
    {
        COMPANY_TEST_DB(t);
        QFETCH(bool, money);
        makeCompany(t->db());
        TolvaVars::ShowSalesValues = money;
        TolvaVars::UseHomeCurrency = true;
        TSalesFunnel w({&t->db(), stub, &t->db(), core});
        w.resize(800, 600);
        w.FromDate->setDate(day.addDays(-30));
        w.ToDate->setDate(day);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.DisplayBox->isEnabled(), money);
        // Events 14, 15, 16, 20 and 21; the other three are out of range or have status 8 or 9.
        QCOMPARE(int(w.Chart->chart().bars.size()), 5);
        // Each bar is marked with its activity's customer code.
        for (const Funnel::Bar &b : w.Chart->chart().bars)
            QCOMPARE(w.Chart->markText(b), QString::fromLatin1(activities[b.eventId - 14].customer == 1 ? "ACME" : "BETA"));

        // Clicks the middle of an event's bar as the chart has it laid out now. An ID without a
        // bar clicks nothing, and the checks on the open alerts then fail.
        auto clickBar = [&](int eventId) {
            for (const Funnel::Bar &b : w.Chart->chart().bars) {
                if (b.eventId == eventId)
                    QTest::mouseClick(w.Chart, Qt::LeftButton, {}, w.Chart->barRect(b).center().toPoint());
            }
        };
        // A font larger than the window's own measure was made for.
        const AppFontSize font(16);
        clickBar(15);
        QList<TJvDesktopAlert *> open = w.openAlerts();
        QCOMPARE(open.size(), 1);
        QCOMPARE(open[0]->HeaderText.section(QStringLiteral(" - "), 0, 0), QStringLiteral("Beta Bakers"));
        // The value is the raw amount in home currency, 1000, not the 900 of the reference
        // currency. The two-line comment makes the message taller, which the height checks below
        // rely on.
        const QString expected = money ? QStringLiteral("Owner:         Bob Seller\nValue:           1000\n"
                                                        "Confidence:  50\nComments:   cold call\nsecond line")
                                       : QStringLiteral("Owner:         Bob Seller\nConfidence:  50\n"
                                                        "Comments:   cold call\nsecond line");
        QCOMPARE(open[0]->MessageText(), expected);
        // At least the window's own measure, and every line of the message shown.
        QVERIFY(open[0]->Location().Height() >= 16 * 2 + 68);
        // The pop-up's window may not exist or be visible right after the click, so this polls,
        // testing the pointer before using it.
        QTRY_VERIFY(open[0]->Window() && open[0]->Window()->isVisible());
        const QLabel *label = open[0]->Window()->MessageLabel();
        QVERIFY2(label->height() >= label->sizeHint().height(),
                 qPrintable(QStringLiteral("%1 < %2").arg(label->height()).arg(label->sizeHint().height())));

        clickBar(20);
        // One alert was already open before this click, so the count alone doesn't tell old from
        // new; the text on the next line does.
        QTRY_COMPARE(w.openAlerts().size(), 1);
        QVERIFY(w.openAlerts()[0]->MessageText().contains(QStringLiteral("third quote")));
        w.close();
        // Closing the funnel must take its open pop-up with it.
        QCOMPARE(w.openAlerts().size(), 0);
    }

    // The display choice redraws; the date range refilters the grid too.
    void displayAndRange_data() { CompanyTestDb::addBackendRows(); }
    void displayAndRange()
    {
        COMPANY_TEST_DB(t);
        makeCompany(t->db());
        TolvaVars::ShowSalesValues = true;
        TolvaVars::UseHomeCurrency = true;
        TSalesFunnel w({&t->db(), stub, &t->db(), core});
        w.FromDate->setDate(day.addDays(-30));
        w.ToDate->setDate(day);
        // "Events" is the starting display. The tallest stage holds 3 events, yet the axis runs to
        // 10.
        QCOMPARE(w.Chart->axisMaximum(), 10.0);
        // Index 2 is the forecast value; stage 0 then holds just event 15, 1000 at 50%.
        w.DisplayBox->setCurrentIndex(2);
        QCOMPARE(w.Chart->chart().totals[0], 500.0);
        QVERIFY(w.Chart->axisMaximum() >= 500);
        w.ToDate->setDate(day.addDays(-2));
        // Moving the end back two days drops events 14 and 16. Event 20, on the new last day,
        // stays and now starts its stage at 0 instead of 80.
        QCOMPARE(describe(w.Chart->chart()), QStringLiteral("15:0@0-500 20:3@0-50 21:6@0-75"));
        QCOMPARE(w.events->recordCount(), 3);
        QVERIFY(w.isEnabled());
    }

    // A date typed into the range by the keyboard is the range drawn: the
    // window redrawing for a date complete on the way ("6/1/20" of
    // "6/1/2026") leaves the focus in the box, so the rest of the date goes
    // there too.
    void typedRangeKeepsTheFocus_data() { CompanyTestDb::addBackendRows(); }
    void typedRangeKeepsTheFocus()
    {
        COMPANY_TEST_DB(t);
        makeCompany(t->db());
        const QLocale machine;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Puts the machine's locale back even when a failed check returns early. The US locale is
        // set before the window is built because the box takes its date format from it.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(machine); });
        TSalesFunnel w({&t->db(), stub, &t->db(), core});
        w.resize(800, 600);
        w.ToDate->setDate(day);
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.FromDate->displayFormat(), QStringLiteral("M/d/yy"));
        // Focus goes elsewhere first so that entering the date box is a real focus change, made
        // with the reason a Tab key would give.
        w.DisplayBox->setFocus(Qt::OtherFocusReason);
        w.FromDate->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w.FromDate->hasFocus());
        // Typed as the user types, to whatever has the focus.
        for (const char c : QByteArrayLiteral("6/1/2026"))
            QTest::keyClick(w.windowHandle(), c);
        // Had a redraw moved the focus halfway, the last characters would have gone to another
        // widget and the date would be wrong.
        QVERIFY(w.FromDate->hasFocus());
        QCOMPARE(w.FromDate->date(), QDate(2026, 6, 1));
        QVERIFY(w.isEnabled());
        QCOMPARE(w.events->recordCount(), 5);   // the open ones from the first of June to the fifteenth
    }

    // At 14 points no title of the grid is cut.
    void titlesFitTheFont_data() { CompanyTestDb::addBackendRows(); }
    void titlesFitTheFont()
    {
        COMPANY_TEST_DB(t);
        makeCompany(t->db());
        TolvaVars::ShowSalesValues = true;
        // Set before the window is built, so that its columns are sized with this font.
        const AppFontSize font(14);
        TSalesFunnel w({&t->db(), stub, &t->db(), core});
        const QAbstractItemModel *model = w.Grid->model();
        // Keeps the loop from passing on an empty grid.
        QVERIFY(model->columnCount() >= 7);
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString title = model->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(w.Grid->columnWidth(c) > w.Grid->horizontalHeader()->fontMetrics().horizontalAdvance(title),
                     qPrintable(title));
        }
    }

    // Bars carry their customer codes in "Events" only.
    void marksInEventsOnly_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("display");
        QTest::addColumn<bool>("marked");
        QTest::newRow("Events") << QStringLiteral("sqlite") << 0 << true;
        QTest::newRow("Raw Value") << QStringLiteral("sqlite") << 1 << false;
        QTest::newRow("Fcst. Value") << QStringLiteral("postgres") << 2 << false;
    }
    void marksInEventsOnly()
    {
        COMPANY_TEST_DB(t);
        QFETCH(int, display);
        QFETCH(bool, marked);
        makeCompany(t->db());
        TolvaVars::ShowSalesValues = true;
        TolvaVars::UseHomeCurrency = true;
        TSalesFunnel w({&t->db(), stub, &t->db(), core});
        w.resize(800, 600);
        w.FromDate->setDate(day.addDays(-30));
        w.ToDate->setDate(day);
        w.DisplayBox->setCurrentIndex(display);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QStringList drawn;
        const auto codes = w.Chart->markText;
        // Wraps the chart's own mark function: the codes are still returned for drawing, and each
        // one asked for is noted.
        w.Chart->markText = [&](const Funnel::Bar &b) {
            drawn << codes(b);
            return drawn.last();
        };
        // Renders the chart at once, so the list is complete when this returns.
        w.Chart->grab();
        // Passes when codes were drawn and expected, or neither; on failure it prints the codes.
        QVERIFY2(drawn.isEmpty() != marked, qPrintable(drawn.join(QLatin1Char(' '))));
        if (marked)
            QVERIFY(drawn.contains(QStringLiteral("BETA")));
    }

    // Printed: the title, the range, and a line per open activity with its
    // customer, owner and stage; no value without the money right.
    void printToPdf_data() { CompanyTestDb::addBackendRows(); }
    void printToPdf()
    {
        COMPANY_TEST_DB(t);
        makeCompany(t->db());
        // Set before the window and report are made; the hidden value heading and the missing
        // amount at the end depend on it.
        TolvaVars::ShowSalesValues = false;
        TSalesFunnel w({&t->db(), stub, &t->db(), core});
        w.resize(800, 600);
        w.FromDate->setDate(day.addDays(-30));
        w.ToDate->setDate(day);
        std::unique_ptr<reports::Report> report = w.funnelReport();
        QVERIFY(!report->find(QStringLiteral("ValueHead"))->visible);
        QVERIFY(!report->find(QStringLiteral("Picture1"))->picture.isNull());
        // The pipeline reads the window's own dataset, already filtered to the range, and the
        // window keeps ownership, so it must outlive the printing.
        reports::DatasetPipeline pipeline(QStringLiteral("Events"), w.events.get(),
                                          reports::DatasetPipeline::AllRecords);
        report->setPipeline(QStringLiteral("Events"), &pipeline);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("funnel.pdf"));
        QCOMPARE(reports::writePdf(*report, pdf), 1);
        QProcess text;
        // Needs the pdftotext program on the path; the final dash sends the text to standard
        // output. If it can't be started, the wait below fails the test.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("Sales Funnel")), qPrintable(out));
        // The first day of the range, 30 days before June 15.
        QVERIFY2(out.contains(QStringLiteral("2026-05-16")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Beta Bakers")) && out.contains(QStringLiteral("Prospect")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("Ann Owner")) && out.contains(QStringLiteral("Won")), qPrintable(out));
        // Events 14, 16 and 21; event 18 is also Acme's but has status 8.
        QCOMPARE(out.count(QStringLiteral("Acme Tools")), 3);   // not the payment, not the earlier quote
        // The value of event 15 as it would be printed with the money right.
        QVERIFY2(!out.contains(QStringLiteral("1,000.00")), qPrintable(out));
    }
};

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// class.
VANTORELL_TEST(TestSalesFunnel)
#include "tst_SalesFunnel.moc"
