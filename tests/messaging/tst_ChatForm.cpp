#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "messaging/ChatForm.h"
#include "platform/ErrorReporter.h"
#include "platform/IniFile.h"
#include "tests/messaging/ChatTestServer.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QImage>
#include <QToolButton>

#include <memory>
#include <stdexcept>

namespace {

// One paragraph of the conversation pane as the user sees it.
struct PaneLine
{
    QString smiley;   // the picture's name; empty: none
    QString text;
    QColor colour;
    bool operator==(const PaneLine &o) const { return smiley == o.smiley && text == o.text && colour == o.colour; }
};

char *toString(const PaneLine &l)
{
    return qstrdup(qPrintable(QStringLiteral("[%1] \"%2\" %3").arg(l.smiley, l.text, l.colour.name())));
}

PaneLine line(int smiley, const QString &text, const QColor &colour)
{
    return {smiley >= 0 ? TChatForm::SmileyResourceName(smiley) : QString(), text, colour};
}

// The pane's paragraphs; each smiley shown must be a picture the pane holds.
QList<PaneLine> paneLines(const TChatForm &form)
{
    QList<PaneLine> lines;
    QTextDocument *doc = form.memLines->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        PaneLine l;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                l.smiley = f.toImageFormat().name();
                if (doc->resource(QTextDocument::ImageResource, QUrl(l.smiley)).value<QImage>().isNull())
                    l.smiley += QStringLiteral(" (no picture)");
            } else {
                l.text += it.fragment().text();
                l.colour = f.foreground().color();
            }
        }
        if (!l.text.isEmpty() || !l.smiley.isEmpty())
            lines << l;
    }
    return lines;
}

const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const QString Lost = QStringLiteral("Connection to Chat Server has been lost.");

// The settings of a chat window: the test server's port.
struct ChatSettings
{
    TempFolders folders;
    explicit ChatSettings(quint16 port)
    {
        IniFile ini(SettingsFiles::tolvaIni());
        ini.writeString(QStringLiteral("CHAT"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
        ini.writeInteger(QStringLiteral("CHAT"), QStringLiteral("Port"), port);
    }
};

// A chat window of a user, shown (so it connects).
std::unique_ptr<TChatForm> openChat(const QString &user)
{
    TolvaVars::LogonUserID = user;
    auto form = std::make_unique<TChatForm>();
    form->show();
    return form;
}

void typeEntry(TChatForm &form, const QString &text)
{
    form.Memo1->setFocus();
    QTest::keyClicks(form.Memo1, text);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
}

// A free loopback port that nothing listens on.
quint16 freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}

// The chat window against a chat server of the tests' own.
class TestChatForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { TolvaVars::LogonUserID.clear(); }

