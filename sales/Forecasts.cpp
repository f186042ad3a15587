#include "sales/Forecasts.h"

#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/ErrorReporter.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "reports/LayoutFormat.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"
#include "reports/ReportPreview.h"
#include "sales/SalesLayouts.h"
#include "sales/ForecastTable.h"
#include "sales/Logging.h"
#include "sales/TrendMod.h"
#include "widgets/DateBox.h"
#include "widgets/GradientPanel.h"

#include <QCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

using Forecast::Cell;

namespace {

const char *const PageTitles[] = {
    "Introduction",
    "Step 1.  Import Raw Data",
    "Step 2.  Normalize Data",
    "Step 3.  Identify Seasonality (Phase 1)",
    "Step 4.  Identify Trend",
    "Step 5.  Identify Seasonality (Phase 2)",
    "Step 6.  Approve/Adjust Analysis",
    "Step 7. Generate Forecast",
    "Step 8. Save and/or print results",
};
const int HelpTopics[] = {500200, 500210, 500220, 500230, 500240, 500250, 500260, 500270, 500280};

const QString EmptyCellsNote = QStringLiteral(
    "Some values could not be worked out (a period without sales, or an index of 0): their cells are left empty.");

QString cellText(const Cell &c)
{
    return c ? QString::asprintf("%.2f", *c) : QString();
}

QTableWidgetItem *item(const QString &text, bool editable, const QColor &background)
{
    auto *it = new QTableWidgetItem(text);
    it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    it->setBackground(background);
    return it;
}

// A grid cell as a number; empty or not a number gives nothing.
Cell cellValue(const QTableWidgetItem *it)
{
    if (!it)
        return std::nullopt;
    bool ok = false;
    const double v = it->text().trimmed().toDouble(&ok);
    return ok ? Cell(v) : std::nullopt;
}

// Widens the columns whose titles would be cut short in the grid's font.
void fitTitles(QTableWidget *grid)
{
    const QFontMetrics titles = grid->horizontalHeader()->fontMetrics();
    const int padding = 2 * grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid) + 12;
    for (int c = 0; c < grid->columnCount(); ++c) {
        const QTableWidgetItem *title = grid->horizontalHeaderItem(c);
        if (title)
            grid->setColumnWidth(c, std::max(grid->columnWidth(c), titles.horizontalAdvance(title->text()) + padding));
    }
}

// A seasonal index cell shows its value to four decimals and carries it in
// full, so the next steps work with the index itself and not with its text.
constexpr int IndexValueRole = Qt::UserRole + 1;

Cell indexValue(const QTableWidgetItem *it)
{
    if (!it)
        return std::nullopt;
    const QVariant v = it->data(IndexValueRole);
    return v.isValid() ? Cell(v.toDouble()) : std::nullopt;
}

// A wizard page headed by its title in bold; the layout to fill.
QVBoxLayout *newPage(QWidget *&page, const QString &title)
{
    page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *label = new QLabel(title, page);
    label->setStyleSheet(QStringLiteral("font-weight: bold"));
    v->addWidget(label);
    return v;
}

QChartView *chartView(QWidget *parent)
{
    auto *view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->chart()->legend()->setAlignment(Qt::AlignBottom);
    return view;
}

QLineSeries *line(const QString &name, const QColor &colour, Qt::PenStyle style = Qt::SolidLine)
{
    auto *s = new QLineSeries;
    s->setName(name);
    QPen pen(colour);
    pen.setWidth(2);
    pen.setStyle(style);
    s->setPen(pen);
    return s;
}

// What a chart leaves beside its plot area for the value axis and margins.
constexpr int PlotMargins = 120;

// Bars at x = 1..N (categories) with lines over them, point j at bar j.
void drawBarsAndLines(QChartView *view, const QString &title, QBarSet *bars,
                      const std::vector<std::pair<QLineSeries *, std::vector<Cell>>> &lines, int count)
{
    auto *chart = new QChart;
    chart->setTitle(title);
    auto *barSeries = new QBarSeries;
    barSeries->append(bars);
    chart->addSeries(barSeries);
    // The bars stand at 0..N-1 and are numbered from 1 below: every k-th
    // one, k as small as lets the numbers stand side by side in the axis's
    // font (two years of weeks leave a few pixels a bar).
    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    auto *y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    x->setRange(-0.5, count - 0.5);
    const QFontMetrics numbers(x->labelsFont());
    const int needed = numbers.horizontalAdvance(QString::number(count)) + numbers.horizontalAdvance(QLatin1Char('0'));
    const double perBar = std::max(1, view->width() - PlotMargins) / double(std::max(1, count));
    int every = 1;
    while (every < count && perBar * every < needed)
        every = every < 5 ? every + 1 : every * 2;
    for (int i = 0; i < count; i += every)
        x->append(QString::number(i + 1), i);
    barSeries->attachAxis(x);
    barSeries->attachAxis(y);
    double low = 0, high = 0;
    for (int i = 0; i < bars->count(); ++i) {
        low = std::min(low, bars->at(i));
        high = std::max(high, bars->at(i));
    }
    for (const auto &[series, values] : lines) {
        for (size_t j = 0; j < values.size(); ++j) {
            if (values[j]) {
                series->append(double(j), *values[j]);
                low = std::min(low, *values[j]);
                high = std::max(high, *values[j]);
            }
        }
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    y->setRange(low, high > low ? high * 1.05 : low + 1);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QChart *old = view->chart();
    view->setChart(chart);
    delete old;
}

}

