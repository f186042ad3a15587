// The message-note alerts and the outstanding-tasks reminder of the
// background-alerts window.
#include "planner/BackgroundAlerts.h"

#include "core/AlertSound.h"
#include "core/CRMData.h"
#include "core/DesktopAlert.h"
#include "core/DesktopAlertButton.h"
#include "core/DesktopAlertStyles.h"
#include "core/DesktopAlertWindow.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "planner/Logging.h"
#include "planner/TaskStore.h"
#include "platform/Guarded.h"

#include <QLocale>
#include <QPointer>

namespace {
const QColor NoteColor(215, 255, 215);
const QColor TasksNoneOverdueColor(128, 128, 255);
const QColor TasksOverdueColor(255, 128, 128);
// This tag and the next must agree with the -2 and -3 cases of HelpContextOfTag.
constexpr int TasksHelpTag = -2;
constexpr int NoteHelpTag = -3;
const QChar CR(13);

// A query on the company's database over one of the data module's tables.
struct TableQuery
{
    // The table supplies only its name, which replaces %1 in the SQL; values go in as parameters.
    // The constructor dereferences the data module and its database, so companyOpen() has to be
    // checked before one is made.
    engine::Query q;
    TableQuery(const engine::Table &table, const QString &sql) : q(*CRMDataModule->CRMDB)
    {
        q.setSql({sql.arg(table.tableName())});
    }
};

bool companyOpen()
{
    // Covers each pointer that the methods below dereference. A company can be closed while alerts
    // are still on the screen, so DeleteNote asks again when a button is clicked.
    return CRMDataModule && CRMDataModule->CRMDB && CRMDataModule->IMessage && CRMDataModule->VpTasks
           && CRMDataModule->VpResources;
}
}

// Message notes ------------------------------------------------------------------------

void TBackgroundAlerts::CheckNotesForUser()
{
    if (!companyOpen())
        return;
    struct Note { int id; int from; QDateTime sent; QString message; };
    // The rows are copied out and the query ends with its block before the first alert appears.
    // The alerts' handlers delete from the same table, and showNoteAlert runs a query of its own.
    QList<Note> notes;
    {
        TableQuery notesQuery(*CRMDataModule->IMessage, QStringLiteral("Select * From %1 Where ToID = :ToID"));
        notesQuery.q.params().setValue(QStringLiteral("ToID"), TolvaVars::UserResourceID);
        notesQuery.q.open();
        for (notesQuery.q.first(); !notesQuery.q.eof(); notesQuery.q.next()) {
            engine::Query &q = notesQuery.q;
            notes.append({q.fieldByName(QStringLiteral("MessageID")).asInteger(),
                          q.fieldByName(QStringLiteral("FromID")).asInteger(),
                          q.fieldByName(QStringLiteral("TimeSent")).value().toDateTime(),
                          q.fieldByName(QStringLiteral("Message")).asString()});
        }
    }
    // Showing an alert may end with this object gone. The loop then stops, and the notes it walks
    // are a local copy.
    QPointer<TBackgroundAlerts> self(this);
    for (const Note &note : std::as_const(notes)) {
        // Asked anew for each note, since alerts may open or close in between. A note stays in the
        // table until it is answered or its alert is closed by the user, so each check finds it
        // again; the match on Tag prevents a second alert.
        const QList<TJvDesktopAlert *> open = OpenAlerts();
        const bool shown = std::any_of(open.cbegin(), open.cend(),
                                       [&](TJvDesktopAlert *alert) { return alert->Tag == note.id; });
        if (shown)
            continue;
        showNoteAlert(note.id, note.from, note.sent, note.message);
        if (!self)
            return;
    }
}

void TBackgroundAlerts::showNoteAlert(int messageID, int fromID, const QDateTime &sent, const QString &message)
{
    JvWavePlayer1->Play();
    // Stays empty when the sender is no longer among the resources; the header then reads just
    // "From: ".
    QString sender;
    {
        TableQuery who(*CRMDataModule->VpResources, QStringLiteral("Select Description From %1 Where ResourceID = :ID"));
        who.q.params().setValue(QStringLiteral("ID"), fromID);
        who.q.open();
        if (!who.q.eof())
            sender = who.q.fieldByName(QStringLiteral("Description")).asString();
    }
    TJvDesktopAlert *alert = NewAlert(Image3, NoteColor, QStringLiteral("From: ") + sender);
    TJvDesktopAlertButtonItem *reply = alert->Buttons().Add();
    reply->ImageIndex = ReplyImage;
    // The reply button keeps what DAIMReplyButtonClick needs: the message ID in Tag and the
    // sender's name in AlarmID, which for diary reminders holds an appointment ID instead.
    reply->Tag = messageID;
    reply->AlarmID = sender;
    reply->OnClick = [this](TJvDesktopAlertButton *b) { DAIMReplyButtonClick(b); };
    TJvDesktopAlertButtonItem *help = alert->Buttons().Add();
    help->ImageIndex = HelpImage;
    help->Tag = NoteHelpTag;
    help->OnClick = [this](TJvDesktopAlertButton *b) { DAHelpButtonClick(b); };
    // Closing the alert is what marks a note as read. The reason is passed on because only a close
    // by the user deletes the note.
    alert->OnClose = [this](TJvDesktopAlert *sender, TJvDesktopAlertCloseReason reason) {
        guarded([&] { DAIMCloseButtonClick(sender, closedByUser(reason)); });
    };
    alert->SetMessageText(QLocale::system().toString(sent, QLocale::ShortFormat) + CR + message);
    alert->Tag = messageID;
    alert->Execute();
    if (TJvFormDesktopAlert *window = alert->Window())
        window->raise();
}

