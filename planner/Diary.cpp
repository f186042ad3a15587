/*
 * Runs the desk diary: day, week and month views in tabs over one schedule manager, with a date
 * picker, a small calendar, a list of diaries and a column of buttons. The date picker holds the
 * current date. The calendar, the prior and next buttons and double clicks in the week and month
 * views set it, and its change signal moves all three views. To show what other users wrote, the
 * manager's data is marked stale and the visible view refreshed; the other views follow when their
 * tab is chosen. Editing, sharing, team choice and settings go out through callbacks that may be
 * unset.
 */
#include "planner/Diary.h"

#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "planner/BackgroundAlerts.h"
#include "planner/DiaryPrint.h"
#include "planner/Logging.h"
#include "engine/Logging.h"
#include "reports/ReportModel.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/DateBox.h"
#include "widgets/DayView.h"
#include "widgets/GlanceView.h"
#include "widgets/GradientPanel.h"
#include "widgets/ScheduleLayout.h"
#include "widgets/ScheduleManager.h"
#include "widgets/WinColor.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Shown in the diary list while team diaries are open. It is no user's name: ResourceComboChange
// ignores it, and JvTransparentButton5Click uses it to see that a team is already shown.
const QString TeamView = QStringLiteral("Team View");
const QChar CR(13);
constexpr int HelpContext = 501300;

QTime iniTime(const IniFile &ini, const char *key, const QString &fallback)
{
    const QString text = ini.readString(QStringLiteral("Diary"), QString::fromLatin1(key), fallback);
    // Two spellings are accepted: "09:30:00" by the first format and "9:30" by the second.
    // Anything else gives the fallback, which is read with the first format only and so must have
    // two digits in each part.
    QTime t = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(text, QStringLiteral("H:mm"));
    return t.isValid() ? t : QTime::fromString(fallback, QStringLiteral("HH:mm:ss"));
}
}

TDeskDiary::TDeskDiary(QWidget *parent, TJvTFScheduleManager *manager) : QWidget(parent)
{
    // Without a manager of its own the diary shares the one of the background alerts. It may still
    // be null, so the methods that mark, post or reread test it.
    Manager = manager ? manager : (BackgroundAlerts ? BackgroundAlerts->JvTFScheduleManager1 : nullptr);
    // The diary deletes itself when closed, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
    applyFormLook(this);
    // Comes after build(), because it writes straight into the views and the calendar made there.
    LoadSettings();
}

TDeskDiary::~TDeskDiary() = default;

