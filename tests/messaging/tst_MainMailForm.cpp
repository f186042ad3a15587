#include "engine/Field.h"
#include "engine/Table.h"
#include "messaging/MailGrid.h"
#include "messaging/MimeMessage.h"
#include "tests/messaging/MailSamples.h"
#include "tests/messaging/MailWindowFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using MailSamples::plainMessage;

namespace {

// The value of a field of a row, read afresh.
QVariant stored(MailBoxFixture &fx, int docNum, const char *field)
{
    engine::Table t(fx.db(), mailbox::TableName);
    t.open();
    const QVariant v = t.locate(QStringLiteral("DocNum"), docNum)
                           ? t.fieldByName(QString::fromLatin1(field)).value() : QVariant();
    t.close();
    return v;
}

QStringList columnFields(TMainMailForm &w)
{
    auto *grid = static_cast<MailGrid *>(w.JvDBGrid1);
    QStringList out;
    for (int c = 0; c < grid->shownColumns(); ++c)
        out << grid->gridModel()->columnField(c);
    return out;
}

}

class TestMainMailForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An HTML message: the last text part (the HTML one) shows; its inline
    // picture comes from the message by Content-ID, without regard to case;
    // nothing outside the message is loaded; the inline picture is not
    // listed, the PDF is.
    void htmlWithInlinePicture()
    {
        MailWindowFixture fx;
        fx.add(MailSamples::richMessage());
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        QVERIFY(w.bodyIsHtml());
        QVERIFY(w.bodyText().contains(QStringLiteral("Rich words")));
        const QVariant picture = w.htmlLite1->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:Logo@Acme")));
        QCOMPARE(picture.value<QImage>().size(), QSize(1, 1));
        // The document asked for it while laying the HTML out.
        QVERIFY(!w.htmlLite1->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("cid:Logo@Acme"))).isNull());
        for (const char *remote : {"http://example.com/track.png", "file:///etc/hostname", "cid:nothing@here"})
            QVERIFY(!w.htmlLite1->loadResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(remote))).isValid());
        QCOMPARE(w.lvMessageParts->topLevelItemCount(), 1);
        QCOMPARE(w.lvMessageParts->topLevelItem(0)->text(0), QStringLiteral("Invoice 12.pdf"));
        QCOMPARE(w.lvMessageParts->topLevelItem(0)->text(1), QStringLiteral("application/pdf"));
        QVERIFY(w.ShowAttmt->isVisible());
        QCOMPARE(w.FindAttachment(QStringLiteral("INVOICE 12.pdf")), 4);
        QCOMPARE(w.statusText(1), mailbox::sizeText(MailSamples::richMessage().size()));
        QVERIFY(!w.GetBody->isEnabled());
        QCOMPARE(w.FromValue->text(), QStringLiteral("Ann Lee <ann@example.com>"));
        QCOMPARE(w.PriorityValue->text(), QStringLiteral("Highest"));
        QCOMPARE(w.OrganisationValue->text(), QStringLiteral("Acme Ltd"));
    }

    // Saving a selected attachment writes its decoded content.
    void saveAttachment()
    {
        MailWindowFixture fx;
        fx.add(MailSamples::richMessage());
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        const QString file = fx.dir() + QStringLiteral("/saved.pdf");
        w.lvMessageParts->topLevelItem(0)->setSelected(true);
        ScriptedDialogs dialogs;
        dialogs.saveFile(file);
        w.SaveAttachmentsClick();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"));
    }

    // An attachment named with a path that climbs out of the folder is
    // listed, and proposed for saving, by its safe bare name only.
    void attachmentNameMadeSafe()
    {
        MailWindowFixture fx;
        QByteArray raw = MailSamples::richMessage();
        raw.replace("filename=\"Invoice 12.pdf\"", "filename=\"../../../../home/user/.bashrc\"");
        raw.replace("name=\"Invoice 12.pdf\"", "name=\"../../../../home/user/.bashrc\"");
        fx.add(raw);
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        QCOMPARE(w.lvMessageParts->topLevelItemCount(), 1);
        QCOMPARE(w.lvMessageParts->topLevelItem(0)->text(0), QStringLiteral("bashrc"));
        w.lvMessageParts->topLevelItem(0)->setSelected(true);
        const QString file = fx.dir() + QStringLiteral("/kept.pdf");
        {
            ScriptedDialogs dialogs;
            dialogs.saveFile(file).text(QStringLiteral("bashrc"));
            w.SaveAttachmentsClick();
        }
        QVERIFY(QFile::exists(file));
    }

    // The title arrow opens the column chooser: it lists the columns by
    // title or by field name, refuses to hide them all, and shows the ones
    // ticked.
    void columnChooser()
    {
        MailWindowFixture fx;
        fx.add(plainMessage("a@example.com", fx.user().toUtf8(), "chosen"));
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        auto *grid = static_cast<MailGrid *>(w.JvDBGrid1);
        QVERIFY(grid->titleArrow()->isVisible());
        QStringList names;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<MailColumnChooser>([&](MailColumnChooser &d) {
                d.RealNames->click();
                for (int i = 0; i < d.ColumnList->count(); ++i) {
                    names << d.ColumnList->item(i)->text();
                    d.ColumnList->item(i)->setCheckState(Qt::Unchecked);
                }
                QTest::mouseClick(d.OkButton, Qt::LeftButton);   // refused: nothing ticked
                if (d.result() == QDialog::Accepted)
                    return mrOk;
                d.ColumnList->item(3)->setCheckState(Qt::Checked);   // Subject
                d.ColumnList->item(4)->setCheckState(Qt::Checked);   // Received
                QTest::mouseClick(d.OkButton, Qt::LeftButton);
                return d.result() == QDialog::Accepted ? mrOk : mrCancel;
            });
            dialogs.message(mtError, mrOk).text(QStringLiteral("At least one column must be visible!"));
            QTest::mouseClick(grid->titleArrow(), Qt::LeftButton);
        }
        QCOMPARE(names, (QStringList{"PRI", "ATI", "From", "Subject", "Received", "To", "Account"}));
        QStringList visible;
        for (int c = 0; c < grid->gridModel()->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                visible << grid->gridModel()->columnField(c);
        QCOMPARE(visible, (QStringList{"Subject", "Received"}));
        // Another folder shows its own columns again.
        fx.select(QStringLiteral("Sent Items"));
        QVERIFY(!grid->isColumnHidden(grid->columnOf(QStringLiteral("To"))));
    }

    // At 1024 by 768 with the default font, the date columns show the whole
    // date and time of an unread (bold) row.
    void dateColumnsShowTheTime()
    {
        MailWindowFixture fx;
        fx.add(plainMessage("a@example.com", fx.user().toUtf8(), "dated"));
        fx.add(plainMessage("b@example.com", fx.user().toUtf8(), "queued"), QStringLiteral("Outbox"));
        TMainMailForm &w = fx.open();
        w.resize(1024, 768);
        auto *grid = static_cast<MailGrid *>(w.JvDBGrid1);
        QFont bold = grid->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        for (const auto &[folder, field] : {std::pair{"Inbox", "Received"}, std::pair{"Outbox", "Sent"}}) {
            fx.select(QString::fromLatin1(folder));
            QCOMPARE(grid->gridModel()->rowCount(), 1);
            const int column = grid->columnOf(QString::fromLatin1(field));
            QVERIFY(column >= 0);
            grid->gridModel()->fetchRows(0, 0);
            const QString text = grid->gridModel()->index(0, column).data(Qt::DisplayRole).toString();
            QVERIFY2(text.contains(u':'), qPrintable(text));   // the time is part of it
            QVERIFY2(metrics.horizontalAdvance(text) + 5 + 2 <= grid->columnWidth(column),
                     qPrintable(QStringLiteral("%1: %2 px for \"%3\"").arg(QLatin1String(field)).arg(grid->columnWidth(column)).arg(text)));
        }
    }

    // A header-only row: the headers-only text, Get Message enabled, never
    // marked read; a whole unread row is marked read by the timer, and one
    // left before the timer fires stays unread.
    void headerOnlyAndReadMarking()
    {
        MailWindowFixture fx;
        const int headers = fx.add(plainMessage("a@example.com", fx.user().toUtf8(), "headers"), QStringLiteral("Inbox"), false);
        const int whole = fx.add(plainMessage("b@example.com", fx.user().toUtf8(), "whole"));
        const int left = fx.add(plainMessage("c@example.com", fx.user().toUtf8(), "left"));
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        QCOMPARE(w.bodyText(), QStringLiteral("Only the headers of this message were retrieved.\nTo download the message, "
                                              "click the GET MESSAGE button"));
        QVERIFY(w.GetBody->isEnabled());
        QVERIFY(!w.ReadTimer->isActive());
        w.Mailbox->next();
        QCOMPARE(w.Mailbox->fieldByName(QStringLiteral("DocNum")).asInteger(), whole);
        QVERIFY(w.ReadTimer->isActive());
        QCOMPARE(w.ReadTimer->interval(), 5000);
        QVERIFY(!w.GetBody->isEnabled());
        w.ReadTimerTimer();
        QCOMPARE(stored(fx, whole, "Read").toBool(), true);
        w.Mailbox->next();   // "left": shown, then left at once
        QVERIFY(w.ReadTimer->isActive());
        w.Mailbox->first();
        QVERIFY(!w.ReadTimer->isActive());
        QCOMPARE(stored(fx, left, "Read").toBool(), false);
        QCOMPARE(stored(fx, headers, "Read").toBool(), false);
        QCOMPARE(w.Mailbox->fieldByName(QStringLiteral("DocNum")).asInteger(), headers);
    }

    // Malformed mail is stored and shown without a crash (also under the
    // sanitizers); the stored bytes stay as received.
    void malformedShown()
    {
        const QList<QByteArray> messages{
            QByteArray(),
            QByteArray("\r\n\r\n"),
            QByteArray("Subject: nb\r\nContent-Type: multipart/mixed\r\n\r\nsome text\r\n"),
            QByteArray("Subject: open\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n<b>unfinished"),
            QByteArray("Subject: b64\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\n!!!@@@###\r\n"),
            QByteArray("Subject: Caf\xe9\r\nFrom: \xff\xfe <x@y>\r\n\r\n\x80\x81 body"),
            QByteArray("Subject: n\0ul\r\n\r\nbo\0dy", 22),
            "Subject: " + QByteArray(300000, 'x') + "\r\nTo: " + QByteArray(5000, ',') + "\r\n\r\nb",
            QByteArray("Content-Type: text/html\r\n\r\n<img src=\"cid:\"><img src=\"cid:x\"><img src=\"http://x/y\">"),
        };
        MailWindowFixture fx;
        QList<int> rows;
        for (const QByteArray &m : messages)
            rows << fx.add(m);
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        for (w.Mailbox->first(); !w.Mailbox->eof(); w.Mailbox->next())
            QApplication::processEvents();   // the grid reads and draws the rows
        w.JvDBGrid1->grab();
        for (int i = 0; i < rows.size(); ++i)
            QCOMPARE(stored(fx, rows.at(i), "Message").toByteArray(), messages.at(i));
        QCOMPARE(w.statusText(0), QStringLiteral("%1 Messages").arg(messages.size()));
    }

    // The root shows the summary of every folder and its total; folders
    // show their kind's columns.
    void summaryAndColumns()
    {
        MailWindowFixture fx;
        fx.add(plainMessage("a@x.com", "b@x.com", "1"), QStringLiteral("Inbox"), false);
        fx.add(plainMessage("a@x.com", "b@x.com", "2"), QStringLiteral("Inbox"), true, true);
        fx.add(plainMessage("a@x.com", "b@x.com", "3"), QStringLiteral("Inbox"));
        fx.add(plainMessage("a@x.com", "b@x.com", "4"), QStringLiteral("Drafts"));
        StoredRow other;
        other.raw = plainMessage("a@x.com", "b@x.com", "other user");
        other.owner = QStringLiteral("bob@example.com");
        fx.store(other);
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Folders"));
        QVERIFY(w.ListView1->isVisible());
        QVERIFY(!w.Splitter1->isVisible());
        QCOMPARE(w.ListView1->topLevelItemCount(), 5);
        const QTreeWidgetItem *inbox = w.ListView1->topLevelItem(0);
        QCOMPARE((QStringList{inbox->text(0), inbox->text(1), inbox->text(2), inbox->text(3)}),
                 (QStringList{"Inbox", "1", "1", "3"}));
        QCOMPARE(w.ListView1->topLevelItem(4)->text(3), QStringLiteral("1"));
        QCOMPARE(w.statusText(0), QStringLiteral("4 Messages"));
        for (QToolButton *b : {w.SpeedButton4, w.SpeedButton5, w.SpeedButton6, w.SpeedButton8, w.DeleteBtn})
            QVERIFY(!b->isEnabled());
        QCOMPARE(w.JvNavPaneToolPanel3->text(), QStringLiteral("No folder selected"));

        w.ListView1->setCurrentItem(w.ListView1->topLevelItem(4));
        w.ListView1Click();
        QCOMPARE(w.FolderTree->currentItem()->text(0), QStringLiteral("Drafts"));
        QCOMPARE(columnFields(w), (QStringList{"PRI", "ATI", "To", "Subject", "Sent", "Account"}));
        QVERIFY(!w.SpeedButton4->isEnabled());
        QVERIFY(w.SpeedButton8->isEnabled());
        fx.select(QStringLiteral("Deleted Items"));
        QCOMPARE(columnFields(w), (QStringList{"PRI", "ATI", "From", "Subject", "Received", "To", "Account", "Sent"}));
        QVERIFY(!w.DeleteBtn->isEnabled());
        fx.select(QStringLiteral("Inbox"));
        QCOMPARE(columnFields(w), (QStringList{"PRI", "ATI", "From", "Subject", "Received", "To", "Account"}));
        QVERIFY(w.SpeedButton4->isEnabled());
        QCOMPARE(w.statusText(0), QStringLiteral("3 Messages"));
        QCOMPARE(w.JvNavPaneToolPanel3->text(), QStringLiteral("Inbox"));
    }

    // A title click sorts by its column; a second click on the same column
    // turns the order round; Account has no index.
    void titleSort()
    {
        MailWindowFixture fx;
        for (const char *from : {"b@x.com", "c@x.com", "a@x.com"})
            fx.add(plainMessage(from, "z@x.com", from));
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        const auto fromOrder = [&] {
            QStringList out;
            for (w.Mailbox->first(); !w.Mailbox->eof(); w.Mailbox->next())
                out << w.Mailbox->fieldByName(QStringLiteral("FMI")).asString();
            return out;
        };
        w.TitleClick(2);   // From carries the mark: the order turns round
        QVERIFY(w.SortDescending);
        QCOMPARE(w.Mailbox->indexName(), QStringLiteral("FOD"));
        QCOMPARE(fromOrder(), (QStringList{"c@x.com", "b@x.com", "a@x.com"}));
        w.TitleClick(3);   // Subject: a new column sorts up
        QVERIFY(!w.SortDescending);
        QCOMPARE(w.Mailbox->indexName(), QStringLiteral("SUU"));
        QCOMPARE(fromOrder(), (QStringList{"a@x.com", "b@x.com", "c@x.com"}));
        w.TitleClick(6);   // Account
        QCOMPARE(w.sortColumn(), QStringLiteral("Account"));
        QCOMPARE(w.Mailbox->indexName(), QStringLiteral("SUU"));
    }

    // Dragging a row: not onto the root, nor the folder shown, nor an Outbox
    // folder from an incoming one; a drop files it under the target's name.
    void dragRules()
    {
        MailWindowFixture fx;
        const int row = fx.add(plainMessage("a@x.com", "b@x.com", "move me"));
        fx.add(plainMessage("a@x.com", "b@x.com", "queued"), QStringLiteral("Outbox"));
        TMainMailForm &w = fx.open();
        QTreeWidgetItem *outbox = w.folderNode(QStringLiteral("Outbox"));
        auto *later = new QTreeWidgetItem(outbox, QStringList{QStringLiteral("Later")});
        later->setData(0, Qt::UserRole, 1);
        fx.select(QStringLiteral("Inbox"));
        QVERIFY(!w.CanDropOn(w.rootNode()));
        QVERIFY(!w.CanDropOn(w.folderNode(QStringLiteral("Inbox"))));
        QVERIFY(!w.CanDropOn(outbox));
        QVERIFY(!w.CanDropOn(later));
        QVERIFY(w.CanDropOn(w.folderNode(QStringLiteral("Drafts"))));
        w.DropOn(w.folderNode(QStringLiteral("Deleted Items")));
        QCOMPARE(stored(fx, row, "Folder").toString(), QStringLiteral("Deleted Items"));
        QVERIFY(w.Mailbox->isEmpty());
        QVERIFY(!w.CanDropOn(w.folderNode(QStringLiteral("Drafts"))));   // no row left to drag
        fx.select(QStringLiteral("Outbox"));
        QVERIFY(w.CanDropOn(later));
    }

    // Folder commands: required and non-empty folders stay; an added folder
    // writes the file; a rename takes the folder's rows along and is written
    // at once; a name longer than a row can store is refused.
    void folderCommands()
    {
        MailWindowFixture fx;
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Inbox"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrCancel).text(QStringLiteral("This is a required folder. It cannot be deleted."))
                .buttons(mbCancel);
            w.DeleteFolderClick();
        }
        w.AddFolderClick();
        QTreeWidgetItem *added = w.FolderTree->currentItem();
        QCOMPARE(added->text(0), QStringLiteral("New Folder"));
        QCOMPARE(added->parent()->text(0), QStringLiteral("Inbox"));
        QFile file(fx.dir() + QStringLiteral("/MailFiles.cml"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("Folders\r\n\tInbox\r\n\t\tNew Folder\r\n\tOutbox\r\n\tSent Items\r\n"
                                            "\tDeleted Items\r\n\tDrafts\r\n"));
        file.close();
        w.FolderTree->closePersistentEditor(added, 0);
        const int row = fx.add(plainMessage("a@x.com", "b@x.com", "filed"), QStringLiteral("New Folder"));
        added->setText(0, QStringLiteral("Clients"));
        QCOMPARE(stored(fx, row, "Folder").toString(), QStringLiteral("Clients"));
        QCOMPARE(w.statusText(0), QStringLiteral("1 Messages"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\t\tClients\r\n"));
        file.close();
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).textContains(QStringLiteral("at most 30"));
            added->setText(0, QString(31, QLatin1Char('x')));
        }
        QCOMPARE(added->text(0), QStringLiteral("Clients"));
        {
            // Onto another folder's name, in any case: its messages would mix.
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("A folder named \"Outbox\" already exists."));
            added->setText(0, QStringLiteral("OUTBOX"));
        }
        QCOMPARE(added->text(0), QStringLiteral("Clients"));
        QCOMPARE(stored(fx, row, "Folder").toString(), QStringLiteral("Clients"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrCancel).text(QStringLiteral("You can only delete an empty folder."));
            w.DeleteFolderClick();
        }
        QCOMPARE(w.folderNode(QStringLiteral("Clients")), added);
    }

    // Emptying Deleted Items keeps the rows whose server copy is still to
    // be deleted; No keeps everything.
    void emptyDeletedItems()
    {
        MailWindowFixture fx;
        fx.add(plainMessage("a@x.com", "b@x.com", "gone"), QStringLiteral("Deleted Items"));
        StoredRow pending;
        pending.raw = plainMessage("a@x.com", "b@x.com", "pending");
        pending.owner = fx.user();
        pending.folder = QStringLiteral("Deleted Items");
        pending.whole = false;
        pending.markedDelete = true;
        const int kept = fx.store(pending);
        TMainMailForm &w = fx.open();
        fx.select(QStringLiteral("Deleted Items"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrNo);
            w.EmptyDeletedItemsClick();
        }
        QCOMPARE(w.Mailbox->recordCount(), 2);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrYes)
                .text(QStringLiteral("Are you sure you want to permanently delete the contents of the 'Deleted Items'Folder?"));
            w.EmptyDeletedItemsClick();
        }
        QCOMPARE(w.Mailbox->recordCount(), 1);
        QCOMPARE(w.Mailbox->fieldByName(QStringLiteral("DocNum")).asInteger(), kept);
        QCOMPARE(w.statusText(0), QStringLiteral("1 Messages"));
    }

    // The start-folder box is written at once and read by the next window,
    // which then opens on the Inbox.
    void startInInbox()
    {
        MailWindowFixture fx;
        fx.add(plainMessage("a@x.com", "b@x.com", "first"));
        {
            TMainMailForm &w = fx.open();
            QVERIFY(!w.FolderTree->currentItem());
            fx.select(QStringLiteral("Folders"));
            w.StartFolderCheckBox->setChecked(true);
            w.StartFolderCheckBoxClick();
        }
        TMainMailForm &w = fx.open();
        QVERIFY(w.StartInInbox);
        QCOMPARE(w.FolderTree->currentItem()->text(0), QStringLiteral("Inbox"));
        QCOMPARE(w.SubjectValue->text(), QStringLiteral("first"));
    }

    // Tab leaves the message grid at once, both ways, and leaves the
    // message shown alone: the grid picks whole rows, there are no cells to
    // walk through.
    void tabLeavesGrid_data()
    {
        QTest::addColumn<bool>("back");
        QTest::newRow("Tab") << false;
        QTest::newRow("Shift+Tab") << true;
    }
    void tabLeavesGrid()
    {
        QFETCH(bool, back);
        MailWindowFixture fx;
        fx.add(plainMessage("a@x.com", "b@x.com", "first"));
        fx.add(plainMessage("a@x.com", "b@x.com", "second"));
        TMainMailForm &w = fx.open();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        fx.select(QStringLiteral("Inbox"));
        QWidget *grid = w.JvDBGrid1;
        grid->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), grid);
        const QString shown = w.SubjectValue->text();
        QTest::keyClick(grid, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QTRY_VERIFY(QApplication::focusWidget() != grid);
        QCOMPARE(w.SubjectValue->text(), shown);
    }

    // The shared reference goes with the window.
    void referenceCleared()
    {
        MailWindowFixture fx;
        fx.open();
        QCOMPARE(MainMailForm, fx.window.get());
        fx.window.reset();
        QCOMPARE(MainMailForm, nullptr);
    }
};

VANTORELL_TEST(TestMainMailForm)
#include "tst_MainMailForm.moc"
