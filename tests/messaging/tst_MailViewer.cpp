// The message viewer over the mail window's current row: what it shows of a
// message, stepping and deleting with the keys, saving attachments under
// safe names only, forwarding as an attachment, and the mail window's
// reference to it once it is gone.
#include "messaging/MailCompose.h"
#include "messaging/MailHeaderPanel.h"
#include "messaging/MailViewer.h"
#include "tests/messaging/MailSamples.h"
#include "tests/messaging/MailWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "widgets/DbGrid.h"
#include "widgets/RichEditAdapter.h"

namespace {

struct Attachment {
    QByteArray fileNameParameter;   // as written in the header ("filename=...")
    QByteArray disposition = "attachment";
    QByteArray content;
};

// A message with a plain body and the attachments.
QByteArray withAttachments(const QByteArray &subject, const QList<Attachment> &attachments)
{
    QByteArray m = "From: ann@example.com\r\nTo: ann@example.com\r\nSubject: " + subject
                   + "\r\nDate: Mon, 02 Mar 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                     "--b\r\nContent-Type: text/plain\r\n\r\nSee attached\r\n";
    for (const Attachment &a : attachments)
        m += "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: " + a.disposition + "; "
             + a.fileNameParameter + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + a.content.toBase64()
             + "\r\n";
    return m + "--b--\r\n";
}

QByteArray readAll(const QString &fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The mail window on the Inbox with a viewer opened by Return on the grid.
struct ViewerFixture : MailWindowFixture {
    TMainMailForm &w;
    explicit ViewerFixture(const QList<QByteArray> &messages) : w(openWith(messages)) {}

    TMainMailForm &openWith(const QList<QByteArray> &messages)
    {
        for (const QByteArray &m : messages)
            add(m);
        TMainMailForm &form = open();
        select(QStringLiteral("Inbox"));
        return form;
    }
    TMailViewer *openViewer()
    {
        w.activateWindow();
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the mail window was not activated");
        w.JvDBGrid1->setFocus();
        QTest::keyClick(w.JvDBGrid1, Qt::Key_Return);
        TMailViewer *v = MailViewer.data();
        if (v && !QTest::qWaitForWindowActive(v))
            qWarning("the viewer was not activated");
        return v;
    }
    // The subjects of the Inbox rows in the grid's order.
    QStringList order()
    {
        QStringList out;
        engine::Table &m = *w.Mailbox;
        m.first();
        for (; !m.eof(); m.next())
            out << m.fieldByName(QStringLiteral("SUI")).asString();
        m.first();
        return out;
    }
};

}

class TestMailViewer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Alt+Right and Alt+Left step through the folder's rows and stop at its
    // ends; Ctrl+D files the row in Deleted Items and shows the row that
    // becomes current.
    void stepsAndDeletesWithTheKeys()
    {
        ViewerFixture fx({MailSamples::plainMessage("a@x.com", "ann@example.com", "one", "first body\r\n"),
                          MailSamples::plainMessage("b@x.com", "ann@example.com", "two", "second body\r\n"),
                          MailSamples::plainMessage("c@x.com", "ann@example.com", "three", "third body\r\n")});
        const QStringList order = fx.order();
        TMailViewer *v = fx.openViewer();
        QVERIFY(v);
        const QHash<QString, QString> bodies{{"one", "first body"}, {"two", "second body"}, {"three", "third body"}};
        const auto shows = [&](int row) {
            return v->windowTitle() == order[row] && v->bodyText().startsWith(bodies.value(order[row]));
        };
        QVERIFY(shows(0));
        const struct {
            Qt::Key key;
            int row;
        } steps[] = {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2}, {Qt::Key_Right, 2},
                     {Qt::Key_Left, 1},  {Qt::Key_Left, 0},  {Qt::Key_Left, 0}};
        for (const auto &s : steps) {
            QTest::keyClick(v->htmlLite2, s.key, Qt::AltModifier);
            QVERIFY2(shows(s.row), qPrintable(v->windowTitle()));
        }
        QTest::keyClick(v->htmlLite2, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(fx.w.Mailbox->recordCount(), 2);
        QCOMPARE(v->windowTitle(), fx.w.Mailbox->fieldByName(QStringLiteral("SUI")).asString());
        QVERIFY(v->windowTitle() != order[0]);
        engine::Table deleted(fx.db(), mailbox::TableName);
        deleted.open();
        QVERIFY(deleted.locate(QStringLiteral("Folder"), QStringLiteral("Deleted Items")));
        QCOMPARE(deleted.fieldByName(QStringLiteral("SUI")).asString(), order[0]);
        delete v;
    }

