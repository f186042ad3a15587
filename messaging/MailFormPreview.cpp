// The mail window's preview of the current row: the header values, the body
// (HTML or plain text) with the message's own pictures, the attachments and
// their saving, the size text and the read marking.
#include "messaging/Logging.h"
#include "messaging/MailBoxViews.h"
#include "messaging/MailForm.h"
#include "messaging/MailHeaderPanel.h"
#include "messaging/MailIcons.h"
#include "messaging/MailViewer.h"
#include "messaging/MessageShown.h"
#include "messaging/MimeMessage.h"

#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/DialogService.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/DbGrid.h"
#include "widgets/GradientPanel.h"



// Builds the preview pane and keeps it in step with the current row of Mailbox. A change of row
// arrives in MailSourceDataChange, which refreshes the header and, unless PreviewSuspended is set,
// calls ShowPreview. That parses the stored message into CurrentMessage, which the picture lookup
// and the attachment saving then read, so both depend on a preview having been shown. For an
// unread message that was fully retrieved it also starts ReadTimer, whose handler marks the row as
// read.
QWidget *TMainMailForm::buildPreview()
{
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *v = new QVBoxLayout(pnlBottom);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *header = new MailHeaderPanel(pnlBottom);
    Panel4 = header;
    Panel4->setFixedHeight(70);
    DateValue = header->DateValue;
    FromValue = header->FromValue;
    ToValue = header->ToValue;
    SubjectValue = header->SubjectValue;
    PriorityValue = header->PriorityValue;
    OrganisationValue = header->OrganisationValue;
    CcValue = header->CcValue;
    ShowAttmt = new QToolButton(Panel4);
    ShowAttmt->setObjectName(QStringLiteral("ShowAttmt"));
    ShowAttmt->setIcon(MailIcons::icon(MailIcons::PaperClip));
    ShowAttmt->setToolTip(QStringLiteral("Save selected attachment as a file"));
    ShowAttmt->setAutoRaise(true);
    ShowAttmt->hide();
    header->grid()->addWidget(ShowAttmt, 3, 3, Qt::AlignRight | Qt::AlignBottom);
    v->addWidget(Panel4);

    auto *row = new QWidget(pnlBottom);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    htmlLite1 = new MailBodyView(row);
    htmlLite1->setObjectName(QStringLiteral("htmlLite1"));
    htmlLite1->imageRequest = [this](const QString &source) { return ImageRequest(source); };
    h->addWidget(htmlLite1, 1);

    pnlAttachments = new QWidget(row);
    pnlAttachments->setObjectName(QStringLiteral("pnlAttachments"));
    pnlAttachments->setFixedWidth(178);
    auto *a = new QVBoxLayout(pnlAttachments);
    a->setContentsMargins(3, 3, 3, 3);
    a->addWidget(new QLabel(QStringLiteral("Attachments"), pnlAttachments));
    lvMessageParts = new QTreeWidget(pnlAttachments);
    lvMessageParts->setObjectName(QStringLiteral("lvMessageParts"));
    lvMessageParts->setHeaderLabels({QStringLiteral("Fille Name"), QStringLiteral("Content Type")});
    lvMessageParts->setColumnWidth(0, 150);
    lvMessageParts->setColumnWidth(1, 150);
    lvMessageParts->setRootIsDecorated(false);
    lvMessageParts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvMessageParts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    a->addWidget(lvMessageParts, 1);
    Button1 = new QPushButton(QStringLiteral("Save"), pnlAttachments);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setToolTip(QStringLiteral("Save selected attachment as a file"));
    a->addWidget(Button1);
    pnlAttachments->hide();
    h->addWidget(pnlAttachments);
    v->addWidget(row, 1);
    return pnlBottom;
}

void TMainMailForm::MailSourceDataChange(engine::Field *field)
{
    if (field)
        return;   // a field of the row being edited: the preview stays
    // The header follows the row even while the preview is suspended; only the costlier parsing of
    // the message is held back.
    ShowHeaderValues();
    if (!PreviewSuspended)
        ShowPreview();
}

void TMainMailForm::ShowHeaderValues()
{
    // The cast holds because buildPreview creates Panel4 as a MailHeaderPanel.
    static_cast<MailHeaderPanel *>(Panel4)->showRow(Mailbox.get());
}

void TMainMailForm::ShowBody(const QString &text, bool html)
{
    m_bodyIsHtml = html;
    if (html)
        htmlLite1->setHtml(text);
    else
        htmlLite1->setPlainText(text);
}

QString TMainMailForm::bodyText() const
{
    return htmlLite1->toPlainText();
}

