/*
 * Loads the activities of a date range twice: once through a filtered table that feeds the grid
 * and the comments memo, and once through Funnel::load, which gives the chart its bars. A change
 * of dates refilters the table and redraws the chart, while a change of measure redraws only the
 * chart. A clicked bar comes back as an activity number, which is located in the table so that the
 * pop-up can read its fields. Printing combines a picture of the chart with the same table.
 * Without a CRM database the table stays null, and the methods that use it return early.
 */
#include "sales/Funnel.h"

#include "core/CRMData.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertStyles.h"
#include "core/DesktopAlertWindow.h"
#include "core/FormLook.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/Paths.h"
#include "reports/LayoutFormat.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"
#include "reports/ReportPreview.h"
#include "sales/SalesLayouts.h"
#include "sales/FunnelChart.h"
#include "sales/Logging.h"
#include "widgets/DateBox.h"
#include "widgets/DbGrid.h"
#include "widgets/DbMemo.h"
#include "widgets/GradientPanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

using namespace TolvaVars;

namespace {

const QString ClickTitle = QStringLiteral("Click any block for further information");

// Collects the databases and name parts of the open company. Without CRMDataModule both database
// pointers stay null, and the window then opens with an empty chart and grid, because openTables
// and Draw return at once.
TSalesFunnel::Tables openCompany()
{
    TSalesFunnel::Tables t;
    if (CRMDataModule) {
        t.crm = CRMDataModule->CRMDB.get();
        t.accounts = CRMDataModule->QZ2DB.get();
    }
    t.stub = CurrentFileStub;
    t.core = AccountsFileCore;
    return t;
}

}

TSalesFunnel *SalesFunnel = nullptr;

TSalesFunnel::TSalesFunnel(QWidget *parent) : TSalesFunnel(openCompany(), parent) {}

TSalesFunnel::TSalesFunnel(const Tables &tables, QWidget *parent) : QWidget(parent), m_tables(tables)
{
    setObjectName(QStringLiteral("SalesFunnel"));
    setWindowTitle(QStringLiteral("Sales Funnel"));
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    applyFormLook(this);
    // The dates must be set before openTables and Draw, which both read them. The signals are
    // connected only after the first draw, so setting the default range of the last 30 days does
    // not start a reload through DatesChanged.
    FromDate->setDate(QDate::currentDate().addDays(-30));
    ToDate->setDate(QDate::currentDate());
    // Without the right to see money only the count is offered.
    DisplayBox->setEnabled(ShowSalesValues);
    guarded([this] {
        openTables();
        Draw();
    });
    connect(FromDate, &DateBox::dateChanged, this, guard([this] { DatesChanged(); }));
    connect(ToDate, &DateBox::dateChanged, this, guard([this] { DatesChanged(); }));
    connect(DisplayBox, &QComboBox::currentIndexChanged, this, guard([this] { Draw(); }));
}

TSalesFunnel::~TSalesFunnel()
{
    // Another window may have been built with its own Tables, so the global is cleared only when
    // it points to this one.
    if (SalesFunnel == this)
        SalesFunnel = nullptr;
    closeAlerts();
    // The grid and the memo are child widgets, deleted by the QWidget base after this class's
    // members are gone. They are detached here so that they do not keep a pointer to a destroyed
    // m_source.
    Grid->setDataSource(nullptr);
    Comments->setDataSource(nullptr);
}

