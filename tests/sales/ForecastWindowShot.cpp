// Runs the forecast wizard over a demo sales history (a year of invoices in
// a linked accounting company, growing and seasonal) through every step,
// saves, exports and prints it, and opens the funnel over a few activities
// with a click on a bar; saves a picture of each step:
// sales_forecast_shot <folder for the PNG, PDF, XLSX and DAT files>.
#include "sales/Forecasts.h"
#include "sales/Funnel.h"
#include "sales/FunnelChart.h"
#include "widgets/DateBox.h"
#include "widgets/DbGrid.h"
#include "sales/ForecastTable.h"

#include "core/CompanySchema.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertStyles.h"
#include "core/DesktopAlertWindow.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "platform/DialogScript.h"
#include "platform/IniFile.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"
#include "reports/ReportOutput.h"
#include "sales/AccountsCompany.h"
#include "sales/LedgerDates.h"
#include "tests/support/AccountingCompany.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// Answers every file box with the next name given.
class Answers : public DialogScript
{
public:
    // Names still to be given out, first one first; they must be in the order in which the boxes
    // will open.
    QStringList files;
    // The request is not looked at: every dialog is answered with OK. A name is used up by each
    // call, and once the list is empty the reply is OK without a file.
    DialogReply answer(const DialogRequest &) override
    {
        DialogReply r;
        r.result = mrOk;
        if (!files.isEmpty())
            r.files = {files.takeFirst()};
        return r;
    }
};

// Waiting runs the event loop, so pending layout and painting are done before the picture is
// taken. The file's suffix selects the image format.
void shoot(QWidget &w, const QString &file)
{
    QTest::qWait(100);
    w.grab().save(file);
}

}

