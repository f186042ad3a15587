/*
 * Drives the forecasting window as a user would, from the introduction to step 8, and checks what
 * it shows against figures worked out by hand. History reaches the window through a saved forecast
 * or a sales file. The window keeps its working rows in the session's memory database, so the
 * tests can read the same table to see values that the grids round. Dialogs are scripted before
 * the click that raises them, because a modal dialog holds up that click until it is answered.
 */
#include "sales/Forecasts.h"
#include "sales/ForecastTable.h"
#include "sales/TrendMod.h"

#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"
#include "reports/ReportOutput.h"
#include "tests/support/AppFontSize.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QApplication>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTest>

#include <cmath>

namespace {

engine::Database &memory()
{
    return engine::Session::defaultSession().memoryDatabase();
}

// A saved forecast holding raw history only: period, last year, previous year.
QString savedHistory(const QTemporaryDir &dir, const std::vector<std::tuple<int, double, QVariant>> &rows)
{
    // Uses the shared memory table as a workbench: build the rows, save them to a file, then empty
    // the table. The window must then load its data from the file and cannot find it already in
    // memory. Call it before the window has loaded anything, as it wipes the table.
    ForecastTable::recreate(memory());
    {
        // The inner block ends this table object before the save and the second recreate work on
        // the same table.
        engine::Table t(memory(), ForecastTable::WorkTable);
        t.open();
        for (const auto &[period, yr1, yr0] : rows) {
            t.append();
            // Dates run three months apart, so period 4 is 1 October 2025. With 52 periods the
            // last is 1 October 2037, and the window still reports weeks, so its grouping does not
            // follow the spacing of the dates.
            t.fieldByName(QStringLiteral("Date")).setAsDate(QDate(2025, 1, 1).addMonths(3 * (period - 1)));
            t.fieldByName(QStringLiteral("Period")).setAsInteger(period);
            t.fieldByName(QStringLiteral("Yr1")).setAsFloat(yr1);
            t.fieldByName(QStringLiteral("Yr0")).setValue(yr0);
            t.post();
        }
    }
    const QString file = dir.filePath(QStringLiteral("history.dat"));
    ForecastTable::save(memory(), file);
    ForecastTable::recreate(memory());
    return file;
}

// Two years of quarters: previous year 80 120 100 100, last year 88 132 110 110.
QString quarters(const QTemporaryDir &dir)
{
    return savedHistory(dir, {{1, 88, 80.0}, {2, 132, 120.0}, {3, 110, 100.0}, {4, 110, 100.0}});
}

void click(QPushButton *b)
{
    // Sends a real mouse click, so a disabled button ignores it as it would for a user.
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

QString cell(QTableWidget *grid, int row, int column)
{
    // A place without an item reads as an empty text, the same as an item without text. Tests for
    // an empty cell accept both.
    return grid->item(row, column) ? grid->item(row, column)->text() : QString();
}

QString pdfText(const QString &pdf)
{
    QProcess text;
    // The -layout option keeps the columns of the page, and the final dash sends the text to
    // standard output. If the program is not there, the result is empty and the checks on the text
    // fail.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// The window as the main window opens it (it frees itself when closed).
struct Wizard {
    // Declared first and so destroyed last: the folder with the test files outlives the window
    // that opened them.
    QTemporaryDir dir;
    // A QPointer turns null when the window deletes itself, which makes the delete in the
    // destructor harmless in that case.
    QPointer<TForecasting> window = new TForecasting;
    TForecasting &w = *window;
    Wizard()
    {
        w.resize(600, 445);
        w.show();
    }
    ~Wizard()
    {
        {
            ScriptedDialogs dialogs;
            // Closing asks for confirmation, and without this answer the question would be left
            // with no one to reply.
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Any modifications will be discarded."));
            w.close();
        }
        // A closed window may free itself later, from the event loop. Deleting it here ends it
        // before the next test starts using the shared memory table.
        delete window.data();
    }
    void open(const QString &file)
    {
        // Fills in the file name directly, without a file dialog. Step 1 has to be showing, so
        // callers go on from the introduction first.
        w.SavedFile->setText(file);
        click(w.SavedContinue);
    }
    void next() { click(w.NextButton); }
};

}

// Qt Test runs the slots in turn. They share the memory database, but each opens its own window
// and loads its own history, so none depends on the result of another.
class TestForecasting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Through every step with two years of quarters: the trend is there as
    // soon as step 4 shows (factor 3), follows the factor, and the indices,
    // analysis and forecast are those worked out by hand for factor 1.
    void everyStep()
    {
        Wizard z;
        TForecasting &w = z.w;
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Introduction));
        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step1));
        // Step 1 cannot be passed with Next; loading a history is what leads on to step 2.
        QVERIFY(!w.NextButton->isEnabled());
        z.open(quarters(z.dir));
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step2));
        QCOMPARE(w.periods(), 4);
        QVERIFY(w.twoYear());
        QCOMPARE(w.grouping(), Forecast::Grouping::Quarter);
        QVERIFY(!w.NormGrid->isColumnHidden(1));
        // Rows count from 0, so this is period 2 with last year's 132.
        QCOMPARE(cell(w.NormGrid, 1, 3), QStringLiteral("132.00"));

        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step3));
        // Each year is compared with its own mean: 80 / 100 and 88 / 110 both give 0.8, 120 / 100
        // and 132 / 110 both give 1.2.
        const QStringList firstIndices = {QStringLiteral("0.8000"), QStringLiteral("1.2000"), QStringLiteral("1.0000"),
                                          QStringLiteral("1.0000")};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(cell(w.IndexGrid3, i, 4), firstIndices[i]);
            // Last year averages 440 / 4 = 110, and 88 / 0.8 and 132 / 1.2 come to the same 110.
            QCOMPARE(cell(w.IndexGrid3, i, 3), QStringLiteral("110.00"));
        }
        QCOMPARE(w.SumLabel3->text(), QStringLiteral("The sum of your indices is currently  4.00"));

        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step4));
        QCOMPARE(w.Smoothing->value(), 3);
        QCOMPARE(w.Smoothing->maximum(), 6);
        // Means 100 (periods 1-3) to 110 (6-8) over 5 periods.
        QCOMPARE(w.PerYearLabel->text(), QStringLiteral("7.92% per Year"));
        QCOMPARE(w.PerPeriodLabel->text(), QStringLiteral("1.92% growth/decline per Period"));
        // One point for each quarter of both years, not just for the four periods of one.
        QCOMPARE(int(w.trendLine().size()), 8);
        w.Smoothing->setFocus();
        // Selecting the old text lets the typed 1 replace the 3 instead of joining it, and the Tab
        // below leaves the box as a user would.
        w.Smoothing->selectAll();
        QTest::keyClicks(w.Smoothing, QStringLiteral("1"));
        QTest::keyClick(w.Smoothing, Qt::Key_Tab);
        QCOMPARE(w.Smoothing->value(), 1);
        // With factor 1 the single values 100 and 110 are compared, seven periods apart: 1.1^(4/7)
        // - 1 = 5.60%.
        QCOMPARE(w.PerYearLabel->text(), QStringLiteral("5.60% per Year"));
        QCOMPARE(w.TrendChart->chart()->series().size(), 2);

        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step5));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(cell(w.IndexGrid5, i, 4), firstIndices[i]);
        QCOMPARE(w.SumLabel5->text(), QStringLiteral("The sum of your indices is currently 4"));

        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step6));
        QCOMPARE(w.BaseLineValue->text(), QStringLiteral("110.00 /period"));
        // The range runs from the lowest index to the highest, 0.8 and 1.2.
        QCOMPARE(w.SeasonalityValue->text(), QStringLiteral("80.00% to 120.00%"));
        QCOMPARE(w.RandomnessValue->text(), QStringLiteral("Error S.D. = 1.83"));
        QCOMPARE(w.AnalysisChart->chart()->series().size(), 5);

        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step7));
        QCOMPARE(w.ShowErrorButton->text(), QStringLiteral("Show Error"));
        // Counts the visible series among the two error bands by their names. They are in the
        // chart from the start and are just shown or hidden, so counting the series alone would
        // not tell the states apart.
        auto bandsVisible = [&] {
            int shown = 0;
            for (QAbstractSeries *s : w.ForecastChart->chart()->series())
                shown += s->isVisible() && (s->name() == QLatin1String("Lower") || s->name() == QLatin1String("Upper"));
            return shown;
        };
        QCOMPARE(bandsVisible(), 0);
        click(w.ShowErrorButton);
        QCOMPARE(w.ShowErrorButton->text(), QStringLiteral("Hide Error"));
        QCOMPARE(bandsVisible(), 2);
        click(w.ShowErrorButton);
        QCOMPARE(bandsVisible(), 0);

        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step8));
        QVERIFY(w.FinishButton->isEnabled());

        // Saved, and opened again: the forecast column is in the file.
        const QString saved = z.dir.filePath(QStringLiteral("plan.dat"));
        {
            // The answer has to be in place before the click, which does not return while the file
            // dialog is open.
            ScriptedDialogs dialogs;
            dialogs.saveFile(saved);
            click(w.SaveButton);
        }
        const QString xlsx = z.dir.filePath(QStringLiteral("plan.xlsx"));
        {
            ScriptedDialogs dialogs;
            dialogs.saveFile(xlsx);
            click(w.ExportButton);
        }
        QVERIFY(QFileInfo(xlsx).size() > 0);

        std::unique_ptr<reports::Report> report = w.summaryReport();
        // The pipeline takes the address of this table, so the table must stay open until the PDF
        // has been written.
        engine::Table table(memory(), ForecastTable::WorkTable);
        table.open();
        reports::DatasetPipeline pipeline(QStringLiteral("FcstMem"), &table, reports::DatasetPipeline::AllRecords);
        report->setPipeline(QStringLiteral("FcstMem"), &pipeline);
        QVERIFY(!report->find(QStringLiteral("Memo27"))->visible);   // two years
        const QString pdf = z.dir.filePath(QStringLiteral("plan.pdf"));
        QVERIFY(reports::writePdf(*report, pdf) >= 1);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("Saved forecast")) && text.contains(QStringLiteral("history.dat")),
                 qPrintable(text));
        // 92.93 is the first forecast, 92.9257, rounded to two decimals as the report prints it.
        QVERIFY2(text.contains(QStringLiteral("Quarters")) && text.contains(QStringLiteral("92.93")), qPrintable(text));

        // Loads the saved file over the working table, so the columns read next show what was
        // saved and not what the window still had in memory.
        ForecastTable::reopen(memory(), saved);
        const std::vector<double> forecast = ForecastTable::readColumn(memory(), QStringLiteral("Forecast"));
        // Last year's level of 110 grows by 1.1^(1/7) a period. The first figure is 0.8 x 110 x
        // 1.1^(4/7) = 92.93, the last is 1 x 110 x 1.1^(7/7) = 121.
        const double expected[] = {92.9256558839770, 141.299340519979, 119.363660728176, 121.0};
        for (int j = 0; j < 4; ++j)
            QVERIFY2(std::abs(forecast[size_t(j)] - expected[j]) < 1e-4, qPrintable(QString::number(forecast[size_t(j)], 'g', 15)));
        // The first quarter's 88 divided by its index 0.8.
        QVERIFY(std::abs(ForecastTable::readColumn(memory(), QStringLiteral("De-trended"))[0] - 110) < 1e-9);
    }

    // The seasonal indices go from step to step in full; the grids only show
    // them to four decimals. A typed index is taken as typed.
    void indicesCarriedInFull()
    {
        Wizard z;
        TForecasting &w = z.w;
        z.next();
        // Both years 70 100 100 100: indices 140/185 and 200/185, whose
        // four-decimal texts add up to 4.0001.
        z.open(savedHistory(z.dir, {{1, 70, 70.0}, {2, 100, 100.0}, {3, 100, 100.0}, {4, 100, 100.0}}));
        z.next();
        // 140 / 185 is 0.756756..., so the grid's text has lost digits that the table must still
        // have.
        QCOMPARE(cell(w.IndexGrid3, 0, 4), QStringLiteral("0.7568"));
        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step4));
        // Read from the table after leaving step 3, since this is the copy that step 4 works with.
        const std::vector<double> first = ForecastTable::readColumn(memory(), ForecastTable::SeasonalIndex);
        const double expected[] = {140.0 / 185, 200.0 / 185, 200.0 / 185, 200.0 / 185};
        double sum = 0;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(first[size_t(i)], expected[i]);
            QCOMPARE(*w.indices()[size_t(i)], expected[i]);
            sum += first[size_t(i)];
        }
        // Indices taken from the grid's texts would give 0.7568 + 3 x 1.0811 = 4.0001 and miss
        // this limit by far.
        QVERIFY2(std::abs(sum - 4) < 1e-12, qPrintable(QString::number(sum, 'g', 17)));

        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step5));
        // Copied before the edit, to show afterwards that typing one index leaves the other three
        // in full and does not round them to the grid's four decimals.
        const std::vector<Forecast::Cell> second = w.indices();
        w.IndexGrid5->item(3, 4)->setData(Qt::EditRole, QStringLiteral("1.1"));
        z.next();
        const std::vector<double> taken = ForecastTable::readColumn(memory(), ForecastTable::SeasonalIndex);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(taken[size_t(i)], *second[size_t(i)]);
        QCOMPARE(taken[3], 1.1);
    }

    // At 14 points the titles of the normalising and index grids are not cut
    // (two years give the narrow last-year columns).
    void gridTitlesFitTheFont()
    {
        // Set before the window is built, so the column widths are worked out with the larger
        // font. Being declared first, it also lasts until the window is gone.
        const AppFontSize font(14);
        Wizard z;
        TForecasting &w = z.w;
        z.next();
        z.open(quarters(z.dir));
        // Returns the first visible title that is too wide for its column, or an empty text when
        // they fit, so a failure names the title at fault. A title exactly as wide as its column
        // counts as cut.
        auto titlesFit = [](QTableWidget *grid) {
            for (int c = 0; c < grid->columnCount(); ++c) {
                const QString title = grid->horizontalHeaderItem(c)->text();
                if (!grid->isColumnHidden(c)
                    && grid->columnWidth(c) <= grid->horizontalHeader()->fontMetrics().horizontalAdvance(title))
                    return title;
            }
            return QString();
        };
        QCOMPARE(titlesFit(w.NormGrid), QString());
        z.next();
        QCOMPARE(titlesFit(w.IndexGrid3), QString());
    }

    // Two years of weeks: the trend's bottom axis numbers only as many bars
    // as its numbers have room for, from the first one.
    void trendAxisNumbersFit()
    {
        Wizard z;
        TForecasting &w = z.w;
        z.next();
        std::vector<std::tuple<int, double, QVariant>> rows;
        for (int period = 1; period <= 52; ++period)
            rows.emplace_back(period, 100.0 + period, QVariant(90.0 + period));
        z.open(savedHistory(z.dir, rows));
        QCOMPARE(w.grouping(), Forecast::Grouping::Week);
        z.next();
        // Two steps on from step 2: the indices, then the trend.
        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step4));
        QChart *chart = w.TrendChart->chart();
        // The chart gets its size once the event loop has laid it out, so the test waits for a
        // real width instead of measuring at once.
        QTRY_VERIFY(chart->plotArea().width() > 100);
        const QList<QAbstractAxis *> bottom = chart->axes(Qt::Horizontal);
        QCOMPARE(bottom.size(), 1);
        QStringList labels;
        QFont font = bottom[0]->labelsFont();
        // The numbers may sit on either of two kinds of axis, and the test accepts both: what
        // matters is that the labels fit.
        if (auto *numbered = qobject_cast<QCategoryAxis *>(bottom[0]))
            labels = numbered->categoriesLabels();
        else if (auto *categories = qobject_cast<QBarCategoryAxis *>(bottom[0]))
            labels = categories->categories();
        // Without this, an axis with one label or none would pass the check on the room per label.
        QVERIFY(labels.size() > 1);
        QCOMPARE(labels.first(), QStringLiteral("1"));
        // An even share for each label: on a plot 520 wide, 52 labels would have 10 each and 26
        // labels 20.
        const double room = chart->plotArea().width() / labels.size();
        for (const QString &label : labels)
            QVERIFY2(QFontMetrics(font).horizontalAdvance(label) < room, qPrintable(label));
    }

    // The adjust dialog sets the growth per year and the baseline; a text
    // that is no number changes nothing.
    void adjustTrend()
    {
        Wizard z;
        TForecasting &w = z.w;
        z.next();
        z.open(quarters(z.dir));
        z.next();
        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step4));
        QString offered1, offered2;
        {
            ScriptedDialogs dialogs;
            // Notes what the dialog offers before overwriting it, and leaves the comparison until
            // the dialog has closed.
            dialogs.modal<TTrendModForm>([&](TTrendModForm &d) -> ModalResult {
                offered1 = d.Edit1->text();
                offered2 = d.Edit2->text();
                d.Edit1->setText(QStringLiteral("10"));
                d.Edit2->setText(QStringLiteral("250"));
                return mrOk;
            });
            click(w.AdjustButton);
        }
        QCOMPARE(offered1, QStringLiteral("7.92"));
        // The baseline is the trend's first point: the mean of 100 taken back two periods at 1.92%
        // each, 100 / 1.0192^2 = 96.26.
        QCOMPARE(offered2, QStringLiteral("96.26"));
        // The dialog takes growth per year, while the window keeps it per period. For quarters 10%
        // becomes 1.1^(1/4) - 1, about 2.41%.
        QVERIFY(std::abs(w.growth() - (std::pow(1.1, 0.25) - 1)) < 1e-9);
        QCOMPARE(w.PerYearLabel->text(), QStringLiteral("10.00% per Year"));
        QVERIFY(std::abs(*w.trendLine()[0] - 250) < 1e-9);
        // Period 8 lies seven quarters after the first point, so the line ends at 250 x 1.1^1.75,
        // about 295.4.
        QVERIFY(std::abs(*w.trendLine()[7] - 250 * std::pow(1.1, 7.0 / 4)) < 1e-6);
        const double before = w.growth();
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTrendModForm>([](TTrendModForm &d) -> ModalResult {
                d.Edit1->setText(QStringLiteral("ten"));
                return mrOk;
            });
            // The dialog is accepted with OK first; the error about the text follows, and both
            // answers must be ready before the click.
            dialogs.message(mtError, mrOk).text(QStringLiteral("'ten' is not a valid floating point value"));
            click(w.AdjustButton);
        }
        // Compares the stored growth as well as the label, since the label shows two decimals and
        // would hide a small change.
        QCOMPARE(w.growth(), before);
        QCOMPARE(w.PerYearLabel->text(), QStringLiteral("10.00% per Year"));
    }

    // No sales at all: the indices cannot be worked out. The cells stay
    // empty with a note, the trend reports the argument error, and no step
    // shows an infinite value.
    void nothingSold()
    {
        Wizard z;
        TForecasting &w = z.w;
        z.next();
        // The mean of each year is 0, so an index would be 0 / 0.
        z.open(savedHistory(z.dir, {{1, 0, 0.0}, {2, 0, 0.0}, {3, 0, 0.0}, {4, 0, 0.0}}));
        z.next();
        QCOMPARE(cell(w.IndexGrid3, 0, 4), QString());
        // Asks whether the note would show within its window, which does not depend on the window
        // itself being on screen.
        QVERIFY(w.EmptyNote->isVisibleTo(&w));
        {
            ScriptedDialogs dialogs;
            // The error comes on the way to step 4, where the trend is worked out. The window
            // still moves on, and the growth stays 0.
            dialogs.message(mtError, mrOk).text(QStringLiteral("Invalid argument"));
            z.next();
        }
        QCOMPARE(w.growth(), 0.0);
        z.next();
        z.next();
        z.next();
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step7));
        // An empty cell is allowed here; what must not appear is an infinite value or one that is
        // not a number.
        for (const Forecast::Cell &c : w.projection().forecast)
            QVERIFY(!c || std::isfinite(*c));
    }

    // A sales file chosen at step 1 leads to step 2 with its rows; a file
    // with a bad row names it and step 1 stays.
    void fromAFile()
    {
        Wizard z;
        TForecasting &w = z.w;
        // Importing reads dates and numbers by the default locale, and 01/05/2025 has to mean 1
        // May. The destructor puts the former locale back even when a failed check leaves the test
        // early.
        struct UkFormats {
            QLocale before;
            UkFormats() { QLocale::setDefault(QLocale(QStringLiteral("en_GB"))); }
            ~UkFormats() { QLocale::setDefault(before); }
        } formats;
        z.next();
        const QString bad = z.dir.filePath(QStringLiteral("bad.csv"));
        const QString good = z.dir.filePath(QStringLiteral("good.csv"));
        for (const auto &[name, text] : {std::pair{bad, "01/02/2025,10\n01/05/2025,x\n"},
                                         std::pair{good, "01/02/2025,10,8\n01/05/2025,20,16\n01/08/2025,30,24\n"}}) {
            // The file object ends with each turn of the loop, which closes the file and writes it
            // out before the window reads it.
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        {
            ScriptedDialogs dialogs;
            dialogs.openFile(bad);
            // The file dialog is answered first and the error second. The message has to point at
            // the x in the second row.
            dialogs.message(mtError, mrCancel).textContains(QStringLiteral("Row 2, column 2"));
            click(w.FileContinue);
        }
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step1));
        {
            ScriptedDialogs dialogs;
            dialogs.openFile(good);
            click(w.FileContinue);
        }
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step2));
        // Three rows make quarters, with February, May and August as periods 1 to 3.
        QCOMPARE(w.periods(), 3);
        QVERIFY(w.twoYear());
        QCOMPARE(w.grouping(), Forecast::Grouping::Quarter);
        QCOMPARE(cell(w.NormGrid, 2, 2), QStringLiteral("24.00"));
    }

    // A file that holds no saved forecast: the error, and step 1 stays.
    void brokenSavedFile()
    {
        Wizard z;
        TForecasting &w = z.w;
        z.next();
        const QString junk = z.dir.filePath(QStringLiteral("junk.dat"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a table");
        f.close();
        // Lives to the end of the test but is destroyed before the window, whose own closing
        // question is scripted separately.
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrCancel)
            .text(QStringLiteral("Failed to open file. The file is either structured incorrectly, or is corrupted. "));
        z.open(junk);
        QCOMPARE(w.Pages->currentIndex(), int(TForecasting::Step1));
    }

    // Closing asks first; No keeps the window.
    void closingAsks()
    {
        // Created without the Wizard helper, because that would answer the closing question
        // itself, and the answer is what is tested here.
        TForecasting *w = new TForecasting;
        QPointer<TForecasting> alive(w);
        w->show();
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).caption(QStringLiteral("Are you sure?"));
            w->close();
        }
        QVERIFY(w->isVisible());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes);
            w->close();
        }
        // The window is freed some time after close returns, so the test lets the event loop run
        // until the pointer turns null.
        QTRY_VERIFY(!alive);
    }
};

VANTORELL_TEST(TestForecasting)
#include "tst_Forecasting.moc"
