#pragma once
#include "widgets/RichEditAdapter.h"

#include <QDialog>

#include <memory>
#include <vector>

class QAction;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

// One tab stop of the tab dialog's list.
struct TTabObj {
    TTabObj(int position, int alignment, int leader) : Position(position), Alignment(alignment), Leader(leader) {}
    int Position;
    int Alignment;
    int Leader;
};

// The tab-stop dialog ("Tabs"): the stops of a paragraph, sorted by
// position, shown and typed in a unit of the user's choice.
class TTabsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTabsForm(QWidget *parent = nullptr);
    ~TTabsForm() override;

    void LoadTabsFrom(const RichParagraph &paragraph);
    void ApplyTabsTo(RichParagraph &paragraph) const;
    // The stops as listed.
    QList<RichTabStop> Stops() const;
    int Unit() const { return FUnit; }
    void SetUnit(int unit);

    void SelectTab(int index);
    void ShowTab(int index);
    void SetTabFromEntry();
    void ClearSelectedTab();
    void ClearAllTabs();
    int SelectedTabAlignment() const;
    int SelectedTabLeader() const;

    QLineEdit *edtTabStopPosition = nullptr;
    QListWidget *lsbTabStopPositions = nullptr;
    QComboBox *cmbMeasurementUnits = nullptr;
    QRadioButton *FAlignmentButtons[5] = {};
    QRadioButton *FLeaderButtons[6] = {};   // 4: no button
    QPushButton *btnSet = nullptr, *btnClear = nullptr, *btnClearAll = nullptr, *btnOK = nullptr, *btnCancel = nullptr;
    QAction *actSet = nullptr, *actClear = nullptr, *actClearAll = nullptr, *actOK = nullptr, *actCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void InitButtonTables();
    void FillUnitList();
    void UnitsChanged();
    void IsTabStopFilled();
    void UpdateLeaderButtons();
    void CheckAlignmentButton(int code);
    void CheckLeaderButton(int code);
    int FindTabPosition(int position, bool &hit) const;
    void redrawList();

    std::vector<std::unique_ptr<TTabObj>> FTabList;
    int FUnit = 1;
};

// The tab dialog on the paragraphs of the selection: true when it ended
// with OK (the stops are then written, as one undo step).
bool EditTabStops(RichEditAdapter &editor);
