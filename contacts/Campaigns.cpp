/*
 * Shows one campaign of the shared campaign table at a time, with its summary fields bound to the
 * record and its steps unpacked from a single memo into timeline items. LoadCampaign is the way
 * in: it rebuilds the timeline, task list, document list and duration from the record after
 * moving, locking, saving or cancelling. StoreSteps is the way out: it packs the timeline items
 * back into the memo, waiting for Save during an edit and otherwise locking and posting at once. A
 * change to the items is therefore followed by StoreSteps and then ApplyTimeFrame, which
 * recalculates the rows, status line and today marker through RefreshPlan.
 */
#include "contacts/Campaigns.h"
#include "contacts/CampaignPrint.h"
#include "contacts/Logging.h"
#include "contacts/RecordEditLock.h"

#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/MoneyText.h"
#include "core/PickLists.h"
#include "core/TolvaVars.h"
#include "engine/DataSource.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "engine/Values.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/DateBox.h"
#include "widgets/DbBinding.h"
#include "widgets/DbComboBox.h"
#include "widgets/DbDateEdit.h"
#include "widgets/DbEdit.h"
#include "widgets/DbMemo.h"
#include "widgets/GradientPanel.h"
#include "widgets/RecordButtonBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

using TimeLine::TDateTime;

// Replaces the desktop's own way of opening a document when set, for all windows at once since it
// is static. ViewDocument and ResultsDoubleClick test it before use, so it may stay empty;
// returning false makes them show the "could not be opened" warning.
std::function<bool(const QString &path)> TCampaignForm::DocumentOpener;

namespace {

constexpr int HelpContext = 500100;
// Open campaign windows: the campaign table stays open while one is.
int openWindows = 0;

// The text of the last entry in the owner box. Choosing it stores this text as the step's owner,
// while a box with no choice stores an empty owner; both give the step white as its colour.
const QString NotAssigned = QStringLiteral("Not Assigned");

// Takes the field name as Latin-1 text, so a name written here must keep to that character set.
engine::Field &field(engine::Dataset &d, const char *name)
{
    return d.fieldByName(QString::fromLatin1(name));
}

// The three status images, 9 x 9: 0 partly done, 1 finished, 2 not started.
std::vector<QImage> statusImages()
{
    // The position in this list is the image index: steps carry it as ImageIndex, and the legend
    // buttons use it for their icon and their place in Legend. Changing the order would change the
    // meaning of all three.
    std::vector<QImage> images;
    for (int i = 0; i < 3; ++i) {
        QImage image(9, 9, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setPen(Qt::black);
        if (i == 0) {
            // A one-pixel outline of an 8 by 8 rectangle covers 9 by 9 pixels, which leaves 7 by 7
            // inside. White then covers inner columns 1 to 4, so columns 5 to 7 stay amber and the
            // square looks part filled.
            p.setBrush(QColor(255, 200, 0));
            p.drawRect(0, 0, 8, 8);
            p.fillRect(1, 1, 4, 7, Qt::white);
        } else if (i == 1) {
            p.setBrush(QColor(0, 160, 0));
            p.drawRect(0, 0, 8, 8);
        } else {
            p.setBrush(Qt::white);
            p.drawRect(0, 0, 8, 8);
        }
        images.push_back(image);
    }
    return images;
}

// Reads the exception's text as UTF-8 for use in a message box.
QString engineMessage(const std::exception &e)
{
    return QString::fromStdString(e.what());
}

}

// The order matters: the status images must exist before build, which turns them into legend
// icons, and the widgets must exist before FormCreate binds them to the table. Closing the window
// deletes it, so the clean-up sits in the destructor.
TCampaignForm::TCampaignForm(QWidget *owner)
    : QWidget(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_statusImages.size = QSize(9, 9);
    m_statusImages.images = statusImages();
    build();
    FormCreate();
}

// Gives up this window's share of the table. With two windows open the count goes from 2 to 1 and
// the table stays open; the next one brings it to 0, cancels an edit still in progress and closes
// the table. Nothing is done when the data module or its table is already gone, and the guard
// keeps an engine error from leaving the destructor.
TCampaignForm::~TCampaignForm()
{
    guarded([this] {
        if (!CRMDataModule || !CRMDataModule->CampaignData)
            return;
        engine::Table &t = campaigns();
        if (--openWindows <= 0) {
            openWindows = 0;
            if (engine::isEditing(t))
                t.cancel();
            t.close();
        }
    });
}

// Dereferences the data module without a test, so it must exist; code that may run without it,
// such as editing() and the destructor, tests first.
engine::Table &TCampaignForm::campaigns() const
{
    return *CRMDataModule->CampaignData;
}

// True while the shared table is in an edit or append. The state belongs to the table and not to
// this window, so other windows on the same table see it too.
bool TCampaignForm::editing() const
{
    return CRMDataModule && CRMDataModule->CampaignData && engine::isEditing(campaigns());
}

// ---------------------------------------------------------------- building

void TCampaignForm::build()
{
    setObjectName(QStringLiteral("CampaignForm"));
    setWindowTitle(QStringLiteral("Campaigns & Projects"));

    Buttons = new RecordButtonBar(this);
    PrintButton = Buttons->addButton(QStringLiteral("Print"));
    PrintButton->setToolTip(QStringLiteral(" Print a summary of this campaign/project"));
    Buttons->addHelpButtons(HelpContext);
    Buttons->buttonLayout()->addStretch(1);
    AddStepButton = Buttons->addButton(QStringLiteral("+"));
    EditStepButton = Buttons->addButton(QStringLiteral("..."));
    DelStepButton = Buttons->addButton(QStringLiteral("-"));
    AddStepButton->setObjectName(QStringLiteral("AddStepButton"));
    EditStepButton->setObjectName(QStringLiteral("EditStepButton"));
    DelStepButton->setObjectName(QStringLiteral("DelStepButton"));

    PageControl1 = new QTabWidget(this);
    auto *summary = new GradientPanel;
    auto *planPage = new QWidget;
    PageControl1->addTab(summary, QStringLiteral("Campaign Summary"));
    PageControl1->addTab(planPage, QStringLiteral("Tasks && Timeline"));
    // The summary page is built first because eventFilter reads ResultsMemo for events of the
    // timeline as well, and the timeline's filter is installed at the end of buildPlanPage.
    buildSummaryPage(summary);
    buildPlanPage(planPage);

    StatusBar1 = new QStatusBar(this);
    StatusPanel = new QLabel(StatusBar1);
    StatusBar1->addWidget(StatusPanel, 1);
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Buttons);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(StatusBar1);
    // The step panel is a child of the window but in no layout, so it floats above the pages and
    // is placed by hand in showStepPanel and resizeEvent.
    buildStepPanel();
    resize(780, 560);

