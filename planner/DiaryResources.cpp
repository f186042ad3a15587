/*
 * Lets the user tick names from the staff table, either to share the selected appointment or to
 * choose whose diaries the team view shows. The base class builds the list, and each subclass
 * constructor fills it through addNames. The first show event calls the subclass's FormShow to set
 * the ticks from the diary. Closing goes through the subclass's done, which applies the ticks to
 * the diary only when the dialog is accepted.
 */
#include "planner/DiaryResources.h"

#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "planner/Diary.h"
#include "planner/Logging.h"
#include "platform/DialogService.h"
#include "platform/Help.h"
#include "widgets/DayView.h"
#include "widgets/GlanceView.h"
#include "widgets/ScheduleManager.h"
#include "widgets/WinColor.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr quint32 ListColour = 14221311;
constexpr int ShareHelp = 501340;
constexpr int ResourcesHelp = 501350;
}

// The list is left empty here, so that a subclass can put rows of its own above the names before
// it calls addNames, as TVisibleResources does with its header.
TDiaryResourceList::TDiaryResourceList(TDeskDiary *diary, const QString &name, int helpContext)
    : QDialog(diary), m_diary(diary)
{
    setObjectName(name);
    setWindowFlag(Qt::FramelessWindowHint);
    ResourcesCheckList = new QListWidget(this);
    ResourcesCheckList->setObjectName(QStringLiteral("ResourcesCheckList"));
    QPalette palette = ResourcesCheckList->palette();
    palette.setColor(QPalette::Base, WinColor::toQColor(ListColour));
    ResourcesCheckList->setPalette(palette);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("&Help"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ResourcesCheckList, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [helpContext] { Help::showContext(helpContext); });
}

QStringList TDiaryResourceList::userNames()
{
    QStringList names;
    try {
        if (CRMDataModule && CRMDataModule->CRMDB) {
            engine::Table staff(*CRMDataModule->CRMDB, QStringLiteral("Staff"));
            staff.open();
            for (staff.first(); !staff.eof(); staff.next())
                names << staff.fieldByName(QStringLiteral("User")).asString().toUpper();
        }
    } catch (...) {
        // The failure is logged and goes no further, so the dialog still opens, with the names
        // read before it.
        engine::logCaughtFailure(lcPlanner(), "Reading the users for the diary");
    }
    return names;
}

