/*
 * Checks the mailbox functions that filter, count, sort, create and refile the mail table, and the
 * fields and size text they derive for display. Apart from the size texts, each test builds its
 * own MailBoxFixture, stores rows in it and then asks either an engine::Table opened on the
 * fixture's directory or a function given the fixture's database. Filters and derived fields are
 * set on the table before it is opened. Rows are told apart by their subject, so a plain list of
 * subjects shows which rows a view lets through and in what order.
 */
#include "engine/Query.h"
#include "tests/messaging/MailBoxFixture.h"
#include "tests/messaging/MailSamples.h"
#include "tests/support/TestMain.h"

#include <QTest>

using MailSamples::plainMessage;

namespace {

// The SUI of every row of the view, in its order.
QStringList subjects(engine::Dataset &view)
{
    // The walk begins with first(), so a view can be listed again after its index changes. It ends
    // at eof, so a caller must reposition the view before reading a field.
    QStringList out;
    for (view.first(); !view.eof(); view.next())
        out << view.fieldByName(QStringLiteral("SUI")).asString();
    return out;
}

// Two users sharing one mailbox: Ann's rows are stored under her address in
// two spellings, Bob's under his; folder names with a quote and a star.
void fillTwoUsers(MailBoxFixture &fx)
{
    // Sender and recipient are the same in all these rows, so owner and folder alone decide what a
    // filter finds. The subject is the label that the expected lists name.
    const auto row = [&](const char *subject, const QString &owner, const QString &folder) {
        StoredRow r;
        r.raw = plainMessage("x@example.com", "y@example.com", subject);
        r.owner = owner;
        r.folder = folder;
        fx.store(r);
    };
    row("a1", QStringLiteral("ann@example.com"), QStringLiteral("Inbox"));
    // Same owner as a1 in other letters: a filter that compared case would return only a1 for
    // Ann's Inbox.
    row("a2", QStringLiteral("ANN@Example.COM"), QStringLiteral("Inbox"));
    row("a3", QStringLiteral("ann@example.com"), QStringLiteral("Drafts"));
    row("a4", QStringLiteral("ann@example.com"), QStringLiteral("O'Brien's"));
    // Differs from Inbox by the star alone. Read as a wildcard, a filter on this name would also
    // bring in a1 and a2.
    row("a5", QStringLiteral("ann@example.com"), QStringLiteral("Inbox*"));
    row("b1", QStringLiteral("bob@example.com"), QStringLiteral("Inbox"));
    // Shares its folder name with a4, so the two can only be kept apart by owner, and here the
    // owner has a quote as well.
    row("b2", QStringLiteral("o'neil@example.com"), QStringLiteral("O'Brien's"));
}

}

