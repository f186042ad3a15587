/*
 * Shows one task in a dialog and hands it to the store when the user confirms. SetTask copies the
 * task and fills the controls; OK then runs through done(), which checks the typed date and texts,
 * moves the controls into m_task and posts it. The copy carries what has no control, such as the
 * task and resource numbers, from SetTask through to the write. A refused or failed save keeps the
 * dialog open with what was typed.
 */
#include "planner/TaskEdit.h"

#include "core/FormLook.h"
#include "engine/Logging.h"
#include "planner/Logging.h"
#include "planner/TaskKeys.h"
#include "platform/DialogService.h"
#include "platform/Help.h"
#include "widgets/DateBox.h"
#include "widgets/GradientPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
constexpr int HelpContext = 501400;
const QString DateFormat = QStringLiteral("dd/MM/yyyy");

// A missing time shows as a dash, so the label never ends after its caption.
QString when(const QDateTime &at)
{
    return at.isValid() ? QLocale().toString(at, QLocale::ShortFormat) : QStringLiteral("-");
}

// An index outside the list falls back to the first entry, and an empty box gets -1, no selection.
// With three priorities, 2 selects the third and 7 the first.
void selectIndex(QComboBox *box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : (box->count() ? 0 : -1));
}
}

// build() must run first because the lists go into the boxes it creates. The lists must be filled
// before SetTask, since selectIndex can only pick entries that are already there. Without
// categories the box is disabled and readControls stores 0.
TTaskEditForm::TTaskEditForm(TaskStore &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    build();
    const TaskKeyNames names = TaskKeyNames::read();
    PriorityCombo->addItems(names.priorities);
    CategoryCombo->addItems(names.categories);
    CategoryCombo->setEnabled(!names.categories.isEmpty());
    applyFormLook(this);
}

TTaskEditForm::~TTaskEditForm() = default;