    // Two users: each announces itself and sees both names online; lines
    // come back in order with their smileys, one's own red and the other's
    // blue; a pasted entry of several lines goes as one line.
    void twoUsersChat()
    {
        ChatTestServer server;
        QVERIFY(server.start());
        ChatSettings settings(server.port());
        auto ann = openChat(QStringLiteral("ann"));
        QTRY_VERIFY(ann->isConnected());
        QTRY_COMPARE(ann->lbClients->count(), 1);
        auto bob = openChat(QStringLiteral("Bob"));
        QTRY_VERIFY(bob->isConnected());
        QTRY_COMPARE(server.peers().size(), 2);
        QTRY_COMPARE(server.peers().at(1).lines.size(), 3);
        const ChatTestServer::Peer &first = server.peers().at(0);
        QCOMPARE(first.lines.value(0), QString("ann"));
        QVERIFY(first.lines.value(1).startsWith("@WHOAMI:"));
        QCOMPARE(first.lines.value(2), QString("@CLIENTS:REQUEST"));
        QVERIFY(first.received.startsWith("ann\r\n@WHOAMI:"));

        QTRY_COMPARE(bob->lbClients->count(), 2);
        QCOMPARE(bob->lbClients->item(0)->text(), QString("ANN"));
        QCOMPARE(bob->lbClients->item(1)->text(), QString("BOB"));
        QCOMPARE(ann->lbClients->count(), 1);   // Bob came after Ann asked
        QTest::mouseClick(ann->Button1, Qt::LeftButton);
        QTRY_COMPARE(ann->lbClients->count(), 2);
        QCOMPARE(ann->SpeedButton2->isVisible(), false);
        QCOMPARE(ann->SpeedButton3->isVisible(), true);
        QVERIFY(ann->Memo1->isEnabled());

        // Ann takes the top-left smiley for one line, then none.
        QTest::mouseClick(ann->Image1, Qt::LeftButton, {}, QPoint(3, 4));
        QCOMPARE(ann->chosenSmiley(), 0);
        typeEntry(*ann, QStringLiteral("hello"));
        QCOMPARE(ann->chosenSmiley(), 29);
        QVERIFY(ann->Memo1->toPlainText().isEmpty());
        typeEntry(*ann, QStringLiteral("again"));
        QTRY_COMPARE(paneLines(*bob).size(), 2);
        QTest::mouseClick(bob->Image1, Qt::LeftButton, {}, QPoint(21 * 2 + 5, 21 + 5));   // smiley 8
        bob->Memo1->insertPlainText(QStringLiteral("one\ntwo"));
        QTest::keyClick(bob->Memo1, Qt::Key_Return);

        const QList<PaneLine> seenByAnn{line(0, " ann:hello", Red), line(29, " ann:again", Red),
                                        line(8, " Bob:one two", Blue)};
        QTRY_COMPARE(paneLines(*ann), seenByAnn);
        const QList<PaneLine> seenByBob{line(0, " ann:hello", Blue), line(29, " ann:again", Blue),
                                        line(8, " Bob:one two", Red)};
        QTRY_COMPARE(paneLines(*bob), seenByBob);
        QCOMPARE(server.peers().at(1).lines.mid(3), QStringList{"/e08one two"});
        QCOMPARE(server.peers().at(0).lines.mid(4), (QStringList{"/e00hello", "/e29again"}));
    }

    // Lines split on line ends whatever the reads: a line in pieces shows
    // once whole, several lines of one read one by one; "/e" without a
    // smiley number is an ordinary line; other commands change nothing.
    void linesAcrossReads()
    {
        ChatTestServer server;
        QVERIFY(server.start());
        ChatSettings settings(server.port());
        auto ann = openChat(QStringLiteral("ann"));
        QTRY_VERIFY(ann->isConnected());
        QTRY_COMPARE(ann->lbClients->count(), 1);

        for (const QByteArray &piece : {QByteArray("bo"), QByteArray("b:/e0"), QByteArray("5hi\r")}) {
            server.sendRaw(piece);
            QTest::qWait(30);
            QVERIFY(paneLines(*ann).isEmpty());
        }
        server.sendRaw("\n");
        QTRY_COMPARE(paneLines(*ann), QList<PaneLine>{line(5, " bob:hi", Blue)});

        server.sendRaw("ann:mine\r\nbob:see /etc\nServer restarting\r\n\r\n@PING:1\n@clients: anna , bob\r\n");
        const QList<PaneLine> expected{line(5, " bob:hi", Blue), line(29, "ann:mine", Red),
                                       line(29, "bob:see /etc", Blue), line(-1, "Server restarting", Blue)};
        QTRY_COMPARE(paneLines(*ann), expected);
        QTRY_COMPARE(ann->lbClients->count(), 2);
        QCOMPARE(ann->lbClients->item(0)->text(), QString("ANNA"));
        QCOMPARE(ann->lbClients->item(1)->text(), QString("BOB"));
    }

