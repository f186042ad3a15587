#pragma once
#include <QWidget>
#include <memory>

class DbMemo;
class GradientPanel;
class QComboBox;
class QLabel;
class RecordButtonBar;

namespace engine {
class DataSource;
class Query;
class Table;
}
namespace PickLists {
class PickListComboBox;
}

// The notes window: free-text notes about a customer, kept as activities of
// type Note. It browses every activity of the company in the table's order,
// each with its customer, contact, stage and general note. The caller sets
// NoteID (0 a new note, above 0 the activity to show) and calls OpenNote. A
// note added here is stamped with the type Note and the moment of saving; an
// activity edited here keeps its type, date and time. The frame's close box
// minimises the window; its Close button frees it.
class TNotesEntry : public QWidget
{
    Q_OBJECT

public:
    explicit TNotesEntry(QWidget *owner = nullptr);
    ~TNotesEntry() override;

    int NoteID = 0;
    void OpenNote();

    void AddButtonClick();
    void EditButtonClick();
    void CancelButtonClick();
    void SaveButtonClick();
    void DelButtonClick();
    void ComboBox1Change();

    bool editing() const;

    RecordButtonBar *Buttons = nullptr;
    GradientPanel *Body = nullptr;
    PickLists::PickListComboBox *ComboBox1 = nullptr;     // customers
    QLabel *Label14 = nullptr;                            // the chosen customer's company
    PickLists::PickListComboBox *LMDComboBox2 = nullptr;  // its contacts
    QComboBox *JvImageComboBox2 = nullptr;                // stage
    DbMemo *DBMemo1 = nullptr;                            // the note

    std::unique_ptr<engine::Table> Events;
    std::unique_ptr<engine::Query> EventsContactsQry;
    engine::DataSource *DataSource1 = nullptr;

private:
    void build();
    void FormCreate();
    void ShowRow();
    void setEditLayout(bool editing);
};

// The window while open (set by whoever creates it).
extern TNotesEntry *NotesEntry;