void TSalesFunnel::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new GradientPanel(this);
    outer->addWidget(panel);
    auto *v = new QVBoxLayout(panel);

    auto *top = new QHBoxLayout;
    FromDate = new DateBox(panel);
    ToDate = new DateBox(panel);
    for (DateBox *d : {FromDate, ToDate})
        d->setCalendarPopup(true);
    DisplayBox = new QComboBox(panel);
    // Draw casts the index of the chosen item to Funnel::Measure, so the order of these texts must
    // match the order of that enumeration.
    DisplayBox->addItems({QStringLiteral("Events"), QStringLiteral("Raw Value"), QStringLiteral("Fcst. Value")});
    top->addWidget(new QLabel(QStringLiteral("From:"), panel));
    top->addWidget(FromDate);
    top->addWidget(new QLabel(QStringLiteral("To:"), panel));
    top->addWidget(ToDate);
    top->addWidget(new QLabel(QStringLiteral("Display:"), panel));
    top->addWidget(DisplayBox);
    top->addStretch();
    CloseButton = new QPushButton(QStringLiteral("&Close"), panel);
    PrintButton = new QPushButton(QStringLiteral("&Print"), panel);
    HelpButton = new QPushButton(QStringLiteral("&Help"), panel);
    ExplainButton = new QPushButton(QStringLiteral("E&xplain"), panel);
    for (QPushButton *b : {CloseButton, PrintButton, HelpButton, ExplainButton})
        top->addWidget(b);
    v->addLayout(top);

    auto *split = new QSplitter(Qt::Vertical, panel);
    auto *chartBox = new QWidget(split);
    auto *cv = new QVBoxLayout(chartBox);
    cv->setContentsMargins(0, 0, 0, 0);
    Chart = new FunnelChart(chartBox);
    Chart->setAxisTitle(ClickTitle);
    // Called while the chart paints, for bars wide enough to carry a text. It goes through
    // customerCode, whose cache keeps repaints and scrolling from repeating lookups.
    Chart->markText = [this](const Funnel::Bar &bar) { return customerCode(bar.customerId); };
    cv->addWidget(Chart, 1);
    auto *scroll = new QHBoxLayout;
    LeftButton = new QPushButton(QStringLiteral("<"), chartBox);
    RightButton = new QPushButton(QStringLiteral(">"), chartBox);
    for (QPushButton *b : {LeftButton, RightButton})
        b->setFixedWidth(28);
    scroll->addWidget(LeftButton);
    scroll->addStretch();
    scroll->addWidget(RightButton);
    cv->addLayout(scroll);

    auto *below = new QWidget(split);
    auto *bv = new QHBoxLayout(below);
    bv->setContentsMargins(0, 0, 0, 0);
    Grid = new DbGrid(below);
    Grid->setReadOnly(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Comments = new DbMemo(below);
    Comments->setReadOnly(true);
    Comments->setPlaceholderText(QStringLiteral("Comments"));
    bv->addWidget(Grid, 3);
    bv->addWidget(Comments, 1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    v->addWidget(split, 1);

    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(PrintButton, &QPushButton::clicked, this, guard([this] { PrintClick(); }));
    connect(HelpButton, &QPushButton::clicked, this, guard([] { Help::showContext(500300); }));
    connect(ExplainButton, &QPushButton::clicked, this, guard([] { Help::enterWhatsThisMode(); }));
    // Evaluated at each click, so the step follows the measure chosen at that moment. With events
    // one click on ">" moves the axis from 0-10 to 1-11; with values it moves by 10 units.
    auto step = [this] { return DisplayBox->currentIndex() == int(Funnel::Measure::Events) ? 1.0 : 10.0; };
    connect(LeftButton, &QPushButton::clicked, this, [this, step] { Chart->scrollBy(-step()); });
    connect(RightButton, &QPushButton::clicked, this, [this, step] { Chart->scrollBy(step()); });
    connect(Chart, &FunnelChart::barClicked, this,
            guard([this](int id, const QPoint &at) { BarClicked(id, at); }));
}

// Opens the tables and binds the grid and the memo to them. It needs the widgets from build and
// the dates already set. Without a CRM database it leaves events null, which DatesChanged,
// BarClicked and PrintClick test for; without an accounts database only the customer fields and
// columns are left out.
void TSalesFunnel::openTables()
{
    if (!m_tables.crm)
        return;
    // Resources and customers are opened before the events table, because its lookup fields take
    // pointers to them.
    m_resources = std::make_unique<engine::Table>(*m_tables.crm, m_tables.stub + QStringLiteral("VR"));
    m_resources->open();
    if (m_tables.accounts) {
        m_customers = std::make_unique<engine::Table>(*m_tables.accounts, m_tables.core + QStringLiteral("RA"));
        m_customers->open();
    }
    events = std::make_unique<engine::Table>(*m_tables.crm, m_tables.stub + QStringLiteral("EV"));
    events->addLookupField({QStringLiteral("Person"), engine::FieldType::String, 255},
                           {m_resources.get(), QStringLiteral("ResourceID"), QStringLiteral("ResourceID"),
                            QStringLiteral("Description")});
    if (m_customers) {
        // The activity's CustomerID is matched against the customers' Status field, which holds
        // the customer number here. customerCode searches by the same field.
        events->addLookupField({QStringLiteral("Customer Code"), engine::FieldType::String, 6},
                               {m_customers.get(), QStringLiteral("CustomerID"), QStringLiteral("Status"),
                                QStringLiteral("Customer")});
        events->addLookupField({QStringLiteral("Customer Name"), engine::FieldType::String, 30},
                               {m_customers.get(), QStringLiteral("CustomerID"), QStringLiteral("Status"),
                                QStringLiteral("Company")});
    }
    // Status is stored as a number, and the grid shows the name worked out from it. The grid
    // column "Activity" carries the title "Status".
    events->addCalculatedField({QStringLiteral("Activity"), engine::FieldType::String, 15});
    events->onCalcFields = [](engine::Dataset &d) {
        d.fieldByName(QStringLiteral("Activity"))
            .setAsString(Funnel::activityName(d.fieldByName(QStringLiteral("Status")).asInteger()));
    };
    // Set before opening, so that the table starts out limited to the chosen dates. DatesChanged
    // later replaces this same filter.
    events->setFilter(Funnel::rangeFilter(FromDate->date(), ToDate->date()));
    events->setFiltered(true);
    // In date order, as the chart reads them: the dates' range is then one
    // stretch of the index, and a page of the grid is read without sorting
    // every activity of the range first.
    events->setIndexName(QStringLiteral("AllSorts"));
    events->open();
    m_source = std::make_unique<engine::DataSource>();
    m_source->setDataset(events.get());
    // The same choice between Value and EValue is made in activityValue and funnelReport, and Draw
    // passes the flag to Funnel::load. They must agree, or grid, pop-up, report and chart would
    // show different currencies.
    const QString valueField = UseHomeCurrency ? QStringLiteral("Value") : QStringLiteral("EValue");
    QList<DbGridColumn> columns = {{QStringLiteral("Date"), QStringLiteral("Date"), 80},
                                   {QStringLiteral("Activity"), QStringLiteral("Status"), 100},
                                   {QStringLiteral("Customer Code"), QStringLiteral("Customer Code"), 70},
                                   {QStringLiteral("Customer Name"), QStringLiteral("Customer Name"), 160},
                                   {QStringLiteral("Person"), QStringLiteral("Person"), 110}};
    // Takes out positions 2 and 3, the customer code and name, whose lookup fields were not added.
    // This counts on their place in the list above, so a column inserted before them means
    // changing these offsets.
    if (!m_customers)
        columns.erase(columns.begin() + 2, columns.begin() + 4);
    if (ShowSalesValues)
        columns.append({valueField, QStringLiteral("Value"), 80});
    columns.append({QStringLiteral("Probability"), QStringLiteral("Probability"), 70});
    // No title cut short in the grid's font.
    const QFontMetrics titles = Grid->horizontalHeader()->fontMetrics();
    const int padding = 2 * Grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, Grid) + 12;
    for (DbGridColumn &c : columns)
        c.width = std::max(c.width, titles.horizontalAdvance(c.title) + padding);
    Grid->setDataSource(m_source.get());
    Grid->setColumns(columns);
    Comments->setDataSource(m_source.get());
    Comments->setDataField(QStringLiteral("Followup"));
}