void TDeskDiary::build()
{
    setObjectName(QStringLiteral("DeskDiary"));
    setWindowTitle(QStringLiteral("Desk Diary"));

    Panel1 = new GradientPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 3, 4, 3);
    auto button = [](QWidget *parent, const QString &text, const QString &hint) {
        auto *b = new QToolButton(parent);
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    QToolButton *close = button(Panel1, QStringLiteral("&Close"), QString());
    QToolButton *help = button(Panel1, QStringLiteral("&Help"), QString());
    ExplainButton = button(Panel1, QStringLiteral("E&xplain"), QString());
    PriorButton = button(Panel1, QStringLiteral("< &Prior"), QStringLiteral(" Go to previous period"));
    NextButton = button(Panel1, QStringLiteral("&Next >"), QStringLiteral(" Go to next period"));
    GotoDatePicker = new DateBox(Panel1);
    GotoDatePicker->setObjectName(QStringLiteral("GotoDatePicker"));
    GotoDatePicker->setCalendarPopup(true);
    GotoDatePicker->setToolTip(QStringLiteral("Use cursor keys to change"));
    ResourceCombo = new QComboBox(Panel1);
    ResourceCombo->setObjectName(QStringLiteral("ResourceCombo"));
    ResourceCombo->setToolTip(QStringLiteral("Current diary"));
    ResourceCombo->setMinimumWidth(120);
    JvClock1 = new QLabel(Panel1);
    JvClock1->setObjectName(QStringLiteral("JvClock1"));
    top->addWidget(close);
    top->addWidget(help);
    top->addWidget(ExplainButton);
    top->addSpacing(12);
    top->addWidget(PriorButton);
    top->addWidget(NextButton);
    top->addWidget(GotoDatePicker);
    top->addWidget(ResourceCombo);
    top->addStretch(1);
    top->addWidget(JvClock1);

    Panel4 = new GradientPanel(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto *side = new QVBoxLayout(Panel4);
    side->setContentsMargins(3, 6, 3, 6);
    // The order of this table counts in two other places: sideHandlers below has the click handler
    // of each button at the same index, and setHelpContexts numbers the help topics by it. A
    // button added or moved here must be moved there too.
    const struct { const char *text; const char *hint; } sideButtons[] = {
        {"&Add", "Add a new appointment"}, {"&Edit", "Edit the selected appointment"},
        {"&Delete", "Delete the selected appointment"}, {"&Share", "Share an appointment"},
        {"&Team", "View team diaries"}, {"&Own", "Hide team diaries"}, {"P&rint", "Print "},
        {"Se&ttings", "Diary settings"}};
    for (const auto &b : sideButtons) {
        QToolButton *tb = button(Panel4, QString::fromLatin1(b.text), QString::fromLatin1(b.hint));
        tb->setMinimumWidth(64);
        SideButtons.append(tb);
        side->addWidget(tb);
    }
    side->addStretch(1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    JvTFDays1 = new TJvTFDays;
    JvTFDays1->setToolTip(QStringLiteral("Day view"));
    JvTFWeeks1 = new TJvTFWeeks;
    JvTFMonths1 = new TJvTFMonths;
    PageControl1->addTab(JvTFDays1, QStringLiteral("Day View"));
    PageControl1->addTab(JvTFWeeks1, QStringLiteral("Week View"));
    PageControl1->addTab(JvTFMonths1, QStringLiteral("Month View"));
    JvTFDays1->SetManager(Manager);
    JvTFWeeks1->SetManager(Manager);
    JvTFMonths1->SetManager(Manager);

    MonthCalendar1 = new QCalendarWidget(this);
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setToolTip(QStringLiteral("Click a date to move to that day"));
    MonthCalendar1->setMaximumHeight(180);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);

    auto *body = new QVBoxLayout;
    body->addWidget(PageControl1, 1);
    body->addWidget(MonthCalendar1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(Panel4);
    middle->addLayout(body, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addLayout(middle, 1);

    // Wraps a handler so that it runs through guarded; Qt does not support exceptions that leave a
    // slot.
    auto safe = [](auto f) { return [f] { guarded(f); }; };
    connect(close, &QToolButton::clicked, this, [this] {
        // Inside the main window the frame goes with the diary (and closes it).
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()))
            frame->close();
        else
            QWidget::close();
    });
    connect(help, &QToolButton::clicked, this, [] { Help::showContext(HelpContext); });
    connect(ExplainButton, &QToolButton::clicked, this, [] { Help::enterWhatsThisMode(); });
    // The panel's clicks are picked up in eventFilter, where a click on its bare surface opens the
    // print dialog.
    Panel1->installEventFilter(this);
    connect(PriorButton, &QToolButton::clicked, this, safe([this] { PriorButtonClick(); }));
    connect(NextButton, &QToolButton::clicked, this, safe([this] { NextButtonClick(); }));
    connect(GotoDatePicker, &DateBox::dateChanged, this, safe([this] { GotoDatePickerChange(); }));
    connect(ResourceCombo, &QComboBox::currentTextChanged, this, safe([this] { ResourceComboChange(); }));
    connect(MonthCalendar1, &QCalendarWidget::clicked, this, safe([this] { MonthCalendar1SelChange(); }));
    connect(PageControl1, &QTabWidget::currentChanged, this, safe([this] { PageControl1Change(); }));
    connect(JvTFDays1, &TJvTFDays::DoubleClicked, this, safe([this] { JvTFDays1DblClick(); }));
    // Editing in place, moving and resizing only in the user's own column.
    JvTFDays1->CanChangeAppt = [this](TJvTFAppt *) { return OwnColumnSelected(); };
    connect(JvTFWeeks1, &TJvTFGlanceView::DoubleClicked, this, safe([this] { GlanceDblClick(false); }));
    connect(JvTFMonths1, &TJvTFGlanceView::DoubleClicked, this, safe([this] { GlanceDblClick(true); }));
    const std::function<void()> sideHandlers[] = {
        [this] { JvTransparentButton1Click(); }, [this] { JvTransparentButton2Click(); },
        [this] { JvTransparentButton3Click(); }, [this] { JvTransparentButton4Click(); },
        [this] { JvTransparentButton5Click(); }, [this] { JvTransparentButton6Click(); },
        [this] { JvTransparentButton7Click(); }, [this] { JvTransparentButton8Click(); }};
    for (int i = 0; i < SideButtons.size(); ++i)
        connect(SideButtons[i], &QToolButton::clicked, this, safe(sideHandlers[i]));

    auto *clock = new QTimer(this);
    // Reads Hour24 at each tick, so a changed clock setting shows within a second.
    auto tick = [this] {
        const bool h24 = JvTFDays1->Hour24;
        JvClock1->setText(QTime::currentTime().toString(h24 ? QStringLiteral("HH:mm:ss") : QStringLiteral("h:mm:ss AP")));
    };
    connect(clock, &QTimer::timeout, this, tick);
    clock->start(1000);
    // Called once directly, or the clock would stay blank for its first second.
    tick();
    setHelpContexts();
}

void TDeskDiary::setHelpContexts()
{
    Help::setWhatsThisContext(GotoDatePicker, 201);
    Help::setWhatsThisContext(ResourceCombo, 202);
    Help::setWhatsThisContext(MonthCalendar1, 204);
    Help::setWhatsThisContext(PageControl1, 205);
    Help::setWhatsThisContext(JvTFWeeks1, 207);
    Help::setWhatsThisContext(JvTFMonths1, 207);
    Help::setWhatsThisContext(JvTFDays1, 208);
    // Numbered by position: Add, at index 0, gets 200010 and Settings, at index 7, gets 200017.
    for (int i = 0; i < SideButtons.size(); ++i)
        Help::setWhatsThisContext(SideButtons[i], 200010 + i);
}

void TDeskDiary::LoadSettings()
{
    // Runs at construction and again after the settings dialog, so each setting has to be written
    // every time and not just when it differs from its default.
    const IniFile ini(SettingsFiles::tolvaIni());
    const QString section = QStringLiteral("Diary");
    const bool h24 = ini.readBool(section, QStringLiteral("24hr Clock"), false);
    JvTFDays1->Hour24 = h24;
    JvTFWeeks1->Hour24 = h24;
    JvTFDays1->SetGranularity(ini.readInteger(section, QStringLiteral("Granularity"), 30));
    const QTime start = iniTime(ini, "Start Time", QStringLiteral("08:00:00"));
    const QTime finish = iniTime(ini, "Finish Time", QStringLiteral("17:15:00"));
    JvTFDays1->SetPrimeTime(start, finish);
    JvTFDays1->PrimeColor = WinColor::toQColor(quint32(ini.readInteger(section, QStringLiteral("Work Colour"), 11)));
    JvTFDays1->OffColor = WinColor::toQColor(quint32(ini.readInteger(section, QStringLiteral("Off Colour"), 8)));
    // With off time hidden, the grid is cut to the same start and finish that mark the working
    // hours.
    if (ini.readBool(section, QStringLiteral("Show Off Time"), true))
        JvTFDays1->SetGridTimes(QTime(0, 0), QTime(0, 0));
    else
        JvTFDays1->SetGridTimes(start, finish);
    MonthCalendar1->setVisible(ini.readBool(section, QStringLiteral("Show Months"), true));
    // The clock format and the colours are plain members, and setting them does not repaint, so a
    // repaint is asked for here.
    JvTFDays1->viewport()->update();
}

void TDeskDiary::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Inside the main window, the frame brought to the front among the
    // other windows brings the diary to the front.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && frame != m_frame) {
        // The diary may be put into another frame. The old frame's connection is dropped so that
        // its activation no longer causes a read here.
        if (m_frame)
            disconnect(m_frame, nullptr, this, nullptr);
        m_frame = frame;
        connect(frame, &QMdiSubWindow::aboutToActivate, this, &TDeskDiary::broughtToFront);
    }
    if (!m_shown) {
        // Set before FormShow runs, so the first fill happens once even if it fails or the diary
        // is shown again. From here on event() also reacts to window activation.
        m_shown = true;
        guarded([this] { FormShow(); });
    }
}

