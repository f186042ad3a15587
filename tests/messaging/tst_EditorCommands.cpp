// The composer's edit and file commands, offscreen: undo and redo
// captions, find, the modified flag, Save As, links, dropped files,
// pictures and the View switches.
#include "messaging/EditorRuler.h"
#include "messaging/MailEditor.h"
#include "messaging/MimeMessage.h"
#include "messaging/MailBoxTable.h"

#include "engine/Field.h"
#include "engine/Table.h"

#include "tests/messaging/ComposerFixture.h"
#include "tests/messaging/MailSamples.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/RichEditAdapter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The rows of the mailbox, with their folders.
QStringList mailboxFolders(MailBoxFixture &box)
{
    QStringList out;
    engine::Table t(box.db(), mailbox::TableName);
    t.open();
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QStringLiteral("Folder")).asString();
    t.close();
    return out;
}

// Drops local files on a widget of the composer.
void dropFiles(QWidget *target, const QStringList &files)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &f : files)
        urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
}

}

class TestEditorCommands : public QObject
{
    Q_OBJECT

    std::unique_ptr<ComposerFixture> m_composers;
    QTemporaryDir m_dir;

    TEditorForm &composer() { return m_composers->open(QStringLiteral("Commands")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_composers = std::make_unique<ComposerFixture>();
    }
    void cleanupTestCase()
    {
        QApplication::clipboard()->clear();
        m_composers.reset();
    }

    // Undo and Redo are named by the kind of step they take back or do
    // again: typing, delete, cut, paste, drag and drop; a format change
    // has no name.
    void undoCaptions()
    {
        TEditorForm &form = composer();
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo "));
        QVERIFY(!form.EditUndo1->isEnabled());
        QVERIFY(!form.Action7->isEnabled());
        QTest::keyClicks(form.Editor, QStringLiteral("hello world"));
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo typing"));
        QVERIFY(form.EditUndo1->isEnabled());
        QCOMPARE(form.StatusPanel1->text(), QStringLiteral("Modified"));
        QTest::keyClick(form.Editor, Qt::Key_Backspace);
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo delete"));
        QTest::keyClick(form.Editor, Qt::Key_Home);
        QTest::keyClick(form.Editor, Qt::Key_End, Qt::ShiftModifier);
        QTest::mouseClick(form.BoldBtn, Qt::LeftButton);
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo "));
        QTest::keyClick(form.Editor, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(form.Editor->toPlainText(), QString());
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo cut"));
        QTest::keyClick(form.Editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form.Editor->toPlainText(), QStringLiteral("hello worl"));
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo paste"));

        // Back through the steps: each Redo caption names the step undone.
        form.EditUndo1->trigger();
        QCOMPARE(form.Action7->text(), QStringLiteral("&Redo paste"));
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo cut"));
        form.EditUndo1->trigger();
        QCOMPARE(form.Action7->text(), QStringLiteral("&Redo cut"));
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo "));
        form.EditUndo1->trigger();
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo delete"));
        QCOMPARE(form.Action7->text(), QStringLiteral("&Redo "));
        form.Action7->trigger();
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo "));
        QCOMPARE(form.Action7->text(), QStringLiteral("&Redo cut"));
        QVERIFY(form.BoldBtn->isChecked());
        // Typing now ends the redo steps.
        QTest::keyClick(form.Editor, Qt::Key_End);
        QTest::keyClicks(form.Editor, QStringLiteral("!"));
        QCOMPARE(form.EditUndo1->text(), QStringLiteral("&Undo typing"));
        QVERIFY(!form.Action7->isEnabled());
        QCOMPARE(form.Action7->text(), QStringLiteral("&Redo "));
    }

    // Find opens on the selected text; Find Next goes on from the end of
    // the selection and round from the top once; a failed search shows
    // the warning, F3 without an earlier search shows nothing.
    void findAndFindNext()
    {
        TEditorForm &form = composer();
        form.Editor->setPlainText(QStringLiteral("alpha beta\nAlpha gamma alpha"));
        {
            ScriptedDialogs dialogs;
            QTest::keyClick(form.Editor, Qt::Key_F3);   // no search yet: only the beep
        }
        QTextCursor c = form.Editor->textCursor();
        c.setPosition(6);
        c.setPosition(10, QTextCursor::KeepAnchor);
        form.Editor->setTextCursor(c);
        form.Action11->trigger();
        QDialog *find = form.Adapter->findDialog();
        QVERIFY(find && find->isVisible());
        auto *text = find->findChild<QLineEdit *>(QStringLiteral("FindText"));
        QCOMPARE(text->text(), QStringLiteral("beta"));
        text->setText(QStringLiteral("alpha"));
        find->findChild<QPushButton *>(QStringLiteral("FindNextButton"))->click();
        // From the end of "beta": "Alpha" on the next line (any case).
        QCOMPARE(form.Editor->textCursor().selectionStart(), 11);
        find->close();
        QTRY_COMPARE(QApplication::focusWidget(), form.Editor);
        form.Action12->trigger();
        QCOMPARE(form.Editor->textCursor().selectionStart(), 23);
        form.Action12->trigger();
        QCOMPARE(form.Editor->textCursor().selectionStart(), 0);   // round from the top
        form.Action12->trigger();
        QCOMPARE(form.Editor->textCursor().selectionStart(), 11);

        form.Action11->trigger();
        find = form.Adapter->findDialog();
        find->findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(QStringLiteral("delta"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("Text \"delta\" not found."));
            find->findChild<QPushButton *>(QStringLiteral("FindNextButton"))->click();
        }
        QCOMPARE(form.Editor->textCursor().selectionStart(), 11);
        find->close();
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("Text \"delta\" not found."));
            form.Action12->trigger();
        }
    }

