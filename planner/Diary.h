#pragma once
#include <QDate>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class DateBox;
class GradientPanel;
class QCalendarWidget;
class QComboBox;
class QLabel;
class QPrinter;
class QTabWidget;
class QToolButton;
class TJvTFAppt;
class TJvTFDays;
class TJvTFDaysPrinter;
class TJvTFMonths;
class TJvTFScheduleManager;
class TJvTFWeeks;

// The desk diary: a day, a week and a month view of the appointments the
// background-alerts window's schedule manager holds, a date picker and a
// month calendar to move through time, the choice of whose diary to see, a
// team view of several users' diaries side by side, and the buttons that add,
// edit, delete and share appointments. A user changes only the appointments
// in his or her own diary (the schedule named by the log-on ID).
//
// The appointment editor, the sharing dialog, the choice of team members and
// the diary settings dialog are windows of their own; the diary reaches them
// through hooks (none set: the command does nothing).
class TDeskDiary : public QWidget
{
    Q_OBJECT

public:
    // The schedule manager: the background-alerts window's unless given.
    explicit TDeskDiary(QWidget *parent = nullptr, TJvTFScheduleManager *manager = nullptr);
    ~TDeskDiary() override;

    // Reads [Diary] of "Tolva.Ini" into the views.
    void LoadSettings();

    void ResourceComboChange();
    void GotoDatePickerChange();
    void MonthCalendar1SelChange();
    void PriorButtonClick();
    void NextButtonClick();
    void PageControl1Change();
    void JvTransparentButton1Click();   // add
    void JvTransparentButton2Click();   // edit
    void JvTransparentButton3Click();   // delete
    void JvTransparentButton4Click();   // share
    void JvTransparentButton5Click();   // team on
    void JvTransparentButton6Click();   // team off
    void JvTransparentButton7Click();   // print
    void JvTransparentButton8Click();   // settings
    void JvTFDays1DblClick();
    void GlanceDblClick(bool month);
    // A click on the top bar's own surface: the print dialog for the
    // window's pages, then the chosen ones printed (PrintPages).
    void Panel1Click();
    // Paints the chosen pages of the page control onto the printer, one a
    // printer page (all of them, the active one for a selection, or the
    // page range).
    void PrintPages(QPrinter &printer);
    // Whether a point of the top bar is its own surface: no control there,
    // nor the gradient while it is shown (all but the bar's one-pixel border).
    bool Panel1Surface(const QPoint &pos) const;

    // What other users wrote meanwhile: every day held is read again when a
    // view next asks for it, and the view in front asks at once. Done when
    // the user moves to a day, when the diary is shown and when it is
    // brought to the front.
    void ReadOthersWrites();

    // The appointment editor (appt null: a new one from the day view's
    // selection), the sharing dialog, the team choice (true with the chosen
    // schedules), the diary settings dialog.
    std::function<void(TDeskDiary *diary, TJvTFAppt *appt)> OnEditAppt;
    std::function<void(TDeskDiary *diary, TJvTFAppt *appt)> OnShareAppt;
    std::function<bool(TDeskDiary *diary, QStringList &schedules)> OnChooseTeam;
    std::function<void(TDeskDiary *diary)> OnDiarySettings;

    // The date moved to by Prior (-1) or Next (+1) on the given page: a day,
    // a week, or a month (see ScheduleLayout::StepMonths).
    static QDate StepDate(const QDate &date, int page, int direction);

    // Whether the log-on user may change what is in the selected column.
    bool OwnColumnSelected() const;

    TJvTFScheduleManager *Manager = nullptr;
    GradientPanel *Panel1 = nullptr;
    GradientPanel *Panel4 = nullptr;
    DateBox *GotoDatePicker = nullptr;
    QComboBox *ResourceCombo = nullptr;
    QLabel *JvClock1 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    TJvTFDays *JvTFDays1 = nullptr;
    TJvTFWeeks *JvTFWeeks1 = nullptr;
    TJvTFMonths *JvTFMonths1 = nullptr;
    QCalendarWidget *MonthCalendar1 = nullptr;
    QToolButton *ExplainButton = nullptr;
    QToolButton *PriorButton = nullptr;
    QToolButton *NextButton = nullptr;
    QList<QToolButton *> SideButtons;   // add, edit, delete, share, team on, team off, print, settings
    // Prints the day view; set up by each print command.
    std::unique_ptr<TJvTFDaysPrinter> JvTFDaysPrinter1;

    enum Page { DayPage = 0, WeekPage = 1, MonthPage = 2 };

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void FormShow();
    void fillResources();
    bool onDayPage(const QString &refusal);
    void setHelpContexts();
    // The view in front asks for its days (those held fresh are not read).
    void refreshCurrentView();
    // Brought to the front: other users' writes are read once the event has
    // been dealt with; a failure is logged, not shown (it would come back at
    // every activation).
    void broughtToFront();

    bool m_readPending = false;
    QObject *m_frame = nullptr;

    bool m_shown = false;
    QString m_rememberedDiary;
};