void TDeskDiary::fillResources()
{
    // Names are put in upper case, as is the user's own ID below, so that the search for it does
    // not depend on how it was typed. With no database open the list holds just that ID.
    QStringList users;
    if (CRMDataModule && CRMDataModule->CRMDB) {
        engine::Table staff(*CRMDataModule->CRMDB, QStringLiteral("Staff"));
        staff.open();
        for (staff.first(); !staff.eof(); staff.next())
            users << staff.fieldByName(QStringLiteral("User")).asString().toUpper();
    }
    // Clearing and filling the list changes its current text several times, and each change would
    // load a diary. FormShow loads the right one afterwards.
    const QSignalBlocker block(ResourceCombo);
    ResourceCombo->clear();
    ResourceCombo->addItems(users);
    const QString me = TolvaVars::LogonUserID.toUpper();
    if (!users.contains(me))
        ResourceCombo->addItem(me);
    ResourceCombo->setCurrentText(me);
}

void TDeskDiary::FormShow()
{
    fillResources();
    {
        // Blocked so that the views are not moved before a diary is chosen; the two calls below
        // then do it once each, diary first and date second.
        const QSignalBlocker block(GotoDatePicker);
        GotoDatePicker->setDate(QDate::currentDate());
    }
    ResourceComboChange();
    GotoDatePickerChange();
    guarded([this] { JvTFDays1->ScrollToTime(QTime::currentTime()); });
    // The keys work in the day view from the start.
    JvTFDays1->setFocus();
}

