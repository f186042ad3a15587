#pragma once
#include <QDialog>

class GradientPanel;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimeEdit;
class QToolButton;

// The diary's settings in "Tolva.Ini": [Diary] (clock, rows, working hours
// and their colours, what the diary shows, the alarm's snooze) and the colour
// keys [Task Categories] and [Task Priorities], edited as name and colour
// grids. Save writes them all; Cancel reads them again; closing with unsaved
// changes asks first.
class TDiarySettings : public QDialog
{
    Q_OBJECT

public:
    explicit TDiarySettings(QWidget *parent = nullptr);
    ~TDiarySettings() override;

    void LoadSettings();
    void SaveSettings();
    void CancelButtonClick();
    void SaveButtonClick();
    // Opens the colour dialog on the current row's colour of a grid.
    void EditButtonClick(QTableWidget *grid);
    // Adds an empty key to a grid, or deletes its current one.
    void AddKey(QTableWidget *grid);
    void DeleteKey(QTableWidget *grid);
    bool Changed() const;

    GradientPanel *Panel1 = nullptr;
    QToolButton *HelpButton = nullptr;
    QToolButton *ExplainButton = nullptr;
    QToolButton *CancelButton = nullptr;
    QToolButton *SaveButton = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QRadioButton *RadioButton12 = nullptr;
    QRadioButton *RadioButton24 = nullptr;
    QSpinBox *Edit2 = nullptr;   // time divisions
    QTimeEdit *StartTimePicker = nullptr;
    QTimeEdit *FinishTimePicker = nullptr;
    QComboBox *WorkColourBox = nullptr;
    QComboBox *OffColourBox = nullptr;
    QCheckBox *CheckBox1 = nullptr;   // show non-working time: Yes
    QCheckBox *CheckBox2 = nullptr;   // No
    QCheckBox *CheckBox3 = nullptr;   // show calendars: Yes
    QCheckBox *CheckBox4 = nullptr;   // No
    QSpinBox *Edit1 = nullptr;   // snooze
    QTableWidget *ValueListEditor1 = nullptr;   // categories
    QTableWidget *ValueListEditor2 = nullptr;   // priorities

    // The colour boxes' named colours, as 0x00BBGGRR numbers (system colours
    // in the platform's form, 0xFF0000nn).
    static QList<QPair<QString, quint32>> NamedColours();
    // The colour of a value cell: its number, or white for anything else.
    static QString ColourText(const QString &text);

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QTableWidget *makeGrid(const QString &title);
    void setChanged(bool on);
    void loadGrid(QTableWidget *grid, const QString &section);
    void saveGrid(QTableWidget *grid, const QString &section);
    void setColour(QComboBox *box, quint32 colour);
    void colourBoxActivated(QComboBox *box, int index);
    bool m_loading = false;
};
