/*
 * Shows one appointment in a modal form and carries the entries back to it only on OK. Run sets
 * Appt before the dialog is shown; the first show event then loads that appointment or makes a new
 * one, whose update bracket stays open while the user types. OK and Cancel both end in done, which
 * checks and writes the controls or discards the new appointment. m_new links these steps: it
 * decides how many brackets write closes, whether schedules are added and whether Cancel has
 * something to discard.
 */
#include "planner/ApptEdit.h"

#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Logging.h"
#include "planner/Diary.h"
#include "planner/DiaryColourKeys.h"
#include "planner/Logging.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/DateBox.h"
#include "widgets/DayView.h"
#include "widgets/ScheduleManager.h"
#include "widgets/WinColor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int HelpContext = 501310;

// write stores the position in the list as the category or priority, so the order of the keys
// matters and none may be skipped. The colour number goes along as item data, which write reads
// back.
void fillColours(QComboBox *box, const QList<DiaryColourKey> &keys)
{
    for (const DiaryColourKey &k : keys) {
        QPixmap swatch(14, 14);
        swatch.fill(WinColor::toQColor(k.colour));
        box->addItem(QIcon(swatch), k.name, QVariant::fromValue(k.colour));
    }
}

// An index outside the list falls back to the first entry, and an empty list gets -1. With five
// entries, 4 stays 4 while 5 and -1 both become 0.
void selectIndex(QComboBox *box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : (box->count() ? 0 : -1));
}
}

TApptEdit::TApptEdit(TDeskDiary *diary) : QDialog(diary), m_diary(diary)
{
    build();
    const DiaryColourKeys keys = DiaryColourKeys::read(SettingsFiles::tolvaIni());
    fillColours(JvColorComboBox1, keys.categories);
    fillColours(JvColorComboBox2, keys.priorities);
    // build has already connected the lists, so their signals are held back here. loadControls
    // later replaces both selections with those of the appointment.
    const QSignalBlocker b1(JvColorComboBox1), b2(JvColorComboBox2);
    selectIndex(JvColorComboBox1, 0);
    selectIndex(JvColorComboBox2, 1);
}

TApptEdit::~TApptEdit() = default;

void TApptEdit::build()
{
    setObjectName(QStringLiteral("ApptEdit"));
    setWindowFlag(Qt::FramelessWindowHint);
    auto *form = new QFormLayout;
    auto dateTime = [this](DateBox *&date, QTimeEdit *&time) {
        auto *row = new QHBoxLayout;
        date = new DateBox(this);
        date->setCalendarPopup(true);
        time = new QTimeEdit(this);
        time->setDisplayFormat(QStringLiteral("HH:mm"));
        date->setToolTip(QStringLiteral("Time and duration"));
        time->setToolTip(QStringLiteral("Time and duration"));
        row->addWidget(date);
        row->addWidget(time);
        return row;
    };
    // Qt sets no buddy for a form row whose field is a layout, so it is set by hand; without it
    // the label's Alt shortcut would not reach the date box.
    auto labelFor = [this](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, this);
        label->setBuddy(buddy);
        return label;
    };
    QHBoxLayout *startRow = dateTime(StartDate, StartTime);
    form->addRow(labelFor(QStringLiteral("Start &Time:"), StartDate), startRow);
    QHBoxLayout *endRow = dateTime(EndDate, EndTime);
    form->addRow(labelFor(QStringLiteral("&End Time:"), EndDate), endRow);

    AlarmEnabledCheck = new QCheckBox(QStringLiteral("&Reminder:"), this);
    AlarmEnabledCheck->setToolTip(QStringLiteral("Tick box to generate reminder"));
    AlarmAdvanceEdit = new QLineEdit(QStringLiteral("0"), this);
    AlarmAdvanceEdit->setReadOnly(true);
    AlarmAdvanceEdit->setMaximumWidth(40);
    UpDown1 = new QSpinBox(this);
    UpDown1->setRange(0, 60);
    UpDown1->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    UpDown1->setMaximumWidth(20);
    // The minutes are set with the arrows only.
    if (auto *text = UpDown1->findChild<QLineEdit *>())
        text->setReadOnly(true);
    UpDown1->setToolTip(QStringLiteral("Advance warning time"));
    auto *alarm = new QHBoxLayout;
    alarm->addWidget(AlarmEnabledCheck);
    alarm->addWidget(AlarmAdvanceEdit);
    alarm->addWidget(UpDown1);
    alarm->addWidget(new QLabel(QStringLiteral("minutes before"), this));
    alarm->addStretch(1);
    form->addRow(alarm);

    PersonalCheck = new QCheckBox(QStringLiteral("Private Appointment"), this);
    PersonalCheck->setToolTip(QStringLiteral("Tick box to hide details from other users."));
    form->addRow(PersonalCheck);

    JvColorComboBox1 = new QComboBox(this);
    JvColorComboBox1->setToolTip(QStringLiteral("Appointment category colour code"));
    JvColorComboBox2 = new QComboBox(this);
    JvColorComboBox2->setToolTip(QStringLiteral("Appointment priority colour code"));
    form->addRow(QStringLiteral("&Category:"), JvColorComboBox1);
    form->addRow(QStringLiteral("&Priority:"), JvColorComboBox2);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setToolTip(QStringLiteral("Text that will be shown in the diary"));
    Memo1->setTabChangesFocus(true);
    form->addRow(QStringLiteral("&Subject:"), Memo1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("&Help"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setTabOrder(Memo1, StartDate);

    const struct { QWidget *w; int context; } contexts[] = {
        {Memo1, 21001}, {JvColorComboBox1, 21002}, {JvColorComboBox2, 21003}, {StartDate, 21004},
        {StartTime, 21005}, {EndDate, 21006}, {EndTime, 21007}, {AlarmEnabledCheck, 21008},
        {AlarmAdvanceEdit, 21009}, {UpDown1, 21009}, {PersonalCheck, 21010}};
    for (const auto &c : contexts)
        Help::setWhatsThisContext(c.w, c.context);

    // accept and reject both call the virtual done, so OK, Cancel and Escape all pass through the
    // override below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::showContext(HelpContext); });
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) { AlarmAdvanceEdit->setText(QString::number(v)); });
    // clicked does not fire for setChecked, so loading a private appointment does not move its
    // category.
    connect(PersonalCheck, &QCheckBox::clicked, this, guard([this] { PersonalCheckClick(); }));
    connect(JvColorComboBox1, &QComboBox::currentIndexChanged, this, guard([this] { JvColorComboBox1Change(); }));
    connect(JvColorComboBox2, &QComboBox::currentIndexChanged, this, guard([this] { JvColorComboBox1Change(); }));
}

