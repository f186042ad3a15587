// The Message Notes and Chat commands with the real windows: a note written
// from the main window, the note alerts' Reply wired to the same dialog, and
// one chat window at most, which logs off when it closes.
#include "core/SettingsFiles.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "messaging/ChatForm.h"
#include "messaging/InstantMessage.h"
#include "planner/BackgroundAlerts.h"
#include "platform/IniFile.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/messaging/ChatTestServer.h"
#include "tests/support/TestMain.h"
#include "widgets/OutlookBar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

// Each test builds its own LogonProgram and gives ANN just the one right its command needs, so the
// tests share no users, notes or windows.
class TestNotesChatCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void messageNotes()
    {
        LogonProgram program;
        program.addUser(QStringLiteral("ANN"), 7, QSet<QString>{QStringLiteral("InstMess")});
        // BOB holds no rights at all and can still be sent a note; only the sender needs InstMess.
        program.addUser(QStringLiteral("BOB"), 9, QSet<QString>{});
        program.logOn(QStringLiteral("ANN"));
        TForm1 &w = program.window();
        {
            ScriptedDialogs dialogs;
            // Scripted before the button is clicked, because Click() does not return until the
            // modal dialog has closed. Returning mrNone leaves the closing to the Save button.
            dialogs.modal<TInstantMessage>([](TInstantMessage &d) {
                // Typed in lower case; the note must still reach BOB, whose id 9 is checked below.
                QTest::keyClicks(d.ComboBox1->lineEdit(), "bob");
                QTest::keyClicks(d.Memo1, "Call Carl");
                QTest::mouseClick(d.SaveButton, Qt::LeftButton);
                return mrNone;
            });
            w.JvOutlookBar1->FindButton(QStringLiteral("Pages4Buttons2"))->Click();
        }
        engine::Query q(program.db());
        q.setSql({QStringLiteral("Select FromID, ToID, Message From %1IM").arg(LogonProgram::Stub)});
        q.open();
        QVERIFY(!q.eof());
        QCOMPARE(q.fieldByName("FromID").asInteger(), 7);
        QCOMPARE(q.fieldByName("ToID").asInteger(), 9);
        QCOMPARE(q.fieldByName("Message").asString(), QString("Call Carl"));
        q.next();
        // No second row: one Save stores the note once.
        QVERIFY(q.eof());

        // A note alert's Reply opens the dialog addressed to the sender.
        QVERIFY(BackgroundAlerts->OnReplyToNote);
        // Copied out inside the script, as the dialog can no longer be asked once the hook
        // returns.
        QString presetTo;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TInstantMessage>([&](TInstantMessage &d) {
                presetTo = d.ComboBox1->currentText();
                return mrCancel;
            });
            // Cancelling makes the hook return false, which tells the alert that no reply was
            // sent.
            QVERIFY(!BackgroundAlerts->OnReplyToNote(QStringLiteral("BOB")));
        }
        QCOMPARE(presetTo, QString("BOB"));
    }

    void chatWindowOnceAtMost()
    {
        ChatTestServer server;
        QVERIFY(server.start());
        LogonProgram program;
        {
            // The port is known only after server.start(), and the settings must be in place
            // before the chat window opens and reads them.
            IniFile ini(SettingsFiles::tolvaIni());
            ini.writeString(QStringLiteral("CHAT"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
            ini.writeInteger(QStringLiteral("CHAT"), QStringLiteral("Port"), server.port());
        }
        program.addUser(QStringLiteral("ANN"), 7, QSet<QString>{QStringLiteral("Chat")});
        program.logOn(QStringLiteral("ANN"));
        TForm1 &w = program.window();
        w.show();   // the window connects when it is first shown
        w.JvOutlookBar1->FindButton(QStringLiteral("Pages4Buttons3"))->Click();
        QCOMPARE(w.MdiArea->subWindowList().size(), 1);
        // A QPointer turns null when the window is destroyed, which is how the close is detected
        // further down.
        QPointer<TChatForm> chat = qobject_cast<TChatForm *>(w.MdiArea->subWindowList().first()->widget());
        QVERIFY(chat);
        QTRY_VERIFY(chat->isConnected());
        QTRY_COMPARE(server.online(), QStringList{"ANN"});
        // The second request comes through the menu instead of the bar; both routes must lead to
        // the window already open.
        w.findChild<QAction *>(QStringLiteral("Chat1"))->trigger();
        QCOMPARE(w.MdiArea->subWindowList().size(), 1);
        QCOMPARE(w.MdiArea->subWindowList().first()->widget(), chat.data());

        chat->SpeedButton1->click();   // Close
        // Closing, deletion and the network traffic finish in the event loop, so these checks
        // poll. The server must have seen the connection end before its last line is read.
        QTRY_VERIFY(chat.isNull());
        QTRY_VERIFY(w.MdiArea->subWindowList().isEmpty());
        QTRY_VERIFY(server.peers().at(0).closed);
        QCOMPARE(server.peers().at(0).lines.last(), QString("Logging off"));
    }
};

VANTORELL_TEST(TestNotesChatCommands)
#include "tst_NotesChatCommands.moc"
