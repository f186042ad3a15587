#pragma once
#include <QDialog>

class GradientPanel;
class QPushButton;
class QTableWidget;

// The company list ("Create/Open Company"): the modal chooser in which the
// user picks the company to open, or asks to create one. The caller fills
// rows 1 to CompanyCount of the grid (row 0 is the title row), sets
// CompanyCount, shows the dialog and acts on its result: mrOk (open the
// selected row), mrYes (create a company) or mrCancel.
class TOpenComp : public QDialog
{
    Q_OBJECT

public:
    explicit TOpenComp(QWidget *owner = nullptr);
    ~TOpenComp() override;

    // The number of filled rows; 1 after creation, set by the caller.
    int CompanyCount = 1;

    // Column 0 of a row. Rows past the grid's end are added, so that every
    // company of a long list can be chosen; the grid keeps at least 11 rows.
    void setCell(int row, const QString &text);
    QString cell(int row) const;
    int selectedRow() const;
    void selectRow(int row);

    // Hides the create button and moves Open, Cancel and Help to the left
    // positions 0, 45 and 90 (the command given from the menu).
    void hideCreateButton();

    // Handlers.
    void FormCreate();
    void OpenButtonClick();
    void StringGrid1DblClick();
    void CancelButtonClick();
    void SpeedButton1Click();      // create
    void SpeedButton7Click();      // Help

    GradientPanel *TopPanel = nullptr;
    GradientPanel *BodyPanel = nullptr;
    QPushButton *SpeedButton1 = nullptr;   // create
    QPushButton *OpenButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *SpeedButton7 = nullptr;   // Help
    QTableWidget *StringGrid1 = nullptr;

    // Button width and the left positions of the top bar, in pixels.
    static constexpr int ButtonWidth = 45;

    // The title row's colour ($400080: red 128, green 0, blue 64).
    static QColor titleRowColor();

private:
    void build();
    void chooseSelected();
};
