// Shows the mail window over a mailbox with messages in several folders and
// saves pictures of it: mail_window_shot <folder for the PNG files>.
// For looking at the window by eye (run under a display or Xvfb).
#include "messaging/MailForm.h"
#include "messaging/MailPrint.h"
#include "messaging/MailViewer.h"
#include "messaging/TabsForm.h"
#include "reports/ReportOutput.h"
#include "tests/messaging/MailSamples.h"
#include "tests/messaging/MailWindowFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QScreen>
#include <QTest>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString out = app.arguments().value(1, QStringLiteral("."));
    MailWindowFixture fx;
    using MailSamples::plainMessage;
    const QByteArray me = fx.user().toUtf8();
    // A picture big enough to see, shown by its Content-ID.
    QImage picture(120, 40, QImage::Format_RGB32);
    picture.fill(QColor(0x2a, 0x5d, 0xb0));
    {
        QPainter p(&picture);
        p.setPen(Qt::white);
        p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("ACME LTD"));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    fx.add(MailSamples::richMessage(png));
    // A message with three attachments, for the viewer's strip.
    QByteArray three = "From: \"Bob Stone\" <bob@example.com>\r\nTo: " + me
                       + "\r\nSubject: Three files\r\nDate: Mon, 02 Mar 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                         "--b\r\nContent-Type: text/plain\r\n\r\nThree files attached.\r\n";
    for (const char *name : {"budget 2026.xlsx", "minutes.pdf", "site plan.png"})
        three += "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\""
                 + QByteArray(name) + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                 + QByteArray(3000, 'x').toBase64() + "\r\n";
    fx.add(three + "--b--\r\n", QStringLiteral("Inbox"), true, true);
    fx.add(plainMessage("\"Bob Stone\" <bob@example.com>", me, "Quarterly figures", "The figures are attached.\r\n"),
           QStringLiteral("Inbox"), true, true);
    fx.add("X-Priority: 5\r\n" + plainMessage("news@example.com", me, "Newsletter: spring offers"));
    fx.add(plainMessage("\"Dora Lane\" <dora@example.com>", me, "Meeting on Friday"), QStringLiteral("Inbox"), false);
    fx.add(plainMessage(me, "carl@example.com", "Draft proposal"), QStringLiteral("Drafts"));
    fx.add(plainMessage(me, "bob@example.com", "Re: Quarterly figures"), QStringLiteral("Sent Items"), true, true);
    fx.add(plainMessage(me, "ann@example.com", "Queued reply"), QStringLiteral("Outbox"));
    fx.add(plainMessage("spam@example.com", me, "You have won"), QStringLiteral("Deleted Items"), true, true);

    // The look a logged-on user has (the navigation pane's blue).
    TolvaVars::GradientStartColor = QColor(0xe3, 0xef, 0xff);
    TolvaVars::GradientEndColor = QColor(0x7b, 0xa4, 0xe0);
    TMainMailForm &w = fx.open();
    w.resize(1024, 768);
    fx.select(QStringLiteral("Inbox"));
    QTest::qWait(300);
    w.grab().save(out + QStringLiteral("/mail-inbox.png"));
    w.pnlAttachments->show();
    QTest::qWait(100);
    w.grab().save(out + QStringLiteral("/mail-attachments.png"));
    fx.select(QStringLiteral("Folders"));
    QTest::qWait(100);
    w.grab().save(out + QStringLiteral("/mail-summary.png"));
    fx.select(QStringLiteral("Sent Items"));
    QTest::qWait(100);
    w.grab().save(out + QStringLiteral("/mail-sent.png"));
    // The message viewer of the Inbox's first row, and the print of it.
    fx.select(QStringLiteral("Inbox"));
    w.Mailbox->first();
    TMailViewer *viewer = w.OpenViewer();
    viewer->resize(700, 520);
    QTest::qWait(300);
    viewer->grab().save(out + QStringLiteral("/mail-viewer.png"));
    if (const std::unique_ptr<mailprint::MailReport> print = w.PrintReport()) {
        bool saved = false;
        reports::renderImages(print->report(), 96, [&](const QImage &page, int) {
            if (!std::exchange(saved, true))
                page.save(out + QStringLiteral("/mail-print.png"));
        });
    }
    delete viewer;
    // The viewer of the message with three attachments.
    if (w.Mailbox->locate(QStringLiteral("SUI"), QStringLiteral("Three files"))) {
        viewer = w.OpenViewer();
        viewer->resize(700, 520);
        QTest::qWait(300);
        viewer->grab().save(out + QStringLiteral("/mail-viewer-attachments.png"));
        delete viewer;
    }
    // The tab-stop dialog in the screen's font and at 14 points.
    for (const int points : {0, 14}) {
        const QFont before = QApplication::font();
        if (points > 0) {
            QFont large = before;
            large.setPointSize(points);
            QApplication::setFont(large);
        }
        {
            TTabsForm tabs;
            tabs.show();
            QTest::qWait(200);
            tabs.grab().save(out + QStringLiteral("/mail-tabs-%1.png").arg(points));
        }
        QApplication::setFont(before);
    }
    return 0;
}
