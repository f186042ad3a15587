#pragma once
#include <QWidget>
#include <memory>

class DateBox;
class DbEdit;
class DbMemo;
class GradientPanel;
class QComboBox;
class QLabel;
class QTimeEdit;
class RecordButtonBar;

namespace engine {
class DataSource;
class Query;
class Table;
}
namespace PickLists {
class PickListComboBox;
}

// The activity window: records a contact with a customer (a call, a mail, a
// meeting, ...) or changes one, on the company's activities table. The caller
// sets EventID (0 a new activity, above 0 the activity to show) and EntryMode
// (2 from the history's contact tab: only the contact types are offered), then
// calls OpenEvent. The frame's close box minimises the window; its Close
// button frees it.
class TEventEntry : public QWidget
{
    Q_OBJECT

public:
    explicit TEventEntry(QWidget *owner = nullptr);
    ~TEventEntry() override;

    int EventID = 0;
    int EntryMode = 0;
    void OpenEvent();

    // The record buttons' handlers.
    void AddButtonClick();
    void EditButtonClick();
    void CancelButtonClick();
    void SaveButtonClick();
    void DelButtonClick();
    // Choosing a customer from the list.
    void ComboBox1Change();

    bool editing() const;

    RecordButtonBar *Buttons = nullptr;
    GradientPanel *Body = nullptr;
    PickLists::PickListComboBox *ComboBox1 = nullptr;     // customers
    QLabel *Label14 = nullptr;                            // the chosen customer's company
    PickLists::PickListComboBox *LMDComboBox2 = nullptr;  // its contacts
    PickLists::PickListComboBox *LMDComboBox3 = nullptr;  // sales persons
    QComboBox *JvImageComboBox1 = nullptr;                // type
    QComboBox *JvImageComboBox2 = nullptr;                // stage
    DateBox *DateTimePicker1 = nullptr;
    QTimeEdit *DateTimePicker2 = nullptr;
    DbEdit *DescriptionEdit = nullptr;
    DbMemo *FollowupMemo = nullptr;
    DbEdit *ProductEdit = nullptr;
    DbEdit *ProbabilityEdit = nullptr;
    DbEdit *ReferrerEdit = nullptr;
    DbEdit *ValueEdit = nullptr;   // Value or EValue, unbound without the right to see values

    std::unique_ptr<engine::Table> Events;
    std::unique_ptr<engine::Query> EventsContactsQry;
    engine::DataSource *DataSource1 = nullptr;

private:
    void build();
    void FormCreate();
    void ShowRow();
    void setListsEnabled(bool on);
    void showButtons(bool editing);
    void startEditing();
};

// The window while open (set by whoever creates it).
extern TEventEntry *EventEntry;