    // The server goes: the lines it sent before are shown, then the loss;
    // the window is back to disconnected and connects again once the server
    // is back. A server not running at all is reported the same way.
    void droppedServer()
    {
        ChatTestServer server;
        QVERIFY(server.start());
        const quint16 port = server.port();
        ChatSettings settings(port);
        auto ann = openChat(QStringLiteral("ann"));
        QTRY_VERIFY(ann->isConnected());
        QTRY_COMPARE(ann->lbClients->count(), 1);
        server.sendRaw("bob:last words\r\nbob:unfinished");
        server.drop();
        const QList<PaneLine> expected{line(29, "bob:last words", Blue), line(29, "bob:unfinished", Blue),
                                       line(-1, Lost, ann->palette().color(QPalette::Text))};
        QTRY_COMPARE(paneLines(*ann), expected);
        QVERIFY(!ann->isConnected());
        QCOMPARE(ann->lbClients->count(), 0);
        QVERIFY(!ann->SpeedButton2->isHidden());
        QVERIFY(ann->SpeedButton3->isHidden());
        QVERIFY(!ann->Memo1->isEnabled());
        QVERIFY(!ann->Button1->isEnabled());

        // Nothing listens: the attempt fails and says so.
        QTest::mouseClick(ann->SpeedButton2, Qt::LeftButton);
        QTRY_COMPARE(paneLines(*ann).size(), 7);
        QCOMPARE(paneLines(*ann).at(3).text, QString("Unable to connect to the Chat Server!"));
        QCOMPARE(paneLines(*ann).at(5).text,
                 QString("Please check your settings or contact your system administrator to resolve the problem. "));
        QTRY_VERIFY(ann->SpeedButton2->isEnabled());
        QVERIFY(!ann->isConnected());

        ChatTestServer again;
        QVERIFY(again.start(port));
        QTest::mouseClick(ann->SpeedButton2, Qt::LeftButton);
        QTRY_VERIFY(ann->isConnected());
        QTRY_COMPARE(ann->lbClients->count(), 1);
        typeEntry(*ann, QStringLiteral("back"));
        QTRY_COMPARE(paneLines(*ann).last(), line(29, " ann:back", Red));
    }

    // Log-off and closing the window say "Logging off" before the line is
    // closed; neither is reported as a loss.
    void logOffAndClose_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Log-off") << false;
        QTest::newRow("Close") << true;
    }
    void logOffAndClose()
    {
        QFETCH(bool, close);
        ChatTestServer server;
        QVERIFY(server.start());
        ChatSettings settings(server.port());
        auto ann = openChat(QStringLiteral("ann"));
        QTRY_VERIFY(ann->isConnected());
        QTRY_COMPARE(server.peers().value(0).lines.size(), 3);
        QToolButton *button = close ? ann->SpeedButton1 : ann->SpeedButton3;
        ann->setAttribute(Qt::WA_DeleteOnClose, false);
        QTest::mouseClick(button, Qt::LeftButton);
        if (close)
            ann.reset();
        QTRY_VERIFY(server.peers().at(0).closed);
        QCOMPARE(server.peers().at(0).lines.last(), QString("Logging off"));
        QVERIFY(server.peers().at(0).received.endsWith("Logging off\r\n"));
        if (!close) {
            QTRY_VERIFY(!ann->SpeedButton2->isHidden());
            QVERIFY(!ann->isConnected());
            QVERIFY(paneLines(*ann).isEmpty());
        }
    }

    // The chat window leaves the program's error reporting alone: an error
    // elsewhere is still shown in the error box.
    void otherErrorsStillReported()
    {
        ChatSettings settings(freePort());
        auto ann = openChat(QStringLiteral("ann"));
        QTRY_VERIFY(!paneLines(*ann).isEmpty());   // it tried and failed
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrOk).text("Disk full");
        reportException(std::make_exception_ptr(std::runtime_error("Disk full")));
        QCOMPARE(dialogs.remaining(), 0);
    }
};

VANTORELL_TEST(TestChatForm)
#include "tst_ChatForm.moc"
