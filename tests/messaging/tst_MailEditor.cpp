// The message composer, offscreen, over a start-up folder of its own and a
// company of each back end where activities are logged; sending against the
// test mail servers.
#include "messaging/MailEditor.h"
#include "messaging/MimeMessage.h"

#include "core/EventsUpDate.h"
#include "engine/Table.h"
#include "tests/core/CRMDataFixture.h"
#include "widgets/DbGrid.h"
#include "tests/mailnet/MailTestServer.h"
#include "tests/messaging/MailWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "platform/Guarded.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStatusBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

namespace {

// One mailbox row copied out of the table. The values stay as they were read, so a test can
// compare a row from before a change with the same row after it.
struct Row {
    int docNum = 0;
    QString folder, owner, fmi, account, toi, sui, body;
    bool read = true, retrieved = false, ati = false;
    int pri = -1;
    qint64 size = 0;
    QByteArray message;
    QDateTime sent;
};

// Opens the table anew on each call, so it sees what the composer has written meanwhile. No index
// or filter is set; tests that store a second message expect it at r[1].
QList<Row> rows(MailBoxFixture &box)
{
    QList<Row> out;
    engine::Table t(box.db(), mailbox::TableName);
    t.open();
    for (t.first(); !t.eof(); t.next()) {
        auto s = [&t](const char *n) { return t.fieldByName(QString::fromLatin1(n)).asString(); };
        auto b = [&t](const char *n) { return t.fieldByName(QString::fromLatin1(n)).asBoolean(); };
        Row r;
        r.docNum = t.fieldByName(QStringLiteral("DocNum")).asInteger();
        r.folder = s("Folder");
        r.owner = s("Owner");
        r.fmi = s("FMI");
        r.account = s("Account");
        r.toi = s("TOI");
        r.sui = s("SUI");
        r.body = s("Body");
        r.read = b("Read");
        // The doubled r belongs to the column's name, and fieldByName looks the column up by this
        // spelling.
        r.retrieved = b("Retrrieved");
        r.ati = b("ATI");
        r.pri = t.fieldByName(QStringLiteral("PRI")).asInteger();
        r.size = t.fieldByName(QStringLiteral("Size")).asLargeInt();
        r.message = t.fieldByName(QStringLiteral("Message")).asBytes();
        r.sent = t.fieldByName(QStringLiteral("Sent")).asDateTime();
        out << r;
    }
    t.close();
    return out;
}

// The composer as other windows open it; the pointer clears when it is freed.
QPointer<TEditorForm> openComposer(const MailComposeRequest &request = {})
{
    TEditorForm *form = OpenEditorForm(request);
    // Only a warning, since QVERIFY returns without a value and so cannot be used in a function
    // that returns one. The test goes on and fails at its own checks if the window matters to it.
    if (!QTest::qWaitForWindowExposed(form))
        qWarning("the composer was not exposed");
    return form;
}

// These are program-wide settings and cleanup() does not reset them. The full name turns up in the
// stored row's FMI, the organisation in the message's own header.
void setSender()
{
    TolvaVars::UserFullName = QStringLiteral("Dave D\u00fcrer");
    TolvaVars::OrganizationName = QStringLiteral("Acme Ltd");
}

// Writes a file whole; false when it cannot be written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // write() gives -1 on failure, so the comparison covers both an error and a short write.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A port on loopback where nothing listens.
int closedPort()
{
    // Listening without a port number lets the system choose a free one. The number is read before
    // the server goes out of scope, and its destructor then stops the listening.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

}

// Tests drive real composer windows and then read the mailbox table to see what was stored. A
// closed composer is freed only once events are processed, so tests wait with QTRY_VERIFY until
// the QPointer is null. Dialogs open inside the call that causes them, so their answers must be
// scripted before that call.
class TestMailEditor : public QObject
{
    Q_OBJECT

    static QList<QByteArray> delivered(const QString &user, int count) { return MailTestServer::delivered(user, count); }

private Q_SLOTS:
    // Qt Test runs this before every test function and again before each of its data rows, so a
    // test may count on empty hooks and no start file.
    void init()
    {
        EditorHooks = {};
        EditorStartFile.clear();
    }
    // Also runs when a failed check has left a test early. Hooks may still refer to locals of that
    // test, such as its list of calls or its work area, so they must not reach the next one. The
    // mail server is cleared too, while port and login stay as set; a test that sends has to set
    // what it needs.
    void cleanup()
    {
        EditorHooks = {};
        EditorStartFile.clear();
        TolvaVars::CompanyMailServer.clear();
    }