void TSalesFunnel::DatesChanged()
{
    if (!events)
        return;
    // The controls are disabled while the table refreshes. The box being
    // typed in gets the focus back (as from another window: caret and
    // typing where they were), so a date complete on the way ("6/1/20" of
    // "6/1/2026") does not send the rest of the keys elsewhere.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused && !isAncestorOf(focused))
        focused = nullptr;
    setEnabled(false);
    // A destructor does the restoring, so the window is enabled again even when the filter or the
    // drawing throws. Focus goes back only after enabling, since a disabled widget cannot take it.
    // The QPointer turns null if the focused widget is deleted in the meantime.
    struct Enable {
        QWidget *w;
        QPointer<QWidget> &focused;
        ~Enable()
        {
            w->setEnabled(true);
            if (focused && !focused->hasFocus())
                focused->setFocus(Qt::ActiveWindowFocusReason);
        }
    } enable{this, focused};
    events->setFilter(Funnel::rangeFilter(FromDate->date(), ToDate->date()));
    Draw();
}

// Reads the activities anew for the current dates and measure and hands them to the chart. The
// grid's filter is not touched here, so a change of dates must go through DatesChanged to keep
// both on the same range.
void TSalesFunnel::Draw()
{
    if (!m_tables.crm)
        return;
    const auto measure = Funnel::Measure(DisplayBox->currentIndex());
    // Emptied for each new picture, so a customer code changed in the meantime shows up at the
    // next draw.
    m_customerCodes.clear();
    Chart->setChart(Funnel::load(*m_tables.crm, m_tables.stub, FromDate->date(), ToDate->date(), measure,
                                 UseHomeCurrency),
                    measure == Funnel::Measure::Events);
}