void TDiaryResourceList::addNames()
{
    for (const QString &name : userNames()) {
        auto *item = new QListWidgetItem(name, ResourcesCheckList);
        // The checkable flag is what marks a row as a name: Names, Ticked and SetTicked pass over
        // rows without it. The check state has to be set as well, because Qt draws no check box
        // for an item that has none.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

QStringList TDiaryResourceList::Names() const
{
    QStringList names;
    for (int i = 0; i < ResourcesCheckList->count(); ++i)
        if (ResourcesCheckList->item(i)->flags() & Qt::ItemIsUserCheckable)
            names << ResourcesCheckList->item(i)->text();
    return names;
}

QStringList TDiaryResourceList::Ticked() const
{
    QStringList names;
    for (int i = 0; i < ResourcesCheckList->count(); ++i) {
        const QListWidgetItem *item = ResourcesCheckList->item(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState() == Qt::Checked)
            names << item->text();
    }
    return names;
}

// Names that have no row in the list are passed over, and rows not named lose their tick, so an
// empty list clears them all.
void TDiaryResourceList::SetTicked(const QStringList &names)
{
    for (int i = 0; i < ResourcesCheckList->count(); ++i) {
        QListWidgetItem *item = ResourcesCheckList->item(i);
        if (item->flags() & Qt::ItemIsUserCheckable)
            item->setCheckState(names.contains(item->text(), Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
    }
}

void TDiaryResourceList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, and filling the ticks again would throw away what the
    // user has changed. FormShow is not called from the base constructor because the subclass's
    // override is not yet in force there.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

TShare::TShare(TDeskDiary *diary) : TDiaryResourceList(diary, QStringLiteral("Share"), ShareHelp)
{
    setWindowTitle(QStringLiteral("Share"));
    addNames();
}

void TShare::Run(TDeskDiary *diary)
{
    TShare dialog(diary);
    Dialogs::showModal(dialog);
}

// With no appointment selected every name stays unticked, and done then closes the dialog without
// changing anything.
void TShare::FormShow()
{
    if (const TJvTFAppt *appt = m_diary->JvTFDays1->SelectedAppt())
        SetTicked(appt->Schedules());
}

// OK and Cancel both end here, as QDialog's accept and reject call done. A return without
// QDialog::done keeps the dialog open with its ticks, which is what happens when the user answers
// No or when the change fails.
void TShare::done(int result)
{
    TJvTFAppt *appt = m_diary->JvTFDays1->SelectedAppt();
    if (result != QDialog::Accepted || !appt) {
        QDialog::done(result);
        return;
    }
    const QStringList ticked = Ticked();
    if (ticked.isEmpty()) {
        if (Dialogs::messageDlg(QStringLiteral("You have removed this appointment from all schedules.  This will "
                                               "cause the appointment to be deleted.\r\nAre you sure this is what "
                                               "you want to do?"),
                                mtConfirmation, mbYesNo)
            != mrYes)
            return;
        try {
            m_diary->Manager->DeleteAppt(appt);
        } catch (...) {
            engine::logCaughtFailure(lcPlanner(), "Deleting a shared appointment");
            Dialogs::messageDlg(QStringLiteral("The appointment has not been deleted!"), mtError, mbOK);
            return;
        }
        QDialog::done(result);
        return;
    }
    try {
        // EndUpdate has to match BeginUpdate on both paths, so the inner handler calls it before
        // passing the exception to the outer one, which logs and reports it.
        appt->BeginUpdate();
        try {
            // With ANN and BOB on the appointment and BOB and CAT ticked, ANN is removed, then
            // AddSchedule is called for BOB and CAT alike.
            for (const QString &schedule : appt->Schedules())
                if (!ticked.contains(schedule, Qt::CaseInsensitive))
                    appt->RemoveSchedule(schedule);
            for (const QString &schedule : ticked)
                appt->AddSchedule(schedule);
        } catch (...) {
            appt->EndUpdate();
            throw;
        }
        appt->EndUpdate();
    } catch (...) {
        engine::logCaughtFailure(lcPlanner(), "Sharing an appointment");
        Dialogs::messageDlg(QStringLiteral("The appointment has not been saved!"), mtError, mbOK);
        return;
    }
    QDialog::done(result);
}

TVisibleResources::TVisibleResources(TDeskDiary *diary)
    : TDiaryResourceList(diary, QStringLiteral("VisibleResources"), ResourcesHelp)
{
    setWindowTitle(QStringLiteral("Visible Resources"));
    auto *header = new QListWidgetItem(HeaderText(), ResourcesCheckList);
    // Enabled only: the header can be neither selected nor ticked, and the methods that collect
    // names skip it.
    header->setFlags(Qt::ItemIsEnabled);
    header->setBackground(WinColor::toQColor(0xF0CAA6));   // sky blue
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    addNames();
}

void TVisibleResources::FormShow()
{
    const TJvTFDays *days = m_diary->JvTFDays1;
    // Before any team has been chosen the team is the user alone.
    if (days->Template() == TJvTFDays::Linear && days->ComparativeSchedules().isEmpty())
        SetTicked({TolvaVars::LogonUserID});
    else
        SetTicked(days->ComparativeSchedules());
}

// The day view gets its own current date back with the new team. An empty choice is passed on like
// any other, and Cancel leaves the three views as they were.
void TVisibleResources::done(int result)
{
    if (result == QDialog::Accepted) {
        const QStringList ticked = Ticked();
        m_diary->JvTFDays1->SetComparative(ticked, m_diary->JvTFDays1->Date());
        m_diary->JvTFWeeks1->SetSchedules(ticked);
        m_diary->JvTFMonths1->SetSchedules(ticked);
    }
    QDialog::done(result);
}

bool TVisibleResources::Run(TDeskDiary *diary, QStringList &schedules)
{
    TVisibleResources dialog(diary);
    // When showModal returns after OK, done has already updated the views; the list handed back is
    // for the caller's own use. On Cancel the caller's list is not touched.
    if (Dialogs::showModal(dialog) != mrOk)
        return false;
    schedules = dialog.Ticked();
    return true;
}
