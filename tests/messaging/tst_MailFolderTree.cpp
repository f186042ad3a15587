/*
 * Feeds indented folder lists to FolderTree and checks the names, kinds, text and errors that come
 * back. The checks on kinds flatten a tree into pre-order "text:kind" strings, so one list
 * comparison covers a whole tree. The checks on files load and save in a temporary directory made
 * for that one test, so no test depends on what another left behind.
 */
#include "messaging/MailFolderTree.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace mailbox;

namespace {

// "text:kind" of every node in pre-order.
QStringList describe(const FolderTree &tree)
{
    QStringList out;
    // Pre-order puts a parent before its children, but the depth is not in the output: "Inbox:0",
    // "Clients:0" reads the same whether Clients lies below Inbox or beside it. Where nesting
    // matters, compare text() as well, as roundTrip does.
    for (const FolderNode *n : tree.nodes())
        out << QStringLiteral("%1:%2").arg(n->text).arg(n->kind);
    return out;
}

}

class TestMailFolderTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The built-in tree written and read back: the same lines; the root read
    // from the file has kind 0 (it is known by its name, not its kind).
    void roundTrip()
    {
        const FolderTree builtIn = FolderTree::builtIn();
        QCOMPARE(describe(builtIn), (QStringList{"Folders:4", "Inbox:0", "Outbox:1", "Sent Items:2",
                                                 "Deleted Items:5", "Drafts:3"}));
        // One tab stands for one level, and the last line ends in CR LF too. The kinds are not
        // written, so a tree read back has to work them out again from the names.
        QCOMPARE(builtIn.text(), QStringLiteral("Folders\r\n\tInbox\r\n\tOutbox\r\n\tSent Items\r\n"
                                                "\tDeleted Items\r\n\tDrafts\r\n"));
        QTemporaryDir dir;
        const QString file = dir.filePath(FolderFileName);
        // A missing file is not an error: load gives the built-in tree, its root still with kind 4
        // rather than the 0 of a root read from a file.
        QCOMPARE(describe(FolderTree::load(file)), describe(builtIn));   // no file yet
        FolderTree tree = FolderTree::builtIn();
        // Index 1 is Inbox, since the root comes first in pre-order. addChild returns the new
        // node, so the second call puts Acme below Clients, at level 3, and the file has to carry
        // more depth than the built-in tree does.
        tree.nodes()[1]->addChild(QStringLiteral("Clients"), InboxKind)->addChild(QStringLiteral("Acme"), InboxKind);
        QVERIFY(tree.save(file));
        const FolderTree back = FolderTree::load(file);
        QCOMPARE(back.text(), tree.text());
        QCOMPARE(describe(back), (QStringList{"Folders:0", "Inbox:0", "Clients:0", "Acme:0", "Outbox:1",
                                              "Sent Items:2", "Deleted Items:5", "Drafts:3"}));
    }

    // Kinds from names, case-blind, at any depth below a required folder.
    void kinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("kinds");
        // Matching ignores case but the spelling is kept: DRAFTS gets kind 3 and stays in
        // capitals.
        QTest::newRow("lower-case inbox") << QStringLiteral("Folders\r\n\tinbox\r\n\tDRAFTS\r\n")
                                          << QStringList{"Folders:0", "inbox:0", "DRAFTS:3"};
        // Later and Much later take kind 1 from Outbox above them; Mine is back at level 1, so
        // nothing is inherited and it gets 0.
        QTest::newRow("below outbox, any depth")
            << QStringLiteral("Folders\r\n\tOutbox\r\n\t\tLater\r\n\t\t\tMuch later\r\n\tMine\r\n")
            << QStringList{"Folders:0", "Outbox:1", "Later:1", "Much later:1", "Mine:0"};
        QTest::newRow("below a folder below the root")
            << QStringLiteral("Folders\r\n\tSent Items\r\n\t\tOld\r\n\tDeleted Items\r\n\t\tBin\r\n\t\t\tDeeper\r\n")
            << QStringList{"Folders:0", "Sent Items:2", "Old:2", "Deleted Items:5", "Bin:5", "Deeper:5"};
        // One leading blank counts as one level, just as a tab does, so Ideas with two blanks is a
        // child of Drafts and takes its kind 3.
        QTest::newRow("blanks count as levels, LF endings")
            << QStringLiteral("Folders\n Drafts\n  Ideas\n") << QStringList{"Folders:0", "Drafts:3", "Ideas:3"};
        // The third pass gives a child its parent's kind, which a top node keeps.
        QTest::newRow("second top node keeps its kind")
            << QStringLiteral("Folders\r\n\tInbox\r\nOutbox\r\n\tQueue\r\n")
            << QStringList{"Folders:0", "Inbox:0", "Outbox:0", "Queue:0"};
        // A line may climb several levels at once: after B at level 3, Outbox at level 1 must
        // become a child of the root again, not of A or B.
        QTest::newRow("back up two levels")
            << QStringLiteral("Folders\r\n\tInbox\r\n\t\tA\r\n\t\t\tB\r\n\tOutbox\r\n")
            << QStringList{"Folders:0", "Inbox:0", "A:0", "B:0", "Outbox:1"};
    }
    void kinds()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, kinds);
        QCOMPARE(describe(FolderTree::parse(text)), kinds);
    }

    // A line may lie at most one level below the line before it, and the first line must be at
    // level 0. After Inbox at level 1 the deepest allowed is 2, so Lost at 3 is refused; the
    // message gives the level counted from 0 and the name without its tabs.
    void badLevel_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("two levels down")
            << QStringLiteral("Folders\r\n\tInbox\r\n\t\t\tLost\r\n") << QStringLiteral("Invalid level (3) for item \"Lost\"");
        QTest::newRow("first line indented")
            << QStringLiteral("\tFolders\r\n") << QStringLiteral("Invalid level (1) for item \"Folders\"");
    }
    void badLevel()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            FolderTree::parse(text);
            QFAIL("no error");
        } catch (const FolderFileError &e) {
            QCOMPARE(QString::fromStdString(e.what()), message);
        }
    }

    void requiredNames()
    {
        // The two lookups differ on purpose in the test: isRequiredFolder wants the exact
        // spelling, while requiredKindOf ignores case, so "deleted items" is not a required folder
        // yet still has that kind. The root's name has no kind of its own and gives -1.
        QVERIFY(isRequiredFolder(QStringLiteral("Deleted Items")));
        QVERIFY(!isRequiredFolder(QStringLiteral("deleted items")));
        QCOMPARE(requiredKindOf(QStringLiteral("deleted items")), int(DeletedItemsKind));
        QCOMPARE(requiredKindOf(QStringLiteral("Folders")), -1);
        QVERIFY(isOutgoingKind(DraftsKind) && !isOutgoingKind(DeletedItemsKind) && !isOutgoingKind(RootKind));
    }

    // A file the desktop program wrote in its code page reads with the
    // names as they were; a UTF-8 one (with or without a byte-order mark)
    // as UTF-8.
    void fileEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        // In Windows-1252 the byte E9 is é and 80 is the euro sign. E9 followed by a plain letter
        // is not valid UTF-8, so these bytes can be told from a UTF-8 file; 80 also catches a
        // reader that takes them for Latin-1, where it is a control character.
        const QByteArray cp1252 = "Folders\r\n\tInbox\r\n\t\tR\xe9sum\xe9s\r\n\t\t\x80 Invoices\r\n";
        const QStringList expected{"Folders", "Inbox", QStringLiteral("Résumés"), QStringLiteral("€ Invoices")};
        QTest::newRow("Windows-1252") << cp1252 << expected;
        QTest::newRow("UTF-8") << QStringLiteral("Folders\r\n\tInbox\r\n\t\tRésumés\r\n\t\t€ Invoices\r\n").toUtf8()
                               << expected;
        // The mark must not become part of the first name, or the root would no longer compare
        // equal to "Folders".
        QTest::newRow("UTF-8 with a byte-order mark")
            << "\xef\xbb\xbf" + QStringLiteral("Folders\r\n\tInbox\r\n\t\tRésumés\r\n\t\t€ Invoices\r\n").toUtf8()
            << expected;
    }
    void fileEncodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        const QString file = dir.filePath(FolderFileName);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The write is buffered, so the file has to be closed before load opens it by name.
        f.close();
        const auto namesOf = [](const FolderTree &tree) {
            QStringList out;
            for (const FolderNode *n : tree.nodes())
                out << n->text;
            return out;
        };
        QCOMPARE(namesOf(FolderTree::load(file)), names);
        // Written back and read again: the same names.
        QVERIFY(FolderTree::load(file).save(file));
        QCOMPARE(namesOf(FolderTree::load(file)), names);
    }

    // A damaged file is set aside, byte for byte, before a tree is written
    // in its place; a sound one is simply replaced.
    void damagedFileKept()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(FolderFileName);
        const QByteArray damaged = "Folders\r\n\tInbox\r\n\t\t\tLost\r\n\tCustomers\r\n";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        QVERIFY_THROWS_EXCEPTION(FolderFileError, FolderTree::load(file));
        const FolderTree tree = FolderTree::builtIn();
        QVERIFY(tree.save(file));
        QCOMPARE(FolderTree::load(file).text(), tree.text());
        // The pattern leaves the end of the name open, so the test does not depend on how copies
        // are told apart.
        const QStringList aside = QDir(dir.path()).entryList({FolderFileName + QStringLiteral(".damaged-*")});
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), damaged);
        // A sound file is replaced, nothing more set aside.
        QVERIFY(FolderTree::parse(QStringLiteral("Folders\r\n\tInbox\r\n")).save(file));
        // The one copy is still the earlier one, so the second save added none.
        QCOMPARE(QDir(dir.path()).entryList({FolderFileName + QStringLiteral(".damaged-*")}).size(), 1);
        // Loading does not fill in missing standard folders: a file with Inbox alone gives a tree
        // with Inbox alone.
        QCOMPARE(FolderTree::load(file).text(), QStringLiteral("Folders\r\n\tInbox\r\n"));
    }
};

VANTORELL_TEST(TestMailFolderTree)
#include "tst_MailFolderTree.moc"