int main(int argc, char *argv[])
{
    // Qt reads this variable when the application object is created, so it has to be set first. A
    // platform chosen by the caller is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(out);
    // Holds the settings and the books and is deleted at the end; the results go to `out` and
    // stay.
    QTemporaryDir root;
    qputenv("VANTORELL_INI_DIR", root.path().toUtf8());
    qputenv("VANTORELL_STARTUP_DIR", out.toUtf8());
    const QString data = QDir(root.path()).filePath(QStringLiteral("books"));
    QDir().mkpath(data);
    {
        // The block ends the table, database and session that make the books before the wizard
        // opens.
        engine::Session s(QStringLiteral("Maker"));
        engine::Database db(s, QStringLiteral("MakerDB"));
        db.setDirectory(data);
        AccountingCompany::build(db);
        engine::Table rt(db, AccountingCompany::core + QStringLiteral("RT"));
        rt.open();
        // One transaction for all the invoices, so they are committed together.
        db.startTransaction();
        int n = 0;
        // Every third day from 2 January to 31 December: 122 invoices.
        for (QDate d(2025, 1, 2); d.year() == 2025; d = d.addDays(3)) {
            // 6.283 is about two pi, so the year is one full wave: about 1.35 at the start of
            // April and 0.65 at the start of October.
            const double season = 1 + 0.35 * std::sin((d.dayOfYear() / 365.0) * 6.283);
            // Growth of 0.08 % a day comes to about 34 % over the year. The last factor scatters
            // the amounts between 0.9 and 1.1; it depends on n alone, so each run produces the
            // same history.
            const double amount = std::round(100000 * season * std::pow(1.0008, d.dayOfYear()) * (0.9 + 0.2 * ((n * 37) % 11) / 10.0));
            rt.append();
            rt.fieldByName(QStringLiteral("Date")).setAsFloat(Ledger::dayNumber(d));
            // Here n is raised, after the amount has used it: the numbers run 101, 201, 301 and so
            // on, without duplicates.
            rt.fieldByName(QStringLiteral("Transaction")).setAsFloat(++n * 100 + 1);
            rt.fieldByName(QStringLiteral("Transaction Type")).setAsString(QStringLiteral("I"));
            rt.fieldByName(QStringLiteral("BaseAmount1")).setAsFloat(amount);
            rt.fieldByName(QStringLiteral("EurAmount1")).setAsFloat(amount * 0.85);
            rt.post();
        }
        db.commit();
    }
    // The registry file goes into the root folder, and the setting below names that folder; both
    // are written before the wizard is created.
    AccountingCompany::writeRegistryFile(root.path(), 1, {data, AccountingCompany::core, QStringLiteral("Demo Trading Ltd")});
    IniFile(SettingsFiles::tolvaIni()).writeString(QStringLiteral("QZLink"), QStringLiteral("Path"), root.path());

    Answers answers;
    // `answers` is a local object, so the previous script is put back before main returns.
    DialogScript *previous = Dialogs::installScript(&answers);
    auto *w = new TForecasting;
    w->resize(600, 445);
    w->show();
    w->NextButton->click();
    w->FromDate->setDate(QDate(2025, 1, 1));
    w->ToDate->setDate(QDate(2025, 12, 31));
    w->SalesInvoicesButton->setChecked(true);
    shoot(*w, out + QStringLiteral("/forecast-1.png"));
    // The first step is left through its own button; from the second on, Next leads further.
    w->LedgerContinue->click();
    // Next is clicked after steps 2 to 7 only, so the wizard remains on step 8 for saving and
    // exporting. Step 7 is pictured twice, the second time after a click on ShowErrorButton.
    for (int step = 2; step <= 8; ++step) {
        shoot(*w, out + QStringLiteral("/forecast-%1.png").arg(step));
        if (step == 7) {
            w->ShowErrorButton->click();
            shoot(*w, out + QStringLiteral("/forecast-7-band.png"));
        }
        if (step < 8)
            w->NextButton->click();
    }
    // Save takes the first name and Export the second, so the clicks below must keep this order.
    answers.files = {out + QStringLiteral("/demo.dat"), out + QStringLiteral("/demo.xlsx")};
    w->SaveButton->click();
    w->ExportButton->click();
    std::unique_ptr<reports::Report> report = w->summaryReport();
    // The report reads the work table in the default session's memory database. The pipeline
    // points to the table and the report to the pipeline, so the table stays open until the PDF is
    // written and is closed before the window is deleted.
    engine::Table table(engine::Session::defaultSession().memoryDatabase(), ForecastTable::WorkTable);
    table.open();
    reports::DatasetPipeline pipeline(QStringLiteral("FcstMem"), &table, reports::DatasetPipeline::AllRecords);
    report->setPipeline(QStringLiteral("FcstMem"), &pipeline);
    reports::writePdf(*report, out + QStringLiteral("/forecast.pdf"));
    table.close();
    delete w;
    // Reopened from the saved file.
    auto *again = new TForecasting;
    again->resize(600, 445);
    again->show();
    again->NextButton->click();
    // The path is typed into the field, so no file box opens; the list of answers is used up by
    // now.
    again->SavedFile->setText(out + QStringLiteral("/demo.dat"));
    again->SavedContinue->click();
    shoot(*again, out + QStringLiteral("/forecast-reopened.png"));
    delete again;

    // The funnel.
    {
        engine::Session s(QStringLiteral("FunnelShot"));
        engine::Database db(s, QStringLiteral("FunnelShotDB"));
        db.setDirectory(data);
        // Of the company's tables only these two are created here; the others in the list are
        // passed over.
        for (const auto &t : CompanySchema::companyTables(QStringLiteral("T01"), AccountingCompany::core, {})) {
            const QString name = t.definition.name.toUpper();
            if (name == QLatin1String("T01EV") || name == QLatin1String("T01VR"))
                CompanySchema::createWithSeedRows(db, t);
        }
        engine::Table ra(db, AccountingCompany::core + QStringLiteral("RA"));
        ra.open();
        const char *names[] = {"Acme Tools", "Beta Bakers", "Cole & Sons", "Delta Dairy", "Eton Electric"};
        for (int i = 0; i < 5; ++i) {
            ra.append();
            ra.fieldByName(QStringLiteral("Customer")).setAsString(QStringLiteral("C%1").arg(i + 1));
            ra.fieldByName(QStringLiteral("Company")).setAsString(QString::fromLatin1(names[i]));
            ra.fieldByName(QStringLiteral("Status")).setAsFloat(i + 1);
            ra.post();
        }
        engine::Table ev(db, QStringLiteral("T01EV"));
        ev.open();
        // 26 activities over the last 25 days, the last one sharing today's date with the first.
        // Stepping the status by 3 modulo 8 reaches all eight values 0 to 7, since 3 and 8 have no
        // common factor; the values run from 500 to 2000 in steps of 250.
        for (int i = 0; i < 26; ++i) {
            ev.append();
            ev.fieldByName(QStringLiteral("CustomerID")).setAsInteger(1 + i % 5);
            ev.fieldByName(QStringLiteral("Date")).setAsDate(QDate::currentDate().addDays(-(i % 25)));
            ev.fieldByName(QStringLiteral("Status")).setAsInteger((i * 3) % 8);
            ev.fieldByName(QStringLiteral("Value")).setValue(500.0 + 250 * (i % 7));
            ev.fieldByName(QStringLiteral("EValue")).setValue(450.0 + 200 * (i % 7));
            ev.fieldByName(QStringLiteral("Probability")).setAsInteger(10 * (1 + i % 9));
            // The line break lets the pictures show how a text of two lines is displayed.
            ev.fieldByName(QStringLiteral("Followup")).setAsString(QStringLiteral("Call back next week\nabout the quote"));
            ev.post();
        }
        // These switches are global and are set before the funnel window is built.
        TolvaVars::ShowSalesValues = true;
        TolvaVars::UseHomeCurrency = true;
        TSalesFunnel f({&db, QStringLiteral("T01"), &db, AccountingCompany::core});
        f.resize(760, 560);
        f.show();
        shoot(f, out + QStringLiteral("/funnel-events.png"));
        // Writes the first cells and the grid's size to the log, so an empty grid can be told from
        // one that is merely painted badly.
        qInfo("grid cell 0,0: %s / %s; date %s; rows %d; cols %d; field %s", qPrintable(f.Grid->model()->index(0, 0).data().toString()),
              qPrintable(f.Grid->model()->index(0, 1).data().toString()),
              qPrintable(f.events->fieldByName(QStringLiteral("Date")).asString()), f.Grid->model()->rowCount(),
              f.Grid->model()->columnCount(), qPrintable(f.Grid->gridModel()->columnField(0)));
        f.DisplayBox->setCurrentIndex(2);
        shoot(f, out + QStringLiteral("/funnel-probable.png"));
        // Back to the first display before the bar is looked up, so the click meets the chart as
        // it is then drawn.
        f.DisplayBox->setCurrentIndex(0);
        // A copy, so it does not depend on the chart's list during the click. There must be at
        // least one bar, which the activities above provide.
        const Funnel::Bar bar = f.Chart->chart().bars.front();
        QTest::mouseClick(f.Chart, Qt::LeftButton, {}, f.Chart->barRect(bar).center().toPoint());
        // Gives the alert time to appear before it is pictured.
        QTest::qWait(400);
        for (TJvDesktopAlert *a : f.openAlerts())
            a->Window()->grab().save(out + QStringLiteral("/funnel-alert.png"));
        std::unique_ptr<reports::Report> fr = f.funnelReport();
        // The pipeline only borrows the window's own dataset, so the PDF is written while `f`
        // still exists.
        reports::DatasetPipeline events(QStringLiteral("Events"), f.events.get(), reports::DatasetPipeline::AllRecords);
        fr->setPipeline(QStringLiteral("Events"), &events);
        reports::writePdf(*fr, out + QStringLiteral("/funnel.pdf"));
    }
    Dialogs::installScript(previous);
    return 0;
}