QString TSalesFunnel::customerCode(int customerId)
{
    // A customer number of 0 stands for no customer and gives an empty text without a lookup.
    if (!m_customers || customerId == 0)
        return {};
    // Bars of one customer are many and share the code: asked once per
    // picture of the chart.
    auto known = m_customerCodes.constFind(customerId);
    if (known != m_customerCodes.cend())
        return known.value();
    const QString code = m_customers->lookup(QStringLiteral("Status"), customerId, QStringLiteral("Customer")).toString();
    // An empty result is stored too, so a number without a customer is not looked up again at each
    // repaint.
    m_customerCodes.insert(customerId, code);
    return code;
}

// Reads the current record of events, so the caller must have opened the table and located the
// activity first, as BarClicked does.
double TSalesFunnel::activityValue() const
{
    return events->fieldByName(UseHomeCurrency ? QStringLiteral("Value") : QStringLiteral("EValue")).asFloat();
}

QList<TJvDesktopAlert *> TSalesFunnel::openAlerts() const
{
    QList<TJvDesktopAlert *> open;
    for (TJvDesktopAlert *a : findChildren<TJvDesktopAlert *>(Qt::FindDirectChildrenOnly)) {
        if (a->Showing())
            open.append(a);
    }
    return open;
}

void TSalesFunnel::closeAlerts()
{
    // Only direct children are searched: BarClicked creates each pop-up with this window as its
    // parent.
    for (TJvDesktopAlert *a : findChildren<TJvDesktopAlert *>(Qt::FindDirectChildrenOnly))
        a->Close(true);
}

void TSalesFunnel::BarClicked(int eventId, const QPoint &globalPos)
{
    // Earlier pop-ups are closed before the search, so they also go when the activity is not
    // found. A successful locate makes the activity the current record, which the field reads
    // below and activityValue depend on.
    closeAlerts();
    if (!events || !events->locate(QStringLiteral("EventID"), eventId))
        return;
    const QString followup = events->fieldByName(QStringLiteral("Followup")).asString();
    auto *alert = new TJvDesktopAlert(this);
    alert->AutoFree = true;
    alert->Location().SetPosition(dapCustom);
    alert->Location().SetLeft(globalPos.x());
    alert->Location().SetTop(globalPos.y());
    alert->Location().SetWidth(0);
    const QString message = Funnel::popupMessage(events->fieldByName(QStringLiteral("Person")).asString(),
                                                 ShowSalesValues, activityValue(),
                                                 events->fieldByName(QStringLiteral("Probability")).asInteger(),
                                                 followup);
    // As tall as its lines need in this font, and never less than the
    // window's own measure.
    const QFontMetrics metrics(alert->Window() ? alert->Window()->font() : font());
    // One font height plus one line spacing for each line of the message, which has one line more
    // than it has line breaks, and 19 pixels of fixed space. With a height and spacing of 16 and
    // three line breaks this gives 11 + 16 + 4 * 16 + 8 = 99.
    const int needed = 11 + metrics.height() + int(message.count(QLatin1Char('\n')) + 1) * metrics.lineSpacing() + 8;
    alert->Location().SetHeight(std::max(Funnel::popupHeight(followup), needed));
    alert->SetAlertStyle(asCenterGrow);
    TJvCustomDesktopAlertStyleHandler *style = alert->StyleOptions();
    style->SetStartInterval(25);
    style->SetStartSteps(10);
    style->SetDisplayDuration(7000);
    style->SetEndInterval(50);
    style->SetEndSteps(10);
    alert->SetOptions(TJvDesktopAlertOptions(daoCanClose));
    TJvDesktopAlertColors &colors = alert->Colors();
    colors.SetCaptionFrom(TJvDesktopAlertColors::SystemActiveCaption());
    colors.SetCaptionTo(TJvDesktopAlertColors::SystemInactiveCaption());
    colors.SetWindowFrom(QColor(0xff, 0xff, 0x80));
    colors.SetWindowTo(TJvDesktopAlertColors::SystemInfoBackground());
    // findField is used because this field exists only when the customers table was opened.
    // Without it the header starts with the dash, followed by the date.
    const engine::Field *name = events->findField(QStringLiteral("Customer Name"));
    alert->HeaderText = (name ? name->asString() : QString()) + QStringLiteral(" - ")
        + events->fieldByName(QStringLiteral("Date")).asDate().toString(QLocale().dateFormat(QLocale::ShortFormat));
    alert->SetMessageText(message);
    alert->Execute();
}