bool TDeskDiary::event(QEvent *event)
{
    // The program, with the diary in it, brought to the front.
    if (event->type() == QEvent::WindowActivate && m_shown)
        broughtToFront();
    return QWidget::event(event);
}

void TDeskDiary::broughtToFront()
{
    // One activation can arrive both from the program's window and from the frame. The flag folds
    // such calls into one read, which waits until the event loop is free.
    if (m_readPending)
        return;
    m_readPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before reading, so that an activation that comes during the read asks for
        // another one.
        m_readPending = false;
        // The user did not ask for this read, so a failure goes to the log.
        try {
            ReadOthersWrites();
        } catch (...) {
            engine::logCaughtFailure(lcPlanner(), "Reading other users' appointments for the diary brought to the front");
        }
    });
}

void TDeskDiary::ReadOthersWrites()
{
    if (!Manager)
        return;
    // Marking comes first: the refresh then reads the visible view again, while the other two wait
    // for PageControl1Change.
    Manager->MarkAllStale();
    refreshCurrentView();
}

void TDeskDiary::refreshCurrentView()
{
    switch (PageControl1->currentIndex()) {
    case WeekPage: JvTFWeeks1->RefreshView(); break;
    case MonthPage: JvTFMonths1->RefreshView(); break;
    default: JvTFDays1->RefreshView(); break;
    }
}

bool TDeskDiary::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint pos = mouse->position().toPoint();
        // The button must be released over the panel, so dragging off it cancels the click. The
        // event is not swallowed; the panel still receives it.
        if (mouse->button() == Qt::LeftButton && Panel1->rect().contains(pos) && Panel1Surface(pos))
            guarded([this] { Panel1Click(); });
    }
    return QWidget::eventFilter(watched, event);
}

bool TDeskDiary::Panel1Surface(const QPoint &pos) const
{
    // A spot covered by a button, the picker or the clock never counts as the panel itself.
    if (Panel1->childAt(pos))
        return false;
    if (!Panel1->gradientVisible())
        return true;
    // While the gradient is shown, only the outermost ring of pixels counts. On a panel of 400 by
    // 30, a click at (200, 0) is accepted and one at (200, 15) is not.
    return !Panel1->rect().adjusted(1, 1, -1, -1).contains(pos);
}

void TDeskDiary::Panel1Click()
{
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    // The pages offered are the tabs, numbered from 1.
    dialog.setMinMax(1, PageControl1->count());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (Dialogs::showModal(dialog) != mrOk)
        return;
    PrintPages(printer);
}

void TDeskDiary::PrintPages(QPrinter &printer)
{
    const int count = PageControl1->count();
    int first = 1, last = count;
    switch (printer.printRange()) {
    // A selection means the tab now in front; its index starts at 0 and pages start at 1.
    case QPrinter::Selection: first = last = PageControl1->currentIndex() + 1; break;
    case QPrinter::PageRange:
        // Qt gives 0 for a page that was not set, which becomes the first or last tab. With three
        // tabs, a range of 2 to 9 prints 2 and 3, while 5 to 9 leaves first above last and prints
        // nothing.
        first = std::max(printer.fromPage(), 1);
        last = std::min(printer.toPage() > 0 ? printer.toPage() : count, count);
        break;
    default: break;
    }
    // Tested before the painter begins, so that an empty range does not start a print job.
    if (first > last)
        return;
    QPainter painter;
    if (!painter.begin(&printer))
        throw reports::ReportError(QStringLiteral("The diary cannot be printed on this device"));
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        QWidget *view = PageControl1->widget(page - 1);
        // At (10, 10), made smaller when the page is too narrow or short.
        const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
        const QSize size = view->size();
        // The scale never exceeds 1, and the 10 pixels of the offset are taken off the paper
        // first. On paper of 810 by 1100 a view of 1600 by 900 gets min(1, 0.5, 1.21) = 0.5. The
        // lower limit of 1 on the view's sides avoids a division by zero.
        const double scale = std::min({1.0, double(paper.width() - 10) / std::max(size.width(), 1),
                                       double(paper.height() - 10) / std::max(size.height(), 1)});
        // Saved and restored around each view, or the offset and scale of one page would add to
        // those of the next.
        painter.save();
        painter.translate(10, 10);
        painter.scale(scale, scale);
        view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.restore();
    }
    painter.end();
}

