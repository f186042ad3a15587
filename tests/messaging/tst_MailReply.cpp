// Reply, Reply All and Forward from the mail window: the composer they open
// through composeMail(), its recipients, subject, quoted body and, for
// Forward, the attachments that go along.
#include "messaging/MailEditor.h"
#include "messaging/MailForm.h"
#include "messaging/MimeMessage.h"

#include "engine/Table.h"
#include "widgets/DbGrid.h"
#include "tests/messaging/MailSamples.h"
#include "tests/messaging/MailWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

namespace {

const QByteArray replySample =
    "From: \"Ann Lee\" <ann@example.com>\r\n"
    "To: bob@example.com, carl@example.com, dora@example.com\r\n"
    "Cc: \"Eve E\" <eve@example.com>\r\n"
    "Bcc: fay@example.com\r\n"
    "Subject: Re: Prices\r\n"
    "Date: Mon, 02 Mar 2026 09:00:00 +0000\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=us-ascii\r\n"
    "\r\n"
    "First line\r\n"
    "\r\n"
    "Third line\r\n";

QStringList lines(const QTextDocument *doc)
{
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

QColor colourOf(const QTextDocument *doc, const QString &lineText)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.text() == lineText && b.begin() != b.end())
            return b.begin().fragment().charFormat().foreground().color();
    return {};
}

}

class TestMailReply : public QObject
{
    Q_OBJECT

    std::unique_ptr<MailWindowFixture> fx;
    int plainRow = 0, richRow = 0, headerRow = 0, draftRow = 0;
    QList<MailComposeRequest> requests;

    // Shows a row of the Inbox, clicks a button of the mail window and
    // returns the composer the click opened.
    QPointer<TEditorForm> click(int docNum, QToolButton *button)
    {
        TMainMailForm &w = *fx->window;
        fx->select(QStringLiteral("Inbox"));
        if (!w.Mailbox->locate(QStringLiteral("DocNum"), docNum))
            return nullptr;
        EditorForm = nullptr;
        const qsizetype before = requests.size();
        if (!button->isEnabled())
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        if (requests.size() != before + 1)
            return nullptr;
        return EditorForm;
    }

    static void closeComposer(QPointer<TEditorForm> form)
    {
        if (!form)
            return;
        form->Editor->document()->setModified(false);
        form->close();
        QTRY_VERIFY(form.isNull());
    }

private Q_SLOTS:
    void initTestCase()
    {
        fx = std::make_unique<MailWindowFixture>();
        plainRow = fx->add(replySample);
        richRow = fx->add(MailSamples::richMessage());
        headerRow = fx->add(replySample, QStringLiteral("Inbox"), false);
        draftRow = fx->add(replySample, QStringLiteral("Drafts"));
        fx->open();
        // As the program connects it: every request opens a composer.
        mailComposeHook() = [this](const MailComposeRequest &r) {
            requests << r;
            OpenEditorForm(r);
        };
    }
    void cleanupTestCase()
    {
        mailComposeHook() = nullptr;
        fx.reset();
    }

