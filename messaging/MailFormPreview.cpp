// The mail window's preview of the current row: the header values, the body
// (HTML or plain text) with the message's own pictures, the attachments and
// their saving, the size text and the read marking.
#include "messaging/Logging.h"
#include "messaging/MailBoxViews.h"
#include "messaging/MailForm.h"
#include "messaging/MailIcons.h"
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

namespace {

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

}

QWidget *TMainMailForm::buildPreview()
{
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *v = new QVBoxLayout(pnlBottom);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    Panel4 = new GradientPanel(pnlBottom);
    Panel4->setObjectName(QStringLiteral("JvGradient2"));
    Panel4->setFixedHeight(70);
    auto *grid = new QGridLayout(Panel4);
    grid->setContentsMargins(6, 3, 6, 3);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(1);
    const auto value = [&](const char *name) {
        auto *l = new QLabel(Panel4);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return l;
    };
    DateValue = value("DateValue");
    FromValue = value("FromValue");
    ToValue = value("ToValue");
    SubjectValue = value("SubjectValue");
    PriorityValue = value("PriorityValue");
    OrganisationValue = value("OrganisationValue");
    CcValue = value("CcValue");
    const char *leftCaptions[] = {"Date:", "From:", "To:", "Subject:"};
    QLabel *leftValues[] = {DateValue, FromValue, ToValue, SubjectValue};
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(boldLabel(QString::fromLatin1(leftCaptions[r]), Panel4), r, 0);
        grid->addWidget(leftValues[r], r, 1);
    }
    const char *rightCaptions[] = {"Priority:", "Organization:", "Cc:"};
    QLabel *rightValues[] = {PriorityValue, OrganisationValue, CcValue};
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(boldLabel(QString::fromLatin1(rightCaptions[r]), Panel4), r, 2);
        grid->addWidget(rightValues[r], r, 3);
    }
    ShowAttmt = new QToolButton(Panel4);
    ShowAttmt->setObjectName(QStringLiteral("ShowAttmt"));
    ShowAttmt->setIcon(MailIcons::icon(MailIcons::PaperClip));
    ShowAttmt->setToolTip(QStringLiteral("Save selected attachment as a file"));
    ShowAttmt->setAutoRaise(true);
    ShowAttmt->hide();
    grid->addWidget(ShowAttmt, 3, 3, Qt::AlignRight | Qt::AlignBottom);
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 2);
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
    ShowHeaderValues();
    if (!PreviewSuspended)
        ShowPreview();
}

void TMainMailForm::ShowHeaderValues()
{
    const bool row = Mailbox->isActive() && !Mailbox->isEmpty();
    const auto text = [&](const char *name) {
        return row ? Mailbox->fieldByName(QString::fromLatin1(name)).displayText() : QString();
    };
    DateValue->setText(text("Received"));
    FromValue->setText(text("From"));
    ToValue->setText(text("To"));
    SubjectValue->setText(text("Subject"));
    PriorityValue->setText(text("Priority"));
    OrganisationValue->setText(text("Organisation"));
    CcValue->setText(text("CC"));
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

void TMainMailForm::ShowPreview()
{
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
            JvDBGrid1->viewport()->repaint();
            ShowBusy(true);
        }
        auto message = std::make_unique<mime::MailMessage>();
        message->load(Mailbox->fieldByName(QStringLiteral("Message")).asBytes());
        CurrentMessage = std::move(message);
        if (ati)
            ShowBusy(false);
    }
    lvMessageParts->clear();
    const mime::MailMessage &m = *CurrentMessage;
    const qint64 size = Mailbox->fieldByName(QStringLiteral("Size")).asLargeInt();
    if (Mailbox->fieldByName(QStringLiteral("Retrrieved")).asBoolean()) {
        ShowStatus(QStringLiteral("Decoding attachments (%1)").arg(m.partCount()));
        if (m.partCount() == 0) {
            ShowBody(m.body(), m.contentType().compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0);
        } else {
            for (const mime::MimePart &p : m.parts()) {
                if (p.kind == mime::PartKind::Attachment && p.disposition != QLatin1String("inline")) {
                    ShowAttmt->show();
                    auto *entry = new QTreeWidgetItem(lvMessageParts, QStringList{p.fileName, p.contentType});
                    entry->setIcon(0, MailIcons::icon(MailIcons::PaperClip));
                } else if (p.kind == mime::PartKind::Text) {
                    // The last text part shows.
                    ShowBody(p.text, p.contentType == QLatin1String("text/html"));
                }
            }
        }
        ShowStatus(mailbox::sizeText(size));
        GetBody->setEnabled(false);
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
    if (!Mailbox->isActive() || Mailbox->isEmpty())
        return;
    const QScopedValueRollback suspended(PreviewSuspended, true);
    Mailbox->edit();
    Mailbox->fieldByName(QStringLiteral("Read")).setAsBoolean(true);
    Mailbox->post();
    JvDBGrid1->viewport()->update();
}

QByteArray TMainMailForm::ImageRequest(const QString &source) const
{
    if (!CurrentMessage)
        return QByteArray();
    const QString id = (QLatin1Char('<') + source.mid(4) + QLatin1Char('>')).toLower();
    for (const mime::MimePart &p : CurrentMessage->parts())
        if (p.kind == mime::PartKind::Attachment && p.contentId.toLower() == id)
            return p.content;
    return QByteArray();
}

int TMainMailForm::FindAttachment(const QString &fileName) const
{
    return CurrentMessage ? CurrentMessage->findAttachment(fileName) : -1;
}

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
        QString fileName = part.fileName;
        if (!Dialogs::saveFile(fileName))
            continue;
        ShowBusy(true);
        QFile file(fileName);
        const bool written = file.open(QIODevice::WriteOnly) && file.write(part.content) == part.content.size();
        ShowBusy(false);
        if (!written)
            throw std::runtime_error(QStringLiteral("Unable to write to %1: %2").arg(fileName, file.errorString()).toStdString());
    }
}