void TDeskDiary::ResourceComboChange()
{
    const QString schedule = ResourceCombo->currentText();
    // The team text names no schedule, and an empty text can occur while the list is changing;
    // both leave the views as they are.
    if (schedule.isEmpty() || schedule == TeamView)
        return;
    if (Manager)
        Manager->MarkAllStale();
    JvTFDays1->SetLinear(schedule, GotoDatePicker->date());
    JvTFWeeks1->SetSchedules({schedule});
    JvTFMonths1->SetSchedules({schedule});
}

void TDeskDiary::GotoDatePickerChange()
{
    // Moving to a day shows what other users wrote meanwhile: the views read
    // their days again as they move.
    if (Manager)
        Manager->MarkAllStale();
    const QDate date = GotoDatePicker->date();
    JvTFDays1->GotoDate(date);
    JvTFWeeks1->SetDisplayDate(date);
    JvTFMonths1->SetDisplayDate(date);
    {
        const QSignalBlocker block(MonthCalendar1);
        MonthCalendar1->setSelectedDate(date);
    }
    refreshCurrentView();
}

void TDeskDiary::MonthCalendar1SelChange()
{
    // Setting the picker is enough: its change signal leads to GotoDatePickerChange, which moves
    // the views.
    GotoDatePicker->setDate(MonthCalendar1->selectedDate());
}

QDate TDeskDiary::StepDate(const QDate &date, int page, int direction)
{
    // The step follows the visible tab, with direction -1 or +1. On the week tab, +1 from 28
    // January gives 4 February; on the month tab ScheduleLayout chooses the day.
    switch (page) {
    case DayPage: return date.addDays(direction);
    case WeekPage: return date.addDays(7 * direction);
    default: return ScheduleLayout::StepMonths(date, direction);
    }
}

void TDeskDiary::PriorButtonClick()
{
    // From the date typed in the picker, if one is being typed.
    if (!GotoDatePicker->acceptTyped())
        return;
    // Changes still held are posted before the date moves, since the move marks everything the
    // manager holds as stale. The selection is dropped for the same reason: it belongs to the
    // period being left.
    if (Manager)
        Manager->PostAppointments();
    JvTFDays1->SetSelectedAppt(nullptr);
    GotoDatePicker->setDate(StepDate(GotoDatePicker->date(), PageControl1->currentIndex(), -1));
}

void TDeskDiary::NextButtonClick()
{
    // From the date typed in the picker, if one is being typed.
    if (!GotoDatePicker->acceptTyped())
        return;
    // The same order as in PriorButtonClick: accept the typed date, post, drop the selection, then
    // move.
    if (Manager)
        Manager->PostAppointments();
    JvTFDays1->SetSelectedAppt(nullptr);
    GotoDatePicker->setDate(StepDate(GotoDatePicker->date(), PageControl1->currentIndex(), +1));
}

void TDeskDiary::PageControl1Change()
{
    // Add, edit, delete and print stay available on every page: outside
    // the day view they say to switch to it.
    const bool day = PageControl1->currentIndex() == DayPage;
    // Days held but read before the last move or activation are read again.
    refreshCurrentView();
    if (day) {
        // The selected appointment may have been chosen from the week or month view while this tab
        // was hidden, so it is brought into sight now.
        if (TJvTFAppt *appt = JvTFDays1->SelectedAppt())
            JvTFDays1->ScrollToAppt(appt);
        else
            JvTFDays1->ScrollToTime(QTime::currentTime());
    }
}