// Appt must be set before the dialog is shown, since the first show event reads it to choose
// between editing and adding.
void TApptEdit::Run(TDeskDiary *diary, TJvTFAppt *appt)
{
    TApptEdit dialog(diary);
    dialog.Appt = appt;
    if (!appt)
        dialog.JvColorComboBox1->setCurrentIndex(dialog.JvColorComboBox1->count() ? 0 : -1);
    Dialogs::showModal(dialog);
}

void TApptEdit::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be hidden and shown again; the flag keeps a second show from overwriting the
    // entries or making another appointment.
    if (!m_shown) {
        m_shown = true;
        guarded([this] { FormShow(); });
        Memo1->setFocus();
    }
}

void TApptEdit::FormShow()
{
    if (Appt) {
        loadControls();
        return;
    }
    TJvTFScheduleManager *manager = m_diary->Manager;
    const TJvTFDays *days = m_diary->JvTFDays1;
    QDateTime start, end;
    if (days->HasSelection()) {
        start = days->SelStart();
        end = days->SelEnd();
    } else {
        const QDate date = m_diary->GotoDatePicker->date();
        const QTime now = QTime::currentTime();
        start = QDateTime(date, QTime(now.hour(), now.minute()));
        // The length is one granularity step in minutes: with 30, a clock at 14:07:45 gives 14:07
        // to 14:37. Adding to a QDateTime carries past midnight, so 23:50 ends at 00:20 the next
        // day.
        end = start.addSecs(qint64(days->Granularity()) * 60);
    }
    Appt = manager->NewAppt();
    // This bracket stays open after FormShow returns, so that the defaults below and the user's
    // entries are written together. write closes it.
    Appt->BeginUpdate();
    Appt->SetStartEnd(start, end);
    Appt->SetAlarmEnabled(true);
    Appt->SetAlarmAdvance(15);
    loadControls();
    // loadControls sets the edit title and clears m_new, so both have to be set after it.
    setWindowTitle(QStringLiteral("Add Appointment"));
    m_new = true;
}

void TApptEdit::loadControls()
{
    StartDate->setDate(Appt->Start().date());
    StartTime->setTime(Appt->Start().time());
    EndDate->setDate(Appt->End().date());
    EndTime->setTime(Appt->End().time());
    AlarmEnabledCheck->setChecked(Appt->AlarmEnabled());
    // The spin box cuts a value above 60, and its signal copies the cut value into the text; the
    // next line puts the real one back. An advance of 90 leaves the arrows at 60 but shows 90, and
    // write, which reads the text, keeps 90 unless the arrows are used.
    UpDown1->setValue(Appt->AlarmAdvance());
    AlarmAdvanceEdit->setText(QString::number(Appt->AlarmAdvance()));
    Memo1->setPlainText(Appt->Description());
    PersonalCheck->setChecked(Appt->Personal());
    {
        // With signals on, loading a category at index 3 would tick the private box of an
        // appointment that is not private.
        const QSignalBlocker b1(JvColorComboBox1), b2(JvColorComboBox2);
        selectIndex(JvColorComboBox1, Appt->Category());
        selectIndex(JvColorComboBox2, Appt->Priority());
    }
    setWindowTitle(QStringLiteral("Edit Appointment"));
    m_new = false;
}