TForecasting::TForecasting(QWidget *parent)
    : QWidget(parent), m_memory(engine::Session::defaultSession().memoryDatabase())
{
    setObjectName(QStringLiteral("Forecasting"));
    setWindowTitle(QStringLiteral("Sales Forecasting"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(600, 445);
    auto *outer = new QVBoxLayout(this);
    auto *panel = new GradientPanel(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto *layout = new QVBoxLayout(panel);

    Pages = new QStackedWidget(panel);
    Pages->addWidget(makeIntroduction());
    Pages->addWidget(makeStep1());
    Pages->addWidget(makeGridPage(QString::fromLatin1(PageTitles[Step2]), NormGrid, TwoYearNote, nullptr));
    Pages->addWidget(makeGridPage(QString::fromLatin1(PageTitles[Step3]), IndexGrid3, Step3Note, &SumLabel3));
    Pages->addWidget(makeStep4());
    Pages->addWidget(makeGridPage(QString::fromLatin1(PageTitles[Step5]), IndexGrid5, Step5Note, &SumLabel5));
    Pages->addWidget(makeStep6());
    Pages->addWidget(makeStep7());
    Pages->addWidget(makeStep8());
    layout->addWidget(Pages, 1);
    TwoYearNote->setText(QStringLiteral("This must be done for last year and the previous year."));

    EmptyNote = new QLabel(panel);
    EmptyNote->setObjectName(QStringLiteral("EmptyNote"));
    EmptyNote->setWordWrap(true);
    EmptyNote->setStyleSheet(QStringLiteral("color: #a00000"));
    EmptyNote->hide();
    layout->addWidget(EmptyNote);

    auto *buttons = new QHBoxLayout;
    HelpButton = new QPushButton(QStringLiteral("&Help"), panel);
    ExplainButton = new QPushButton(QStringLiteral("E&xplain"), panel);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), panel);
    BackButton = new QPushButton(QStringLiteral("< &Back"), panel);
    NextButton = new QPushButton(QStringLiteral("&Next >"), panel);
    FinishButton = new QPushButton(QStringLiteral("&Finish"), panel);
    for (QPushButton *b : {HelpButton, ExplainButton})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton *b : {CancelButton, BackButton, NextButton, FinishButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(HelpButton, &QPushButton::clicked, this,
            guard([this] { Help::showContext(HelpTopics[Pages->currentIndex()]); }));
    connect(ExplainButton, &QPushButton::clicked, this, guard([] { Help::enterWhatsThisMode(); }));
    connect(CancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(FinishButton, &QPushButton::clicked, this, [this] {
        m_finishing = true;   // done: nothing to discard
        QWidget::close();
    });
    connect(BackButton, &QPushButton::clicked, this, guard([this] { BackClick(); }));
    connect(NextButton, &QPushButton::clicked, this, guard([this] { NextClick(); }));

    applyFormLook(this);
    guarded([this] { fillCompanies(); });
    showPage(Introduction);
}

TForecasting::~TForecasting() = default;

QWidget *TForecasting::makeIntroduction()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    auto *title = new QLabel(QString::fromLatin1(PageTitles[Introduction]), page);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt"));
    auto *text = new QLabel(
        QStringLiteral("This wizard builds a forecast of next year's sales from the sales of the last year "
                       "(and, when you have them, the year before). Each period's sales are split into a "
                       "baseline, a trend, a seasonal index and randomness; the forecast carries the trend "
                       "and the seasonality on into the next year with a tolerance band."),
        page);
    text->setWordWrap(true);
    v->addWidget(title);
    v->addWidget(text);
    v->addStretch();
    return page;
}

QWidget *TForecasting::makeStep1()
{
    QWidget *page = nullptr;
    QVBoxLayout *v = newPage(page, QString::fromLatin1(PageTitles[Step1]));

    LedgerGroup = new QGroupBox(QStringLiteral("Import data from Borvane Accounts:"), page);
    auto *g = new QGridLayout(LedgerGroup);
    CompanyBox = new QComboBox(LedgerGroup);
    FromDate = new DateBox(QDate::currentDate().addYears(-1), LedgerGroup);
    ToDate = new DateBox(QDate::currentDate(), LedgerGroup);
    for (DateBox *d : {FromDate, ToDate})
        d->setCalendarPopup(true);
    SalesOrdersButton = new QRadioButton(QStringLiteral("Sales Orders"), LedgerGroup);
    SalesInvoicesButton = new QRadioButton(QStringLiteral("Sales Invoices"), LedgerGroup);
    SalesOrdersButton->setChecked(true);
    GroupBy = new QComboBox(LedgerGroup);
    GroupBy->addItems({QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Quarter")});
    GroupBy->setCurrentIndex(1);
    CurrencyBox = new QComboBox(LedgerGroup);
    CurrencyBox->addItems({QStringLiteral("Local"), QStringLiteral("Reference")});
    LedgerContinue = new QPushButton(QStringLiteral("Continue"), LedgerGroup);
    g->addWidget(CompanyBox, 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("From"), LedgerGroup), 1, 0);
    g->addWidget(FromDate, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("To"), LedgerGroup), 1, 2);
    g->addWidget(ToDate, 1, 3);
    g->addWidget(SalesOrdersButton, 2, 0, 1, 2);
    g->addWidget(SalesInvoicesButton, 2, 2, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Group by:"), LedgerGroup), 3, 0);
    g->addWidget(GroupBy, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Currency:"), LedgerGroup), 3, 2);
    g->addWidget(CurrencyBox, 3, 3);
    g->addWidget(LedgerContinue, 4, 3);
    v->addWidget(LedgerGroup);

    auto *saved = new QGroupBox(QStringLiteral("Open a saved forecast file:"), page);
    auto *h = new QHBoxLayout(saved);
    SavedFile = new QLineEdit(saved);
    BrowseSaved = new QPushButton(QStringLiteral("..."), saved);
    SavedContinue = new QPushButton(QStringLiteral("Continue"), saved);
    h->addWidget(SavedFile, 1);
    h->addWidget(BrowseSaved);
    h->addWidget(SavedContinue);
    v->addWidget(saved);

    auto *file = new QGroupBox(QStringLiteral("Import from external file:"), page);
    auto *fh = new QHBoxLayout(file);
    FileContinue = new QPushButton(QStringLiteral("Continue"), file);
    fh->addStretch();
    fh->addWidget(FileContinue);
    v->addWidget(file);
    v->addStretch();

    connect(LedgerContinue, &QPushButton::clicked, this, guard([this] { ContinueClick(LedgerSource); }));
    connect(SavedContinue, &QPushButton::clicked, this, guard([this] { ContinueClick(SavedSource); }));
    connect(FileContinue, &QPushButton::clicked, this, guard([this] { ContinueClick(FileSource); }));
    connect(BrowseSaved, &QPushButton::clicked, this, guard([this] {
                QString name = SavedFile->text().isEmpty() ? QDir(Paths::startupDir()).filePath(QStringLiteral("Forecasts"))
                                                           : SavedFile->text();
                if (Dialogs::openFile(name, QString(), QStringLiteral("Saved forecast (*.dat)")))
                    SavedFile->setText(name);
            }));
    return page;
}

QWidget *TForecasting::makeGridPage(const QString &titleText, QTableWidget *&grid, QLabel *&note, QLabel **sum)
{
    QWidget *page = nullptr;
    QVBoxLayout *v = newPage(page, titleText);
    note = new QLabel(page);
    note->setWordWrap(true);
    v->addWidget(note);
    grid = new QTableWidget(page);
    grid->verticalHeader()->hide();
    v->addWidget(grid, 1);
    if (sum) {
        *sum = new QLabel(page);
        v->addWidget(*sum);
    }
    QTableWidget *g = grid;
    if (sum) {
        connect(g, &QTableWidget::itemChanged, this, guard([this, g](QTableWidgetItem *it) { indexEdited(g, it); }));
    }
    return page;
}

QWidget *TForecasting::makeStep4()
{
    QWidget *page = nullptr;
    QVBoxLayout *v = newPage(page, QString::fromLatin1(PageTitles[Step4]));
    auto *h = new QHBoxLayout;
    h->addWidget(new QLabel(QStringLiteral("Smoothing factor:"), page));
    Smoothing = new QSpinBox(page);
    Smoothing->setMinimum(1);
    Smoothing->setValue(3);
    h->addWidget(Smoothing);
    PerPeriodLabel = new QLabel(QStringLiteral("xx.x% growth/decline per Period"), page);
    PerYearLabel = new QLabel(QStringLiteral("xx.x% per Year"), page);
    h->addWidget(PerPeriodLabel);
    h->addWidget(PerYearLabel);
    h->addStretch();
    AdjustButton = new QPushButton(QStringLiteral("Adjust"), page);
    h->addWidget(AdjustButton);
    v->addLayout(h);
    TrendChart = chartView(page);
    v->addWidget(TrendChart, 1);
    connect(Smoothing, &QSpinBox::valueChanged, this, guard([this](int) {
                if (!m_filling) {
                    computeTrend();
                    drawTrend();
                }
            }));
    connect(AdjustButton, &QPushButton::clicked, this, guard([this] { AdjustClick(); }));
    return page;
}

QWidget *TForecasting::makeStep6()
{
    QWidget *page = nullptr;
    QVBoxLayout *v = newPage(page, QString::fromLatin1(PageTitles[Step6]));
    auto *g = new QGridLayout;
    BaseLineValue = new QLabel(page);
    TrendValue = new QLabel(page);
    SeasonalityValue = new QLabel(page);
    RandomnessValue = new QLabel(page);
    const std::pair<const char *, QLabel *> rows[] = {
        {"BaseLine:", BaseLineValue}, {"Trend:", TrendValue}, {"Seasonality:", SeasonalityValue},
        {"Randomness:", RandomnessValue}};
    int r = 0;
    for (const auto &[caption, value] : rows) {
        g->addWidget(new QLabel(QString::fromLatin1(caption), page), r / 2, (r % 2) * 2);
        g->addWidget(value, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    v->addLayout(g);
    AnalysisChart = chartView(page);
    v->addWidget(AnalysisChart, 1);
    return page;
}

QWidget *TForecasting::makeStep7()
{
    QWidget *page = nullptr;
    QVBoxLayout *v = newPage(page, QString::fromLatin1(PageTitles[Step7]));
    Step7Title = new QLabel(page);
    v->addWidget(Step7Title);
    ForecastChart = chartView(page);
    v->addWidget(ForecastChart, 1);
    ShowErrorButton = new QPushButton(QStringLiteral("Show Error"), page);
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(ShowErrorButton);
    v->addLayout(h);
    connect(ShowErrorButton, &QPushButton::clicked, this, guard([this] { ShowErrorClick(); }));
    return page;
}

QWidget *TForecasting::makeStep8()
{
    QWidget *page = nullptr;
    QVBoxLayout *v = newPage(page, QString::fromLatin1(PageTitles[Step8]));
    SaveButton = new QPushButton(QStringLiteral("&Save"), page);
    ExportButton = new QPushButton(QStringLiteral("&Export"), page);
    PrintButton = new QPushButton(QStringLiteral("&Print"), page);
    for (QPushButton *b : {SaveButton, ExportButton, PrintButton})
        v->addWidget(b);
    v->addStretch();
    connect(SaveButton, &QPushButton::clicked, this, guard([this] { SaveClick(); }));
    connect(ExportButton, &QPushButton::clicked, this, guard([this] { ExportClick(); }));
    connect(PrintButton, &QPushButton::clicked, this, guard([this] { PrintClick(); }));
    return page;
}

void TForecasting::fillCompanies()
{
    CompanyBox->clear();
    const QString folder = IniFile(SettingsFiles::tolvaIni()).readString(QStringLiteral("QZLink"), QStringLiteral("Path"));
    if (folder.isEmpty()) {
        LedgerGroup->setEnabled(false);
        return;
    }
    m_companies = AccountsSettings::registeredCompanies(folder);
    for (const auto &c : m_companies)
        CompanyBox->addItem(c.companyName);
    if (CompanyBox->count() > 0)
        CompanyBox->setCurrentIndex(0);
}

// --- Step 1 -----------------------------------------------------------------

bool TForecasting::ContinueClick(int source)
{
    // Dates still being typed are taken as typed, or refused (said once) and
    // nothing is imported.
    if (source == LedgerSource && !(FromDate->acceptTyped() && ToDate->acceptTyped()))
        return false;
    ForecastTable::recreate(m_memory);
    bool loaded = false;
    try {
        loaded = runSource(source);
    } catch (...) {
        guarded([this] { ForecastTable::recreate(m_memory); });
        throw;
    }
    if (!loaded) {
        ForecastTable::recreate(m_memory);
        return false;
    }
    m_source = source;
    afterLoading();
    showPage(Step2);
    return true;
}

bool TForecasting::runSource(int source)
{
    switch (source) {
    case LedgerSource: return importLedger();
    case SavedSource: return openSaved();
    case FileSource: return importFile();
    }
    return false;
}

bool TForecasting::importLedger()
{
    const int at = CompanyBox->currentIndex();
    if (at < 0 || at >= int(m_companies.size()))
        throw EDBISAMEngineError(engine::ConnectionFailed, QStringLiteral("No accounting company is chosen."));
    static int opened = 0;
    engine::Database ledger(engine::Session::defaultSession(), QStringLiteral("ForecastLedger%1").arg(++opened));
    ledger.setDirectory(m_companies[size_t(at)].dataFolder);
    m_grouping = Forecast::Grouping(GroupBy->currentIndex());
    try {
        ForecastTable::importLedgerHistory(
            ledger, m_memory, m_companies[size_t(at)].prefix,
            SalesInvoicesButton->isChecked() ? ForecastTable::LedgerSource::SalesInvoices
                                             : ForecastTable::LedgerSource::SalesOrders,
            ForecastTable::LedgerAmounts(CurrencyBox->currentIndex()), m_grouping, FromDate->date(), ToDate->date());
    } catch (const ForecastTable::InsufficientData &e) {
        Dialogs::messageBox(mtError, QString::fromUtf8(e.what()), QString(), {mbCancel});
        return false;
    }
    m_sourceName = CompanyBox->currentText();
    return true;
}

bool TForecasting::openSaved()
{
    const QString file = SavedFile->text();
    try {
        ForecastTable::reopen(m_memory, file);
        engine::Table t(m_memory, ForecastTable::WorkTable);
        t.open();
        int rows = 0;
        for (t.first(); !t.eof(); t.next())
            ++rows;   // a forecast holds at most 53 periods
        if (rows == 0)
            throw std::runtime_error("The saved forecast holds no periods.");
        m_grouping = Forecast::groupingForRows(rows);
    } catch (const std::exception &e) {
        qCWarning(lcSales) << "A saved forecast could not be opened:" << file << e.what();
        Dialogs::messageBox(mtError,
                            QStringLiteral("Failed to open file. The file is either structured incorrectly, or is "
                                           "corrupted. "),
                            QString(), {mbCancel});
        return false;
    }
    m_sourceName = QFileInfo(file).fileName();
    return true;
}

bool TForecasting::importFile()
{
    QString file = m_sourceFile.isEmpty() ? Paths::startupDir() : m_sourceFile;
    if (!Dialogs::openFile(file, QString(), QStringLiteral("CSV files (*.csv *.txt);;All files (*)")))
        return false;
    try {
        m_grouping = ForecastTable::importFile(m_memory, file, QLocale());
    } catch (const std::runtime_error &e) {
        qCWarning(lcSales) << "The sales file could not be imported:" << file << e.what();
        Dialogs::messageBox(mtError, QString::fromUtf8(e.what()), QString(), {mbCancel});
        return false;
    }
    m_sourceFile = file;
    m_sourceName = file;
    return true;
}

void TForecasting::afterLoading()
{
    const ForecastTable::History h = ForecastTable::prepare(m_memory);
    m_n = h.n;
    m_twoYear = h.twoYear;
    m_raw1 = h.raw1;
    m_raw0 = h.raw0;
    m_norm1 = h.raw1;
    m_norm0 = h.raw0;
    m_firstDate = h.firstDate;
    m_lastDate = h.lastDate;
    m_growth = 0;
    m_trend.clear();
    m_bandsShown = false;
    fillNormGrid();
}

// --- Steps 2 and 3 ------------------------------------------------------------

void TForecasting::fillNormGrid()
{
    QScopedValueRollback<bool> filling(m_filling, true);
    const QColor light = palette().color(QPalette::Light);
    const QColor window = palette().color(QPalette::Base);
    NormGrid->clear();
    NormGrid->setColumnCount(5);
    NormGrid->setHorizontalHeaderLabels({QStringLiteral("Period"), QStringLiteral("Prev. Year"),
                                         QStringLiteral("Normalized"), QStringLiteral("Last Year"),
                                         QStringLiteral("Normalized")});
    NormGrid->setRowCount(m_n);
    for (int i = 0; i < m_n; ++i) {
        NormGrid->setItem(i, 0, item(QString::number(i + 1), false, light));
        auto *y0 = item(cellText(m_raw0[size_t(i)]), false, light);
        if (m_twoYear && Forecast::isOutlier(m_raw0[size_t(i)], m_raw0))
            y0->setForeground(Qt::red);
        NormGrid->setItem(i, 1, y0);
        NormGrid->setItem(i, 2, item(cellText(m_norm0[size_t(i)]), true, window));
        auto *y1 = item(cellText(m_raw1[size_t(i)]), false, light);
        if (Forecast::isOutlier(m_raw1[size_t(i)], m_raw1))
            y1->setForeground(Qt::red);
        NormGrid->setItem(i, 3, y1);
        NormGrid->setItem(i, 4, item(cellText(m_norm1[size_t(i)]), true, window));
    }
    NormGrid->setColumnHidden(1, !m_twoYear);
    NormGrid->setColumnHidden(2, !m_twoYear);
    // Narrower beside the previous year, but never so narrow that an amount
    // of this size is cut short in the grid's font.
    int narrow = 64;
    for (const std::vector<double> *values : {&m_raw1, &m_norm1})
        for (const double v : *values)
            narrow = std::max(narrow, NormGrid->fontMetrics().horizontalAdvance(cellText(v)) + 12);
    NormGrid->setColumnWidth(3, m_twoYear ? std::min(narrow, 128) : 128);
    NormGrid->setColumnWidth(4, m_twoYear ? std::min(narrow, 128) : 128);
    fitTitles(NormGrid);
    TwoYearNote->setVisible(m_twoYear);
}

QString TForecasting::sumText(double sum) const
{
    return QStringLiteral("The sum of your indices is currently ") + QString::asprintf("%5.2f", sum);
}

void TForecasting::enterStep3()
{
    Step3Note->setText(
        QString(m_twoYear ? QStringLiteral("If necessary, you can now adjust the indices in the final column of the "
                                           "grid. This may be necessary if it is difficult to identify the trend in "
                                           "the next step.")
                          : QStringLiteral("As you only have one years data, the seasonal indices have been set to 1 "
                                           "until the trend can be identified.\nYou will be able to adjust these in "
                                           "Step 5."))
            .replace(QStringLiteral("xx"), QString::number(m_n)));
    const Forecast::Indices first = Forecast::firstIndices(m_norm1, m_norm0, m_twoYear);
    ForecastTable::writeColumn(m_memory, ForecastTable::SeasonalIndex, first.index);
    ForecastTable::writeColumn(m_memory, ForecastTable::Deseasonalised, first.deseasonalised);
    m_index = first.index;
    fillIndexGrid(IndexGrid3, first);
    m_indexSum = first.sum();
    SumLabel3->setText(sumText(m_indexSum));
}

void TForecasting::fillIndexGrid(QTableWidget *grid, const Forecast::Indices &indices)
{
    QScopedValueRollback<bool> filling(m_filling, true);
    const QColor light = palette().color(QPalette::Light);
    const QColor window = palette().color(QPalette::Base);
    grid->clear();
    grid->setColumnCount(5);
    grid->setHorizontalHeaderLabels({QStringLiteral("Period"), QStringLiteral("Last Year"),
                                     QStringLiteral("Normalized"), QStringLiteral("De-seasonalised"),
                                     QStringLiteral("Seasonal Index")});
    grid->setRowCount(m_n);
    for (int i = 0; i < m_n; ++i) {
        grid->setItem(i, 0, item(QString::number(i + 1), false, light));
        grid->setItem(i, 1, item(cellText(m_raw1[size_t(i)]), false, light));
        grid->setItem(i, 2, item(cellText(m_norm1[size_t(i)]), false, light));
        grid->setItem(i, 3, item(cellText(indices.deseasonalised[size_t(i)]), false, light));
        const Cell idx = indices.index[size_t(i)];
        QTableWidgetItem *cell = item(idx ? QString::number(*idx, 'f', 4) : QString(), true, window);
        if (idx)
            cell->setData(IndexValueRole, *idx);
        grid->setItem(i, 4, cell);
    }
    fitTitles(grid);
    showEmptyNote(indices.hasEmpty());
}

void TForecasting::indexEdited(QTableWidget *grid, QTableWidgetItem *it)
{
    if (m_filling || it->column() != 4)
        return;
    QScopedValueRollback<bool> filling(m_filling, true);
    const int row = it->row();
    const Cell now = cellValue(it);
    const Cell before = row < int(m_index.size()) ? m_index[size_t(row)] : std::nullopt;
    m_indexSum += now.value_or(0) - before.value_or(0);
    if (row >= int(m_index.size()))
        m_index.resize(size_t(m_n));
    m_index[size_t(row)] = now;
    it->setData(IndexValueRole, now ? QVariant(*now) : QVariant());
    const Cell d = Forecast::divide(m_norm1[size_t(row)], now);
    grid->item(row, 3)->setText(cellText(d));
    SumLabel3->setText(sumText(m_indexSum));
    SumLabel5->setText(sumText(m_indexSum));
    showEmptyNote(!now || !d);
}

void TForecasting::takeIndices(QTableWidget *grid)
{
    m_index.assign(size_t(m_n), std::nullopt);
    for (int i = 0; i < m_n; ++i)
        m_index[size_t(i)] = indexValue(grid->item(i, 4));
    ForecastTable::writeColumn(m_memory, ForecastTable::SeasonalIndex, m_index);
}

// --- Step 4 -------------------------------------------------------------------

void TForecasting::enterStep4()
{
    m_series = Forecast::deseasonalisedSeries(m_norm1, m_norm0, m_index, m_twoYear);
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        Smoothing->setMaximum(Forecast::maxSmoothing(m_n, m_twoYear));
    }
    // The trend is there as soon as the step is shown, at the factor the box holds.
    computeTrend();
    drawTrend();
}

void TForecasting::computeTrend()
{
    const Forecast::Trend t = Forecast::movingAverageTrend(m_series, Smoothing->value(), m_growth);
    m_trend = t.line;
    m_growth = t.growth;
    writeGrowthTexts();
    showEmptyNote(std::any_of(m_series.begin(), m_series.end(), [](const Cell &c) { return !c; }));
    if (!t.solved)
        Dialogs::messageBox(mtError, t.error, QString(), {mbOK});
}

void TForecasting::writeGrowthTexts()
{
    PerPeriodLabel->setText(Forecast::perPeriodText(m_growth));
    PerYearLabel->setText(Forecast::perYearText(m_growth, m_grouping));
}

void TForecasting::drawTrend()
{
    auto *bars = new QBarSet(QStringLiteral("Sales"));
    bars->setColor(Qt::blue);
    if (m_twoYear) {
        for (double v : m_norm0)
            bars->append(v);
    }
    for (double v : m_norm1)
        bars->append(v);
    drawBarsAndLines(TrendChart, QString(), bars, {{line(QStringLiteral("Trend"), Qt::red), m_trend}},
                     int(m_series.size()));
}

void TForecasting::AdjustClick()
{
    TTrendModForm form(this);
    const int p = Forecast::periodsPerYear(m_grouping);
    form.Edit1->setText(Forecast::fixed(Forecast::yearPercent(m_growth, m_grouping), 4, 2).trimmed());
    form.Edit2->setText(m_trend.empty() || !m_trend[0] ? QString() : Forecast::fixed(*m_trend[0], 10, 2).trimmed());
    if (Dialogs::showModal(form) != mrOk)
        return;
    bool ok1 = false, ok2 = false;
    const double y = form.Edit1->text().trimmed().toDouble(&ok1);
    if (!ok1)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid floating point value").arg(form.Edit1->text()).toStdString());
    const double base = form.Edit2->text().trimmed().toDouble(&ok2);
    if (!ok2)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid floating point value").arg(form.Edit2->text()).toStdString());
    const Forecast::Trend t = Forecast::adjustedTrend(y, base, p, int(m_series.size()));
    m_trend = t.line;
    m_growth = t.growth;
    writeGrowthTexts();
    drawTrend();
}

// --- Steps 5 to 7 -------------------------------------------------------------

void TForecasting::enterStep5()
{
    Step5Note->setText(QStringLiteral("The seasonal indices of the xx periods now follow the trend. Adjust them in "
                                      "the final column if necessary.")
                           .replace(QStringLiteral("xx"), QString::number(m_n)));
    const Forecast::Indices second = Forecast::secondIndices(m_norm1, m_trend, m_twoYear);
    m_index = second.index;
    ForecastTable::writeColumn(m_memory, ForecastTable::SeasonalIndex, second.index);
    ForecastTable::writeColumn(m_memory, ForecastTable::Deseasonalised, second.deseasonalised);
    fillIndexGrid(IndexGrid5, second);
    m_indexSum = second.sum();
    SumLabel5->setText(QStringLiteral("The sum of your indices is currently ") + QString::number(m_n));
    SumLabel3->setText(SumLabel5->text());
}

void TForecasting::enterStep6()
{
    m_analysis = Forecast::analyse(m_raw1, m_index, m_trend, m_growth, m_twoYear);
    std::vector<Cell> errors;
    for (const auto &row : m_analysis.rows)
        errors.push_back(row.randomness);
    ForecastTable::writeColumn(m_memory, ForecastTable::Detrended,
                               std::vector<Cell>(size_t(m_n), m_analysis.baseline));
    ForecastTable::writeColumn(m_memory, QStringLiteral("Error"), errors);

    auto fmt = [](const Cell &c) { return c ? Forecast::fixed(*c, 10, 2).trimmed() : QString(); };
    BaseLineValue->setText(fmt(m_analysis.baseline) + QStringLiteral(" /period"));
    TrendValue->setText(Forecast::fixed(m_growth * 100, 10, 2).trimmed() + QStringLiteral("% /period"));
    SeasonalityValue->setText(
        (m_analysis.minIndex ? fmt(*m_analysis.minIndex * 100) : QString()) + QStringLiteral("% to ")
        + (m_analysis.maxIndex ? fmt(*m_analysis.maxIndex * 100) : QString()) + QStringLiteral("%"));
    RandomnessValue->setText(QStringLiteral("Error S.D. = ") + fmt(m_analysis.errorDeviation));

    auto *raw = new QBarSet(QStringLiteral("Raw Data"));
    raw->setColor(Qt::lightGray);
    std::vector<Cell> baseline, trend, seasonality, randomness;
    for (const auto &row : m_analysis.rows) {
        raw->append(row.raw);
        baseline.push_back(row.baseline);
        trend.push_back(row.trend);
        seasonality.push_back(row.seasonality);
        randomness.push_back(row.randomness);
    }
    drawBarsAndLines(AnalysisChart, QString(), raw,
                     {{line(QStringLiteral("Baseline"), QColor(0, 255, 0)), baseline},
                      {line(QStringLiteral("Trend"), Qt::red), trend},
                      {line(QStringLiteral("Seasonality"), Qt::blue), seasonality},
                      {line(QStringLiteral("Randomness"), QColor(255, 0, 255)), randomness}},
                     m_n);
    bool empty = !m_analysis.baseline || !m_analysis.errorDeviation;
    for (const auto &row : m_analysis.rows)
        empty = empty || !row.seasonality || !row.randomness;
    showEmptyNote(empty);
}

void TForecasting::enterStep7()
{
    Step7Title->setText(QStringLiteral("Forecast of the next xx periods from the last xx periods' sales")
                            .replace(QStringLiteral("xx"), QString::number(m_n)));
    m_projection = Forecast::project(m_index, m_analysis.baseline, m_growth, m_analysis.errorDeviation);
    ForecastTable::writeColumn(m_memory, QStringLiteral("Forecast"), m_projection.forecast);

    auto *chart = new QChart;
    auto *x = new QValueAxis;
    auto *y = new QValueAxis;
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    x->setRange(1, std::max(2, 2 * m_n));
    x->setLabelFormat(QStringLiteral("%d"));
    double low = 0, high = 1;
    auto add = [&](QLineSeries *s) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        for (const QPointF &p : s->points()) {
            low = std::min(low, p.y());
            high = std::max(high, p.y());
        }
    };
    auto *history = line(QStringLiteral("History"), Qt::red);
    for (int i = 0; i < m_n; ++i)
        history->append(i + 1, m_raw1[size_t(i)]);
    add(history);
    auto *forecast = line(QStringLiteral("Forecast"), Qt::darkGreen);
    auto *lower = line(QStringLiteral("Lower"), Qt::darkGreen, Qt::DotLine);
    auto *upper = line(QStringLiteral("Upper"), Qt::darkGreen, Qt::DotLine);
    for (int j = 0; j < m_n; ++j) {
        const double at = m_n + 1 + j;
        if (m_projection.forecast[size_t(j)])
            forecast->append(at, *m_projection.forecast[size_t(j)]);
        if (m_projection.lower[size_t(j)])
            lower->append(at, *m_projection.lower[size_t(j)]);
        if (m_projection.upper[size_t(j)])
            upper->append(at, *m_projection.upper[size_t(j)]);
    }
    add(forecast);
    auto *connector = line(QString(), Qt::black, Qt::DotLine);
    if (m_n > 0 && m_projection.forecast[0]) {
        connector->append(m_n, m_raw1[size_t(m_n - 1)]);
        connector->append(m_n + 1, *m_projection.forecast[0]);
    }
    add(connector);
    add(lower);
    add(upper);
    for (QLineSeries *s : {connector, lower, upper}) {
        for (QLegendMarker *m : chart->legend()->markers(s))
            m->setVisible(false);
    }
    lower->setVisible(m_bandsShown);
    upper->setVisible(m_bandsShown);
    y->setRange(low, high * 1.05);
    QChart *old = ForecastChart->chart();
    ForecastChart->setChart(chart);
    delete old;
    ShowErrorButton->setText(m_bandsShown ? QStringLiteral("Hide Error") : QStringLiteral("Show Error"));
    showEmptyNote(std::any_of(m_projection.forecast.begin(), m_projection.forecast.end(),
                              [](const Cell &c) { return !c; }));
}

void TForecasting::ShowErrorClick()
{
    m_bandsShown = !m_bandsShown;
    const QList<QAbstractSeries *> all = ForecastChart->chart()->series();
    for (QAbstractSeries *s : all) {
        if (s->name() == QLatin1String("Lower") || s->name() == QLatin1String("Upper")) {
            s->setVisible(m_bandsShown);
            // The band stays out of the legend when shown.
            for (QLegendMarker *m : ForecastChart->chart()->legend()->markers(s))
                m->setVisible(false);
        }
    }
    ShowErrorButton->setText(m_bandsShown ? QStringLiteral("Hide Error") : QStringLiteral("Show Error"));
}

// --- Step 8 -------------------------------------------------------------------

bool TForecasting::SaveClick()
{
    QString name = QDir(Paths::startupDir()).filePath(QStringLiteral("Forecasts"));
    if (!Dialogs::saveFile(name, QString(), QStringLiteral("Saved forecast (*.dat)"), QStringLiteral("dat")))
        return false;
    try {
        QFile::remove(name);
        ForecastTable::save(m_memory, name);
    } catch (const std::exception &e) {
        qCWarning(lcSales) << "The forecast was not saved to" << name << e.what();
        Dialogs::messageBox(mtError, QStringLiteral("Crap file"), QString(), {mbOK});
        return false;
    }
    return true;
}

bool TForecasting::ExportClick()
{
    QString name = QDir(Paths::startupDir()).filePath(QStringLiteral("Forecast.xlsx"));
    if (!Dialogs::saveFile(name, QString(), QStringLiteral("Excel workbook (*.xlsx);;CSV file (*.csv)"),
                           QStringLiteral("xlsx")))
        return false;
    try {
        if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            ForecastTable::exportCsv(m_memory, name);
        else
            ForecastTable::exportXlsx(m_memory, name);
    } catch (const std::exception &e) {
        qCWarning(lcSales) << "The forecast was not exported to" << name << e.what();
        Dialogs::messageBox(mtError, QString::fromUtf8(e.what()), QString(), {mbOK});
        return false;
    }
    return true;
}

std::unique_ptr<reports::Report> TForecasting::summaryReport()
{
    const QString local = QDir(Paths::startupDir()).filePath(QStringLiteral("FcstSum.vrl"));
    std::unique_ptr<reports::Report> report = QFileInfo::exists(local)
        ? reports::loadLayoutFile(local)
        : reports::parseLayout(builtInLayout(QStringLiteral("FcstSum")), QStringLiteral("FcstSum.vrl"));
    auto set = [&](const char *name, const QString &text) {
        if (reports::Component *c = report->find(QString::fromLatin1(name)))
            c->caption = text;
    };
    for (const char *name : {"Memo27", "Memo28"}) {
        if (reports::Component *c = report->find(QString::fromLatin1(name)))
            c->visible = !m_twoYear;
    }
    const bool ledger = m_source == LedgerSource;
    set("FileOrComp", ledger ? QStringLiteral("Company:") : QStringLiteral("File:"));
    set("HeadInfo1", ledger ? QStringLiteral("Borvane Accounts")
                            : m_source == SavedSource ? QStringLiteral("Saved forecast") : QStringLiteral("External File"));
    set("HeadInfo2", m_sourceName);
    set("HeadInfo3", QString::number(m_n));
    set("HeadInfo4", Forecast::groupingPlural(m_grouping));
    set("HeadInfo5", ledger ? FromDate->date().toString(Qt::ISODate) : m_firstDate);
    set("HeadInfo6", ledger ? ToDate->date().toString(Qt::ISODate) : m_lastDate);
    if (reports::Component *c = report->find(QStringLiteral("Picture1")))
        c->picture = AnalysisChart->grab().toImage();
    if (reports::Component *c = report->find(QStringLiteral("Picture2")))
        c->picture = ForecastChart->grab().toImage();
    return report;
}

void TForecasting::PrintClick()
{
    std::unique_ptr<reports::Report> report = summaryReport();
    engine::Table table(m_memory, ForecastTable::WorkTable);
    table.open();
    reports::DatasetPipeline pipeline(QStringLiteral("FcstMem"), &table, reports::DatasetPipeline::AllRecords);
    report->setPipeline(QStringLiteral("FcstMem"), &pipeline);
    reports::previewReport(*report, this);
}

// --- Moving between steps -------------------------------------------------------

void TForecasting::showPage(int page)
{
    Pages->setCurrentIndex(page);
    EmptyNote->hide();
    enterPage(page);
    updateButtons();
}

void TForecasting::enterPage(int page)
{
    switch (page) {
    case Step3: enterStep3(); break;
    case Step4: enterStep4(); break;
    case Step5: enterStep5(); break;
    case Step6: enterStep6(); break;
    case Step7: enterStep7(); break;
    default: break;
    }
}

void TForecasting::leavePage(int page)
{
    switch (page) {
    case Step2: {
        for (int i = 0; i < m_n; ++i) {
            m_norm1[size_t(i)] = cellValue(NormGrid->item(i, 4)).value_or(0);
            if (m_twoYear)
                m_norm0[size_t(i)] = cellValue(NormGrid->item(i, 2)).value_or(0);
        }
        ForecastTable::writeColumn(m_memory, QStringLiteral("NormY1"), Forecast::cells(m_norm1));
        if (m_twoYear)
            ForecastTable::writeColumn(m_memory, QStringLiteral("NormY0"), Forecast::cells(m_norm0));
        break;
    }
    case Step3: takeIndices(IndexGrid3); break;
    case Step5: takeIndices(IndexGrid5); break;
    default: break;
    }
}

void TForecasting::NextClick()
{
    const int page = Pages->currentIndex();
    if (page == Step1 || page >= Step8)
        return;   // step 1 goes on by a source's Continue
    leavePage(page);
    showPage(page + 1);
}

void TForecasting::BackClick()
{
    const int page = Pages->currentIndex();
    if (page > Introduction)
        showPage(page - 1);
}

void TForecasting::updateButtons()
{
    const int page = Pages->currentIndex();
    BackButton->setEnabled(page > Introduction);
    NextButton->setEnabled(page != Step1 && page < Step8);
    FinishButton->setEnabled(page == Step8);
}

void TForecasting::showEmptyNote(bool any)
{
    EmptyNote->setText(EmptyCellsNote);
    EmptyNote->setVisible(any);
}

void TForecasting::closeEvent(QCloseEvent *event)
{
    if (!m_finishing
        && Dialogs::messageBox(mtConfirmation, QStringLiteral("Any modifications will be discarded."),
                               QStringLiteral("Are you sure?"), {mbYes, mbNo})
               != mrYes) {
        event->ignore();
        return;
    }
    event->accept();
}