bool TDeskDiary::OwnColumnSelected() const
{
    // Case is ignored because the diary list holds upper-case names while LogonUserID is kept as
    // it was entered. Add, edit and delete depend on this test, and so does changing an
    // appointment in place.
    return JvTFDays1->SelectedColumnSchedule().compare(TolvaVars::LogonUserID, Qt::CaseInsensitive) == 0;
}

bool TDeskDiary::onDayPage(const QString &refusal)
{
    if (PageControl1->currentIndex() == DayPage)
        return true;
    Dialogs::messageDlg(refusal, mtInformation, mbOK);
    return false;
}

void TDeskDiary::JvTransparentButton1Click()
{
    if (!onDayPage(QStringLiteral("Please switch to Day View to add an appointment")))
        return;
    // The test also fails when nothing is selected, so the two cases are told apart here to give
    // the fitting message.
    if (!OwnColumnSelected()) {
        if (JvTFDays1->HasSelection())
            Dialogs::messageDlg(QStringLiteral("You cannot add appointments to ") + JvTFDays1->SelectedColumnSchedule()
                                    + u'\'' + QStringLiteral("s diary.") + CR
                                    + QStringLiteral("Use the sharing feature to share an appointment."),
                                mtWarning, mbCancel);
        else
            Dialogs::messageDlg(QStringLiteral("Please select a time period first."), mtInformation, mbOK);
        return;
    }
    // A null appointment asks the handler for a new one; JvTransparentButton2Click passes the one
    // to edit.
    if (OnEditAppt)
        OnEditAppt(this, nullptr);
}

void TDeskDiary::JvTransparentButton2Click()
{
    if (!onDayPage(QStringLiteral("Please switch to Day View to edit an appointment")))
        return;
    TJvTFAppt *appt = JvTFDays1->SelectedAppt();
    if (!appt) {
        Dialogs::messageDlg(QStringLiteral("Please select an appointment to edit."), mtInformation, mbOK);
        return;
    }
    if (!OwnColumnSelected()) {
        Dialogs::messageDlg(QStringLiteral("You cannot edit ") + JvTFDays1->SelectedColumnSchedule() + u'\''
                                + QStringLiteral("s appointments"),
                            mtError, mbCancel);
        return;
    }
    if (OnEditAppt)
        OnEditAppt(this, appt);
}

void TDeskDiary::JvTransparentButton3Click()
{
    if (!onDayPage(QStringLiteral("Please switch to Day View to delete an appointment")))
        return;
    TJvTFAppt *appt = JvTFDays1->SelectedAppt();
    if (!appt) {
        Dialogs::messageDlg(QStringLiteral("Please select an appointment to delete."), mtInformation, mbOK);
        return;
    }
    const QString schedule = JvTFDays1->SelectedColumnSchedule();
    // In someone else's column nothing is deleted; the message just depends on whether the
    // appointment is shared.
    if (!OwnColumnSelected()) {
        if (appt->Shared())
            Dialogs::messageDlg(QStringLiteral("Delete the appointment in your own diary to delete a shared appointment"),
                                mtWarning, mbCancel);
        else
            Dialogs::messageDlg(QStringLiteral("You cannot delete ") + schedule + u'\'' + QStringLiteral("s appointments"),
                                mtError, mbCancel);
        return;
    }
    if (appt->Shared()) {
        const ModalResult answer = Dialogs::messageDlg(
            QStringLiteral("This appointment is shared with other schedules.\r\nDo you want to delete the appointment "
                           "from all schedules?\r\n\r\nChoose 'No' to delete the appointment from the selected schedule "
                           "only.\r\nChoose 'All' to delete the appointment from all schedules."),
            mtConfirmation, mbNo | mbAll);
        // "No" takes the appointment out of this schedule alone and ends here without the second
        // question. "All" goes on to the final confirmation below, and closing the dialog any
        // other way changes nothing.
        if (answer == mrNo) {
            if (schedule.isEmpty())
                Dialogs::messageDlg(QStringLiteral("No schedule is selected.\r\nCould not remove appointment from schedule."),
                                    mtInformation, mbOK);
            else
                appt->RemoveSchedule(schedule);
            return;
        }
        if (answer != mrAll)
            return;
    }
    if (Dialogs::messageDlg(QStringLiteral("Are you sure you want to delete the selected appointment?"), mtConfirmation,
                            mbYesNo)
        == mrYes)
        Manager->DeleteAppt(appt);
}

