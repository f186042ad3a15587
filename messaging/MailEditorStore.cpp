// The composer's message: building it, filing it in MailBox, and opening a
// stored row again.
#include "messaging/Logging.h"
#include "messaging/MailBoxTable.h"
#include "messaging/MailBoxViews.h"
#include "messaging/MailEditor.h"
#include "messaging/MimeMessage.h"
#include "messaging/OutgoingMessageBody.h"

#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "widgets/RichEditAdapter.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>

namespace {

engine::Field &f(engine::Dataset &d, const char *name)
{
    return d.fieldByName(QString::fromLatin1(name));
}

}

// Takes a snapshot of the fields, settings, body and attachments into Built. StoreMessage and
// sendNow read Built, not the fields, so this must run again after an edit before either of them.
void TEditorForm::BuildMessage()
{
    mime::OutgoingContent c;
    c.fromName = TolvaVars::UserFullName;
    c.fromAddress = TolvaVars::UserMailAddress;
    c.organisation = TolvaVars::OrganizationName;
    c.replyTo = TolvaVars::UserReplyAddress;
    c.to = Edit1->text();
    c.cc = Edit2->text();
    c.bcc = Edit3->text();
    c.subject = Edit4->text();
    c.priority = Priority();
    const mime::OutgoingBody body =
        mime::outgoingBody(*Editor->document(), [this](const QString &name) { return Editor->ownsPicture(name); });
    c.plainText = body.plainText;
    c.html = body.html;
    c.pictures = body.pictures;
    c.attachments = Attachments();
    Built = mime::buildOutgoingMessage(c);
}

// Writes Built into one MailBox row. With moveRow false a row already stored keeps its folder, and
// folder counts only for a new row.
void TEditorForm::StoreMessage(const QString &folder, bool moveRow)
{
    engine::Table &box = *EditMailbox;
    if (!box.isActive())
        box.open();
    try {
        // EditStoredRow alone is not enough, since the row may have been deleted in the meantime;
        // locate also makes it the current row for edit().
        if (EditStoredRow && box.locate(QStringLiteral("DocNum"), StoredDocNum)) {
            box.edit();
            if (moveRow)
                f(box, "Folder").setAsString(folder);
        } else {
            // A new message, or its stored row is gone: a new row, so that
            // nothing written is lost.
            box.append();
            f(box, "Folder").setAsString(folder);
        }
        const QString from = Built.fromAddress;
        const qsizetype at = from.lastIndexOf(u'@');
        f(box, "Sent").setAsDateTime(QDateTime::currentDateTime());
        f(box, "Owner").setAsString(TolvaVars::UserMailAddress);
        f(box, "Read").setAsBoolean(false);
        f(box, "Retrrieved").setAsBoolean(true);
        f(box, "FMI").setAsString(mailbox::sortKey(TolvaVars::UserFullName));
        f(box, "Account").setAsString(at >= 0 ? from.mid(at + 1) : QString());
        f(box, "TOI").setAsString(mailbox::sortKey(Built.toText));
        f(box, "SUI").setAsString(mailbox::sortKey(Built.subject));
        f(box, "ATI").setAsBoolean(Built.hasAttachmentParts);
        f(box, "PRI").setAsInteger(Built.priority);
        f(box, "Message").setAsBytes(Built.bytes);
        f(box, "Size").setAsInteger(int(Built.bytes.size()));
        // The body is read from the editor now, unlike the fields taken from Built; OpenStoredRow
        // fills the editor from this column.
        f(box, "Body").setAsString(BodyText());
        box.post();
        // A message stored once is stored again in the same row (a second
        // Save never leaves a second draft).
        if (!EditStoredRow) {
            EditStoredRow = true;
            StoredDocNum = f(box, "DocNum").asInteger();
        }
    } catch (...) {
        // Nothing half-written stays behind.
        if (engine::isEditing(box)) {
            try {
                // A failure to cancel is only logged, so that the throw below still passes on the
                // error that stopped the store.
                box.cancel();
            } catch (...) {
                engine::logCaughtFailure(lcMessaging(), "Cancelling a failed store of a message");
            }
        }
        throw;
    }
}

void TEditorForm::OpenStoredRow(int docNum)
{
    engine::Table &box = *EditMailbox;
    if (!box.isActive())
        box.open();
    if (!box.locate(QStringLiteral("DocNum"), docNum))
        throw std::runtime_error(QStringLiteral("The message %1 is no longer in the mailbox.").arg(docNum).toStdString());
    // The row's values are read and its message parsed before EditStoredRow is set, so a failure
    // here does not tie the composer to this row.
    const QString body = f(box, "Body").asString();
    IdMsgSend = std::make_unique<mime::MailMessage>();
    IdMsgSend->load(f(box, "Message").asBytes());
    const bool attachments = f(box, "ATI").asBoolean();
    const int pri = f(box, "PRI").asInteger();
    EditStoredRow = true;
    StoredDocNum = docNum;
    Edit1->setText(IdMsgSend->toText());
    Edit2->setText(IdMsgSend->ccText());
    Edit3->setText(IdMsgSend->bccText());
    Edit4->setText(IdMsgSend->subject());
    // A stored priority outside 0 to 4 leaves the composer's priority as it was.
    if (pri >= 0 && pri <= 4)
        SetPriority(pri);
    // The column does not say which format it holds, so the text itself is judged: one with HTML
    // tags is restored as HTML, "Hi" as plain text.
    if (Qt::mightBeRichText(body)) {
        Adapter->setStoredHtml(body);
    } else {
        PlainText1Click();
        Adapter->setText([&] { Editor->setPlainText(body); });
    }
    if (attachments)
        ListAttachments();
    // Filling the controls can mark the document as changed, so the marks are cleared last.
    Editor->document()->setModified(false);
    ShowModifiedFlag(false);
}

void TEditorForm::ListAttachments()
{
    if (IdMsgSend)
        for (const mime::AttachmentEntry &entry : mime::listAttachments(*IdMsgSend))
            AddAttachment(entry);
    RevealAttachRow();
}