void TTaskEditForm::build()
{
    setObjectName(QStringLiteral("TaskEditForm"));
    setWindowTitle(QStringLiteral("Task"));
    resize(545, 340);

    // The panel belongs to the dialog and the controls to the panel, so Qt deletes them with the
    // dialog and the member pointers own nothing.
    JvGradient4 = new GradientPanel(this);
    JvGradient4->setObjectName(QStringLiteral("JvGradient4"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(JvGradient4);

    DescriptionEdit = new QLineEdit(JvGradient4);
    DescriptionEdit->setMaxLength(MaxText);
    DescriptionEdit->setToolTip(QStringLiteral("What is to be done"));
    DueDateEdit = new DateBox(JvGradient4);
    DueDateEdit->setCalendarPopup(true);
    DueDateEdit->setDisplayFormat(DateFormat);
    DueDateEdit->setToolTip(QStringLiteral("The day the task is due"));
    CompleteCheck = new QCheckBox(QStringLiteral("C&omplete"), JvGradient4);
    PriorityCombo = new QComboBox(JvGradient4);
    CategoryCombo = new QComboBox(JvGradient4);
    DetailsMemo = new QPlainTextEdit(JvGradient4);
    // Tab moves on to the next control instead of typing a tab into the notes.
    DetailsMemo->setTabChangesFocus(true);
    DetailsMemo->setToolTip(QStringLiteral("Notes on the task"));
    CreatedLabel = new QLabel(JvGradient4);
    CompletedLabel = new QLabel(JvGradient4);

    // The buddy gives each label's & letter its target: Alt with that letter moves the focus to
    // the control beside it.
    auto labelFor = [this](const QString &text, QWidget *buddy) {
        auto *label = new QLabel(text, JvGradient4);
        label->setBuddy(buddy);
        return label;
    };
    auto *form = new QFormLayout;
    form->addRow(labelFor(QStringLiteral("&Description:"), DescriptionEdit), DescriptionEdit);
    auto *dueRow = new QHBoxLayout;
    dueRow->addWidget(DueDateEdit);
    dueRow->addSpacing(12);
    dueRow->addWidget(CompleteCheck);
    dueRow->addStretch(1);
    form->addRow(labelFor(QStringLiteral("D&ue Date:"), DueDateEdit), dueRow);
    auto *keysRow = new QHBoxLayout;
    keysRow->addWidget(PriorityCombo, 1);
    keysRow->addWidget(labelFor(QStringLiteral("C&ategory:"), CategoryCombo));
    keysRow->addWidget(CategoryCombo, 1);
    form->addRow(labelFor(QStringLiteral("&Priority:"), PriorityCombo), keysRow);
    form->addRow(labelFor(QStringLiteral("De&tails:"), DetailsMemo), DetailsMemo);
    auto *datesRow = new QHBoxLayout;
    datesRow->addWidget(CreatedLabel);
    datesRow->addStretch(1);
    datesRow->addWidget(CompletedLabel);
    form->addRow(datesRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help,
                                         JvGradient4);
    buttons->button(QDialogButtonBox::Help)->setText(QStringLiteral("&Help"));
    auto *layout = new QVBoxLayout(JvGradient4);
    layout->addLayout(form, 1);
    layout->addWidget(buttons);

    // Both accept and reject end in the done() override, so the checks and the write sit there and
    // not in a button handler.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [] { Help::showContext(HelpContext); });
}

// The whole record is kept, not just the shown fields, because Post later writes the resource
// number and decides between adding and changing by TaskID.
void TTaskEditForm::SetTask(const TaskRecord &task)
{
    m_task = task;
    setWindowTitle(task.TaskID ? QStringLiteral("Edit Task") : QStringLiteral("Add Task"));
    DescriptionEdit->setText(task.Description);
    // A task without a valid due date shows today, and that day is what readControls takes if the
    // user leaves it alone.
    DueDateEdit->setDate(task.DueDate.isValid() ? task.DueDate.date() : QDate::currentDate());
    CompleteCheck->setChecked(task.Complete);
    selectIndex(PriorityCombo, task.Priority);
    selectIndex(CategoryCombo, task.Category);
    DetailsMemo->setPlainText(task.Details);
    CreatedLabel->setText(QStringLiteral("Created: ") + when(task.CreatedOn));
    CompletedLabel->setText(QStringLiteral("Completed: ") + when(task.Complete ? task.CompletedOn : QDateTime()));
    DescriptionEdit->setFocus();
}

// Reports only the first problem, puts the focus on the control at fault and returns false. The
// description is judged trimmed, as readControls will store it, so blanks alone count as empty.
bool TTaskEditForm::valid()
{
    if (DescriptionEdit->text().trimmed().isEmpty()) {
        Dialogs::messageDlg(QStringLiteral("Please enter a description of the task."), mtWarning, mbOK);
        DescriptionEdit->setFocus();
        return false;
    }
    // Kept whole or refused, never cut: at most MaxText characters, no NUL.
    const std::pair<QString, QWidget *> texts[] = {
        {TaskStore::TextRefusal(QStringLiteral("description"), DescriptionEdit->text().trimmed()), DescriptionEdit},
        {TaskStore::TextRefusal(QStringLiteral("details"), DetailsMemo->toPlainText()), DetailsMemo},
    };
    // The description comes before the details, so with both refused the user hears about the
    // description first.
    for (const auto &[refusal, box] : texts) {
        if (!refusal.isEmpty()) {
            Dialogs::messageDlg(refusal, mtWarning, mbOK);
            box->setFocus();
            return false;
        }
    }
    return true;
}

// Overwrites m_task from the controls; done() calls it only after valid() has passed and keeps a
// copy for a failed write.
void TTaskEditForm::readControls()
{
    // The old state has to be read before the tick box replaces it, or a newly completed task
    // could not be told from one completed earlier.
    const bool wasComplete = m_task.Complete;
    m_task.Description = DescriptionEdit->text().trimmed();
    m_task.DueDate = QDateTime(DueDateEdit->date(), QTime(0, 0));
    m_task.Complete = CompleteCheck->isChecked();
    // The completion time is set when the task becomes complete and then left alone. A task
    // completed on 3 May and edited on 10 May keeps 3 May; unticking it clears the time, and
    // ticking it again later gives the new time.
    if (m_task.Complete && (!wasComplete || !m_task.CompletedOn.isValid()))
        m_task.CompletedOn = QDateTime::currentDateTime();
    else if (!m_task.Complete)
        m_task.CompletedOn = QDateTime();
    // A box without a selection reports -1, which is stored as 0.
    m_task.Priority = std::max(0, PriorityCombo->currentIndex());
    m_task.Category = std::max(0, CategoryCombo->currentIndex());
    m_task.Details = DetailsMemo->toPlainText();
    if (!m_task.CreatedOn.isValid())
        m_task.CreatedOn = QDateTime::currentDateTime();
}

// Returning early leaves the dialog open; only the call to the base class closes it. Any result
// other than Accepted skips the checks and the write.
void TTaskEditForm::done(int result)
{
    if (result == QDialog::Accepted) {
        // A due date still being typed is taken as typed, or refused (said
        // once) and nothing is written.
        if (!DueDateEdit->acceptTyped())
            return;
        if (!valid())
            return;
        // Restored if the write fails, so Task() never shows unsaved values. It also lets the next
        // OK compare with the original completion state: without it, a task ticked before the
        // failure would look as if it had already been complete.
        const TaskRecord before = m_task;
        readControls();
        try {
            // Post returns the number of the stored row, so after adding a task Task() carries its
            // new number instead of 0.
            m_task.TaskID = m_store.Post(m_task);
        } catch (...) {
            engine::logCaughtFailure(lcPlanner(), "Writing a task");
            m_task = before;
            Dialogs::messageDlg(QStringLiteral("The task has not been saved!"), mtError, mbOK);
            return;
        }
    }
    QDialog::done(result);
}
