// A message written with the formatting bar, the ruler and the dialogs,
// stored, opened again and sent through the test mail servers: what
// arrives, read with Python's email package, carries the formatting.
#include "messaging/EditorRuler.h"
#include "messaging/MailBoxTable.h"
#include "messaging/MailEditor.h"
#include "messaging/MimeMessage.h"
#include "messaging/TabsForm.h"

#include "engine/Field.h"
#include "engine/Table.h"
#include "tests/mailnet/MailTestServer.h"
#include "tests/messaging/MailWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/RichEditAdapter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

namespace {

// What the test compares for a paragraph. The defaulted equality covers every field, so the tab
// stops must match in number and order as well as in position, alignment and leader.
struct Shape {
    QString text;
    int alignment = 0;
    int numbering = 0;
    QList<RichTabStop> tabs;
    // Looks at the first character alone: "Important offers" counts as bold here although its
    // second word is plain.
    bool firstCharBold = false;
    friend bool operator==(const Shape &, const Shape &) = default;
};

// Each paragraph of the text with what the composer reads of it.
QList<Shape> shapeOf(TEditorForm &form)
{
    QList<Shape> out;
    QTextDocument *doc = form.Editor->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        // The adapter reads the paragraph at the caret, so the caret has to visit each block
        // first. It is left in the last paragraph, which is why this runs only after the typing is
        // done.
        form.Editor->setTextCursor(QTextCursor(b));
        const RichParagraph p = form.Adapter->paragraph();
        out << Shape{b.text(), p.alignment, p.numbering, p.tabs, c.charFormat().fontWeight() >= QFont::Bold};
    }
    return out;
}

// QCOMPARE finds this overload by the argument's type and prints it on a mismatch; Qt Test
// releases the result with delete[], hence qstrdup. The centred heading prints as [Price list a2
// n0 b0 t], and a tab stop as 144/3/1.
char *toString(const Shape &s)
{
    QStringList tabs;
    for (const RichTabStop &t : s.tabs)
        tabs << QStringLiteral("%1/%2/%3").arg(t.position).arg(t.alignment).arg(t.leader);
    return qstrdup(qPrintable(QStringLiteral("[%1 a%2 n%3 b%4 t%5]")
                                  .arg(s.text)
                                  .arg(s.alignment)
                                  .arg(s.numbering)
                                  .arg(s.firstCharBold)
                                  .arg(tabs.join(u','))));
}

}