    // Reply to the sender; Reply All also to the Cc and Bcc lists but not
    // the To list; "Re: " before the subject even when it starts so.
    void replies_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<QString>("bcc");
        QTest::newRow("reply") << false << QString() << QString();
        QTest::newRow("reply all") << true << QStringLiteral("Eve E <eve@example.com>")
                                   << QStringLiteral("fay@example.com");
    }
    void replies()
    {
        QFETCH(bool, all);
        QFETCH(QString, cc);
        QFETCH(QString, bcc);
        TMainMailForm &w = *fx->window;
        QPointer<TEditorForm> form = click(plainRow, all ? w.SpeedButton5 : w.SpeedButton4);
        QVERIFY(form);
        QCOMPARE(form->Edit1->text(), QStringLiteral("Ann Lee <ann@example.com>"));
        QCOMPARE(form->Edit2->text(), cc);
        QCOMPARE(form->Edit3->text(), bcc);
        QCOMPARE(form->Edit4->text(), QStringLiteral("Re: Re: Prices"));
        const QString sent = QLocale().toString(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC).toLocalTime(),
                                                QLocale::ShortFormat);
        const QStringList expected = {QString(), QString(), QStringLiteral("----- Original Message -----"),
                                      QStringLiteral("From: Ann Lee <ann@example.com>"),
                                      QStringLiteral("To: bob@example.com, carl@example.com, dora@example.com"),
                                      QStringLiteral("Sent: ") + sent, QStringLiteral("Subject: Re: Prices"), QString(),
                                      QStringLiteral("> First line"), QStringLiteral("> "), QStringLiteral("> Third line")};
        QCOMPARE(lines(form->Editor->document()), expected);
        // The header block in blue, the separator and the quote in black,
        // and so they go out in the HTML.
        QCOMPARE(colourOf(form->Editor->document(), expected.at(3)), QColor(0, 0, 255));
        QCOMPARE(colourOf(form->Editor->document(), expected.at(6)), QColor(0, 0, 255));
        QCOMPARE(colourOf(form->Editor->document(), expected.at(2)), QColor(Qt::black));
        QCOMPARE(colourOf(form->Editor->document(), expected.at(8)), QColor(Qt::black));
        QVERIFY(form->BodyText().contains(QStringLiteral("#0000ff")));
        QVERIFY(!form->AttachRowShown());
        QVERIFY(!form->IdMsgSend);
        // The quoted body counts as a change: "Modified" shows, and closing
        // the composer untouched asks whether to save it (No closes).
        QVERIFY(form->Editor->document()->isModified());
        QCOMPARE(form->StatusPanel1->text(), QStringLiteral("Modified"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Do you want to save the changes to This message?"));
            form->close();
        }
        QTRY_VERIFY(form.isNull());
    }

    // Forward of a message with a PDF and an inline picture: no recipients,
    // "Fw: " before the subject, the HTML part's text quoted; the composer's
    // message holds both parts, its strip lists only the PDF, and the message
    // built from it carries the PDF's content.
    void forwardKeepsAttachments()
    {
        TMainMailForm &w = *fx->window;
        QPointer<TEditorForm> form = click(richRow, w.SpeedButton6);
        QVERIFY(form);
        QVERIFY(form->Edit1->text().isEmpty());
        QVERIFY(form->Edit2->text().isEmpty());
        QVERIFY(form->Edit3->text().isEmpty());
        QCOMPARE(form->Edit4->text(), QStringLiteral("Fw: Caf\u00e9 plans"));
        const QStringList body = lines(form->Editor->document());
        QVERIFY2(body.contains(QStringLiteral("> Rich words")), qPrintable(body.join(u'|')));
        QVERIFY(body.contains(QStringLiteral("To: bob@example.com, \"Carl, Jr.\" <carl@example.com>")));
        QVERIFY(form->IdMsgSend);
        QVERIFY(form->IdMsgSend->findContentId(QStringLiteral("<logo@acme>")) >= 0);
        QVERIFY(form->IdMsgSend->findAttachment(QStringLiteral("Invoice 12.pdf")) >= 0);
        QVERIFY(form->AttachRowShown());
        const QList<mime::AttachmentEntry> listed = form->Attachments();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().file, QStringLiteral("Invoice 12.pdf"));

        form->Edit1->setText(QStringLiteral("gus@example.com"));
        form->BuildMessage();
        mime::MailMessage built;
        QVERIFY(built.load(form->Built.bytes));
        const int pdf = built.findAttachment(QStringLiteral("Invoice 12.pdf"));
        QVERIFY(pdf >= 0);
        QCOMPARE(built.parts().at(pdf).content, QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
        QCOMPARE(built.subject(), QStringLiteral("Fw: Caf\u00e9 plans"));
        closeComposer(form);
    }

    // Forward of a message without attachments takes over only the quote;
    // a header-only row is answered with the preview's notice as the quote.
    void forwardPlainAndHeaderOnly()
    {
        TMainMailForm &w = *fx->window;
        QPointer<TEditorForm> form = click(plainRow, w.SpeedButton6);
        QVERIFY(form);
        QCOMPARE(form->Edit4->text(), QStringLiteral("Fw: Re: Prices"));
        QVERIFY(!form->IdMsgSend);
        QVERIFY(!form->AttachRowShown());
        QVERIFY(lines(form->Editor->document()).contains(QStringLiteral("> Third line")));
        QVERIFY(form->Editor->document()->isModified());
        closeComposer(form);

        form = click(headerRow, w.SpeedButton4);
        QVERIFY(form);
        QCOMPARE(form->Edit1->text(), QStringLiteral("Ann Lee <ann@example.com>"));
        const QStringList body = lines(form->Editor->document());
        QCOMPARE(body.mid(body.size() - 2),
                 QStringList({QStringLiteral("> Only the headers of this message were retrieved."),
                              QStringLiteral("> To download the message, click the GET MESSAGE button")}));
        closeComposer(form);
    }

    // The keyboard reaches the bar's buttons, which take no focus: with the
    // focus in the message grid, each key opens the composer its button
    // opens. In an outgoing folder the reply keys do nothing, as the
    // buttons are off there.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("cc");
        QTest::newRow("Ctrl+N create") << int(Qt::Key_N) << int(Qt::ControlModifier) << "" << "";
        QTest::newRow("Ctrl+R reply") << int(Qt::Key_R) << int(Qt::ControlModifier) << "Re: Re: Prices" << "";
        QTest::newRow("Ctrl+Shift+R reply all")
            << int(Qt::Key_R) << int(Qt::ControlModifier | Qt::ShiftModifier) << "Re: Re: Prices" << "Eve E <eve@example.com>";
        QTest::newRow("Ctrl+F forward") << int(Qt::Key_F) << int(Qt::ControlModifier) << "Fw: Re: Prices" << "";
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, subject);
        QFETCH(QString, cc);
        TMainMailForm &w = *fx->window;
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        fx->select(QStringLiteral("Inbox"));
        QVERIFY(w.Mailbox->locate(QStringLiteral("DocNum"), plainRow));
        w.JvDBGrid1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.JvDBGrid1));
        EditorForm = nullptr;
        QTest::keyClick(w.JvDBGrid1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QPointer<TEditorForm> form = EditorForm;
        QVERIFY(form);
        QCOMPARE(form->Edit4->text(), subject);
        QCOMPARE(form->Edit2->text(), cc);
        closeComposer(form);

        if (subject.isEmpty())
            return;
        fx->select(QStringLiteral("Drafts"));
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.JvDBGrid1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.JvDBGrid1));
        EditorForm = nullptr;
        QTest::keyClick(w.JvDBGrid1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!EditorForm);
        fx->select(QStringLiteral("Inbox"));
    }

    // An outgoing folder answers nothing: the buttons are off there.
    void notFromOutgoingFolders()
    {
        TMainMailForm &w = *fx->window;
        fx->select(QStringLiteral("Drafts"));
        QVERIFY(!w.Mailbox->isEmpty());
        for (QToolButton *b : {w.SpeedButton4, w.SpeedButton5, w.SpeedButton6})
            QVERIFY(!b->isEnabled());
        fx->select(QStringLiteral("Inbox"));
        for (QToolButton *b : {w.SpeedButton4, w.SpeedButton5, w.SpeedButton6})
            QVERIFY(b->isEnabled());
    }
};

VANTORELL_TEST(TestMailReply)
#include "tst_MailReply.moc"