    // The body is the last text part (HTML rendered); the attachments are
    // listed with their size text, inline ones (exactly "inline") left out.
    void showsBodyAndAttachments_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("bodyStart");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("whole");
        QTest::newRow("plain then HTML: the HTML shows")
            << MailSamples::richMessage() << QStringLiteral("Rich words") << true
            << QStringList{QStringLiteral("Invoice 12.pdf (15 bytes)")} << true;
        QTest::newRow("sizes at the unit bounds, Inline listed")
            << withAttachments("sizes", {{"filename=\"b.bin\"", "attachment", QByteArray(1023, 'x')},
                                          {"filename=\"k.bin\"", "attachment", QByteArray(1024, 'x')},
                                          {"filename=\"m.bin\"", "attachment", QByteArray(1048576, 'x')},
                                          {"filename=\"i.bin\"", "inline", "hidden"},
                                          {"filename=\"j.bin\"", "Inline", "shown"}})
            << QStringLiteral("See attached") << false
            << QStringList{QStringLiteral("b.bin (1023 bytes)"), QStringLiteral("k.bin (1.00 KB)"),
                           QStringLiteral("m.bin (1.00 MB)"), QStringLiteral("j.bin (5 bytes)")}
            << true;
        QTest::newRow("headers only")
            << MailSamples::plainMessage("a@x.com", "ann@example.com", "bare")
            << QStringLiteral("Only the headers of this message were retrieved.") << false << QStringList() << false;
    }
    void showsBodyAndAttachments()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, bodyStart);
        QFETCH(bool, html);
        QFETCH(QStringList, listed);
        QFETCH(bool, whole);
        MailWindowFixture fx;
        fx.add(message, QStringLiteral("Inbox"), whole);
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        TMailViewer *v = w.OpenViewer();
        QVERIFY(v);
        QVERIFY2(v->bodyText().startsWith(bodyStart), qPrintable(v->bodyText()));
        QCOMPARE(v->bodyIsHtml(), html);
        QStringList shown;
        for (int i = 0; i < v->AttachList->topLevelItemCount(); ++i)
            shown << v->AttachList->topLevelItem(i)->text(0);
        QCOMPARE(shown, listed);
        QCOMPARE(v->AttachList->isVisibleTo(v), !listed.isEmpty());
        // Every attachment in sight at once, none scrolled away; the body
        // still starts below the header.
        QVERIFY(QTest::qWaitForWindowExposed(v));
        const QRect strip = v->AttachList->viewport()->rect();
        for (int i = 0; i < v->AttachList->topLevelItemCount(); ++i) {
            const QRect entry = v->AttachList->visualItemRect(v->AttachList->topLevelItem(i));
            QVERIFY2(!entry.isEmpty() && strip.contains(entry), qPrintable(shown.at(i)));
        }
        if (!listed.isEmpty())
            QVERIFY(v->vPanel4->geometry().contains(v->AttachList->geometry().translated(v->vPanel4->pos())));
        QVERIFY(v->htmlLite2->geometry().top() >= v->vPanel4->geometry().bottom());
        delete v;
    }

    // Find is the composer's find dialog without whole words: Match case
    // finds only the text in that case, from the caret on; no hit leaves
    // the selection where it was, with no message; F3 finds the next.
    void findsWithMatchCase()
    {
        MailWindowFixture fx;
        fx.add(MailSamples::plainMessage("a@x.com", "ann@example.com", "words", "alpha Alpha beta ALPHA alpha\r\n"));
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        const std::unique_ptr<TMailViewer> v(w.OpenViewer());
        QVERIFY(v);
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        const auto selectionStart = [&] { return v->htmlLite2->textCursor().selectionStart(); };
        ScriptedDialogs none;   // no box at all
        v->EditFindItem->trigger();
        TextFindDialog *find = v->FindDialog1;
        QVERIFY(find && find->isVisible());
        QVERIFY(!find->WholeWord);
        QVERIFY(!find->findChild<QCheckBox *>(QStringLiteral("WholeWord")));
        QTest::keyClicks(find->FindText, QStringLiteral("alpha"));
        find->MatchCase->setChecked(true);
        find->FindNextButton->click();
        QCOMPARE(selectionStart(), 0);
        find->FindNextButton->click();
        QCOMPARE(selectionStart(), 23);
        find->FindNextButton->click();   // no later hit
        QCOMPARE(selectionStart(), 23);
        QCOMPARE(v->htmlLite2->textCursor().selectedText(), QStringLiteral("alpha"));
        find->close();
        // Without Match case, F3 goes on from the caret in any case.
        v->htmlLite2->moveCursor(QTextCursor::Start);
        v->EditFindItem->trigger();
        QCOMPARE(find->FindText->text(), QStringLiteral("alpha"));
        find->MatchCase->setChecked(false);
        find->FindNextButton->click();
        QCOMPARE(selectionStart(), 0);
        v->EditFindNextItem->trigger();
        QCOMPARE(selectionStart(), 6);
        QCOMPARE(v->htmlLite2->textCursor().selectedText(), QStringLiteral("Alpha"));
    }

    // The mail window decoding a row with attachments shows its notice in
    // the viewer only meanwhile: the viewer's message shows again after it.
    void bodyShowsAgainAfterTheMailWindowDecodes()
    {
        MailWindowFixture fx;
        fx.add(MailSamples::richMessage());
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        const std::unique_ptr<TMailViewer> v(w.OpenViewer());
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        w.Mailbox->refresh();
        QTest::qWait(100);
        QVERIFY2(v->bodyText().startsWith(QStringLiteral("Rich words")), qPrintable(v->bodyText()));
        QVERIFY(v->bodyIsHtml());
    }

    // Save Attachments writes each listed attachment into the folder chosen,
    // under its bare name only (no folder, "..", control character), and
    // replaces a file there only when the user says so.
    void savesAttachmentsUnderSafeNames_data()
    {
        QTest::addColumn<int>("replace");   // -1: no file there, else the answer mrYes / mrNo
        QTest::newRow("new files") << -1;
        QTest::newRow("existing file kept") << int(mrNo);
        QTest::newRow("existing file replaced") << int(mrYes);
    }
    void savesAttachmentsUnderSafeNames()
    {
        QFETCH(int, replace);
        MailWindowFixture fx;
        fx.add(withAttachments("files", {{"filename=\"../../escape.txt\"", "attachment", "one"},
                                         {"filename=\"..\"", "attachment", "two"},
                                         {"filename*=utf-8''con%01trol.txt", "attachment", "three"}}));
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        const std::unique_ptr<TMailViewer> v(w.OpenViewer());
        QTemporaryDir outer;
        const QString chosen = outer.filePath(QStringLiteral("a/b"));
        QVERIFY(QDir().mkpath(chosen));
        const QString existing = QDir(chosen).filePath(QStringLiteral("escape.txt"));
        if (replace >= 0) {
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        {
            ScriptedDialogs dialogs;
            dialogs.chooseFolder(chosen);
            if (replace >= 0)
                dialogs.message(mtConfirmation, ModalResult(replace)).textContains(QStringLiteral("escape.txt"));
            v->SaveAttachments1Click();
        }
        QStringList written = QDir(chosen).entryList(QDir::Files);
        written.sort();
        QCOMPARE(written, (QStringList{"attachment", "control.txt", "escape.txt"}));
        QCOMPARE(readAll(existing), QByteArray(replace == int(mrNo) ? "old" : "one"));
        QCOMPARE(readAll(QDir(chosen).filePath(QStringLiteral("attachment"))), QByteArray("two"));
        QCOMPARE(readAll(QDir(chosen).filePath(QStringLiteral("control.txt"))), QByteArray("three"));
        QCOMPARE(QDir(outer.path()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(outer.filePath(QStringLiteral("a"))).entryList(QDir::Files), QStringList());
    }

    // Forward as Attachment: the composer gets the message as a ".eml" file
    // of a private folder under a safe name; a second forward of the same
    // message gets a file of its own, the first one kept; the viewer closes.
    void forwardsAsAttachment()
    {
        MailWindowFixture fx;
        const QByteArray message = MailSamples::plainMessage("a@x.com", "ann@example.com", "../Plans: Q1");
        fx.add(message);
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        QList<MailComposeRequest> requests;
        mailComposeHook() = [&](const MailComposeRequest &r) { requests << r; };
        for (int i = 0; i < 2; ++i) {
            QPointer<TMailViewer> v = w.OpenViewer();
            v->Forwardasattachment1Click();
            QTRY_VERIFY(!v);
        }
        mailComposeHook() = {};
        QCOMPARE(requests.size(), 2);
        QStringList files;
        for (const MailComposeRequest &r : requests) {
            QCOMPARE(r.attachments.size(), 1);
            QVERIFY(r.to.isEmpty() && r.subject.isEmpty());
            files << r.attachments.first();
        }
        QVERIFY(files[0] != files[1]);
        for (const QString &f : files) {
            QCOMPARE(QFileInfo(f).fileName(), QStringLiteral("Plans: Q1.eml"));
            QVERIFY(!f.startsWith(fx.dir()));
            QCOMPARE(readAll(f), message);
        }
    }

    // A viewer once closed is forgotten: the mail window moving to a row
    // with attachments (which writes to the open viewer) and a new viewer
    // work as if none had been opened.
    void closedViewerIsForgotten()
    {
        MailWindowFixture fx;
        fx.add(MailSamples::plainMessage("a@x.com", "ann@example.com", "plain"));
        fx.add(MailSamples::richMessage());
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        QPointer<TMailViewer> v = w.OpenViewer();
        QCOMPARE(MailViewer.data(), v.data());
        QVERIFY(QTest::qWaitForWindowActive(v));
        QTest::keyClick(v->htmlLite2, Qt::Key_X, Qt::AltModifier);
        QTRY_VERIFY(!v);
        QVERIFY(!MailViewer);
        for (engine::Table &m = *w.Mailbox; !m.eof(); m.next())
            QCoreApplication::processEvents();
        const std::unique_ptr<TMailViewer> next(w.OpenViewer());
        QVERIFY(next);
    }
};

VANTORELL_TEST(TestMailViewer)
#include "tst_MailViewer.moc"