// The temporary directory belongs to the test object, so the picture and the received message last
// until that object is destroyed.
class TestEditorRichMessage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Qt Test runs this after the test function even when it failed or was skipped, so the server
    // name and the hooks do not outlast it.
    void cleanup()
    {
        TolvaVars::CompanyMailServer.clear();
        EditorHooks = {};
    }

    void writtenStoredReopenedSent()
    {
        // Both skips come before any global setting is changed or a window opened.
        if (!MailTestServer::configured())
            QSKIP(qPrintable(MailTestServer::skipReason()));
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        QVERIFY(m_dir.isValid());
        MailWindowFixture box(MailTestServer::address(QStringLiteral("dave")));
        TolvaVars::UserFullName = QStringLiteral("Dave Dee");
        TolvaVars::CompanyMailServer = MailTestServer::host();
        TolvaVars::UserSMTPPort = MailTestServer::submissionPort();
        TolvaVars::UserSMTPAuth = true;
        TolvaVars::UserSMTPUserName = QStringLiteral("dave");
        TolvaVars::UserSMTPPassword = MailTestServer::password();
        // Exactly one message is expected in this mailbox at the end, so anything left from an
        // earlier run has to go first.
        MailTestServer::clearMailbox(QStringLiteral("bob"));
        const QString picture = m_dir.filePath(QStringLiteral("logo.png"));
        QImage image(6, 6, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        QVERIFY(image.save(picture));

        const QString subject = QStringLiteral("Formatted %1").arg(QDateTime::currentMSecsSinceEpoch());
        // The guarded pointer turns null when the window is destroyed; the waits below rely on
        // that to notice the closing.
        QPointer<TEditorForm> form = OpenEditorForm({MailTestServer::address(QStringLiteral("bob")), {}, {}, subject, {}, {}, false});
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->Editor->setFocus();
        QTextEdit *e = form->Editor;
        // A centred heading, a bold word, a bulleted list, a line with tab
        // stops from the dialog and from the ruler, and a picture.
        QTest::mouseClick(form->CenterBtn, Qt::LeftButton);
        QTest::keyClicks(e, QStringLiteral("Price list"));
        QTest::keyClick(e, Qt::Key_Return);
        // Return carries the paragraph's format into the next one, so the centring has to be
        // switched off here.
        QTest::mouseClick(form->LeftBtn, Qt::LeftButton);
        QTest::mouseClick(form->BoldBtn, Qt::LeftButton);
        QTest::keyClicks(e, QStringLiteral("Important"));
        // With the caret behind the word and nothing selected, Bold affects only what is typed
        // next: "Important" stays bold and " offers" comes out plain.
        QTest::mouseClick(form->BoldBtn, Qt::LeftButton);
        QTest::keyClicks(e, QStringLiteral(" offers"));
        QTest::keyClick(e, Qt::Key_Return);
        QTest::mouseClick(form->BulletsBtn, Qt::LeftButton);
        QTest::keyClicks(e, QStringLiteral("Apples"));
        QTest::keyClick(e, Qt::Key_Return);
        QTest::keyClicks(e, QStringLiteral("Pears"));
        QTest::keyClick(e, Qt::Key_Return);
        // The Return after "Pears" began another list item; this click takes the still empty
        // paragraph out of the list before the tabbed line is typed.
        QTest::mouseClick(form->BulletsBtn, Qt::LeftButton);
        QTest::keyClicks(e, QStringLiteral("Item\t1.50\tkg"));
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TTabsForm>([](TTabsForm &tabs) {
                // Two inches are 144 points. With alignment button 3 and leader button 1 the stop
                // reads back as {144, 3, 1}; the Set button has to be clicked before OK to enter
                // it in the list.
                tabs.edtTabStopPosition->setText(QStringLiteral("2 in"));
                tabs.FAlignmentButtons[3]->setChecked(true);
                tabs.FLeaderButtons[1]->setChecked(true);
                tabs.btnSet->click();
                return mrOk;
            });
            form->FormatTabsItem->trigger();
        }
        // 216 points, converted to a pixel position on the ruler. A plain click gives a left stop
        // without leader, {216, 0, 0}, beside the one from the dialog.
        QTest::mouseClick(form->Ruler, Qt::LeftButton, Qt::NoModifier, QPoint(form->IndentToRulerX(216, false), 20));
        // The picture gets a paragraph of its own, which inherits both tab stops; the expected
        // list below therefore repeats them.
        QTest::keyClick(e, Qt::Key_Return);
        {
            ScriptedDialogs dialogs;
            dialogs.openFile(picture);
            form->SpeedButton4->click();
        }
        const QList<Shape> written = shapeOf(*form);
        // Alignment 2 is centred and numbering 1 is a bullet. The picture counts as one object
        // replacement character in the text.
        const QList<Shape> expected{
            {QStringLiteral("Price list"), 2, 0, {}, false},
            {QStringLiteral("Important offers"), 0, 0, {}, true},
            {QStringLiteral("Apples"), 0, 1, {}, false},
            {QStringLiteral("Pears"), 0, 1, {}, false},
            {QStringLiteral("Item\t1.50\tkg"), 0, 0, {{144, 3, 1}, {216, 0, 0}}, false},
            {QString(QChar::ObjectReplacementCharacter), 0, 0, {{144, 3, 1}, {216, 0, 0}}, false},
        };
        QCOMPARE(written, expected);
        // Kept from before storing, to be compared with the body of the reopened message.
        const QString body = form->BodyText();

        // Stored, closed, opened again: the same text, paragraph by paragraph.
        form->Action2->trigger();
        QVERIFY(!form->Adapter->modified());
        // Read before the window closes, because the form is deleted with it.
        const int docNum = form->StoredDocNum;
        QVERIFY(docNum > 0);
        form->close();
        QTRY_VERIFY(form.isNull());
        QPointer<TEditorForm> again = OpenStoredMessage(docNum);
        QVERIFY(QTest::qWaitForWindowExposed(again));
        QCOMPARE(shapeOf(*again), expected);
        QCOMPARE(again->BodyText(), body);
        // Checked after shapeOf has walked the text: neither loading nor moving the caret may mark
        // the message as changed.
        QVERIFY(!again->Adapter->modified());

        again->smtpTimeoutMs = 20000;
        {
            ScriptedDialogs dialogs;
            again->SendButton->click();
        }
        // The window closes itself once the message is sent, so a null pointer is the sign of
        // success.
        QTRY_VERIFY_WITH_TIMEOUT(again.isNull(), 20000);
        const QList<QByteArray> got = MailTestServer::delivered(QStringLiteral("bob"), 1);
        QCOMPARE(got.size(), 1);
        const QString eml = m_dir.filePath(QStringLiteral("got.eml"));
        QFile out(eml);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(got.first());
        // Closing flushes the data to disk before Python opens the file.
        out.close();
        // The HTML as a browser reads it: which words are bold, which
        // paragraph is centred, the list items, the picture.
        const QString script = QStringLiteral(R"(
import sys, email, email.policy
from html.parser import HTMLParser
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
html = m.get_body(('html',)).get_content()
class P(HTMLParser):
    def __init__(self):
        super().__init__()
        self.stack = []
        self.out = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        style = (a.get('style') or '').replace(' ', '')
        bold = tag == 'b' or 'font-weight:600' in style or 'font-weight:700' in style or 'font-weight:bold' in style
        centre = a.get('align') == 'center' or 'text-align:center' in style
        self.stack.append((tag, bold, centre))
        if tag == 'img':
            self.out.append('img ' + a.get('src', '')[:4])
            self.stack.pop()
        if tag == 'li':
            self.out.append('li')
    def handle_endtag(self, tag):
        while self.stack:
            t = self.stack.pop()
            if t[0] == tag:
                break
    def handle_data(self, data):
        if not data.strip():
            return
        bold = any(s[1] for s in self.stack)
        centre = any(s[2] for s in self.stack)
        self.out.append('%s%s%s' % ('B:' if bold else '', 'C:' if centre else '', data.strip()))
p = P()
p.feed(html[html.find('<body'):])
print('\n'.join(p.out))
)");
        QProcess py;
        py.start(python, {QStringLiteral("-c"), script, eml});
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(py.exitCode(), 0);
        const QStringList seen = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The bold word and the plain one arrive as separate runs, and stripping turns " offers"
        // into "offers". The tabs inside the last line survive, and "cid:" shows that the picture
        // refers to a part of the message itself.
        QCOMPARE(seen, (QStringList{"C:Price list", "B:Important", "offers", "li", "Apples", "li", "Pears",
                                    "Item\t1.50\tkg", "img cid:"}));
    }
};

VANTORELL_TEST(TestEditorRichMessage)
#include "tst_EditorRichMessage.moc"
