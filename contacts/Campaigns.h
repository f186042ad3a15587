#pragma once
#include "contacts/CampaignPlan.h"
#include "widgets/JvTimeLine.h"

#include <QWidget>

#include <functional>

class DateBox;
class DbComboBox;
class DbDateEdit;
class DbEdit;
class DbMemo;
class GradientPanel;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class RecordButtonBar;
class TJvTimeLine;
class TJvTimeItem;

namespace engine {
class DataSource;
class Table;
}

// The campaigns window ("Campaigns & Projects"): the company's campaigns and
// projects, one record each, with a plan of steps on the timeline and in the
// task list. A step change is written into the campaign at once when the
// campaign is being browsed; while the campaign is being edited it waits for
// the campaign's own Save (Cancel drops it), so the record buttons always
// show what is stored.
class TCampaignForm : public QWidget
{
    Q_OBJECT

public:
    explicit TCampaignForm(QWidget *owner = nullptr);
    ~TCampaignForm() override;

    // --- record
    void LoadCampaign();
    void AddClick();
    void EditClick();
    void DeleteClick();
    void SaveClick();
    void CancelClick();
    void PrintClick();
    bool editing() const;

    // --- steps
    void OpenNewStep();       // "+"
    void OpenEditStep();      // "..."
    void DeleteStep();        // "-"
    void StepPanelAdd();
    void StepPanelSave();
    void StepPanelCancel();
    bool stepPanelShown() const;
    // Writes the steps (at once while browsing, else into the record being
    // edited); false when the campaign could not be locked or written (the
    // stored steps are then shown again).
    bool StoreSteps();

    // --- plan view
    void RefreshPlan();
    void ApplyTimeFrame();
    // Chooses a time frame (as the time frame box does) and applies it.
    void ChooseTimeFrame(int frame);
    void PlaceTodayMarker();
    void ShowStatusClick();
    void LegendClick(int image);
    void SortByColumn(int column);

    // --- documents
    void AddDocument();
    void ViewDocument();
    void RemoveDocument();
    void ResultsDoubleClick();

    // The step that opens a document (default: the desktop's handler).
    static std::function<bool(const QString &path)> DocumentOpener;

    const CampaignPlan::PlanSummary &plan() const { return m_plan; }
    engine::Table &campaigns() const;

    RecordButtonBar *Buttons = nullptr;
    QToolButton *PrintButton = nullptr;
    QToolButton *AddStepButton = nullptr;     // "+"
    QToolButton *EditStepButton = nullptr;    // "..."
    QToolButton *DelStepButton = nullptr;     // "-"
    QTabWidget *PageControl1 = nullptr;
    DbEdit *CampaignEdit = nullptr;
    DbEdit *ManagerEdit = nullptr;
    DbComboBox *TypeCombo = nullptr;
    DbMemo *ObjectiveMemo = nullptr;
    DbMemo *DescriptionMemo = nullptr;
    QLabel *DurationLabel = nullptr;
    DbDateEdit *StartDateEdit = nullptr;
    DbDateEdit *EndDateEdit = nullptr;
    DbEdit *BudgetEdit = nullptr;
    QComboBox *DocList = nullptr;
    QPushButton *AddDocButton = nullptr;
    QPushButton *ViewDocButton = nullptr;
    QPushButton *RemoveDocButton = nullptr;
    DbMemo *ResultsMemo = nullptr;
    QLabel *StatusLine = nullptr;
    TJvTimeLine *Timeline = nullptr;
    QWidget *TodayMarker = nullptr;
    QComboBox *TimeFrame = nullptr;
    QCheckBox *ShowStatus = nullptr;
    QToolButton *Legend[3] = {};      // by status image: 0 incomplete, 1 finished, 2 not started
    QTreeWidget *TaskList = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;

    // The step panel.
    GradientPanel *StepPanel = nullptr;
    QGroupBox *StepGroup = nullptr;
    QSpinBox *SequenceEdit = nullptr;
    QLineEdit *StepCaption = nullptr;
    QComboBox *OwnerCombo = nullptr;
    DateBox *StepStart = nullptr;
    DateBox *StepEnd = nullptr;
    QLineEdit *DaysEdit = nullptr;
    QLineEdit *CostEdit = nullptr;
    QLineEdit *PercentEdit = nullptr;
    QPlainTextEdit *StepNotes = nullptr;
    QPushButton *StepAddButton = nullptr;
    QPushButton *StepSaveButton = nullptr;
    QPushButton *StepCancelButton = nullptr;

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void buildSummaryPage(QWidget *page);
    void buildPlanPage(QWidget *page);
    void buildStepPanel();
    void FormCreate();
    void fillOwners();
    void showStepPanel(bool adding);
    void hideStepPanel();
    bool readStepPanel(TJvTimeItem &item, bool adding);
    void showTaskRows();
    void sizeTaskColumns();
    void selectRowOf(TJvTimeItem *item);
    void rowChosen();
    void stepDropped(int x, int y);
    bool askMoveDate(TJvTimeItem *item, TimeLine::TDateTime &date);
    void writeDocuments();
    void fillDocuments();
    void showDuration();
    void setBrowseButtons(bool editing);
    void pageChanged();

    CampaignPlan::PlanSummary m_plan;
    int m_sortColumn = -1;
    bool m_sortAscending = true;
    bool m_selecting = false;
    QStringList m_types;
    TimeLineImageList m_statusImages;
    int m_timeFrame = CampaignPlan::StartToEnd;
};