void TBackgroundAlerts::DeleteNote(int messageID)
{
    if (!companyOpen())
        return;
    TableQuery del(*CRMDataModule->IMessage, QStringLiteral("Delete From %1 Where MessageID = :ID"));
    del.q.params().setValue(QStringLiteral("ID"), messageID);
    del.q.execSQL();
}

void TBackgroundAlerts::DAIMCloseButtonClick(TJvDesktopAlert *sender, bool byUser)
{
    // When the alert was closed by something other than the user, the note stays in the table and
    // a later check can show it again.
    if (!sender || !byUser)
        return;
    const PauseChecking pause(this);
    DeleteNote(sender->Tag);
}

void TBackgroundAlerts::DAIMReplyButtonClick(TJvDesktopAlertButton *sender)
{
    if (!sender)
        return;
    // Both values are copied before the reply handler runs, as the alert and its button may be
    // gone when it returns.
    const int messageID = sender->Tag;
    const QString senderName = sender->AlarmID;
    QPointer<TBackgroundAlerts> self(this);
    // Stays false when no reply handler is set, and the note and its alert are then kept.
    bool sent = false;
    {
        const PauseChecking pause(this);
        if (OnReplyToNote)
            guarded([&] { sent = OnReplyToNote(senderName); });
        if (!self || !sent)
            return;
        guarded([&] { DeleteNote(messageID); });
    }
    // The pause has ended with the block above. Both tags are compared, as the first button of
    // another kind of alert could carry the same number.
    CloseAlertsWhere([&](TJvDesktopAlert *alert) {
        const TJvDesktopAlertButtonItem *button = FirstButton(alert);
        return button && button->Tag == messageID && alert->Tag == messageID;
    });
}

// The tasks reminder -------------------------------------------------------------------

QString TBackgroundAlerts::TasksReminderText(int due, int overdue)
{
    // The total includes the overdue tasks. With due 2 and overdue 1 the text is "You have 3
    // outstanding tasks" and " of which 1 is overdue"; with due 0 and overdue 2 the second line is
    // " all of which are overdue". ShowTasksForUser returns before calling this when both are 0.
    const int n = due + overdue;
    QString text = CR + QStringLiteral("You have %1 outstanding task").arg(n);
    if (n > 1)
        text += u's';
    if (overdue > 0) {
        if (overdue < n)
            text += CR + QStringLiteral(" of which %1").arg(overdue)
                    + (overdue > 1 ? QStringLiteral(" are overdue") : QStringLiteral(" is overdue"));
        else
            text += CR + (overdue == 1 ? QStringLiteral(" which is overdue") : QStringLiteral(" all of which are overdue"));
    }
    return text;
}

void TBackgroundAlerts::ShowTasksForUser()
{
    if (!companyOpen())
        return;
    // Counted as the to-do list marks its overdue tasks.
    const OutstandingTasks counts = TaskStore(*CRMDataModule->CRMDB, CRMDataModule->VpTasks->tableName())
                                        .CountOutstanding(TolvaVars::UserResourceID, QDate::currentDate());
    // With neither kind outstanding there is no sound and no alert; a single overdue task is
    // enough to change the alert's colour.
    const int due = counts.due, overdue = counts.overdue;
    if (due + overdue == 0)
        return;
    JvWavePlayer1->Play();
    TJvDesktopAlert *alert = NewAlert(Image2, overdue > 0 ? TasksOverdueColor : TasksNoneOverdueColor,
                                      QStringLiteral("Tasks Reminder"));
    TJvDesktopAlertButtonItem *help = alert->Buttons().Add();
    help->ImageIndex = HelpImage;
    help->Tag = TasksHelpTag;
    help->OnClick = [this](TJvDesktopAlertButton *b) { DAHelpButtonClick(b); };
    alert->SetMessageText(TasksReminderText(due, overdue));
    alert->Execute();
    if (TJvFormDesktopAlert *window = alert->Window())
        window->raise();
}
