#pragma once
#include <QDialog>

class DateBox;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTimeEdit;
class TDeskDiary;
class TJvTFAppt;

// The appointment editor: adds an appointment to the user's own diary (from
// the diary's day-view selection, or from now for one row) or edits one of
// its appointments. Nothing is written until OK; then the appointment and its
// schedules are written at once. Cancel discards a new appointment unwritten
// and leaves an edited one as it was.
class TApptEdit : public QDialog
{
    Q_OBJECT

public:
    // The category and priority lists come from "Tolva.Ini"; a colour that is
    // not a whole number makes creation fail.
    explicit TApptEdit(TDeskDiary *diary);
    ~TApptEdit() override;

    TJvTFAppt *Appt = nullptr;   // null: make a new one when shown
    bool NewAppt() const { return m_new; }

    // The colour of private appointments (red 166, green 202, blue 240).
    static constexpr quint32 PrivateColour = 15780518;

    DateBox *StartDate = nullptr;
    QTimeEdit *StartTime = nullptr;
    DateBox *EndDate = nullptr;
    QTimeEdit *EndTime = nullptr;
    QCheckBox *AlarmEnabledCheck = nullptr;
    QLineEdit *AlarmAdvanceEdit = nullptr;
    QSpinBox *UpDown1 = nullptr;
    QCheckBox *PersonalCheck = nullptr;
    QComboBox *JvColorComboBox1 = nullptr;   // category
    QComboBox *JvColorComboBox2 = nullptr;   // priority
    QPlainTextEdit *Memo1 = nullptr;

    void PersonalCheckClick();
    void JvColorComboBox1Change();

    // Opens the diary's editor for the appointment (null: a new one).
    static void Run(TDeskDiary *diary, TJvTFAppt *appt);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void FormShow();
    void loadControls();
    bool valid();
    void write();

    TDeskDiary *m_diary;
    bool m_new = false;
    bool m_shown = false;
};