void TDeskDiary::JvTransparentButton4Click()
{
    TJvTFAppt *appt = nullptr;
    switch (PageControl1->currentIndex()) {
    // Sharing works from every tab. The choice made in the week or month view is copied to the day
    // view, so with nothing selected there the day view's selection is cleared too.
    case WeekPage: appt = JvTFWeeks1->SelectedAppt(); JvTFDays1->SetSelectedAppt(appt); break;
    case MonthPage: appt = JvTFMonths1->SelectedAppt(); JvTFDays1->SetSelectedAppt(appt); break;
    default: appt = JvTFDays1->SelectedAppt(); break;
    }
    if (!appt) {
        Dialogs::messageDlg(QStringLiteral("Please select an appointment."), mtInformation, mbOK);
        return;
    }
    if (OnShareAppt)
        OnShareAppt(this, appt);
}

void TDeskDiary::JvTransparentButton5Click()
{
    QStringList team;
    // Nothing has been changed up to here, so a choice that is called off leaves the current diary
    // in place.
    if (!OnChooseTeam || !OnChooseTeam(this, team))
        return;
    ResourceCombo->setEnabled(false);
    // Choosing a second team while one is shown must not overwrite the remembered diary with the
    // team text, or there would be no diary to return to.
    if (ResourceCombo->currentText() != TeamView)
        m_rememberedDiary = ResourceCombo->currentText();
    {
        const QSignalBlocker block(ResourceCombo);
        // The team text is not an item of the list, and setEditText works only on an editable box.
        ResourceCombo->setEditable(true);
        ResourceCombo->setEditText(TeamView);
    }
    JvTFDays1->SetComparative(team, GotoDatePicker->date());
    JvTFWeeks1->SetSchedules(team);
    JvTFMonths1->SetSchedules(team);
}

void TDeskDiary::JvTransparentButton6Click()
{
    // Empty until a team has been shown, so there is nothing to go back to.
    if (m_rememberedDiary.isEmpty())
        return;
    JvTFDays1->SetLinear(m_rememberedDiary, GotoDatePicker->date());
    ResourceCombo->setEnabled(true);
    const QSignalBlocker block(ResourceCombo);
    // Must come before the text is set: a box that is not editable selects the matching item,
    // while an editable one would only change its edit text.
    ResourceCombo->setEditable(false);
    ResourceCombo->setCurrentText(m_rememberedDiary);
}

void TDeskDiary::JvTransparentButton7Click()
{
    if (PageControl1->currentIndex() != DayPage)
        return;
    // Made at the first print and kept as a member, because printing starts after this method has
    // returned. The view is taken again at each click.
    if (!JvTFDaysPrinter1)
        JvTFDaysPrinter1 = std::make_unique<TJvTFDaysPrinter>(Manager);
    TJvTFDaysPrinter &printer = *JvTFDaysPrinter1;
    printer.TakeView(*JvTFDays1);
    printer.GridLineColor = Qt::black;
    printer.RowsPerPage = 48;
    // Printed once the click has been dealt with.
    QTimer::singleShot(0, this, guard([this] {
        if (JvTFDaysPrinter1)
            JvTFDaysPrinter1->Print(this);
    }));
}

void TDeskDiary::JvTransparentButton8Click()
{
    if (OnDiarySettings)
        OnDiarySettings(this);
    // Read again whatever the dialog did. The background alerts load their settings separately, so
    // they are told as well.
    LoadSettings();
    if (BackgroundAlerts)
        BackgroundAlerts->LoadSettings();
}

void TDeskDiary::JvTFDays1DblClick()
{
    // Edits what was clicked, or adds to an empty slot. The checks for the tab and the user's own
    // column are left to the two button handlers.
    if (JvTFDays1->SelectedAppt())
        JvTransparentButton2Click();
    else
        JvTransparentButton1Click();
}

void TDeskDiary::GlanceDblClick(bool month)
{
    // The cast gives both branches one type, which the conditional operator needs.
    TJvTFGlanceView *view = month ? static_cast<TJvTFGlanceView *>(JvTFMonths1) : JvTFWeeks1;
    // The date moves first, so that the day view is on the right day when the appointment is
    // selected in it. The visible tab does not change.
    if (view->SelectedDate().isValid())
        GotoDatePicker->setDate(view->SelectedDate());
    if (TJvTFAppt *appt = view->SelectedAppt())
        JvTFDays1->SetSelectedAppt(appt);
}
