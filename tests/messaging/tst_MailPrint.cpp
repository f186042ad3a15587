// The print of the mail window's current message, written as PDF and read
// back with pdftotext: the header block, the date by the folder, the body.
#include "messaging/MailPrint.h"
#include "reports/ReportOutput.h"
#include "tests/messaging/MailSamples.h"
#include "tests/messaging/MailWindowFixture.h"
#include "tests/reports/ReportTestSupport.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include "messaging/MailViewer.h"

#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QToolButton>

#include <QLocale>
#include <QTemporaryDir>

namespace {

QByteArray htmlOnly()
{
    // There is no plain alternative here, so the printed text has to come out of the markup. The
    // tags around one word split the phrase, and "Rendered text only" is found only once they are
    // gone.
    return "From: Ann Lee <ann@example.com>\r\nTo: bob@example.com\r\nSubject: Markup\r\n"
           "Date: Mon, 02 Mar 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\nContent-Type: text/html\r\n\r\n"
           "<html><body><p>Rendered <b>text</b> only</p></body></html>\r\n";
}

QByteArray longBody()
{
    // The lines are numbered so that the first and the last can both be looked for, which shows
    // that the text runs on to the last page and is not cut at the end of the first.
    QByteArray body;
    for (int i = 1; i <= 120; ++i)
        body += "Line number " + QByteArray::number(i) + " of the long message\r\n";
    return MailSamples::plainMessage("ann@example.com", "bob@example.com", "Long one", body);
}

}

class TestMailPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsHeaderBlockAndBody_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("inOut");
        // This picks the field of the row from which the expected date is read, while inOut holds
        // the label printed before it.
        QTest::addColumn<bool>("receivedDate");   // else the sent date
        QTest::addColumn<QStringList>("body");
        QTest::addColumn<int>("pages");
        // This row and the next print the same message and differ only in the folder, so the
        // change of label and date can come from the folder alone.
        QTest::newRow("Inbox: received")
            << QStringLiteral("Inbox") << MailSamples::plainMessage("ann@example.com", "bob@example.com", "Hi there", "Hello Bob\r\n")
            << QStringLiteral("Received:") << true << QStringList{"Hello Bob"} << 1;
        QTest::newRow("Sent Items: sent")
            << QStringLiteral("Sent Items") << MailSamples::plainMessage("ann@example.com", "bob@example.com", "Hi there", "Hello Bob\r\n")
            << QStringLiteral("Sent:") << false << QStringList{"Hello Bob"} << 1;
        QTest::newRow("the plain part of a rich message")
            << QStringLiteral("Inbox") << MailSamples::richMessage() << QStringLiteral("Received:") << true
            << QStringList{"Plain words"} << 1;
        QTest::newRow("an HTML-only message prints its text")
            << QStringLiteral("Inbox") << htmlOnly() << QStringLiteral("Received:") << true
            << QStringList{"Rendered text only"} << 1;
        QTest::newRow("a long body goes on over the pages")
            << QStringLiteral("Inbox") << longBody() << QStringLiteral("Received:") << true
            << QStringList{"Line number 1 of the long message", "Line number 120 of the long message"} << 3;
    }
    void printsHeaderBlockAndBody()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, message);
        QFETCH(QString, inOut);
        QFETCH(bool, receivedDate);
        QFETCH(QStringList, body);
        QFETCH(int, pages);
        MailWindowFixture fx;
        TolvaVars::UserFullName = QStringLiteral("Ann Lee");
        fx.add(message, folder);
        TMainMailForm &w = fx.open();
        fx.select(folder);
        // PrintReport takes no argument and works on the window's current message, so the folder
        // has to be selected first. The same message is read again below through currentMessage()
        // for the expected header lines.
        const std::unique_ptr<mailprint::MailReport> print = w.PrintReport();
        QVERIFY(print);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("mail.pdf"));
        reports::writePdf(print->report(), pdf);
        // The page count is checked before the text is read, because the loop below uses the
        // expected number as its upper bound.
        QCOMPARE(ReportTest::pdfPages(pdf), pages);
        QString text;
        for (int p = 1; p <= pages; ++p)
            text += ReportTest::pdfText(pdf, p);
        // Line breaks and runs of white space become single blanks, so a phrase that the layout
        // wrapped still matches. The expected strings go through the same step before they are
        // compared.
        text = text.simplified();
        const mime::MailMessage *m = w.currentMessage();
        // The date comes from the stored row and is formatted with the default locale, so the
        // expected text follows the machine's settings. For an Inbox message it reads "Received: "
        // and then the Received field in short form.
        const QDateTime date = w.Mailbox->fieldByName(receivedDate ? QStringLiteral("Received") : QStringLiteral("Sent"))
                                   .asDateTime();
        // The last entry is the page number with the total, "1 of 3" for the long message, so the
        // total has to be known by the time the first page is drawn.
        const QStringList expected{QStringLiteral("Ann Lee"), QStringLiteral("From: ") + m->fromText(),
                                   QStringLiteral("To: ") + m->toText(), QStringLiteral("Subject: ") + m->subject(),
                                   inOut + u' ' + QLocale().toString(date, QLocale::ShortFormat),
                                   QStringLiteral("1 of %1").arg(pages)};
        for (const QString &e : expected + body)
            QVERIFY2(text.contains(e.simplified()), qPrintable(e + QStringLiteral(" not in: ") + text.left(600)));
        // A tag in the text would mean that HTML source was printed in place of its words.
        QVERIFY(!text.contains(QStringLiteral("<b>")));
        TolvaVars::UserFullName.clear();
    }

    // Print, from the mail window's button and from the viewer's, goes
    // through the print dialog (no preview) onto the printer chosen there;
    // cancelled, nothing is printed. In Deleted Items the date is labelled
    // "Sent:" for a fetched row (its POP3 number stored, zero too) and
    // "Received:" for one composed here (no number).
    void printsThroughThePrintDialog_data()
    {
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("fromViewer");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("inOut");
        QTest::newRow("window: a fetched row") << true << false << true << QStringLiteral("Sent:");
        QTest::newRow("viewer: a row composed here") << false << true << true << QStringLiteral("Received:");
        // The label is left empty because a cancelled run returns before it is used.
        QTest::newRow("window: cancelled") << true << false << false << QString();
    }
    void printsThroughThePrintDialog()
    {
        QFETCH(bool, fetched);
        QFETCH(bool, fromViewer);
        QFETCH(bool, confirmed);
        QFETCH(QString, inOut);
        MailWindowFixture fx;
        TolvaVars::UserFullName = QStringLiteral("Ann Lee");
        // The name is global and would reach later tests; the guard clears it on every return,
        // including the early one after a cancelled dialog.
        const auto forget = qScopeGuard([] { TolvaVars::UserFullName.clear(); });
        const QString folder = QStringLiteral("Deleted Items");
        const int docNum = fx.add(
            MailSamples::plainMessage("ann@example.com", "bob@example.com", "Filed away", "Deleted words\r\n"), folder);
        // Clearing the field makes it null, which is not the same as zero: a stored zero still
        // counts as fetched. The change is posted before the window is opened, so the window meets
        // the row as one composed here.
        if (!fetched) {
            engine::Table t(fx.db(), mailbox::TableName);
            t.open();
            QVERIFY(t.locate(QStringLiteral("DocNum"), docNum));
            t.edit();
            t.fieldByName(QStringLiteral("PopIndex")).clear();
            t.post();
        }
        TMainMailForm &w = fx.open();
        fx.select(folder);
        // A click on a disabled button does nothing, so this is checked first to keep a missing
        // dialog from being blamed on the printing.
        QVERIFY(w.SpeedButton8->isEnabled());
        std::unique_ptr<TMailViewer> viewer;
        // The pointer owns the viewer and is declared after the fixture, so the viewer is
        // destroyed before the window it was opened from.
        if (fromViewer) {
            viewer.reset(w.OpenViewer());
            QVERIFY(viewer);
        }
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
        {
            // The answer to the dialog must be in place before the click, since a modal dialog
            // holds up the click until it is closed.
            ScriptedDialogs dialogs;
            dialogs.modal<QPrintDialog>([&](QPrintDialog &shown) {
                if (!confirmed)
                    return ModalResult(mrCancel);
                // Output is turned to a PDF file on the dialog's own printer, and before the
                // dialog is accepted, so the job that follows writes where the test can read it.
                // As done() has closed the dialog already, mrNone is returned in place of a
                // button's result.
                shown.printer()->setOutputFormat(QPrinter::PdfFormat);
                shown.printer()->setOutputFileName(pdf);
                shown.done(QDialog::Accepted);
                return ModalResult(mrNone);
            });
            QTest::mouseClick(fromViewer ? viewer->SpeedButton4 : w.SpeedButton8, Qt::LeftButton);
        }
        QCOMPARE(QFileInfo::exists(pdf), confirmed);
        if (!confirmed)
            return;
        const QString text = ReportTest::pdfText(pdf, 1).simplified();
        const QDateTime sent = w.Mailbox->fieldByName(QStringLiteral("Sent")).asDateTime();
        // The Sent field is expected under both labels, so in Deleted Items a row composed here
        // prints "Received:" followed by its sent date. Only the label depends on the stored POP3
        // number.
        for (const QString &e : {QStringLiteral("Filed away"), QStringLiteral("Deleted words"),
                                 inOut + u' ' + QLocale().toString(sent, QLocale::ShortFormat)})
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in: ") + text.left(600)));
    }
};

VANTORELL_TEST(TestMailPrint)
#include "tst_MailPrint.moc"