// Ticking the box selects the first category whose name contains "Private" or "Personal" in any
// case, or the first entry if none does. The names Work, Meeting, Personal, Private give index 2.
// Unticking leaves the category alone.
void TApptEdit::PersonalCheckClick()
{
    if (!PersonalCheck->isChecked())
        return;
    int found = 0;
    for (int i = 0; i < JvColorComboBox1->count(); ++i) {
        const QString name = JvColorComboBox1->itemText(i);
        if (name.contains(QLatin1String("Private"), Qt::CaseInsensitive)
            || name.contains(QLatin1String("Personal"), Qt::CaseInsensitive)) {
            found = i;
            break;
        }
    }
    if (JvColorComboBox1->count())
        JvColorComboBox1->setCurrentIndex(found);
}

// Selecting the fourth category ticks the private box. setChecked does not emit clicked, so
// PersonalCheckClick is called directly. It may change the category and so lead back here, but the
// box is ticked by then and the second pass does nothing.
void TApptEdit::JvColorComboBox1Change()
{
    if (JvColorComboBox1->currentIndex() == 3 && !PersonalCheck->isChecked()) {
        PersonalCheck->setChecked(true);
        PersonalCheckClick();
    }
}

bool TApptEdit::valid()
{
    const QDateTime start(StartDate->date(), StartTime->time());
    const QDateTime end(EndDate->date(), EndTime->time());
    // Equal times pass: 09:00 to 09:00 is accepted, 09:00 to 08:59 is not.
    if (end < start) {
        Dialogs::messageDlg(QStringLiteral("The appointment ends before it starts."), mtWarning, mbOK);
        EndTime->setFocus();
        return false;
    }
    return true;
}

void TApptEdit::write()
{
    const auto colourOf = [](const QComboBox *box) {
        return box->currentIndex() >= 0 ? WinColor::toQColor(box->currentData().toUInt()) : QColor(Qt::white);
    };
    // A new appointment's bracket has been open since it was made; it is
    // closed here, which writes it with its schedules in one go.
    Appt->BeginUpdate();
    // A new appointment has two brackets open, the one from FormShow and the one just opened; an
    // edited one has only the latter.
    const int brackets = m_new ? 2 : 1;
    try {
        Appt->SetStartEnd(QDateTime(StartDate->date(), StartTime->time()), QDateTime(EndDate->date(), EndTime->time()));
        Appt->SetAlarmEnabled(AlarmEnabledCheck->isChecked());
        Appt->SetAlarmAdvance(AlarmAdvanceEdit->text().toInt());
        Appt->SetDescription(Memo1->toPlainText());
        Appt->SetPersonal(PersonalCheck->isChecked());
        Appt->SetCategory(std::max(0, JvColorComboBox1->currentIndex()));
        Appt->SetPriority(std::max(0, JvColorComboBox2->currentIndex()));
        // After the category and priority, which set the colours of their lists.
        Appt->Color = PersonalCheck->isChecked() ? WinColor::toQColor(PrivateColour) : colourOf(JvColorComboBox1);
        Appt->BarColor = colourOf(JvColorComboBox2);
        // Only a new appointment is given schedules; an edited one keeps those it has.
        if (m_new) {
            const TJvTFDays *days = m_diary->JvTFDays1;
            const QStringList schedules =
                days->HasSelection() ? days->SelectedSchedules() : QStringList{TolvaVars::LogonUserID};
            for (const QString &schedule : schedules)
                Appt->AddSchedule(schedule);
        }
    } catch (...) {
        for (int i = 0; i < brackets; ++i)
            Appt->EndUpdate();
        // A new appointment goes back to the one open bracket that FormShow left, so that the
        // count of two is right again at the next OK.
        if (m_new)
            Appt->BeginUpdate();
        throw;
    }
    try {
        for (int i = 0; i < brackets; ++i)
            Appt->EndUpdate();
    } catch (...) {
        // Not written: a new appointment stays open for another try or Cancel.
        if (m_new)
            Appt->BeginUpdate();
        throw;
    }
}

void TApptEdit::done(int result)
{
    // Appt is still null if FormShow failed to make an appointment; there is then nothing to write
    // or discard, and the dialog just closes.
    if (!Appt) {
        QDialog::done(result);
        return;
    }
    if (result == QDialog::Accepted) {
        // A date still being typed is taken as typed, or refused (said
        // once) and nothing is written.
        if (!StartDate->acceptTyped() || !EndDate->acceptTyped())
            return;
        if (!valid())
            return;
        bool written = false;
        try {
            write();
            written = true;
        } catch (...) {
            engine::logCaughtFailure(lcPlanner(), "Writing an appointment");
            Dialogs::messageDlg(QStringLiteral("The appointment has not been saved!"), mtError, mbOK);
        }
        // Returning without QDialog::done keeps the dialog open with its entries, for another try
        // or Cancel.
        if (!written)
            return;
    } else if (m_new) {
        // Only a new appointment has to be dropped; until write runs, changes to an edited one
        // exist just in the controls.
        m_diary->Manager->DiscardAppt(Appt);
    }
    // Cleared before closing, so that a further call of done cannot write or discard the
    // appointment again.
    Appt = nullptr;
    QDialog::done(result);
}