    // Send Later files the message in the Outbox with every field the
    // mailbox views read, and closes; the composer opened on that row shows
    // it again as it was written.
    void sendLaterThenReopen()
    {
        // The address given to the fixture is the user's own. It becomes the row's Owner, and its
        // domain becomes the Account.
        MailWindowFixture box(QStringLiteral("dave@example.com"));
        setSender();
        // The recipients are given with a semicolon between them and are stored, and later shown
        // again, with a comma. The last value of the request says whether the text starts out as
        // modified.
        QPointer<TEditorForm> form = openComposer({QStringLiteral("Bob <bob@example.com>; carl@example.com"),
                                                   QStringLiteral("dora@example.com"), QStringLiteral("erin@example.com"),
                                                   QStringLiteral("Quarterly figures"), {}, {}, false});
        form->Editor->setHtml(QStringLiteral("<p>Dear <b>Bob</b>,</p><p>caf\u00e9</p>"));
        form->SetPriority(3);
        QCOMPARE(form->windowTitle(), QStringLiteral("Quarterly figures"));
        // One second of slack, so that a Sent value kept without fractions of a second still does
        // not count as earlier than the click.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        {
            ScriptedDialogs dialogs;
            QVERIFY(guarded([&] { form->SendLaterClick(); }));
        }
        QTRY_VERIFY(form.isNull());
        const QList<Row> r = rows(box);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].folder, QStringLiteral("Outbox"));
        QCOMPARE(r[0].owner, QStringLiteral("dave@example.com"));
        QCOMPARE(r[0].fmi, QStringLiteral("Dave D\u00fcrer"));
        QCOMPARE(r[0].account, QStringLiteral("example.com"));
        QCOMPARE(r[0].toi, QStringLiteral("Bob <bob@example.com>, carl@example.com"));
        QCOMPARE(r[0].sui, QStringLiteral("Quarterly figures"));
        QCOMPARE(r[0].pri, 3);
        QVERIFY(!r[0].ati);
        // A queued message is stored as unread but retrieved, since its whole text is in the row.
        QVERIFY(!r[0].read);
        QVERIFY(r[0].retrieved);
        // Size must be the length of the stored bytes themselves, not of the text typed.
        QCOMPARE(r[0].size, r[0].message.size());
        QVERIFY(r[0].sent >= before);
        QVERIFY(r[0].body.contains(QStringLiteral("caf\u00e9")));
        mime::MailMessage m;
        QVERIFY(m.load(r[0].message));
        // The stored copy keeps the Bcc header. Without it the reopened composer could not fill
        // its Bcc box, and a later send would miss that recipient.
        QCOMPARE(m.bccText(), QStringLiteral("erin@example.com"));
        QCOMPARE(m.organisation(), QStringLiteral("Acme Ltd"));

        QPointer<TEditorForm> again = openComposer();
        // Fills the empty composer from the row and ties it to that row: EditStoredRow and
        // StoredDocNum are what a later save or send must go by to change the row and not add one.
        again->OpenStoredRow(r[0].docNum);
        QVERIFY(again->EditStoredRow);
        QCOMPARE(again->StoredDocNum, r[0].docNum);
        QCOMPARE(again->Edit1->text(), QStringLiteral("Bob <bob@example.com>, carl@example.com"));
        QCOMPARE(again->Edit2->text(), QStringLiteral("dora@example.com"));
        QCOMPARE(again->Edit3->text(), QStringLiteral("erin@example.com"));
        QCOMPARE(again->Edit4->text(), QStringLiteral("Quarterly figures"));
        QCOMPARE(again->Priority(), 3);
        QCOMPARE(again->Editor->toPlainText(), QStringLiteral("Dear Bob,\ncaf\u00e9"));
        // Filling the window must not count as an edit, or closing it untouched would bring up the
        // save question.
        QVERIFY(!again->Editor->document()->isModified());

        // Saved on closing, the row keeps its folder and takes the new text.
        again->Editor->append(QStringLiteral("PS"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Do you want to save the changes to This message?"));
            again->close();
        }
        QTRY_VERIFY(again.isNull());
        // Still one row with the same DocNum: the save has overwritten the row. It also stays in
        // the Outbox, while a new message saved on closing goes to Drafts.
        const QList<Row> after = rows(box);
        QCOMPARE(after.size(), 1);
        QCOMPARE(after[0].docNum, r[0].docNum);
        QCOMPARE(after[0].folder, QStringLiteral("Outbox"));
        QVERIFY(after[0].body.contains(QStringLiteral("PS")));
    }

    // Pictures of the body: one given as a data: URL goes out as an inline
    // GIF and comes back with the stored draft; one named by a path on disk
    // is never read.
    void picturesOfTheBody()
    {
        MailWindowFixture box;
        QTemporaryDir dir;
        // Width and height differ, so the size check at the end would also notice a picture that
        // came out turned.
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        }
        const QString onDisk = dir.filePath(QStringLiteral("private.png"));
        QVERIFY(picture.save(onDisk));
        QPointer<TEditorForm> form = openComposer({QStringLiteral("bob@example.com"), {}, {}, QStringLiteral("Logo"), {}, {}, false});
        // Two pictures in one body: the first carries its bytes in the URL, the second only names
        // a file that really exists, so leaving it out cannot be put down to a missing file.
        form->Editor->setHtml(QStringLiteral("<p>Logo <img src=\"data:image/png;base64,%1\"/> and <img src=\"%2\"/></p>")
                                  .arg(QString::fromLatin1(png.toBase64()), onDisk));
        QVERIFY(guarded([&] { form->SendLaterClick(); }));
        QTRY_VERIFY(form.isNull());
        const QList<Row> r = rows(box);
        QCOMPARE(r.size(), 1);
        // The user attached nothing; the inline picture alone sets the attachment flag.
        QVERIFY(r[0].ati);
        mime::MailMessage m;
        QVERIFY(m.load(r[0].message));
        QCOMPARE(m.contentType(), QStringLiteral("multipart/relative"));
        const int gif = m.findContentId(QStringLiteral("<image1.gif>"));
        QVERIFY(gif >= 0);
        // A second embedded picture would have been numbered image2.gif. Its absence shows that
        // the file on disk was not taken in.
        QCOMPARE(m.findContentId(QStringLiteral("<image2.gif>")), -1);
        QImage sent;
        // The picture went in as PNG; reading the part strictly as GIF proves that it was
        // converted and not just renamed.
        QVERIFY(sent.loadFromData(m.parts().at(gif).content, "GIF"));
        QCOMPARE(sent.size(), QSize(8, 6));

        QPointer<TEditorForm> again = openComposer();
        again->OpenStoredRow(r[0].docNum);
        // Builds the message without sending or storing it and leaves the result in Built. The
        // picture can only have come from the stored row, as the new composer was given nothing
        // else.
        QVERIFY(guarded([&] { again->BuildMessage(); }));
        QVERIFY(again->Built.hasAttachmentParts);
        mime::MailMessage rebuilt;
        QVERIFY(rebuilt.load(again->Built.bytes));
        QVERIFY(rebuilt.findContentId(QStringLiteral("<image1.gif>")) >= 0);
        again->close();
    }

    // The save question on closing: asked only for a changed body; Cancel
    // keeps the window, No closes without a row, Yes files a draft.
    void closingAsks_data()
    {
        // The answer mrNone stands for no question at all: the test then scripts no dialog.
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("drafts");
        QTest::newRow("unchanged") << false << int(mrNone) << true << 0;
        QTest::newRow("cancel") << true << int(mrCancel) << false << 0;
        QTest::newRow("no") << true << int(mrNo) << true << 0;
        QTest::newRow("yes") << true << int(mrYes) << true << 1;
    }
    void closingAsks()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(int, drafts);
        MailWindowFixture box;
        // The body line comes with the request, so the modified flag alone differs between the
        // data rows and decides whether the question is asked.
        QPointer<TEditorForm> form = openComposer({QStringLiteral("bob@example.com"), {}, {}, QStringLiteral("Hi"),
                                                   {QStringLiteral("First line")}, {}, modified});
        QCOMPARE(form->StatusPanel1->text(), modified ? QStringLiteral("Modified") : QString());
        {
            ScriptedDialogs dialogs;
            if (answer != mrNone)
                dialogs.message(mtConfirmation, ModalResult(answer));
            form->close();
        }
        // Closing frees the window later, hence the wait. After Cancel it must still exist and
        // also be visible, as a hidden window would have lost the user's text from sight.
        if (closes)
            QTRY_VERIFY(form.isNull());
        else
            QVERIFY(!form.isNull() && form->isVisible());
        const QList<Row> r = rows(box);
        QCOMPARE(r.size(), drafts);
        if (drafts)
            QCOMPARE(r[0].folder, QStringLiteral("Drafts"));
        // Only the Cancel row gets here with a window. Clearing the flag lets it close without
        // asking a second time.
        if (form) {
            form->Editor->document()->setModified(false);
            form->close();
        }
    }

    // The checks before anything is built: some recipient, and a subject or
    // the user's OK. A Bcc alone is a recipient.
    void sendChecks_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("bcc");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("stored");
        // The Bcc box holds two blanks, which must count as empty; the subject is filled, so only
        // the recipient check can stop this one.
        QTest::newRow("no recipient") << "" << "  " << "Hi"
                                      << "The message could not be sent\r\rYou must specify some recipients for the message"
                                      << int(mrOk) << false;
        // Cancel on the subject warning calls the whole action off: no row is stored and the
        // composer stays open.
        QTest::newRow("no subject, cancel") << "bob@example.com" << "" << ""
                                            << "The message has no subject. Select OK to send anyway." << int(mrCancel)
                                            << false;
        // Passes the recipient check on its Bcc alone, then meets the subject warning, and OK
        // there lets it be stored.
        QTest::newRow("no subject, ok, bcc only") << "" << "erin@example.com" << ""
                                                  << "The message has no subject. Select OK to send anyway." << int(mrOk)
                                                  << true;
    }
    void sendChecks()
    {
        QFETCH(QString, to);
        QFETCH(QString, bcc);
        QFETCH(QString, subject);
        QFETCH(QString, warning);
        QFETCH(int, answer);
        QFETCH(bool, stored);
        MailWindowFixture box;
        QPointer<TEditorForm> form = openComposer({to, {}, bcc, subject, {QStringLiteral("Text")}, {}, false});
        {
            ScriptedDialogs dialogs;
            // The same script serves all three data rows, since each one leads to exactly one
            // warning, with its own text and answer.
            dialogs.message(mtWarning, ModalResult(answer)).text(warning);
            QVERIFY(guarded([&] { form->SendLaterClick(); }));
        }
        QCOMPARE(rows(box).size(), stored ? 1 : 0);
        if (stored) {
            QTRY_VERIFY(form.isNull());
        } else {
            QVERIFY(form);
            // The request marked the text as unmodified, so this close asks nothing.
            form->close();
        }
    }

    // Alt+S sends from wherever the focus is in the composer (here the
    // send stops at its first check: no recipient).
    void sendKey_data()
    {
        // The values are object names of the composer's widgets; findChild looks them up, so
        // renaming a widget breaks the test here.
        QTest::addColumn<QString>("focus");
        QTest::newRow("body") << "Editor";
        QTest::newRow("subject") << "Edit4";
        QTest::newRow("to") << "Edit1";
    }
    void sendKey()
    {
        QFETCH(QString, focus);
        MailWindowFixture box;
        // A main window with a menu bar of its own, as Alt combinations are also offered to that
        // bar; the composer's shortcut has to work beside it.
        QMainWindow main;
        main.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Open Company"));
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(900, 700);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // The hook takes over the showing of the composer: it is wrapped in a subwindow of the
        // work area and does not become a window of its own. The pointer is captured by value, but
        // area lives only as long as main.
        EditorHooks.showWindow = [area](QWidget *w) { area->addSubWindow(w)->show(); };
        QPointer<TEditorForm> form = openComposer({{}, {}, {}, QStringLiteral("Hi"), {QStringLiteral("Text")}, {}, false});
        auto *target = form->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        // Focus may arrive only after further events, and a key sent too early would test the
        // wrong widget.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrOk).textContains(QStringLiteral("You must specify some recipients"));
            // The warning opens and is answered while keyClick is still running, which is why the
            // script stands before it.
            QTest::keyClick(target, Qt::Key_S, Qt::AltModifier);
        }
        QVERIFY(form);
        // Clears the flag so that closing raises no save question, which nothing here would
        // answer.
        form->Editor->document()->setModified(false);
        form->close();
    }

    // In the main window's work area, Alt with a menu's letter opens the
    // composer's own menu while the focus is in the composer, also File,
    // whose letter the main window's menu bar has as well; nothing is typed.
    void menuKeys_data()
    {
        // The key is kept as an int because Qt::Key has to pass through the data table as a
        // registered type; the test turns it back.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("menu");
        QTest::newRow("file") << int(Qt::Key_F) << "&File";
        QTest::newRow("insert") << int(Qt::Key_I) << "&Insert";
    }
    void menuKeys()
    {
        QFETCH(int, key);
        QFETCH(QString, menu);
        MailWindowFixture box;
        QMainWindow main;
        // Kept in a variable because F belongs to this menu as well, and the test must see that it
        // stays shut.
        QMenu *mainFile = main.menuBar()->addMenu(QStringLiteral("&File"));
        mainFile->addAction(QStringLiteral("Open Company"));
        auto *area = new QMdiArea(&main);
        main.setCentralWidget(area);
        main.resize(900, 700);
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));
        EditorHooks.showWindow = [area](QWidget *w) { area->addSubWindow(w)->show(); };
        QPointer<TEditorForm> form = openComposer({{}, {}, {}, QStringLiteral("Hi"), {}, {}, false});
        form->Editor->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->Editor);
        // The menu is looked up in the composer's own bar by its text, mark for the access key
        // included. Searching from the main window could find the other File menu.
        QMenu *own = nullptr;
        for (QAction *a : form->findChild<QMenuBar *>(QStringLiteral("MainMenu"))->actions())
            if (a->text() == menu)
                own = a->menu();
        QVERIFY(own);
        QTest::keyClick(form->Editor, Qt::Key(key), Qt::AltModifier);
        QTRY_VERIFY(own->isVisible());
        // Opened from the keyboard, a menu has its first entry active, so that arrow keys and
        // Return work at once.
        QCOMPARE(own->activeAction(), own->actions().constFirst());
        QVERIFY(!mainFile->isVisible());
        // The body started empty, so a letter that slipped through as typing would show here.
        QCOMPARE(form->Editor->toPlainText(), QString());
        // An open popup takes the keyboard and mouse, so it is put away before the composer
        // closes.
        own->hide();
        form->Editor->document()->setModified(false);
        form->close();
        // The hook points at area, which goes with the main window at the end of this function.
        EditorHooks = {};
    }

    // Tab walks the header rows in the order they stand: each recipient
    // button before its own box, the subject after the Bcc box, then the
    // attachments and the body; Shift+Tab walks back the same way.
    void tabFollowsTheRows()
    {
        MailWindowFixture box;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        QVERIFY(writeFile(path, "x"));
        // The attachment is needed for its row to be shown: a hidden AttachList takes no focus and
        // would drop out of the Tab order.
        QPointer<TEditorForm> form = openComposer({{}, {}, {}, QStringLiteral("Hi"), {}, {path}, false});
        QApplication::setActiveWindow(form->window());
        QVERIFY(QTest::qWaitForWindowActive(form->window()));
        // Object names in the order the rows stand on screen. A widget added to the header belongs
        // in this list at its place.
        const QStringList rows = {QStringLiteral("ComboBox1"), QStringLiteral("ToButton"), QStringLiteral("Edit1"),
                                  QStringLiteral("CcButton"), QStringLiteral("Edit2"), QStringLiteral("BccButton"),
                                  QStringLiteral("Edit3"), QStringLiteral("Edit4"), QStringLiteral("AttachList"),
                                  QStringLiteral("Editor")};
        form->ComboBox1->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->ComboBox1);
        QStringList forth{QApplication::focusWidget()->objectName()};
        // Ten names need nine Tabs, as the first one already has the focus. Each key goes to
        // whichever widget holds the focus by then, so one wrong step shifts all names after it.
        for (qsizetype i = 1; i < rows.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forth << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(forth, rows);
        QStringList back{QApplication::focusWidget()->objectName()};
        for (qsizetype i = 1; i < rows.size(); ++i) {
            // Qt reports Shift+Tab as the key Backtab with Shift held, so that is what has to be
            // sent.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            // Prepending turns the backward walk round, which lets it be compared with the same
            // list.
            back.prepend(QApplication::focusWidget()->objectName());
        }
        QCOMPARE(back, rows);
        form->Editor->document()->setModified(false);
        form->close();
    }

    // Attachments from a caller: entries with the picked-file caption, the
    // row revealed 23 pixels taller; the Delete key removes the selected
    // entry and the last one hides the row; All Headers takes the Bcc row
    // away and back.
    void attachmentRowAndHeaders()
    {
        MailWindowFixture box;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        // The size is chosen for the caption: 12636 / 1024 = 12.3398, shown with two decimals as
        // 12.34KB.
        QVERIFY(writeFile(path, QByteArray(12636, 'x')));
        QPointer<TEditorForm> plain = openComposer();
        // Measured on a composer without attachments, so the checks below do not depend on fonts
        // or style for the full height, only for the 23 pixels of a row.
        const int baseHeight = plain->AddressPanel->height();
        QVERIFY(plain->AttachList->isHidden());
        plain->close();

        QPointer<TEditorForm> form = openComposer({QStringLiteral("bob@example.com"), {}, {}, QStringLiteral("Invoice"),
                                                   {}, {path}, true});
        QTRY_COMPARE(form->AddressPanel->height(), baseHeight + 23);
        QVERIFY(form->AttachList->isVisible());
        QVERIFY(form->Label2->isVisible());
        QCOMPARE(form->AttachList->count(), 1);
        QCOMPARE(form->AttachList->item(0)->text(), QStringLiteral("report.pdf (12.34KB)"));
        const QList<mime::AttachmentEntry> entries = form->Attachments();
        QCOMPARE(entries.at(0).file, path);
        // The entry keeps the exact number of bytes as text; the rounded figure is only in the
        // list's caption.
        QCOMPARE(entries.at(0).sizeText, QStringLiteral("12636"));

        form->AllHeadersClick();
        // The attachment row adds 23 pixels and hiding the Bcc row takes 23 away, which brings the
        // panel back to its base height. The wait is for the layout to follow.
        QTRY_COMPARE(form->AddressPanel->height(), baseHeight);
        QVERIFY(form->Edit3->isHidden());
        form->AllHeadersClick();
        QTRY_COMPARE(form->AddressPanel->height(), baseHeight + 23);

        form->AttachList->setFocus();
        // The list may select an entry by itself when it gets the focus, so the selection is
        // cleared after that to test Delete with nothing chosen.
        form->AttachList->clearSelection();
        QTest::keyClick(form->AttachList, Qt::Key_Delete);   // nothing selected
        QCOMPARE(form->AttachList->count(), 1);
        // Making the entry current also selects it, which is what Delete acts on.
        form->AttachList->setCurrentRow(0);
        QTest::keyClick(form->AttachList, Qt::Key_Delete);
        QCOMPARE(form->AttachList->count(), 0);
        QTRY_COMPARE(form->AddressPanel->height(), baseHeight);
        QVERIFY(form->AttachList->isHidden());
        form->Editor->document()->setModified(false);
        form->close();
    }

    // An attachment whose file went away: the build fails with the error
    // shown, nothing is stored and the window stays open.
    void missingAttachmentKeepsWindow()
    {
        MailWindowFixture box;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone.pdf"));
        QVERIFY(writeFile(path, "x"));
        // The file still exists when the composer takes it on and is removed afterwards, so the
        // failure arises when the message is built.
        QPointer<TEditorForm> form = openComposer({QStringLiteral("bob@example.com"), {}, {}, QStringLiteral("Invoice"),
                                                   {}, {path}, false});
        QVERIFY(QFile::remove(path));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("gone.pdf"));
            // Goes through the real button, so the error has to be shown by the program itself and
            // the test only answers it.
            form->SendButton->click();
        }
        QVERIFY(form);
        // The build comes before the storing, so a message that cannot be built leaves neither a
        // draft nor a queued row.
        QCOMPARE(rows(box).size(), 0);
        form->close();
    }

    // A send the server does not take (nothing listens): the message waits
    // in the Outbox, the user is told, nothing is logged, the window closes.
    // Offline and declining to go online does the same.
    void failedSendQueues_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("refused connection") << false;
        QTest::newRow("offline, stays so") << true;
    }
    void failedSendQueues()
    {
        QFETCH(bool, offline);
        MailWindowFixture box;
        setSender();
        // Marked as modified on purpose: once the message is in the Outbox the window must close
        // without the save question, for which no answer is scripted.
        QPointer<TEditorForm> form = openComposer({QStringLiteral("bob@example.com"), {}, {}, QStringLiteral("Hi"),
                                                   {QStringLiteral("Text")}, {}, true});
        if (offline) {
            // Replaces the check for this composer only. No server is set in this case, as the
            // send is to end before one is needed.
            form->onlineCheck = [] { return false; };
        } else {
            TolvaVars::CompanyMailServer = QStringLiteral("127.0.0.1");
            // A port nobody listens on makes the connection fail at once in the usual case; the
            // timeout of 5 seconds only bounds the wait.
            TolvaVars::UserSMTPPort = closedPort();
            form->smtpTimeoutMs = 5000;
        }
        {
            ScriptedDialogs dialogs;
            // The offline case meets two dialogs in this order, the question and then the notice.
            // The refused connection brings up only the notice.
            if (offline)
                dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("You are currently working offline.\r\nDo you want to go online now?"));
            dialogs.message(mtInformation, mrOk)
                .text(QStringLiteral("The message could not be sent at this time and has been placed in your Outbox."));
            form->SendButton->click();
        }
        QTRY_VERIFY(form.isNull());
        const QList<Row> r = rows(box);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].folder, QStringLiteral("Outbox"));
    }

    // While the server is awaited the window turns but neither closes nor
    // sends a second time; a server that never answers queues the message.
    void busyWhileSending()
    {
        MailWindowFixture box;
        setSender();
        // The system accepts the connection for a listening socket, but no greeting ever comes.
        // The client is thus left waiting until its own timeout, unlike with a closed port.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        TolvaVars::CompanyMailServer = QStringLiteral("127.0.0.1");
        TolvaVars::UserSMTPPort = silent.serverPort();
        QPointer<TEditorForm> form = openComposer({QStringLiteral("bob@example.com"), {}, {}, QStringLiteral("Hi"),
                                                   {QStringLiteral("Text")}, {}, true});
        // Must stay well above the 300 ms of the timer below, or the send would be over before the
        // timer tries to disturb it.
        form->smtpTimeoutMs = 1500;
        bool triedDuringSend = false;
        // Fires while the click on the send button is still waiting, which works only because that
        // wait processes events. With the form as context the timer is dropped if the form is
        // gone.
        QTimer::singleShot(300, form, [&] {
            triedDuringSend = true;
            QVERIFY(!form->isEnabled());
            // close() returns false when the window refuses it. The window must survive here,
            // since the send that is under way still uses it.
            QVERIFY(!form->close());
            // Has to come to nothing: only one notice is scripted, and only one row may be in the
            // table at the end.
            form->SendClick();
        });
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrOk)
                .text(QStringLiteral("The message could not be sent at this time and has been placed in your Outbox."));
            form->SendButton->click();
        }
        // Without this flag the test would also pass if the timer never fired. A failed QVERIFY
        // inside the lambda leaves only the lambda.
        QVERIFY(triedDuringSend);
        QTRY_VERIFY(form.isNull());
        const QList<Row> r = rows(box);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].folder, QStringLiteral("Outbox"));
    }

    // The background check is off while a composer exists; closing any one
    // switches it on again. The mail window's read timer likewise.
    void backgroundCheckingSwitched()
    {
        MailWindowFixture box;
        QList<bool> calls;
        // Records each switch in order, so both the number and the direction of the calls can be
        // checked.
        EditorHooks.setChecking = [&](bool on) { calls << on; };
        TMainMailForm &mail = box.open();
        // Started by hand, so that its stopping must be the work of the composer opened next.
        mail.ReadTimer->start();
        QPointer<TEditorForm> a = openComposer();
        QVERIFY(!mail.ReadTimer->isActive());
        QPointer<TEditorForm> b = openComposer();
        // The global pointer names the composer opened last, not the first.
        QCOMPARE(EditorForm, b.data());
        // Each composer switches checking off for itself, even when it is off already, which gives
        // one false for each of the two.
        QCOMPARE(calls, (QList<bool>{false, false}));
        a->close();
        QTRY_VERIFY(a.isNull());
        // There is no counting of open composers: closing the first adds true although the second
        // is still open.
        QCOMPARE(calls, (QList<bool>{false, false, true}));
        QVERIFY(mail.ReadTimer->isActive());
        b->close();
        QTRY_VERIFY(b.isNull());
        // Once the composer it names is freed the global pointer is null, so other code can test
        // it before use.
        QVERIFY(!EditorForm);
    }

    // The program's first argument names a file: every composer loads it
    // into its body when first shown, not modified; settings made by the
    // caller stay. A name that is no file leaves the body alone.
    void startFileLoaded()
    {
        MailWindowFixture box;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("letter.txt"));
        QVERIFY(writeFile(path, "Dear customer,\nthank you.\n"));
        // Set before the composer is opened, because the file is loaded when the window is first
        // shown.
        EditorStartFile = path;
        // Two rounds, because the start file is not used up by the first composer; the second must
        // load it again.
        for (int i = 0; i < 2; ++i) {
            QPointer<TEditorForm> form = openComposer({QStringLiteral("bob@example.com"), {}, {}, {}, {}, {}, false});
            QCOMPARE(form->Editor->toPlainText(), QStringLiteral("Dear customer,\nthank you.\n"));
            QCOMPARE(form->Edit1->text(), QStringLiteral("bob@example.com"));
            QVERIFY(!form->Editor->document()->isModified());
            form->close();
            QTRY_VERIFY(form.isNull());
        }
        // The name lies in an existing folder but no such file was written. The caller's own text
        // must then stay in the body.
        EditorStartFile = dir.filePath(QStringLiteral("none.txt"));
        QPointer<TEditorForm> form = openComposer({{}, {}, {}, {}, {QStringLiteral("Own text")}, {}, false});
        QCOMPARE(form->Editor->toPlainText(), QStringLiteral("Own text"));
        form->close();
    }

    // Picking recipients: a contact's address, or a user's mail address
    // looked up by resource number; a user without one adds only ";".
    void recipientPick()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        // The address lookup goes through the global CRMDataModule, so it is pointed at the
        // fixture's company. Resource 4 gets a mail row there; 9 gets none.
        CRMDATA_GUARD({
            fx->createCompany(QStringLiteral("CRMData1"));
            fx->openCompany(QStringLiteral("CRMData1"));
            CRMDataModule = fx->dm.get();
            fx->insert(QStringLiteral("CRMData1MU"), {{"ResourceID", 4}, {"UserName", QStringLiteral("ann@example.com")}});
        });
        MailWindowFixture box;
        QPointer<TEditorForm> form = openComposer();
        // The first number chooses the box, 0 for To and 1 for Cc. A last argument of 0 means that
        // the text is the address itself; any other value is a resource number to look up.
        form->PickRecipient(0, QStringLiteral("bob@example.com"), 0);
        form->PickRecipient(0, QStringLiteral("Ann"), 4);
        form->PickRecipient(1, QStringLiteral("Nobody"), 9);
        form->PickRecipient(1, QStringLiteral("dora@example.com"), 0);
        form->PickRecipient(1, QStringLiteral("Nobody"), 9);
        // 7 stands for no box; the call must leave the texts as they are.
        form->PickRecipient(7, QStringLiteral("x@example.com"), 0);
        QCOMPARE(form->Edit1->text(), QStringLiteral("bob@example.com;ann@example.com"));
        QCOMPARE(form->Edit2->text(), QStringLiteral("dora@example.com;"));
        form->close();
        QTRY_VERIFY(form.isNull());
        // The pointer must not outlive the fixture that owns the module, or later tests would
        // reach freed memory through it.
        CRMDataModule = nullptr;
    }

    // A double click on a row of an outgoing folder opens it in a composer;
    // on a row of an incoming folder it does not.
    void openedFromMailWindow_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("double-click") << false;
        QTest::newRow("Return") << true;
    }
    void openedFromMailWindow()
    {
        QFETCH(bool, byKey);
        MailWindowFixture box;
        const QByteArray raw = "From: ann@example.com\r\nTo: bob@example.com\r\nSubject: Draft one\r\n"
                               "Content-Type: text/plain\r\n\r\nBody\r\n";
        // Both folders get the same message, so only the folder can decide whether a composer
        // opens. The number returned is the draft's DocNum, compared below.
        const int draft = box.add(raw, QStringLiteral("Drafts"));
        box.add(raw, QStringLiteral("Inbox"));
        TMainMailForm &mail = box.open();
        for (const QString &folder : {QStringLiteral("Inbox"), QStringLiteral("Drafts")}) {
            box.select(folder);
            // Cleared for each folder, so that a pointer found afterwards can only come from this
            // round.
            EditorForm = nullptr;
            const QModelIndex cell = mail.JvDBGrid1->model()->index(0, 1);
            QVERIFY(cell.isValid());
            const QPoint at = mail.JvDBGrid1->visualRect(cell).center();
            // The single click makes the row current; the Return key acts on the current row and
            // has no position of its own.
            QTest::mouseClick(mail.JvDBGrid1->viewport(), Qt::LeftButton, {}, at);
            if (byKey) {
                mail.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&mail));
                mail.JvDBGrid1->setFocus();
                QTRY_VERIFY(mail.JvDBGrid1->hasFocus());
                QTest::keyClick(mail.JvDBGrid1, Qt::Key_Return);
            } else {
                QTest::mouseDClick(mail.JvDBGrid1->viewport(), Qt::LeftButton, {}, at);
            }
            // Gives a composer time to appear. For the Inbox the test has to show that nothing
            // happens, and there is no event to wait for.
            QTest::qWait(50);
            if (folder == QLatin1String("Inbox")) {
                QVERIFY(!EditorForm);
                continue;
            }
            // Taken into a QPointer at once, so that the freeing of the form can be observed after
            // close().
            QPointer<TEditorForm> form = EditorForm;
            QVERIFY(form);
            QVERIFY(form->EditStoredRow);
            QCOMPARE(form->StoredDocNum, draft);
            QCOMPARE(form->Edit4->text(), QStringLiteral("Draft one"));
            form->close();
            QTRY_VERIFY(form.isNull());
        }
    }

    // The server took the message but it cannot be logged (no company is
    // open): it is filed as sent, never queued to go out again.
    void acceptedSendNotQueuedAgain()
    {
        // Needs real mail servers; without their settings the test is skipped and does not count
        // as failed.
        if (!MailTestServer::configured())
            QSKIP(qPrintable(MailTestServer::skipReason()));
        // With no company open there is nowhere to log the activity, which is the failure wanted
        // after the server has accepted the message.
        CRMDataModule = nullptr;
        MailWindowFixture box(MailTestServer::address(QStringLiteral("dave")));
        setSender();
        TolvaVars::CompanyMailServer = MailTestServer::host();
        TolvaVars::UserSMTPPort = MailTestServer::submissionPort();
        TolvaVars::UserSMTPAuth = true;
        TolvaVars::UserSMTPUserName = QStringLiteral("dave");
        TolvaVars::UserSMTPPassword = MailTestServer::password();
        // Emptied first, so that the single message counted at the end is the one sent here.
        MailTestServer::clearMailbox(QStringLiteral("alice"));
        QPointer<TEditorForm> form = openComposer({MailTestServer::address(QStringLiteral("alice")), {}, {},
                                                   QStringLiteral("Unlogged"), {QStringLiteral("Text")}, {}, true});
        form->smtpTimeoutMs = 20000;
        {
            ScriptedDialogs dialogs;
            form->SendButton->click();
        }
        QTRY_VERIFY(form.isNull());
        const QList<Row> r = rows(box);
        QCOMPARE(r.size(), 1);
        // Left in the Outbox the message would go out a second time, so a failure in logging must
        // not be treated like a failed send.
        QCOMPARE(r[0].folder, QStringLiteral("Sent Items"));
        QCOMPARE(delivered(QStringLiteral("alice"), 1).size(), 1);
    }

    // One run for each back end, because a successful send also writes into the company's
    // database.
    void sendThroughServer_data() { CompanyTestDb::addBackendRows(); }
    // Send: the message reaches To, Cc and Bcc through the submission
    // server, without its Bcc header; the mail is logged against the To
    // contact; the row goes to "Sent Items". A composer opened on a stored
    // Outbox row moves that same row when it sends.
    void sendThroughServer()
    {
        if (!MailTestServer::configured())
            QSKIP(qPrintable(MailTestServer::skipReason()));
        CRMDATA_FIXTURE(fx);
        // Declared outside the guarded block so that the contact's number, known only after
        // post(), can be compared with the logged event.
        int bobContact = 0;
        CRMDATA_GUARD({
            fx->createCompany(QStringLiteral("CRMData1"));
            fx->openCompany(QStringLiteral("CRMData1"));
            CRMDataModule = fx->dm.get();
            engine::Table t(fx->db(), QStringLiteral("CRMData1CO"));
            t.open();
            t.append();
            t.fieldByName(QStringLiteral("FirstName")).setValue(QStringLiteral("Bob"));
            t.fieldByName(QStringLiteral("LastName")).setValue(QStringLiteral("Ray"));
            t.fieldByName(QStringLiteral("Email")).setValue(MailTestServer::address(QStringLiteral("bob")));
            t.post();
            bobContact = t.fieldByName(QStringLiteral("ContactID")).asInteger();
            t.close();
        });
        TolvaVars::UserResourceID = 7;
        MailWindowFixture box(MailTestServer::address(QStringLiteral("dave")));
        setSender();
        TolvaVars::CompanyMailServer = MailTestServer::host();
        TolvaVars::UserSMTPPort = MailTestServer::submissionPort();
        TolvaVars::UserSMTPAuth = true;
        TolvaVars::UserSMTPUserName = QStringLiteral("dave");
        TolvaVars::UserSMTPPassword = MailTestServer::password();
        for (const char *u : {"bob", "carol", "erin"})
            MailTestServer::clearMailbox(QLatin1String(u));

        // The time in milliseconds gives each run a subject of its own, and the accented letter
        // makes the header go through encoding and back.
        const QString subject = QStringLiteral("Caf\u00e9 order %1").arg(QDateTime::currentMSecsSinceEpoch());
        QPointer<TEditorForm> form = openComposer({QStringLiteral("Bob Ray <%1>").arg(MailTestServer::address(QStringLiteral("bob"))),
                                                   MailTestServer::address(QStringLiteral("carol")),
                                                   MailTestServer::address(QStringLiteral("erin")), subject,
                                                   {QStringLiteral("Dear Bob,"), QStringLiteral("the order.")}, {}, true});
        form->smtpTimeoutMs = 20000;
        {
            ScriptedDialogs dialogs;
            form->SendButton->click();
        }
        QTRY_VERIFY(form.isNull());
        for (const char *u : {"bob", "carol", "erin"}) {
            // All three are checked in the same way, since the Bcc recipient too must get the
            // message and must not see that header.
            const QList<QByteArray> got = delivered(QLatin1String(u), 1);
            QCOMPARE(got.size(), 1);
            mime::MailMessage m;
            QVERIFY(m.load(got.at(0)));
            QCOMPARE(m.subject(), subject);
            // Looks at the raw header section, as a parsed message could hide a header that is
            // present but empty.
            QVERIFY2(!mime::headerSection(got.at(0)).contains("Bcc:"), u);
            // Mail lines end in CRLF and the text may carry a trailing line break, so both are
            // evened out before the comparison.
            QCOMPARE(m.parts().at(1).text.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                     QStringLiteral("Dear Bob,\nthe order."));
        }
        QList<Row> r = rows(box);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].folder, QStringLiteral("Sent Items"));
        {
            engine::Table events(fx->db(), QStringLiteral("CRMData1EV"));
            events.open();
            // One event for three recipients: only the To address is matched to a contact, and Cc
            // and Bcc leave no entry.
            QCOMPARE(events.recordCount(), 1);
            QCOMPARE(events.fieldByName(QStringLiteral("ContactID")).asInteger(), bobContact);
            // The log takes the first 24 characters of the subject. Here that is all of it: 11 for
            // the words and blanks and 13 for the digits of the time.
            QCOMPARE(events.fieldByName(QStringLiteral("Description")).asString(),
                     QStringLiteral("SENT: ") + subject.left(24));
            QCOMPARE(events.fieldByName(QStringLiteral("EventType")).asInteger(), 1);
            events.close();
        }

        // A queued row sent from a composer opened on it moves; no new row.
        QPointer<TEditorForm> later = openComposer({MailTestServer::address(QStringLiteral("carol")), {}, {},
                                                    QStringLiteral("Later"), {QStringLiteral("Queued")}, {}, false});
        // Queues a second message, so the table now holds the sent row and, after it, the one in
        // the Outbox.
        QVERIFY(guarded([&] { later->SendLaterClick(); }));
        QTRY_VERIFY(later.isNull());
        r = rows(box);
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[1].folder, QStringLiteral("Outbox"));
        QPointer<TEditorForm> reopened = openComposer();
        reopened->OpenStoredRow(r[1].docNum);
        // The timeout belongs to the single composer, so the reopened one needs it set again.
        // Server and login are global and still hold.
        reopened->smtpTimeoutMs = 20000;
        {
            ScriptedDialogs dialogs;
            reopened->SendButton->click();
        }
        QTRY_VERIFY(reopened.isNull());
        r = rows(box);
        // Still two rows: the send changed the folder of the queued row and did not file a copy
        // beside it.
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[1].folder, QStringLiteral("Sent Items"));
        // One message came to carol as Cc of the first send and one as To of the second. Her
        // mailbox was emptied only at the start, so both are there.
        QCOMPARE(delivered(QStringLiteral("carol"), 2).size(), 2);
        // Reset while the fixture still exists, as the global would otherwise point to a module
        // that is destroyed with it.
        CRMDataModule = nullptr;
    }
};

VANTORELL_TEST(TestMailEditor)
#include "tst_MailEditor.moc"