// Builds the report from SalesFunnel.vrl in the startup directory if that file exists, otherwise
// from the built-in layout. Each component is looked up by name and skipped when absent, so a
// local layout may leave some out. The caller still has to attach the "Events" pipeline, as
// PrintClick does.
std::unique_ptr<reports::Report> TSalesFunnel::funnelReport()
{
    const QString local = QDir(Paths::startupDir()).filePath(QStringLiteral("SalesFunnel.vrl"));
    std::unique_ptr<reports::Report> report = QFileInfo::exists(local)
        ? reports::loadLayoutFile(local)
        : reports::parseLayout(builtInLayout(QStringLiteral("SalesFunnel")),
                               QStringLiteral("SalesFunnel.vrl"));
    // The chart as printed: no axis title, no scroll buttons.
    Chart->setAxisTitle(QString());
    // grab paints the chart at once, so the title can be put back directly afterwards.
    const QImage picture = Chart->grab().toImage();
    Chart->setAxisTitle(ClickTitle);
    if (reports::Component *c = report->find(QStringLiteral("Picture1"))) {
        c->picture = picture;
        if (picture.width() > 0) {
            // Keeps the picture's proportions at a width of 647. A grab of 1294 by 600 becomes 300
            // high; if the component was 280 high, the band and whatever lies below the picture
            // move by 20. The old bottom edge is noted before the height changes, because it
            // decides what counts as below. Only the ratio matters, so the screen's pixel scaling
            // has no effect.
            const double height = std::round(double(picture.height()) * 647 / picture.width());
            const double grow = height - c->rect.height();
            const double below = c->rect.bottom();
            c->rect.setHeight(height);
            if (reports::Band *band = report->findBandOf(QStringLiteral("Picture1"))) {
                band->height += grow;
                // What lies under the picture moves down with its foot.
                for (const auto &other : band->components) {
                    if (other.get() != c && other->rect.top() >= below)
                        other->rect.translate(0, grow);
                }
            }
        }
    }
    if (reports::Component *c = report->find(QStringLiteral("FDateMemo")))
        c->caption = FromDate->date().toString(Qt::ISODate);
    if (reports::Component *c = report->find(QStringLiteral("TDateMemo")))
        c->caption = ToDate->date().toString(Qt::ISODate);
    for (const char *name : {"ValueHead", "ValueText"}) {
        if (reports::Component *c = report->find(QString::fromLatin1(name)))
            c->visible = ShowSalesValues;
    }
    if (reports::Component *c = report->find(QStringLiteral("ValueText")))
        c->field = UseHomeCurrency ? QStringLiteral("Value") : QStringLiteral("EValue");
    return report;
}

void TSalesFunnel::PrintClick()
{
    if (!events)
        return;
    // A date still being typed is taken (the funnel drawn for it) or
    // refused before anything is printed.
    if (!FromDate->acceptTyped() || !ToDate->acceptTyped())
        return;
    LeftButton->hide();
    RightButton->hide();
    // The scroll buttons come back when the function is left, also when building or previewing the
    // report throws.
    struct Restore {
        TSalesFunnel *w;
        ~Restore()
        {
            w->LeftButton->show();
            w->RightButton->show();
        }
    } restore{this};
    std::unique_ptr<reports::Report> report = funnelReport();
    // The report gets the address of this local pipeline, so it must not be used beyond this
    // function.
    reports::DatasetPipeline pipeline(QStringLiteral("Events"), events.get(), reports::DatasetPipeline::AllRecords);
    report->setPipeline(QStringLiteral("Events"), &pipeline);
    reports::previewReport(*report, this);
}

void TSalesFunnel::closeEvent(QCloseEvent *event)
{
    // With WA_DeleteOnClose the window is deleted only later from the event loop, so the pop-ups
    // are closed here to go together with it. The destructor repeats this for a window deleted
    // without being closed.
    closeAlerts();
    event->accept();
}