    Buttons->setQuestion(QStringLiteral("Edit in Progress!  Cancel Edit?"), mtConfirmation,
                         RecordButtonBar::navigationButtons() | RecordButtonBar::Close);
    Buttons->setAction(RecordButtonBar::Add, [this] { AddClick(); });
    Buttons->setAction(RecordButtonBar::Edit, [this] { EditClick(); });
    Buttons->setAction(RecordButtonBar::Delete, [this] { DeleteClick(); });
    Buttons->setAction(RecordButtonBar::Save, [this] { SaveClick(); });
    Buttons->setAction(RecordButtonBar::Cancel, [this] { CancelClick(); });
    // The bound fields follow the table by themselves when the user moves to another record, but
    // the timeline, task list and document list are filled by hand and need this reload.
    connect(Buttons, &RecordButtonBar::clicked, this, guard([this](RecordButtonBar::Button which) {
                if (RecordButtonBar::navigationButtons().testFlag(which))
                    LoadCampaign();
            }));
    connect(PrintButton, &QToolButton::clicked, this, guard([this] { PrintClick(); }));
    connect(AddStepButton, &QToolButton::clicked, this, guard([this] { OpenNewStep(); }));
    connect(EditStepButton, &QToolButton::clicked, this, guard([this] { OpenEditStep(); }));
    connect(DelStepButton, &QToolButton::clicked, this, guard([this] { DeleteStep(); }));
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { pageChanged(); });

    // The pointers are copied into the table as it is made, so this must come after both pages and
    // the step panel are built. A widget created later would be entered here with whatever its
    // member held before.
    const std::pair<QWidget *, int> contexts[] = {
        {CampaignEdit, 500103}, {ManagerEdit, 500106}, {TypeCombo, 500109}, {ObjectiveMemo, 500112},
        {DescriptionMemo, 500115}, {DurationLabel, 500118}, {StartDateEdit, 500121}, {EndDateEdit, 5001124},
        {BudgetEdit, 500127}, {DocList, 500130}, {AddDocButton, 500133}, {ViewDocButton, 500136},
        {RemoveDocButton, 500139}, {ResultsMemo, 500145}, {Timeline, 500148}, {AddStepButton, 500151},
        {EditStepButton, 500154}, {DelStepButton, 500157}, {TimeFrame, 500160}, {TaskList, 500166},
        {SequenceEdit, 500169}, {StepCaption, 500172}, {OwnerCombo, 500175}, {StepStart, 500178},
        {StepEnd, 500181}, {DaysEdit, 500184}, {CostEdit, 500187}, {PercentEdit, 500190}, {StepNotes, 500193},
        {ShowStatus, 500196}};
    for (const auto &[w, context] : contexts)
        Help::setWhatsThisContext(w, context);
    for (QToolButton *b : Legend)
        Help::setWhatsThisContext(b, 500163);
}

void TCampaignForm::buildSummaryPage(QWidget *page)
{
    auto label = [page](const char *text) { return new QLabel(QString::fromLatin1(text), page); };
    CampaignEdit = new DbEdit(page);
    CampaignEdit->setObjectName(QStringLiteral("CampaignEdit"));
    CampaignEdit->setToolTip(QStringLiteral("Project/campaign name - must be unique"));
    ManagerEdit = new DbEdit(page);
    ManagerEdit->setObjectName(QStringLiteral("ManagerEdit"));
    TypeCombo = new DbComboBox(page);
    TypeCombo->setObjectName(QStringLiteral("TypeCombo"));
    TypeCombo->setEditable(true);
    // The dates come before the memos below them: Tab goes through the page
    // as it is laid out.
    StartDateEdit = new DbDateEdit(page);
    StartDateEdit->setObjectName(QStringLiteral("StartDateEdit"));
    EndDateEdit = new DbDateEdit(page);
    EndDateEdit->setObjectName(QStringLiteral("EndDateEdit"));
    ObjectiveMemo = new DbMemo(page);
    ObjectiveMemo->setObjectName(QStringLiteral("ObjectiveMemo"));
    DescriptionMemo = new DbMemo(page);
    DescriptionMemo->setObjectName(QStringLiteral("DescriptionMemo"));
    DurationLabel = new QLabel(page);
    DurationLabel->setObjectName(QStringLiteral("DurationLabel"));
    BudgetEdit = new DbEdit(page);
    BudgetEdit->setObjectName(QStringLiteral("BudgetEdit"));
    DocList = new QComboBox(page);
    DocList->setObjectName(QStringLiteral("DocList"));
    DocList->setFixedWidth(209);
    DocList->view()->setMinimumWidth(292);
    AddDocButton = new QPushButton(QStringLiteral("Add document"), page);
    ViewDocButton = new QPushButton(QStringLiteral("View document"), page);
    RemoveDocButton = new QPushButton(QStringLiteral("Remove document"), page);
    ResultsMemo = new DbMemo(page);
    ResultsMemo->setObjectName(QStringLiteral("ResultsMemo"));
    // The filter goes on the viewport, not the memo, because a scrolling text widget receives its
    // mouse events there. eventFilter uses it to catch the double click that opens a document.
    ResultsMemo->viewport()->installEventFilter(this);
    StatusLine = new QLabel(page);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setToolTip(QStringLiteral("System-generated  performance summary"));
    QFont bold = StatusLine->font();
    bold.setBold(true);
    StatusLine->setFont(bold);

    auto *grid = new QGridLayout;
    grid->addWidget(label("Campaign Title: "), 0, 0);
    grid->addWidget(CampaignEdit, 0, 1);
    grid->addWidget(label("Campaign Manager: "), 0, 2);
    grid->addWidget(ManagerEdit, 0, 3);
    grid->addWidget(label("Campaign Type: "), 1, 0);
    grid->addWidget(TypeCombo, 1, 1);
    grid->addWidget(label("Duration:"), 1, 2);
    grid->addWidget(DurationLabel, 1, 3);
    grid->addWidget(label("Starting Date:"), 2, 0);
    grid->addWidget(StartDateEdit, 2, 1);
    grid->addWidget(label("Ending Date:"), 2, 2);
    grid->addWidget(EndDateEdit, 2, 3);
    grid->addWidget(label("Objectives:"), 3, 0, Qt::AlignTop);
    grid->addWidget(ObjectiveMemo, 3, 1, 1, 3);
    grid->addWidget(label("Description:"), 4, 0, Qt::AlignTop);
    grid->addWidget(DescriptionMemo, 4, 1, 1, 3);
    grid->addWidget(label("Budget:"), 5, 0);
    grid->addWidget(BudgetEdit, 5, 1);
    grid->addWidget(label("Campaign documents:"), 6, 0);
    auto *docs = new QHBoxLayout;
    docs->addWidget(DocList);
    docs->addWidget(AddDocButton);
    docs->addWidget(ViewDocButton);
    docs->addWidget(RemoveDocButton);
    docs->addStretch(1);
    grid->addLayout(docs, 6, 1, 1, 3);
    grid->addWidget(label("Results:"), 7, 0, Qt::AlignTop);
    grid->addWidget(ResultsMemo, 7, 1, 1, 3);
    grid->addWidget(StatusLine, 8, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto *outer = new QVBoxLayout(page);
    outer->addLayout(grid);

    connect(AddDocButton, &QPushButton::clicked, this, guard([this] { AddDocument(); }));
    connect(ViewDocButton, &QPushButton::clicked, this, guard([this] { ViewDocument(); }));
    connect(RemoveDocButton, &QPushButton::clicked, this, guard([this] { RemoveDocument(); }));
    // The box is narrower than many paths, so the whole text of the current entry is repeated as
    // its tooltip.
    connect(DocList, &QComboBox::currentTextChanged, DocList, &QComboBox::setToolTip);
}

void TCampaignForm::buildPlanPage(QWidget *page)
{
    Timeline = new TJvTimeLine(page);
    Timeline->setObjectName(QStringLiteral("Timeline"));
    Timeline->setCursor(Qt::PointingHandCursor);
    Timeline->SetHint(QStringLiteral("Double-click a task to edit"));
    Timeline->SetColor(QColor(255, 255, 215));
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(13);
    Timeline->setFont(font);
    QPalette pal = Timeline->palette();
    pal.setColor(QPalette::WindowText, QColor(128, 0, 0));
    Timeline->setPalette(pal);
    QFont year(QStringLiteral("Arial Black"));
    year.setPixelSize(19);
    year.setItalic(true);
    year.setWeight(QFont::Black);
    Timeline->SetYearFont(year);
    Timeline->YearColor = QColor(0, 0, 128);
    Timeline->SetTopOffset(18);
    Timeline->SetItemHeight(20);
    Timeline->SetTopLevel(1);
    Timeline->ShowDays = true;
    Timeline->ShowMonthNames = true;
    Timeline->ShowItemHint = true;
    Timeline->VertSupports = true;
    Timeline->HorzSupports = true;
    Timeline->DragLine = false;
    Timeline->SetYearWidth(600);
    Timeline->setMinimumHeight(160);
    // The two note hooks are set while building, ahead of the first LoadCampaign, so that they are
    // in place before any step is read or written.
    Timeline->OnSaveItem = CampaignPlan::saveNote;
    Timeline->OnLoadItem = CampaignPlan::loadNote;
    // A one-pixel red line made as a child widget on top of the timeline. It does not scroll with
    // the drawing, so PlaceTodayMarker must run after a change of width, zoom or first visible
    // date. Mouse events pass through it to the timeline beneath.
    TodayMarker = new QWidget(Timeline);
    TodayMarker->setObjectName(QStringLiteral("TodayMarker"));
    TodayMarker->setAutoFillBackground(true);
    QPalette red = TodayMarker->palette();
    red.setColor(QPalette::Window, Qt::red);
    TodayMarker->setPalette(red);
    TodayMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
    TodayMarker->hide();

    TimeFrame = new QComboBox(page);
    TimeFrame->setObjectName(QStringLiteral("TimeFrame"));
    // The position in the box is used directly as a CampaignPlan::TimeFrame value, both here and
    // in ApplyTimeFrame, so the entries must stay in the order of that enumeration.
    TimeFrame->addItems({QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Quarter"),
                         QStringLiteral("Year"), QStringLiteral("Start to end")});
    TimeFrame->setCurrentIndex(CampaignPlan::StartToEnd);
    TimeFrame->setToolTip(QStringLiteral("Zoom-in or zoom-out"));
    ShowStatus = new QCheckBox(QStringLiteral("Show Status"), page);
    ShowStatus->setObjectName(QStringLiteral("ShowStatus"));
    ShowStatus->setToolTip(QStringLiteral("Show progress for each task"));
    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("Timeframe:"), page));
    strip->addWidget(TimeFrame);
    strip->addWidget(ShowStatus);
    const char *legend[] = {"Incomplete", "Finished", "Not started"};
    // Shown in the order not started, incomplete, finished, while each button is stored under its
    // image index. Legend[2] is thus the leftmost button, and LegendClick receives the image index
    // and not the position on screen.
    for (int image : {2, 0, 1}) {
        auto *b = new QToolButton(page);
        b->setObjectName(QStringLiteral("Legend%1").arg(image));
        b->setIcon(QIcon(QPixmap::fromImage(m_statusImages.images[std::size_t(image)])));
        b->setText(QString::fromLatin1(legend[image]));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setToolTip(QStringLiteral("De-focus based on completion status"));
        Legend[image] = b;
        strip->addWidget(b);
        connect(b, &QToolButton::clicked, this, guard([this, image] { LegendClick(image); }));
    }
    strip->addStretch(1);

    TaskList = new QTreeWidget(page);
    TaskList->setObjectName(QStringLiteral("TaskList"));
    TaskList->setRootIsDecorated(false);
    TaskList->setSelectionBehavior(QAbstractItemView::SelectRows);
    TaskList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TaskList->setToolTip(QStringLiteral("Supporting details - double-click to edit"));
    TaskList->setHeaderLabels({QStringLiteral("Task/Event"), QStringLiteral("Start Date"), QStringLiteral("End Date"),
                               QStringLiteral("Duration"), QStringLiteral("Owner"), QStringLiteral("Status"),
                               QStringLiteral("Cost"), QStringLiteral("Comments")});
    // The header labels must be set before this call, because their widths are measured in it.
    sizeTaskColumns();
    TaskList->header()->setSectionsClickable(true);
    TaskList->header()->setSortIndicatorShown(false);

    auto *top = new QWidget(page);
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(Timeline, 1);
    topLayout->addLayout(strip);
    auto *splitter = new QSplitter(Qt::Vertical, page);
    splitter->addWidget(top);
    splitter->addWidget(TaskList);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(splitter);

    // The activated signal comes from a choice by the user only, so the setCurrentIndex inside
    // ChooseTimeFrame does not call it again. The same holds for clicked on the check box below
    // when code sets its state.
    connect(TimeFrame, &QComboBox::activated, this, guard([this](int i) { ChooseTimeFrame(i); }));
    connect(ShowStatus, &QCheckBox::clicked, this, guard([this] { ShowStatusClick(); }));
    connect(TaskList->header(), &QHeaderView::sectionClicked, this, guard([this](int c) { SortByColumn(c); }));
    connect(TaskList, &QTreeWidget::itemSelectionChanged, this, guard([this] { rowChosen(); }));
    connect(TaskList, &QTreeWidget::itemDoubleClicked, this, guard([this] { OpenEditStep(); }));

    Timeline->OnItemClick = [this](TJvTimeItem *item) { guarded([&] { selectRowOf(item); }); };
    Timeline->OnItemDblClick = [this](TJvTimeItem *) { guarded([&] { OpenEditStep(); }); };
    Timeline->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b == Qt::LeftButton)
            Timeline->StartItemDrag(false);
    };
    // Takes drags that began on this timeline and refuses others, so stepDropped can rely on the
    // timeline's selected item being the one dragged.
    Timeline->OnDragOver = [this](QObject *source, int, int, bool &accept) { accept = source == Timeline; };
    Timeline->OnDragDrop = [this](QObject *, int x, int y) { guarded([&] { stepDropped(x, y); }); };
    // The date and level are references that the timeline hands over for change. On a refusal the
    // item's present values are written back into both, so the move leaves it where it was; on
    // agreement the date is the one confirmed and the level stays as proposed.
    Timeline->OnItemMoved = [this](TJvTimeItem *item, TDateTime &date, int &level) {
        guarded([&] {
            if (!askMoveDate(item, date)) {
                date = item->Date();
                level = item->Level();
            }
        });
    };
    Timeline->OnMouseMove = [this](Qt::KeyboardModifiers, int x, int) {
        StatusPanel->setText(CampaignPlan::dateText(Timeline->DateAt(x)) + QStringLiteral(" (approx.)"));
    };
    Timeline->OnItemMouseMove = [this](TJvTimeItem *, int x, int) {
        StatusPanel->setText(CampaignPlan::dateText(Timeline->DateAt(x)) + QStringLiteral(" (approx.)"));
    };
    // The scroll position is a day number. The first visible date is set from it, then set again
    // from the date at pixel 1, and the date the timeline ended up with is returned as the
    // position, so that the scroll bar agrees with what is drawn. The marker is then placed again
    // for the new first date.
    Timeline->OnHorzScroll = [this](int, int &position) {
        Timeline->SetFirstVisibleDate(TimeLine::toDate(position));
        Timeline->SetFirstVisibleDate(TimeLine::toDate(Timeline->DateAt(1)));
        position = int(TimeLine::fromDate(Timeline->FirstVisibleDate()));
        PlaceTodayMarker();
    };
    // Installed last, once the widgets on this page exist, because a resize of the timeline leads
    // to ApplyTimeFrame, which fills the task list.
    Timeline->installEventFilter(this);
}