// The tests with a _data partner run once for each named row, and each run starts from a newly
// filled mailbox.
class TestMailBoxViews : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownerAndFolder_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("rows");
        // Lists are compared in order, so a1 must come before a2, the order in which they were
        // stored.
        QTest::newRow("ann inbox") << QStringLiteral("ann@example.com") << QStringLiteral("Inbox") << QStringList{"a1", "a2"};
        QTest::newRow("ann, other case") << QStringLiteral("Ann@EXAMPLE.com") << QStringLiteral("Inbox") << QStringList{"a1", "a2"};
        QTest::newRow("folder, other case") << QStringLiteral("ann@example.com") << QStringLiteral("INBOX") << QStringList{"a1", "a2"};
        QTest::newRow("ann drafts") << QStringLiteral("ann@example.com") << QStringLiteral("Drafts") << QStringList{"a3"};
        QTest::newRow("quote in folder") << QStringLiteral("ann@example.com") << QStringLiteral("O'Brien's") << QStringList{"a4"};
        QTest::newRow("star is a star") << QStringLiteral("ann@example.com") << QStringLiteral("Inbox*") << QStringList{"a5"};
        QTest::newRow("bob inbox") << QStringLiteral("bob@example.com") << QStringLiteral("Inbox") << QStringList{"b1"};
        QTest::newRow("quote in address") << QStringLiteral("O'Neil@example.com") << QStringLiteral("O'Brien's") << QStringList{"b2"};
        // Pasted unescaped into a condition this owner would make it true for all rows. Taken as
        // text it matches no owner, so the list is empty and the count 0.
        QTest::newRow("nobody") << QStringLiteral("' or '1'='1") << QStringLiteral("Inbox") << QStringList{};
    }
    // Each user sees only his rows of the folder (name and address compared
    // without regard to case); quotes and stars in names are only text.
    void ownerAndFolder()
    {
        QFETCH(QString, owner);
        QFETCH(QString, folder);
        QFETCH(QStringList, rows);
        MailBoxFixture fx;
        fillTwoUsers(fx);
        engine::Table view;
        view.setDatabaseName(fx.dir());
        view.setTableName(mailbox::TableName);
        // The filter goes on while the table is still closed, so the first read after open() is
        // already narrowed.
        mailbox::showUserFolder(view, folder, owner);
        view.open();
        QCOMPARE(subjects(view), rows);
        // The count is worked out apart from the view, yet must agree with it for every data row,
        // the empty one included.
        QCOMPARE(mailbox::countUserFolder(fx.db(), folder, owner).total, int(rows.size()));
    }

    // Unretrieved: header-only rows; unread: unread rows less those.
    void folderCounts()
    {
        MailBoxFixture fx;
        const QString ann = QStringLiteral("ann@example.com");
        // Worked through: all five rows count in total, the last two are not whole, so unretrieved
        // is 2. Four rows have read false, and taking off those two leaves unread at 2.
        const struct { bool whole, read; } rows[] = {{true, true}, {true, false}, {true, false}, {false, false}, {false, false}};
        for (const auto &r : rows) {
            StoredRow s;
            s.raw = plainMessage("x@example.com", "y@example.com", "s");
            s.owner = ann;
            s.whole = r.whole;
            s.read = r.read;
            fx.store(s);
        }
        // The address is spelt in other letters than the stored one. The rows name no folder, so
        // finding them here also rests on StoredRow putting them in Inbox by default.
        const mailbox::FolderCounts c = mailbox::countUserFolder(fx.db(), QStringLiteral("Inbox"), QStringLiteral("ANN@example.com"));
        QCOMPARE(c.total, 5);
        QCOMPARE(c.unretrieved, 2);
        QCOMPARE(c.unread, 2);
        QCOMPARE(mailbox::countUserFolder(fx.db(), QStringLiteral("Drafts"), ann).total, 0);
    }

    // The values derived from the stored header section, for a whole row and
    // a header-only row alike; Priority from PRI; a held message stands for
    // the row's own.
    void derivedFields()
    {
        MailBoxFixture fx;
        StoredRow whole;
        whole.raw = MailSamples::richMessage();
        whole.owner = QStringLiteral("ann@example.com");
        fx.store(whole);
        // A copy with the same raw message, so any difference between the first two rows could
        // only come from the whole flag.
        StoredRow headers = whole;
        headers.whole = false;
        fx.store(headers);
        StoredRow odd;
        odd.raw = plainMessage("x@example.com", "y@example.com", "odd");
        odd.owner = whole.owner;
        // A PRI of 7 has no priority text; the check further down expects an empty string for it.
        odd.pri = 7;
        fx.store(odd);

        // held and holding are captured by reference in the view's callback. Declared before the
        // view, they are destroyed after it.
        mime::MailMessage held;
        held.load(plainMessage("held@example.com", "z@example.com", "Held"));
        bool holding = false;
        engine::Table view;
        view.setDatabaseName(fx.dir());
        view.setTableName(mailbox::TableName);
        // The callback answers null while nothing is held, and the fields then come from the row's
        // own header section.
        mailbox::addDerivedFields(view, [&]() -> const mime::MailMessage * { return holding ? &held : nullptr; });
        view.open();
        const auto value = [&](const char *name) { return view.fieldByName(QString::fromLatin1(name)).asString(); };
        // Each pass ends with next(), so after two passes the view stands on the third row, the
        // odd one.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(value("From"), QStringLiteral("Ann Lee <ann@example.com>"));
            QCOMPARE(value("To"), QStringLiteral("bob@example.com, \"Carl, Jr.\" <carl@example.com>"));
            QCOMPARE(value("CC"), QStringLiteral("dora@example.com"));
            QCOMPARE(value("Subject"), QString::fromUtf8("Caf\xc3\xa9 plans"));
            QCOMPARE(value("Organisation"), QStringLiteral("Acme Ltd"));
            QCOMPARE(value("Priority"), QStringLiteral("Highest"));
            QCOMPARE(view.fieldByName(QStringLiteral("ATI")).asBoolean(), true);
            view.next();
        }
        QCOMPARE(value("Subject"), QStringLiteral("odd"));
        QCOMPARE(value("Priority"), QString());
        holding = true;
        // With holding now true the refresh works the fields out again, this time from the held
        // message.
        view.refresh();
        QCOMPARE(value("From"), QStringLiteral("held@example.com"));
        QCOMPARE(value("Subject"), QStringLiteral("Held"));
    }

    // A column's sort index orders the rows, descending with D; text keys
    // without regard to case.
    void sortIndexes()
    {
        MailBoxFixture fx;
        // Stored in falling order, so the rising check cannot pass on storage order. By character
        // code Bob's capital would sort before amy, which neither expected list allows.
        for (const char *from : {"carl@example.com", "Bob@example.com", "amy@example.com"}) {
            StoredRow r;
            // The sender doubles as the subject, which lets subjects() show the order of the From
            // column.
            r.raw = plainMessage(from, "y@example.com", from);
            r.owner = QStringLiteral("ann@example.com");
            fx.store(r);
        }
        engine::Table view;
        view.setDatabaseName(fx.dir());
        view.setTableName(mailbox::TableName);
        view.setIndexName(mailbox::sortIndexOf(QStringLiteral("From"), false));
        view.open();
        QCOMPARE(subjects(view), (QStringList{"amy@example.com", "Bob@example.com", "carl@example.com"}));
        // Here the index changes on an open table; subjects() then goes back to the first row of
        // the new order.
        view.setIndexName(mailbox::sortIndexOf(QStringLiteral("From"), true));
        QCOMPARE(subjects(view), (QStringList{"carl@example.com", "Bob@example.com", "amy@example.com"}));
        for (const char *column : {"To", "Subject", "PRI", "ATI", "Received", "Sent"})
            for (const bool down : {false, true})
                view.setIndexName(mailbox::sortIndexOf(QString::fromLatin1(column), down));   // each exists
        // A column without a sort index gives an empty name, not an error.
        QCOMPARE(mailbox::sortIndexOf(QStringLiteral("Account"), false), QString());
        QCOMPARE(mailbox::sortIndexOf(QStringLiteral("Sent"), true), QStringLiteral("SED"));
    }

    // The set-up command's table: made once, a second run keeps the rows.
    void madeOnce()
    {
        MailBoxFixture fx;
        StoredRow r;
        r.raw = plainMessage("a@example.com", "b@example.com", "kept");
        r.owner = QStringLiteral("ann@example.com");
        fx.store(r);
        // False means that nothing was created, because the fixture's table is already there.
        QVERIFY(!mailbox::createMailBoxIfMissing(fx.db()));
        QCOMPARE(mailbox::countUserFolder(fx.db(), QStringLiteral("Inbox"), r.owner).total, 1);
    }

    // Refiling takes no owner: a4 of Ann and b2 of another user both move, which makes 2. Ann's
    // own count in the new folder is 1, and none of her rows stay under the old name.
    void refile()
    {
        MailBoxFixture fx;
        fillTwoUsers(fx);
        QCOMPARE(mailbox::refileFolder(fx.db(), QStringLiteral("O'Brien's"), QStringLiteral("Clients")), qint64(2));
        QCOMPARE(mailbox::countUserFolder(fx.db(), QStringLiteral("Clients"), QStringLiteral("ann@example.com")).total, 1);
        QCOMPARE(mailbox::countUserFolder(fx.db(), QStringLiteral("O'Brien's"), QStringLiteral("ann@example.com")).total, 0);
    }

    // Kb and Mb are rounded to whole numbers with halves going to the even one: 2560 / 1024 = 2.5
    // gives 2, 3584 / 1024 = 3.5 gives 4. The unit is chosen from the unrounded size, so 1048575
    // bytes read as 1024Kb and not as 1Mb.
    void sizeText_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("Message size: 1023 bytes");
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("Message size: 1Kb");
        QTest::newRow("1.5 up") << qint64(1536) << QStringLiteral("Message size: 2Kb");
        QTest::newRow("2.5 to even") << qint64(2560) << QStringLiteral("Message size: 2Kb");
        QTest::newRow("3.5 to even") << qint64(3584) << QStringLiteral("Message size: 4Kb");
        QTest::newRow("just below a Mb") << qint64(1048575) << QStringLiteral("Message size: 1024Kb");
        QTest::newRow("2.5 Mb") << qint64(2621440) << QStringLiteral("Message size: 2Mb");
    }
    void sizeText()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(mailbox::sizeText(size), text);
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included here,
// after the class.
VANTORELL_TEST(TestMailBoxViews)
#include "tst_MailBoxViews.moc"