    // Save As writes the message under exactly the name given, asks before
    // it replaces a file (No keeps the file), clears the modified flag,
    // and does not store the message in the mailbox.
    void saveAs()
    {
        TEditorForm &form = composer();
        QTest::keyClicks(form.Editor, QStringLiteral("Kept as a file"));
        const QString plain = m_dir.filePath(QStringLiteral("letter"));
        {
            ScriptedDialogs dialogs;
            dialogs.saveFile(plain);
            form.Action13->trigger();
        }
        mime::MailMessage written;
        QVERIFY(written.load(readAll(plain)));
        QCOMPARE(written.subject(), QStringLiteral("Commands"));
        QVERIFY(!form.Adapter->modified());
        QCOMPARE(form.StatusPanel1->text(), QString());

        const QString existing = m_dir.filePath(QStringLiteral("old.eml"));
        QVERIFY(writeFile(existing, "keep me"));
        QTest::keyClicks(form.Editor, QStringLiteral("!"));
        {
            ScriptedDialogs dialogs;
            dialogs.saveFile(existing);
            dialogs.message(mtConfirmation, mrNo).textContains(QStringLiteral("already exists"));
            form.Action13->trigger();
        }
        QCOMPARE(readAll(existing), QByteArray("keep me"));
        QVERIFY(form.Adapter->modified());
        {
            ScriptedDialogs dialogs;
            dialogs.saveFile(existing);
            dialogs.message(mtConfirmation, mrYes);
            form.Action13->trigger();
        }
        QVERIFY(written.load(readAll(existing)));
        QVERIFY(written.parts().size() > 0);
        const QString text = m_dir.filePath(QStringLiteral("body.txt"));
        {
            ScriptedDialogs dialogs;
            dialogs.saveFile(text);
            form.Action13->trigger();
        }
        QCOMPARE(readAll(text), QByteArray("Kept as a file!"));
        QCOMPARE(mailboxFolders(m_composers->box()), QStringList());
        // A place that cannot be written: the error, the flag stays set.
        QTest::keyClicks(form.Editor, QStringLiteral("?"));
        {
            ScriptedDialogs dialogs;
            dialogs.saveFile(m_dir.filePath(QStringLiteral("no/such/folder/x.eml")));
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("Unable to write"));
            form.Action13->trigger();
        }
        QVERIFY(form.Adapter->modified());
    }

    // Links in the text: a left click hands a web or mail address to the
    // desktop; a right click, or any other kind of link, opens nothing.
    void links_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "https://example.com/a?b=1" << int(Qt::LeftButton) << "https://example.com/a?b=1";
        QTest::newRow("http") << "http://example.com" << int(Qt::LeftButton) << "http://example.com";
        QTest::newRow("mailto") << "mailto:bob@example.com" << int(Qt::LeftButton) << "mailto:bob@example.com";
        QTest::newRow("www") << "www.example.com" << int(Qt::LeftButton) << "http://www.example.com";
        QTest::newRow("right button") << "https://example.com" << int(Qt::RightButton) << "";
        QTest::newRow("file") << "file:///usr/bin/xterm" << int(Qt::LeftButton) << "";
        QTest::newRow("ftp") << "ftp://example.com/x" << int(Qt::LeftButton) << "";
        QTest::newRow("telnet") << "telnet:example.com" << int(Qt::LeftButton) << "";
        QTest::newRow("http without host") << "http:/etc/passwd" << int(Qt::LeftButton) << "";
    }
    void links()
    {
        QFETCH(QString, text);
        QFETCH(int, button);
        QFETCH(QString, opened);
        TEditorForm &form = composer();
        form.Editor->setPlainText(QStringLiteral("See ") + text + QStringLiteral(" today"));
        QStringList seen;
        TEditorForm::UrlOpener() = [&seen](const QUrl &url) {
            seen << url.toString();
            return true;
        };
        QTextCursor c(form.Editor->document());
        c.setPosition(6);
        const QPoint at = form.Editor->cursorRect(c).center();
        QTest::mouseClick(form.Editor->viewport(), Qt::MouseButton(button), Qt::NoModifier, at);
        QTest::qWait(20);
        TEditorForm::UrlOpener() = [](const QUrl &) { return false; };
        QCOMPARE(seen, opened.isEmpty() ? QStringList() : QStringList{opened});
        QCOMPARE(form.Adapter->urlAt(at), text);
    }

    // A file dropped on the window is loaded into the text (only the
    // first of several), named in the caption, not modified; on a
    // modified message Cancel in the save prompt loads nothing.
    void droppedFiles()
    {
        TEditorForm &form = composer();
        const QString first = m_dir.filePath(QStringLiteral("first.html"));
        const QString second = m_dir.filePath(QStringLiteral("second.txt"));
        QVERIFY(writeFile(first, "<html><body><p><b>Bold</b> start</p></body></html>"));
        QVERIFY(writeFile(second, "second file"));
        QTest::keyClicks(form.Editor, QStringLiteral("typed"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrCancel).text(QStringLiteral("Do you want to save the changes to This message?"));
            dropFiles(form.Editor->viewport(), {first, second});
        }
        QCOMPARE(form.Editor->toPlainText(), QStringLiteral("typed"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo);
            dropFiles(form.StatusBar, {second, first});
        }
        QCOMPARE(form.Editor->toPlainText(), QStringLiteral("second file"));
        QVERIFY(form.windowTitle().startsWith(QStringLiteral("second.txt - ")));
        QCOMPARE(form.Adapter->documentTitle(), QStringLiteral("second.txt"));
        QVERIFY(!form.Adapter->modified());
        {
            ScriptedDialogs dialogs;
            dropFiles(form.Editor->viewport(), {first});
        }
        QCOMPARE(form.Editor->toPlainText(), QStringLiteral("Bold start"));
        // The caret at the top, in the bold first word.
        QCOMPARE(form.Editor->textCursor().position(), 0);
        QVERIFY(form.Adapter->attributes(RichEditAdapter::Selection).bold);
        QTextCursor c(form.Editor->document());
        c.setPosition(2);
        QVERIFY(c.charFormat().fontWeight() >= QFont::Bold);
        // A file that cannot be read: the error; name and text stay.
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("gone.txt"));
            dropFiles(form.StatusBar, {m_dir.filePath(QStringLiteral("gone.txt"))});
        }
        QCOMPARE(form.Editor->toPlainText(), QStringLiteral("Bold start"));
        QVERIFY(form.windowTitle().startsWith(QStringLiteral("first.html - ")));
    }

    // Insert > Picture puts the picture at the caret through the
    // clipboard; a file that is no picture is refused and nothing is
    // pasted. Paste follows what the clipboard holds.
    void picturesAndPaste()
    {
        TEditorForm &form = composer();
        QTRY_VERIFY(form.InsertImageItem->isEnabled());
        const QString picture = m_dir.filePath(QStringLiteral("dot.png"));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        const QString broken = m_dir.filePath(QStringLiteral("broken.png"));
        QVERIFY(writeFile(broken, "not a picture"));
        QApplication::clipboard()->setText(QStringLiteral("before"));
        {
            ScriptedDialogs dialogs;
            dialogs.openFile(broken);
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("broken.png"));
            form.InsertImageItem->trigger();
        }
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(form.Editor->toPlainText(), QString());
        {
            ScriptedDialogs dialogs;
            dialogs.openFile(picture);
            form.SpeedButton4->click();
        }
        QCOMPARE(form.Editor->toPlainText(), QString(QChar::ObjectReplacementCharacter));
        QTRY_COMPARE(QApplication::focusWidget(), form.Editor);
        QApplication::clipboard()->clear();
        QTRY_VERIFY(!form.EditPaste1->isEnabled());
        QVERIFY(!form.PasteItm->isEnabled());
        QApplication::clipboard()->setText(QStringLiteral("x"));
        QTRY_VERIFY(form.EditPaste1->isEnabled());
        QVERIFY(form.Action9->isEnabled());
        // In plain text no picture goes in.
        form.PlainText1->trigger();
        QVERIFY(!form.InsertImageItem->isEnabled());
        QVERIFY(!form.FormattingBar1->isEnabled());
        QVERIFY(form.FormatBar->isHidden());
    }

    // Save stores the message in Drafts, once: a second Save changes the
    // same row; the modified flag is cleared each time.
    void saveStoresOneDraft()
    {
        TEditorForm &form = composer();
        const QStringList before = mailboxFolders(m_composers->box());
        QTest::keyClicks(form.Editor, QStringLiteral("draft"));
        QTest::keyClick(form.Editor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!form.Adapter->modified());
        QCOMPARE(form.StatusPanel1->text(), QString());
        QTest::keyClicks(form.Editor, QStringLiteral(" two"));
        form.Action2->trigger();
        QCOMPARE(mailboxFolders(m_composers->box()), before + QStringList{QStringLiteral("Drafts")});
        engine::Table t(m_composers->box().db(), mailbox::TableName);
        t.open();
        t.last();
        QVERIFY(t.fieldByName(QStringLiteral("Body")).asString().contains(QStringLiteral("draft two")));
        t.close();
    }

    // A long text opened in the composer, from a stored message or from a
    // file, is laid out only as far as its first screen before the window
    // is painted; the rest follows between events. The caret stands at the
    // top, the text is whole and unmodified.
    void openingLaysOutTheFirstScreen_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("fileName");
        const auto row = [](const char *name, const char *source, const char *fileName) {
            QTest::newRow(name) << QString::fromLatin1(source) << QString::fromLatin1(fileName);
        };
        row("stored HTML body", "html", "");
        row("stored plain-text body", "plain", "");
        row("HTML file", "html", "long.html");
        row("text file", "plain", "long.txt");
        row("Markdown file", "markdown", "long.md");
    }
    void openingLaysOutTheFirstScreen()
    {
        QFETCH(QString, source);
        QFETCH(QString, fileName);
        constexpr int Paragraphs = 3000;
        QStringList lines;
        for (int i = 0; i < Paragraphs; ++i)
            lines << QStringLiteral("Paragraph %1 of a long message, long enough to fill a line.").arg(i);
        QString text;
        if (source == QLatin1String("html")) {
            QTextDocument doc;
            QTextCursor c(&doc);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            for (int i = 0; i < Paragraphs; ++i) {
                if (i > 0)
                    c.insertBlock();
                c.insertText(lines.at(i), i % 5 == 0 ? bold : QTextCharFormat());
            }
            text = doc.toHtml();
        } else {
            text = lines.join(source == QLatin1String("markdown") ? QStringLiteral("\n\n") : QStringLiteral("\n"));
        }

        QPointer<TEditorForm> form;
        if (fileName.isEmpty()) {
            MailWindowFixture &box = m_composers->box();
            const int docNum = box.add(MailSamples::plainMessage("dave@example.com", "bob@example.com", "Long", "x\r\n"),
                                       QStringLiteral("Drafts"));
            engine::Table t(box.db(), mailbox::TableName);
            t.open();
            QVERIFY(t.locate(QStringLiteral("DocNum"), docNum));
            t.edit();
            t.fieldByName(QStringLiteral("Body")).setAsString(text);
            t.post();
            t.close();
            form = OpenStoredMessage(docNum);
        } else {
            const QString path = m_dir.filePath(fileName);
            QVERIFY(writeFile(path, text.toUtf8()));
            form = &composer();
            QTest::keyClick(form->Editor, Qt::Key_End, Qt::ControlModifier);
            form->LoadFileIntoEditor(path);
        }
        QVERIFY(form);
        // Painted at once, before any event lets the layout go on.
        form->Editor->viewport()->repaint();
        QTextDocument *doc = form->Editor->document();
        QCOMPARE(doc->blockCount(), Paragraphs);
        QVERIFY(doc->firstBlock().layout()->lineCount() > 0);
        QCOMPARE(doc->lastBlock().layout()->lineCount(), 0);
        QCOMPARE(doc->lastBlock().text(), lines.last());
        QCOMPARE(form->Editor->textCursor().position(), 0);
        QCOMPARE(form->StatusPanel0->text(), QStringLiteral("Line:   1  Col:   1"));
        QVERIFY(!form->Adapter->modified());
        QTRY_VERIFY_WITH_TIMEOUT(doc->lastBlock().layout()->lineCount() > 0, 30000);
        QCOMPARE(form->Editor->textCursor().position(), 0);
        QVERIFY(!form->Adapter->modified());
        if (fileName.isEmpty()) {
            form->close();
            QTRY_VERIFY(form.isNull());
        }
    }

    // A composer freed while its text has the focus: the focus moving
    // away as its controls go reaches no half-freed window (the sanitizer
    // stops the run if it does).
    void freedWithFocusInText()
    {
        QPointer<TEditorForm> form = OpenEditorForm({QStringLiteral("bob@example.com"), {}, {}, QStringLiteral("Gone"), {}, {}, false});
        QVERIFY(QTest::qWaitForWindowExposed(form));
        form->Editor->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), form->Editor);
        delete form;
        QVERIFY(form.isNull());
        QApplication::clipboard()->setText(QStringLiteral("after"));
        QCoreApplication::processEvents();
    }

    // The View switches show and hide the bar with the ruler, and the
    // status bar; Copy and Cut follow the selection; a control's long
    // hint shows in the status bar.
    void viewAndStatus()
    {
        TEditorForm &form = composer();
        QVERIFY(form.FormattingBar1->isChecked() && form.StatusBar1->isChecked());
        form.FormattingBar1->trigger();
        QVERIFY(form.FormatBar->isHidden() && form.Ruler->isHidden());
        form.FormattingBar1->trigger();
        QVERIFY(form.FormatBar->isVisible() && form.Ruler->isVisible());
        form.StatusBar1->trigger();
        QVERIFY(form.StatusBar->isHidden());
        form.StatusBar1->trigger();
        QVERIFY(form.StatusBar->isVisible());
        QVERIFY(!form.EditCopyItem->isEnabled() && !form.CutItm->isEnabled());
        QTest::keyClicks(form.Editor, QStringLiteral("ab"));
        QTest::keyClick(form.Editor, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(form.EditCopyItem->isEnabled() && form.EditCutItem->isEnabled() && form.CopyItm->isEnabled());
        QStatusTipEvent tip(QStringLiteral("Formats the selection with a color"));
        QApplication::sendEvent(form.ColorBtn, &tip);
        QCOMPARE(form.StatusBar->currentMessage(), QStringLiteral("Formats the selection with a color"));
        QStatusTipEvent none{QString()};
        QApplication::sendEvent(form.ColorBtn, &none);
        QCOMPARE(form.StatusBar->currentMessage(), QString());
    }
};

VANTORELL_TEST(TestEditorCommands)
#include "tst_EditorCommands.moc"
