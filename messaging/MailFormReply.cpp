// The mail window's Reply, Reply All and Forward (a composer request made
// from the current message and the text its preview shows), its Print and
// its message viewer and its mail-account dialog.
#include "messaging/EmailAccount.h"
#include "messaging/MailEditor.h"
#include "messaging/MailForm.h"
#include "messaging/MailReply.h"
#include "messaging/MailTransfer.h"
#include "messaging/MimeMessage.h"

#include "messaging/MailFolderTree.h"
#include "messaging/MailPrint.h"
#include "messaging/MailViewer.h"

#include "core/TolvaVars.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "reports/ReportPreview.h"

#include <QTreeWidget>

void composeFromMail(const MailComposeRequest &request)
{
    // The program connects the opener at start-up; a window used on its own
    // opens the composer itself.
    if (mailComposeHook())
        composeMail(request);
    else
        OpenEditorForm(request);
}

void TMainMailForm::ReplyClick(bool toAll)
{
    if (!CurrentMessage || !Mailbox->isActive() || Mailbox->isEmpty())
        return;
    composeFromMail(mailreply::replyRequest(*CurrentMessage, htmlLite1->toPlainText(), toAll));
}

void TMainMailForm::ForwardClick()
{
    if (!CurrentMessage || !Mailbox->isActive() || Mailbox->isEmpty())
        return;
    composeFromMail(mailreply::forwardRequest(*CurrentMessage, htmlLite1->toPlainText(),
                                      lvMessageParts->topLevelItemCount() > 0));
}

std::unique_ptr<mailprint::MailReport> TMainMailForm::PrintReport() const
{
    if (!CurrentMessage || !Mailbox->isActive() || Mailbox->isEmpty())
        return nullptr;
    mailprint::RowValues row;
    row.folderKind = kindOf(FolderTree->currentItem());
    row.sent = Mailbox->fieldByName(QStringLiteral("Sent")).asDateTime();
    row.received = Mailbox->fieldByName(QStringLiteral("Received")).asDateTime();
    row.popIndexSet = !Mailbox->fieldByName(QStringLiteral("PopIndex")).isNull();
    return std::make_unique<mailprint::MailReport>(
        mailprint::valuesOf(*CurrentMessage, row, TolvaVars::UserFullName));
}

void TMainMailForm::SpeedButton8Click()
{
    // Straight to the printer through the print dialog (printer, pages,
    // copies); no preview.
    const std::unique_ptr<mailprint::MailReport> print = PrintReport();
    if (print)
        reports::printReport(print->report(), true, this);
}

TMailViewer *TMainMailForm::OpenViewer()
{
    if (!Mailbox->isActive() || Mailbox->isEmpty())
        return nullptr;
    auto *viewer = new TMailViewer(this);
    MailViewer = viewer;
    if (ShowViewer) {
        ShowViewer(viewer);
    } else {
        // A window of its own goes with this one.
        connect(this, &QObject::destroyed, viewer, [viewer] { delete viewer; });
        viewer->show();
    }
    return viewer;
}

void TMainMailForm::SpeedButton2Click()
{
    mailtransfer::setChecking(false);
    try {
        TEmailAccount dialog(this);
        Dialogs::showModal(dialog);
    } catch (...) {
        mailtransfer::setChecking(true);
        throw;
    }
    mailtransfer::setChecking(true);
}