void TCampaignForm::buildStepPanel()
{
    StepPanel = new GradientPanel(this);
    StepPanel->setObjectName(QStringLiteral("StepPanel"));
    StepGroup = new QGroupBox(StepPanel);
    SequenceEdit = new QSpinBox(StepGroup);
    SequenceEdit->setObjectName(QStringLiteral("SequenceEdit"));
    SequenceEdit->setRange(0, 9999);
    SequenceEdit->setValue(1);
    StepCaption = new QLineEdit(QStringLiteral("New task"), StepGroup);
    StepCaption->setObjectName(QStringLiteral("StepCaption"));
    OwnerCombo = new QComboBox(StepGroup);
    OwnerCombo->setObjectName(QStringLiteral("OwnerCombo"));
    StepStart = new DateBox(StepGroup);
    StepStart->setObjectName(QStringLiteral("StepStart"));
    StepStart->setCalendarPopup(true);
    StepEnd = new DateBox(StepGroup);
    StepEnd->setObjectName(QStringLiteral("StepEnd"));
    StepEnd->setCalendarPopup(true);
    DaysEdit = new QLineEdit(StepGroup);
    DaysEdit->setObjectName(QStringLiteral("DaysEdit"));
    CostEdit = new QLineEdit(StepGroup);
    CostEdit->setObjectName(QStringLiteral("CostEdit"));
    PercentEdit = new QLineEdit(StepGroup);
    PercentEdit->setObjectName(QStringLiteral("PercentEdit"));
    StepNotes = new QPlainTextEdit(StepGroup);
    StepNotes->setObjectName(QStringLiteral("StepNotes"));
    StepNotes->setTabChangesFocus(true);
    StepAddButton = new QPushButton(QStringLiteral("Add"), StepGroup);
    StepAddButton->setObjectName(QStringLiteral("StepAddButton"));
    StepSaveButton = new QPushButton(QStringLiteral("Save"), StepGroup);
    StepSaveButton->setObjectName(QStringLiteral("StepSaveButton"));
    StepCancelButton = new QPushButton(QStringLiteral("Cancel"), StepGroup);
    StepCancelButton->setObjectName(QStringLiteral("StepCancelButton"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Sequence"), SequenceEdit);
    form->addRow(QStringLiteral("Caption"), StepCaption);
    form->addRow(QStringLiteral("Owner"), OwnerCombo);
    form->addRow(QStringLiteral("Start date"), StepStart);
    form->addRow(QStringLiteral("End date"), StepEnd);
    form->addRow(QStringLiteral("Days"), DaysEdit);
    form->addRow(QStringLiteral("Cost"), CostEdit);
    form->addRow(QStringLiteral("Status %"), PercentEdit);
    form->addRow(QStringLiteral("Notes"), StepNotes);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(StepAddButton);
    buttons->addWidget(StepSaveButton);
    buttons->addWidget(StepCancelButton);
    auto *groupLayout = new QVBoxLayout(StepGroup);
    groupLayout->addLayout(form);
    groupLayout->addLayout(buttons);
    auto *panelLayout = new QVBoxLayout(StepPanel);
    panelLayout->addWidget(StepGroup);
    StepPanel->resize(360, 400);
    StepPanel->hide();

    connect(StepAddButton, &QPushButton::clicked, this, guard([this] { StepPanelAdd(); }));
    connect(StepSaveButton, &QPushButton::clicked, this, guard([this] { StepPanelSave(); }));
    connect(StepCancelButton, &QPushButton::clicked, this, guard([this] { StepPanelCancel(); }));
    // Days is the plain difference between the dates: 1 March to 4 March gives 3. An end on or
    // before the start leaves the days field as it was instead of writing zero or a negative
    // number. Setting the text from code does not emit textEdited, so this does not call the
    // handler below.
    auto datesChanged = [this] {
        const qint64 days = StepStart->date().daysTo(StepEnd->date());
        if (days > 0)
            DaysEdit->setText(QString::number(days));
    };
    connect(StepStart, &DateBox::dateChanged, this, datesChanged);
    connect(StepEnd, &DateBox::dateChanged, this, datesChanged);
    // Typing the days moves the end date: a start of 1 March and 5 days gives 6 March. The end
    // date's signals are blocked meanwhile, since datesChanged would otherwise rewrite the days
    // field under the user's cursor, turning a typed "05" into "5". Text that is no whole number
    // above zero leaves the end date alone.
    connect(DaysEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        bool ok = false;
        const int days = text.toInt(&ok);
        if (ok && days > 0) {
            const QSignalBlocker block(StepEnd);
            StepEnd->setDate(StepStart->date().addDays(days));
        }
    });
}

// Connects the finished widgets to the campaign table and shows the current record. The table is
// opened only when no other window has done so.
void TCampaignForm::FormCreate()
{
    applyFormLook(this);
    fillOwners();
    engine::Table &t = campaigns();
    if (!t.isActive())
        t.open();
    // Counted only after the open has succeeded. If opening throws, the constructor fails and the
    // destructor does not run, so an earlier count would never be taken back.
    ++openWindows;
    auto *source = new engine::DataSource(&t, this);
    // Typing in a bound field must not start an edit by itself: an edit begins through the Edit
    // button, where EditClick locks the record and reloads it first.
    DbBinding::setAutoEdit(source, false);
    CampaignEdit->setDataSource(source);
    CampaignEdit->setDataField(QStringLiteral("Campaign"));
    ManagerEdit->setDataSource(source);
    ManagerEdit->setDataField(QStringLiteral("Manager"));
    TypeCombo->setDataSource(source);
    TypeCombo->setDataField(QStringLiteral("Category"));
    ObjectiveMemo->setDataSource(source);
    ObjectiveMemo->setDataField(QStringLiteral("Objective"));
    DescriptionMemo->setDataSource(source);
    DescriptionMemo->setDataField(QStringLiteral("Description"));
    StartDateEdit->setDataSource(source);
    StartDateEdit->setDataField(QStringLiteral("Start Date"));
    EndDateEdit->setDataSource(source);
    EndDateEdit->setDataField(QStringLiteral("End Date"));
    ResultsMemo->setDataSource(source);
    ResultsMemo->setDataField(QStringLiteral("Results"));
    // The budget is bound to the column of the currency in use, and SaveClick derives the other
    // column from it. Without the right to see sales values the field stays unbound and therefore
    // shows no amount.
    if (TolvaVars::ShowSalesValues) {
        BudgetEdit->setDataSource(source);
        BudgetEdit->setDataField(TolvaVars::UseHomeCurrency ? QStringLiteral("Budget") : QStringLiteral("EBudget"));
    }
    Buttons->setDataSource(source);
    // A change reported without a field can concern the whole record, as after a move, so it
    // refreshes the duration just like a change to either date.
    connect(source, &engine::DataSource::dataChanged, this, guard([this](engine::Field *f) {
                if (!f || f->fieldName() == QLatin1String("Start Date") || f->fieldName() == QLatin1String("End Date"))
                    showDuration();
            }));
    connect(source, &engine::DataSource::stateChanged, this, [this] { setBrowseButtons(editing()); });
    // The signal above reports later changes only, so the present state has to be applied once by
    // hand. The same is true of the page shown, hence the call to pageChanged.
    setBrowseButtons(editing());
    pageChanged();
    LoadCampaign();
}

// Fills the owner box with one colour per user, kept as the entry's data. That colour links a step
// to its owner: readStepPanel copies it to the step, and OpenEditStep finds the entry again by
// comparing colours. White is kept for the last entry, which is also there when no user list is
// available.
void TCampaignForm::fillOwners()
{
    OwnerCombo->clear();
    const std::vector<QColor> &palette = CampaignPlan::ownerPalette();
    auto swatch = [](const QColor &c) {
        QPixmap pm(12, 12);
        pm.fill(c);
        return QIcon(pm);
    };
    int i = 0;
    if (CRMDataModule && CRMDataModule->VpResources) {
        for (const QString &item : PickLists::UserItems(*CRMDataModule->VpResources)) {
            // Beyond the palette the colours start over.
            const QColor c = palette[std::size_t(i++) % palette.size()];
            OwnerCombo->addItem(swatch(c), PickLists::ReadablePart(item), c);
        }
    }
    OwnerCombo->addItem(swatch(Qt::white), NotAssigned, QColor(Qt::white));
}

// Despite its name, the flag passed in is the editing state: documents can be added or removed
// only during an edit, because the list is stored in a field of the record.
void TCampaignForm::setBrowseButtons(bool on)
{
    AddDocButton->setEnabled(on);
    RemoveDocButton->setEnabled(on);
}

// The step buttons sit in the common button bar but act on the timeline, so they are shown only
// while the second page, index 1, is in front.
void TCampaignForm::pageChanged()
{
    const bool plan = PageControl1->currentIndex() == 1;
    for (QToolButton *b : {AddStepButton, EditStepButton, DelStepButton})
        b->setVisible(plan);
}

// Shows the days between the two dates, not counting the first: 1 March to 31 March gives 30. An
// empty table or a missing date leaves the label empty.
void TCampaignForm::showDuration()
{
    engine::Table &t = campaigns();
    const QDate start = t.isActive() && !t.isEmpty() ? field(t, "Start Date").asDate() : QDate();
    const QDate end = t.isActive() && !t.isEmpty() ? field(t, "End Date").asDate() : QDate();
    DurationLabel->setText(start.isValid() && end.isValid() ? QString::number(start.daysTo(end)) : QString());
}

// ---------------------------------------------------------------- record

void TCampaignForm::LoadCampaign()
{
    engine::Table &t = campaigns();
    m_sortAscending = true;
    m_sortColumn = -1;
    Timeline->BeginUpdate();
    {
        // EndUpdate sits in a destructor so that it also runs when reading the steps throws
        // something not caught here; otherwise the timeline would stay in its updating state. The
        // block ends before ApplyTimeFrame, which needs the finished items.
        struct End {
            TJvTimeLine *t;
            ~End() { t->EndUpdate(); }
        } end{Timeline};
        // The selection is dropped before the items go, so the timeline is not left pointing at an
        // item that no longer exists.
        Timeline->ClearSelection();
        Timeline->Items().Clear();
        if (t.isActive() && !t.isEmpty()) {
            const QByteArray steps = engine::memoBytes(field(t, "Steps").value());
            try {
                CampaignPlan::loadSteps(Timeline->Items(), steps, Timeline->StreamFormats);
            } catch (const TimeLine::ConversionError &e) {
                qCWarning(lcContacts) << "The campaign's steps could not be read:" << e.what();
                Dialogs::messageDlg(QString::fromStdString(e.what()), mtError, mbOK);
            }
        }
    }
    ApplyTimeFrame();
    // ApplyTimeFrame moves to the start of the plan only for the "Start to end" frame; this does
    // it for the other frames too when a record is loaded. The marker was placed before this
    // scroll and has to be placed again.
    Timeline->SetFirstVisibleDate(TimeLine::toDate(m_plan.earliest));
    PlaceTodayMarker();
    fillDocuments();
    showDuration();
}

// Starts a new record and shows it with an empty plan. A refusal by the engine is logged and ends
// here; the user gets a message when the table is read-only.
void TCampaignForm::AddClick()
{
    engine::Table &t = campaigns();
    try {
        t.append();
    } catch (const EDBISAMEngineError &) {
        engine::logCaughtFailure(lcContacts(), "Adding a campaign");
        if (t.readOnly())
            Dialogs::messageDlg(QStringLiteral("You are not authorised to add transactions"), mtError, mbOK);
        return;
    }
    LoadCampaign();
    // A new campaign has no steps to take a start from, so the timeline opens at today.
    // RefreshPlan follows to put the marker and status line in line with the new position.
    Timeline->SetFirstVisibleDate(QDate::currentDate());
    RefreshPlan();
    CampaignEdit->setFocus();
}

void TCampaignForm::EditClick()
{
    if (!lockRecordForEditing(campaigns(), "Editing a campaign"))
        return;
    // The record as stored now (another user may have changed its steps).
    LoadCampaign();
    CampaignEdit->setFocus();
}

// After the deletion the table stands on another record or is empty; LoadCampaign handles both and
// clears the view in the second case.
void TCampaignForm::DeleteClick()
{
    engine::Table &t = campaigns();
    if (!t.isActive() || t.isEmpty())
        return;
    if (Dialogs::messageDlg(QStringLiteral("REALLY DELETE THIS TRANSACTION?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    t.deleteRecord();
    LoadCampaign();
}

void TCampaignForm::SaveClick()
{
    engine::Table &t = campaigns();
    if (!engine::isEditing(t))
        return;
    // Takes over what is still in the input fields before the budget is read below. Without it,
    // the conversion could use the old amount when the user saves straight from the budget field.
    DbBinding::updateRecords(this);
    const QString type = TypeCombo->currentText().trimmed();
    // A type typed by hand joins the list at once, so it can be picked for the next campaign.
    // m_types keeps it from being added a second time in this window.
    if (!type.isEmpty() && !m_types.contains(type)) {
        m_types << type;
        TypeCombo->addItem(type);
    }
    const double rate = TolvaVars::CurrencyRate;
    // The record holds the budget in two currencies. The one the user works in is taken as entered
    // and the other is recalculated on each save, so an amount written only to the derived column
    // would be overwritten here.
    if (TolvaVars::UseHomeCurrency) {
        const engine::Currency budget = field(t, "Budget").asCurrency();
        field(t, "EBudget").setValue(QVariant::fromValue(CampaignPlan::convertAmount(budget, rate, true)));
    } else {
        const engine::Currency budget = field(t, "EBudget").asCurrency();
        field(t, "Budget").setValue(QVariant::fromValue(CampaignPlan::convertAmount(budget, rate, false)));
    }
    try {
        t.post();
    } catch (const EDBISAMEngineError &e) {
        // After a failed post the method leaves without a reload, so the user's input stays in the
        // fields and can be corrected or cancelled.
        engine::logCaughtFailure(lcContacts(), "Saving a campaign");
        Dialogs::messageDlg(engineMessage(e), mtError, mbOK);
        return;
    }
    LoadCampaign();
}

// Steps changed during the edit are only in the unsaved record, so cancelling drops them from the
// table, and the reload then brings the timeline back to the stored plan.
void TCampaignForm::CancelClick()
{
    engine::Table &t = campaigns();
    for (DbMemo *m : {ObjectiveMemo, DescriptionMemo, ResultsMemo})
        m->binding().reset();
    if (engine::isEditing(t))
        t.cancel();
    LoadCampaign();
}

// ---------------------------------------------------------------- plan view

void TCampaignForm::RefreshPlan()
{
    const bool values = TolvaVars::ShowSalesValues;
    const QString symbol = TolvaVars::UseHomeCurrency ? TolvaVars::BaseCurrencySymbol : TolvaVars::CoreCurrencySymbol;
    // Left empty when the user may not see sales values; the plan is then calculated without a way
    // to write costs as text. Otherwise amounts are padded on the left to nine characters, so a
    // text of six gets three spaces in front, and longer texts are not cut.
    std::function<QString(engine::Currency)> cost;
    if (values)
        cost = [symbol](engine::Currency c) { return moneyText(c.toDouble(), symbol).rightJustified(9); };
    m_plan = CampaignPlan::refreshPlan(Timeline->Items(), Timeline->YearWidth(), TimeLine::now(),
                                       TolvaVars::UseHomeCurrency, cost);
    // m_sortAscending already holds the direction for the next click, so its opposite repeats the
    // order now on screen. After a first click it is false, and passing true keeps the rows
    // ascending.
    if (m_sortColumn >= 0)
        CampaignPlan::sortRows(m_plan.rows, m_sortColumn, !m_sortAscending);
    showTaskRows();
    PlaceTodayMarker();
    Timeline->update();
    QPalette pal = StatusLine->palette();
    pal.setColor(QPalette::WindowText, m_plan.anyLate() ? QColor(255, 0, 0) : QColor(0, 128, 0));
    StatusLine->setPalette(pal);
    StatusLine->setText(m_plan.text());
}

void TCampaignForm::sizeTaskColumns()
{
    // Each column at its designed width, or wider when its title or the texts
    // it can hold (any date, any status) need more in the list's font.
    const QFontMetrics body = TaskList->fontMetrics();
    const QFontMetrics title = TaskList->header()->fontMetrics();
    const int padding = 2 * TaskList->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, TaskList) + 12;
    QStringList dates;
    // The 28th exists in every month and has two digits, so twelve dates are enough to find the
    // widest month text in the current date format. The year serves only for its four digits.
    for (int month = 1; month <= 12; ++month)
        dates << CampaignPlan::dateText(TimeLine::fromDate(QDate(2026, month, 28)));
    const QStringList statuses = {QStringLiteral("Complete"), QStringLiteral("Not started yet"), QStringLiteral("Overdue"),
                                  QStringLiteral("Behind schedule"), QStringLiteral("On schedule")};
    // Entries follow the header's columns from the left. The last header column, Comments, has no
    // entry here and keeps the width the tree gives it.
    const struct {
        int width;
        QStringList texts;
    } columns[] = {{200, {}}, {70, dates}, {70, dates}, {55, {QStringLiteral("99999")}}, {100, {}}, {95, statuses},
                   {60, {moneyText(99999.99, TolvaVars::UseHomeCurrency ? TolvaVars::BaseCurrencySymbol
                                                                        : TolvaVars::CoreCurrencySymbol)
                             .rightJustified(9)}}};
    for (int i = 0; i < int(std::size(columns)); ++i) {
        // For a title 40 pixels wide and a padding of 20, the need is 60, so a column designed for
        // 70 stays at 70; a date of 65 pixels would then widen it to 85.
        int width = std::max(columns[i].width, title.horizontalAdvance(TaskList->headerItem()->text(i)) + padding);
        for (const QString &text : columns[i].texts)
            width = std::max(width, body.horizontalAdvance(text) + padding);
        TaskList->setColumnWidth(i, width);
    }
}

void TCampaignForm::showTaskRows()
{
    // Clearing the list can report a changed selection, which would reach rowChosen and drop the
    // step selected in the timeline. With the signals blocked, a refresh leaves the timeline's
    // selection alone.
    const QSignalBlocker block(TaskList);
    TaskList->clear();
    QList<QTreeWidgetItem *> rows;
    rows.reserve(qsizetype(m_plan.rows.size()));
    for (const CampaignPlan::TaskRow &r : m_plan.rows) {
        auto *row = new QTreeWidgetItem(
            QStringList{r.caption, r.start, r.end, r.duration, r.owner, r.status, r.cost, r.comments});
        for (int c : {1, 2, 3})
            row->setTextAlignment(c, Qt::AlignCenter);
        row->setTextAlignment(6, Qt::AlignRight | Qt::AlignVCenter);
        rows << row;
    }
    TaskList->addTopLevelItems(rows);
}

// Zooms the timeline so that the chosen frame fits its present width. The plan is refreshed twice:
// the first run finds the earliest and latest dates that the zoom is worked out from, the second
// recalculates the plan with the new year width and places the marker for it.
void TCampaignForm::ApplyTimeFrame()
{
    // The frame follows the plan as it is now, after any step just added,
    // moved or deleted.
    RefreshPlan();
    const auto frame = CampaignPlan::TimeFrame(m_timeFrame);
    const int w = Timeline->width();
    if (frame == CampaignPlan::StartToEnd)
        Timeline->SetFirstVisibleDate(TimeLine::toDate(m_plan.earliest));
    // A plan that spans no time keeps the zoom it had.
    if (const std::optional<int> yw = CampaignPlan::frameYearWidth(frame, w, m_plan.earliest, m_plan.latest))
        Timeline->SetYearWidth(*yw);
    RefreshPlan();
}

// Sets the box as well as the frame, so a call from code leaves the two in agreement.
void TCampaignForm::ChooseTimeFrame(int frame)
{
    m_timeFrame = frame;
    TimeFrame->setCurrentIndex(frame);
    ApplyTimeFrame();
}

void TCampaignForm::PlaceTodayMarker()
{
    const int left = 0;
    const int w = Timeline->width();
    const TDateTime now = TimeLine::now();
    const TDateTime today = TimeLine::today();
    // Compared with the present moment, not midnight, so the marker is hidden as soon as now lies
    // left of the first pixel or right of the last.
    if (now < Timeline->DateAt(left) || now > Timeline->DateAt(w)) {
        TodayMarker->hide();
        return;
    }
    int x = w + 1;
    // Looks for the first pixel whose date is later than today's midnight, asking the timeline
    // itself so that the result follows its own scale. If no pixel qualifies, x stays just beyond
    // the right edge.
    for (int px = 0; px <= w; ++px) {
        if (Timeline->DateAt(px) > today) {
            x = px;
            break;
        }
    }
    // Dividing the width of a year by 730.5 gives half a day in pixels, as 730.5 is twice 365.25.
    // At a year width of 7305 a day takes 20 pixels and the marker moves 10 to the left; at 600
    // the shift is 0.82, rounded to 1.
    const int at = x - TimeLine::roundEven(Timeline->YearWidth() / 730.5);
    TodayMarker->setGeometry(at, 0, 1, std::max(0, Timeline->height() - 3));
    TodayMarker->show();
    TodayMarker->raise();
}

// The timeline receives a pointer to the form's image list, so that member must stay alive while
// status is shown. The bars grow from 20 to 36 pixels while images are on and go back when they
// are turned off.
void TCampaignForm::ShowStatusClick()
{
    if (ShowStatus->isChecked()) {
        Timeline->SetImages(&m_statusImages);
        Timeline->SetItemHeight(36);
    } else {
        Timeline->SetImages(nullptr);
        Timeline->SetItemHeight(20);
    }
}

// Turns the enabled state of the steps with this image over, one by one, so a second click on the
// same button brings them back. It does nothing while the status images are hidden, and the task
// list is not affected.
void TCampaignForm::LegendClick(int image)
{
    if (!ShowStatus->isChecked())
        return;
    TJvTimeItems &items = Timeline->Items();
    for (int i = 0; i < items.Count(); ++i)
        if (items[i]->ImageIndex() == image)
            items[i]->SetEnabled(!items[i]->Enabled());
    Timeline->update();
}

// The direction is turned over after sorting, ready for the next click, and it alternates
// whichever column is clicked. RefreshPlan relies on this when it repeats the sort.
void TCampaignForm::SortByColumn(int column)
{
    m_sortColumn = column;
    CampaignPlan::sortRows(m_plan.rows, column, m_sortAscending);
    m_sortAscending = !m_sortAscending;
    showTaskRows();
}

// Passes a choice in the task list on to the timeline. Rows hold no link to their step, so the
// step is found by its exact caption, the first in item order; when none matches, the timeline is
// left without a selection.
void TCampaignForm::rowChosen()
{
    if (m_selecting)
        return;
    QTreeWidgetItem *row = TaskList->currentItem();
    if (!row)
        return;
    Timeline->ClearSelection();
    TJvTimeItems &items = Timeline->Items();
    for (int i = 0; i < items.Count(); ++i) {
        if (items[i]->Caption() == row->text(0)) {
            Timeline->SelectItem(items[i]);
            break;
        }
    }
}

// The opposite way of rowChosen: a click in the timeline picks the row with the same caption, here
// without regard to case. No match leaves the list as it was.
void TCampaignForm::selectRowOf(TJvTimeItem *item)
{
    if (!item)
        return;
    const int n = TaskList->topLevelItemCount();
    auto matches = [&](int i) {
        return TaskList->topLevelItem(i)->text(0).compare(item->Caption(), Qt::CaseInsensitive) == 0;
    };
    int found = -1;
    // Row 0 is tried last. If rows 0 and 2 carry the same caption, row 2 is chosen.
    for (int i = 1; i < n && found < 0; ++i)
        if (matches(i))
            found = i;
    if (found < 0 && n > 0 && matches(0))
        found = 0;
    if (found < 0)
        return;
    // Setting the current row raises the selection signal that leads to rowChosen, which would
    // clear the timeline's selection and choose again by caption. The flag stops that, and it goes
    // back to its old value when the method ends.
    const QScopedValueRollback<bool> selecting(m_selecting, true);
    TaskList->setCurrentItem(TaskList->topLevelItem(found));
    TaskList->scrollToItem(TaskList->topLevelItem(found));
}

// ---------------------------------------------------------------- steps

bool TCampaignForm::stepPanelShown() const
{
    return StepPanel->isVisible();
}

// Makes the panel act like a modal dialog inside the window: the pages and button bar are
// disabled, so neither the record nor the selected step can be changed by hand until hideStepPanel
// enables them again.
void TCampaignForm::showStepPanel(bool adding)
{
    StepGroup->setTitle(adding ? QStringLiteral(" New event or task: ") : QStringLiteral(" Edit event or task: "));
    StepAddButton->setVisible(adding);
    StepSaveButton->setVisible(!adding);
    StepAddButton->setDefault(adding);
    StepSaveButton->setDefault(!adding);
    PageControl1->setEnabled(false);
    Buttons->setEnabled(false);
    // Centred in the window: at 780 by 560 a panel of 360 by 400 goes to 210, 80. The top is held
    // at 0, so in a low window the panel's upper part remains in view.
    StepPanel->move((width() - StepPanel->width()) / 2, std::max(0, (height() - StepPanel->height()) / 2));
    StepPanel->show();
    StepPanel->raise();
    StepCaption->setFocus();
    StepCaption->selectAll();
}

void TCampaignForm::hideStepPanel()
{
    StepPanel->hide();
    PageControl1->setEnabled(true);
    Buttons->setEnabled(true);
    Timeline->setFocus();
}

// Needs a record to belong to: an existing campaign, or one being added while the table is still
// empty. The sequence and caption keep what the panel last held, with 1 and "New task" as the
// starting values.
void TCampaignForm::OpenNewStep()
{
    engine::Table &t = campaigns();
    if (!t.isActive() || (t.isEmpty() && !editing()))
        return;
    OwnerCombo->setCurrentIndex(-1);
    StepStart->setDate(QDate::currentDate());
    StepEnd->setDate(QDate::currentDate().addDays(1));
    // Set after the dates, whose change signals write to the days field as well, so the panel
    // opens with one day whatever they left there.
    DaysEdit->setText(QStringLiteral("1"));
    CostEdit->setText(QStringLiteral("0"));
    CostEdit->setEnabled(TolvaVars::ShowSalesValues);
    PercentEdit->setText(QStringLiteral("0"));
    PercentEdit->setEnabled(false);
    StepNotes->clear();
    showStepPanel(true);
}

void TCampaignForm::OpenEditStep()
{
    TJvTimeItem *item = Timeline->Selected();
    if (!item)
        return;
    SequenceEdit->setValue(item->Level());
    StepCaption->setText(item->Caption());
    // The entry is found by the step's colour and not by its owner text. Without a match the box
    // shows no choice.
    int owner = -1;
    for (int i = 0; i < OwnerCombo->count() && owner < 0; ++i)
        if (OwnerCombo->itemData(i).value<QColor>().rgb() == item->Color().rgb())
            owner = i;
    OwnerCombo->setCurrentIndex(owner);
    // With the signals blocked, the first date set is not compared with the other date of the step
    // edited before. The days come from the step's own width below, so a width that the dates
    // alone would not write to the field is shown too.
    const QSignalBlocker a(StepStart), b(StepEnd);
    StepStart->setDate(TimeLine::toDate(item->Date()));
    StepEnd->setDate(TimeLine::toDate(item->Date() + item->Width()));
    DaysEdit->setText(QString::number(item->Width()));
    // Without the right to see sales values the costs are neither shown nor
    // changed.
    CostEdit->setEnabled(TolvaVars::ShowSalesValues);
    if (TolvaVars::ShowSalesValues) {
        // Each step holds its cost in both currencies; the panel shows the one in use, and
        // readStepPanel recalculates the pair from it.
        const engine::Currency c = TolvaVars::UseHomeCurrency ? item->TaskCost() : item->TaskCostE();
        CostEdit->setText(QString::asprintf("%9.2f", double(c.toLongDouble())).trimmed());
    } else {
        CostEdit->clear();
    }
    PercentEdit->setText(QString::number(item->Complete()));
    PercentEdit->setEnabled(true);
    StepNotes->setPlainText(CampaignPlan::stepNote(*item));
    showStepPanel(false);
}

// Checks the whole panel first and writes to the step only afterwards, so a false result means the
// step is unchanged. The user has been told the reason by then, and callers just leave the panel
// open.
bool TCampaignForm::readStepPanel(TJvTimeItem &item, bool adding)
{
    // A date still being typed is taken as typed (the days follow it), or
    // refused (said once) and the step is left as it was.
    if (!StepStart->acceptTyped() || !StepEnd->acceptTyped())
        return false;
    // A new step has its percentage field disabled and always starts at 0, so that value is
    // checked in place of the text. An empty cost counts as zero, while one that cannot be read
    // leaves `cost` without a value and is reported below.
    const QString problem = CampaignPlan::checkStep(DaysEdit->text(), adding ? QStringLiteral("0") : PercentEdit->text());
    std::optional<engine::Currency> cost = engine::Currency();
    if (TolvaVars::ShowSalesValues) {
        QString typed = CostEdit->text().trimmed();
        cost = typed.isEmpty() ? engine::Currency() : TimeLine::StreamFormats::system().readCost(typed);
    }
    if (!problem.isEmpty() || !cost) {
        Dialogs::messageDlg(problem.isEmpty() ? QStringLiteral("'%1' is not a valid amount").arg(CostEdit->text()) : problem,
                            mtError, mbOK);
        (problem.isEmpty() ? static_cast<QWidget *>(CostEdit)
                           : problem.contains(QLatin1String("percentage")) ? static_cast<QWidget *>(PercentEdit)
                                                                          : static_cast<QWidget *>(DaysEdit))
            ->setFocus();
        return false;
    }
    item.SetCaption(StepCaption->text());
    item.SetLevel(SequenceEdit->value());
    item.SetDate(TimeLine::fromDate(StepStart->date()));
    // The length is taken from the days field; the end date is not read here. It counts only
    // through the days, which follow it when it is changed.
    item.SetWidth(DaysEdit->text().trimmed().toInt());
    item.SetWidthAs(asDays);
    if (adding) {
        // Image 2 is the "not started" picture, which fits the 0 percent given to a new step.
        item.SetImageIndex(2);
        item.SetImageOffset(-5);
        item.SetComplete(0);
    } else {
        item.SetComplete(PercentEdit->text().trimmed().toInt());
    }
    // Skipped without the right to see sales values, so a step edited by such a user keeps the
    // costs it had; the zero in `cost` is not written.
    if (TolvaVars::ShowSalesValues) {
        const CampaignPlan::StepCosts costs =
            CampaignPlan::stepCosts(*cost, TolvaVars::UseHomeCurrency, TolvaVars::CurrencyRate);
        item.SetTaskCost(costs.home);
        item.SetTaskCostE(costs.reference);
    }
    const int owner = OwnerCombo->currentIndex();
    item.SetTaskOwner(owner >= 0 ? OwnerCombo->currentText() : QString());
    const QColor colour = owner >= 0 ? OwnerCombo->itemData(owner).value<QColor>() : QColor(Qt::white);
    item.SetColor(colour);
    item.SetTextColor(CampaignPlan::textColorOn(colour));
    // The text box separates lines with a single line feed, while the note is stored with carriage
    // return and line feed, hence the replacement.
    CampaignPlan::setStepNote(item, StepNotes->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    return true;
}

void TCampaignForm::StepPanelAdd()
{
    // The step is checked before it joins the plan.
    TJvTimeItems scratch;
    TJvTimeItem *probe = scratch.Add();
    if (!readStepPanel(*probe, true))
        return;
    TJvTimeItem *item = Timeline->Items().Add();
    // The panel has not changed since the trial, so the same values pass again and the result
    // needs no test.
    readStepPanel(*item, true);
    // The new item must not be used after this call: if storing fails, StoreSteps reloads the
    // campaign and the timeline's items are replaced.
    StoreSteps();
    hideStepPanel();
    ApplyTimeFrame();
}

// Changes the step selected in the timeline, which is the one OpenEditStep filled the panel from.
// If none is selected any more the panel just closes; if the input is refused it stays open with
// the text as typed.
void TCampaignForm::StepPanelSave()
{
    TJvTimeItem *item = Timeline->Selected();
    if (!item) {
        hideStepPanel();
        return;
    }
    if (!readStepPanel(*item, false))
        return;
    StoreSteps();
    ApplyTimeFrame();
    hideStepPanel();
}

void TCampaignForm::StepPanelCancel()
{
    hideStepPanel();
}

// Writes all steps of the timeline as one memo value. It returns true when they are in the record,
// even if that record is still being edited, and false when there is no record or storing failed.
// After a failed lock or post the campaign is reloaded, so pointers to timeline items held by a
// caller are then no longer valid.
bool TCampaignForm::StoreSteps()
{
    engine::Table &t = campaigns();
    const QByteArray steps = CampaignPlan::saveSteps(Timeline->Items(), Timeline->StreamFormats);
    if (engine::isEditing(t)) {
        // Stored with the campaign's own Save (Cancel drops it).
        field(t, "Steps").setValue(engine::memoValue(steps));
        return true;
    }
    if (!t.isActive() || t.isEmpty())
        return false;
    // Outside an edit the step change is a short edit of its own: lock, write, post. When the lock
    // is refused, the reload takes the change off the timeline again so that it shows what is
    // stored.
    if (!lockRecordForEditing(t, "Storing a campaign's steps")) {
        LoadCampaign();
        return false;
    }
    try {
        field(t, "Steps").setValue(engine::memoValue(steps));
        t.post();
        return true;
    } catch (const EDBISAMEngineError &e) {
        engine::logCaughtFailure(lcContacts(), "Storing a campaign's steps");
        // A failed post can leave the table in edit state. It is cancelled before the reload, so
        // LoadCampaign reads the stored steps and not the ones just refused.
        if (engine::isEditing(t))
            t.cancel();
        Dialogs::messageDlg(engineMessage(e), mtError, mbOK);
        LoadCampaign();
        return false;
    }
}

void TCampaignForm::DeleteStep()
{
    TJvTimeItem *item = Timeline->Selected();
    if (!item)
        return;
    if (Dialogs::messageDlg(QStringLiteral("Sure you want to delete this item?"), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    // The selection is cleared before the item is removed, so the timeline does not keep a pointer
    // to it.
    Timeline->ClearSelection();
    Timeline->Items().Remove(item);
    StoreSteps();
    ApplyTimeFrame();
}

// Lets the user confirm or retype the date of a move. `date` is changed only when the result is
// true, so callers may go on using their own value after a refusal or an unreadable entry.
bool TCampaignForm::askMoveDate(TJvTimeItem *item, TDateTime &date)
{
    QString text = CampaignPlan::dateText(date);
    if (!Dialogs::inputQuery(QStringLiteral("Confirm move"), QStringLiteral("Move \"%1\" to new date:").arg(item->Caption()),
                             text))
        return false;
    // The reader for the system's formats is tried first, and the locale's short date format only
    // when that fails; a text neither can read is reported and refused.
    std::optional<TDateTime> typed = TimeLine::StreamFormats::system().readDate(text);
    if (!typed) {
        if (const QDate d = QLocale::system().toDate(text.trimmed(), QLocale::ShortFormat); d.isValid())
            typed = TimeLine::fromDate(d);
    }
    if (!typed) {
        Dialogs::messageDlg(QStringLiteral("'%1' is not a valid date").arg(text), mtError, mbOK);
        return false;
    }
    date = *typed;
    return true;
}

// Moves the selected step to the place where it was dropped. The horizontal position only proposes
// a date, which the user can change before agreeing; the level comes straight from the vertical
// position.
void TCampaignForm::stepDropped(int x, int y)
{
    TJvTimeItem *item = Timeline->Selected();
    if (!item)
        return;
    TDateTime date = Timeline->DateAt(x);
    if (!askMoveDate(item, date))
        return;
    Timeline->BeginUpdate();
    {
        struct End {
            TJvTimeLine *t;
            ~End() { t->EndUpdate(); }
        } end{Timeline};
        item->SetDate(date);
        item->SetLevel(Timeline->LevelAt(y));
        // Kept inside the update block, so if storing fails the reload happens before the timeline
        // is released. The item is not used after this point, since that reload would have
        // replaced it.
        StoreSteps();
    }
    ApplyTimeFrame();
    Timeline->update();
}

// ---------------------------------------------------------------- documents

void TCampaignForm::fillDocuments()
{
    DocList->clear();
    engine::Table &t = campaigns();
    if (!t.isActive() || t.isEmpty())
        return;
    QStringList docs = field(t, "Documents").asString().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")),
                                                             Qt::SkipEmptyParts);
    docs.sort();
    DocList->addItems(docs);
}

// Puts the whole list into the record, in the order shown. The table must be in edit state, which
// both callers check first, and the change becomes permanent with the campaign's Save.
void TCampaignForm::writeDocuments()
{
    QStringList docs;
    for (int i = 0; i < DocList->count(); ++i)
        docs << DocList->itemText(i);
    field(campaigns(), "Documents").setValue(docs.join(QStringLiteral("\r\n")));
}

void TCampaignForm::AddDocument()
{
    if (!editing())
        return;
    QString file;
    if (!Dialogs::openFile(file))
        return;
    QStringList docs;
    for (int i = 0; i < DocList->count(); ++i)
        docs << DocList->itemText(i);
    docs << file;
    // Sorted again after the addition, to match the order fillDocuments gives after a reload. The
    // new file is then chosen by its text, because its position depends on the sort.
    docs.sort();
    DocList->clear();
    DocList->addItems(docs);
    DocList->setCurrentText(file);
    writeDocuments();
}

void TCampaignForm::RemoveDocument()
{
    if (!editing())
        return;
    const int i = DocList->currentIndex();
    if (i < 0) {
        Dialogs::messageDlg(QStringLiteral("List index out of bounds (-1)"), mtError, mbOK);
        return;
    }
    DocList->removeItem(i);
    // The first remaining document becomes current; with none left, the index is -1 and
    // ViewDocument has nothing to open.
    DocList->setCurrentIndex(DocList->count() > 0 ? 0 : -1);
    writeDocuments();
}

void TCampaignForm::ViewDocument()
{
    const QString path = DocList->currentText();
    if (path.isEmpty())
        return;
    const bool opened = DocumentOpener ? DocumentOpener(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        Dialogs::messageDlg(QStringLiteral("The document \"%1\" could not be opened.").arg(path), mtWarning, mbOK);
}

// A double click on Results opens a document named there only when it is in
// the campaign's documents list and exists, and only after asking.
void TCampaignForm::ResultsDoubleClick()
{
    QString text = ResultsMemo->textCursor().selectedText().trimmed();
    const QString line = ResultsMemo->textCursor().block().text().trimmed();
    QString path;
    // The whole line is tried before the selection, because a double click selects a single word:
    // for a line "Spring offer.pdf" the selection would be "Spring" at most. An entry matches by
    // its full path or by its file name alone, with upper and lower case distinguished.
    for (const QString &candidate : {line, text}) {
        if (candidate.isEmpty())
            continue;
        for (int i = 0; i < DocList->count() && path.isEmpty(); ++i) {
            const QString doc = DocList->itemText(i);
            if (doc == candidate || QFileInfo(doc).fileName() == candidate)
                path = doc;
        }
        if (!path.isEmpty())
            break;
    }
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    if (Dialogs::messageDlg(QStringLiteral("Open the document \"%1\"?").arg(path), mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    const bool opened = DocumentOpener ? DocumentOpener(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        Dialogs::messageDlg(QStringLiteral("The document \"%1\" could not be opened.").arg(path), mtWarning, mbOK);
}

// ---------------------------------------------------------------- printing, events

void TCampaignForm::PrintClick()
{
    CampaignPrint::preview(*this);
}

void TCampaignForm::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Keeps an open step panel centred by the same sum as showStepPanel. The pointer is tested
    // because a resize may arrive while the window is still being built.
    if (StepPanel && StepPanel->isVisible())
        StepPanel->move((width() - StepPanel->width()) / 2, std::max(0, (height() - StepPanel->height()) / 2));
}

bool TCampaignForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ResultsMemo->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The memo has to handle the double click first, so that the cursor and selection are in
        // place when ResultsDoubleClick reads them. The filter is taken off while the event is
        // sent again, or it would catch that event too and never end; returning true then keeps
        // the memo from receiving it twice.
        ResultsMemo->viewport()->removeEventFilter(this);
        QApplication::sendEvent(ResultsMemo->viewport(), event);
        ResultsMemo->viewport()->installEventFilter(this);
        guarded([this] { ResultsDoubleClick(); });
        return true;
    }
    if (watched == Timeline && event->type() == QEvent::Resize) {
        // A new width zooms the chosen time frame again (the page may have
        // been hidden, and narrow, when the campaign was loaded).
        const auto *resize = static_cast<QResizeEvent *>(event);
        // Only the width affects the zoom. A change in height alone leaves the plan as it is, but
        // the marker's length follows the timeline's height and has to be set again.
        if (resize->oldSize().width() != resize->size().width())
            guarded([this] { ApplyTimeFrame(); });
        else
            guarded([this] { PlaceTodayMarker(); });
    }
    return QWidget::eventFilter(watched, event);
}