// Shows one of three things: a notice when there is no row, the decoded message, or a notice that
// only the headers are there. With HoldCurrentMessage set, the message is not parsed again and
// CurrentMessage is shown as it stands, so it must already be filled.
void TMainMailForm::ShowPreview()
{
    // A timer started for the previous row would otherwise run out on this one and mark the wrong
    // message as read.
    ReadTimer->stop();
    pnlAttachments->hide();
    const bool row = Mailbox->isActive() && !Mailbox->isEmpty();
    const bool ati = row && Mailbox->fieldByName(QStringLiteral("ATI")).asBoolean();
    ShowAttmt->setVisible(ati);
    if (!row) {
        ShowBody(QStringLiteral("There is no message selected."), false);
        return;
    }
    if (!HoldCurrentMessage) {
        if (ati) {
            ShowBody(QStringLiteral("Please wait...\r\nLoading attachments"), false);
            if (MailViewer && MailViewer->isVisible())
                MailViewer->ShowLoading();
            // Painted at once, because the parsing below keeps the event loop from running until
            // it is finished.
            JvDBGrid1->viewport()->repaint();
            ShowBusy(true);
        }
        auto message = std::make_unique<mime::MailMessage>();
        message->load(Mailbox->fieldByName(QStringLiteral("Message")).asBytes());
        // Handed over only after load has returned, so if it throws, CurrentMessage still holds
        // the previous message whole.
        CurrentMessage = std::move(message);
        if (ati) {
            ShowBusy(false);
            if (MailViewer)
                MailViewer->EndLoading();
        }
    }
    lvMessageParts->clear();
    const mime::MailMessage &m = *CurrentMessage;
    const qint64 size = Mailbox->fieldByName(QStringLiteral("Size")).asLargeInt();
    if (Mailbox->fieldByName(QStringLiteral("Retrrieved")).asBoolean()) {
        ShowStatus(QStringLiteral("Decoding attachments (%1)").arg(m.partCount()));
        const messageshown::Body body = messageshown::bodyOf(m);
        ShowBody(body.text, body.html);
        for (const int index : messageshown::listedAttachments(m)) {
            const mime::MimePart &p = m.parts().at(index);
            // The button appears for any listed attachment, even if the row's ATI field is off and
            // it was hidden above.
            ShowAttmt->show();
            auto *entry = new QTreeWidgetItem(lvMessageParts, QStringList{p.fileName, p.contentType});
            entry->setIcon(0, MailIcons::icon(MailIcons::PaperClip));
        }
        ShowStatus(mailbox::sizeText(size));
        GetBody->setEnabled(false);
        // Rows already read do not start the timer, which spares them a needless write.
        if (!Mailbox->fieldByName(QStringLiteral("Read")).asBoolean())
            ReadTimer->start();
    } else {
        ShowBody(QStringLiteral("Only the headers of this message were retrieved.\rTo download the message, click the "
                                "GET MESSAGE button"),
                 false);
        GetBody->setEnabled(true);
        ShowStatus(mailbox::sizeText(size));
    }
}

void TMainMailForm::ReadTimerTimer()
{
    // Marked once; the timer waits for the next whole unread message.
    ReadTimer->stop();
    // The folder may have been closed or emptied between the start of the timer and now.
    if (!Mailbox->isActive() || Mailbox->isEmpty())
        return;
    // Posting the row can report a data change; without this the same message would be parsed and
    // shown again just for its read mark.
    const QScopedValueRollback suspended(PreviewSuspended, true);
    Mailbox->edit();
    Mailbox->fieldByName(QStringLiteral("Read")).setAsBoolean(true);
    Mailbox->post();
    JvDBGrid1->viewport()->update();
}

// Called by the body view for a picture the HTML refers to. Without a message the result is empty.
QByteArray TMainMailForm::ImageRequest(const QString &source) const
{
    return CurrentMessage ? messageshown::pictureOf(*CurrentMessage, source) : QByteArray();
}

int TMainMailForm::FindAttachment(const QString &fileName) const
{
    return CurrentMessage ? CurrentMessage->findAttachment(fileName) : -1;
}

// Asks for a file name for each selected attachment in turn. Cancelling one dialog skips that
// attachment only, while a failed write throws and leaves the remaining ones unsaved.
void TMainMailForm::SaveAttachmentsClick()
{
    for (int i = 0; i < lvMessageParts->topLevelItemCount(); ++i) {
        QTreeWidgetItem *entry = lvMessageParts->topLevelItem(i);
        if (!entry->isSelected())
            continue;
        const int index = FindAttachment(entry->text(0));
        if (index < 0)
            continue;
        const mime::MimePart &part = CurrentMessage->parts().at(index);
        // A copy, so the name chosen in the dialog does not change the part's own name.
        QString fileName = part.fileName;
        if (!Dialogs::saveFile(fileName))
            continue;
        ShowBusy(true);
        QFile file(fileName);
        // A short write counts as a failure too: if 600 of 1000 bytes are written, the sizes
        // differ and the error below is raised.
        const bool written = file.open(QIODevice::WriteOnly) && file.write(part.content) == part.content.size();
        // Ended before the throw, so the window does not stay busy after an error.
        ShowBusy(false);
        if (!written)
            throw std::runtime_error(QStringLiteral("Unable to write to %1: %2").arg(fileName, file.errorString()).toStdString());
    }
}
