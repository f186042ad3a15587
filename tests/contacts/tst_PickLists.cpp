/*
 * Checks the text items used in the customer, contact and user lists: how they are built and taken
 * apart, drawn, kept sorted, and filled from tables. An item carries its record number at the end
 * of its text, so the tests check that the number can be read back and yet is never painted.
 * Drawing is judged from the pixels of a small image, and the table tests also check the state in
 * which the table is left.
 */
#include "core/PickLists.h"
#include "engine/DataSource.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace ContactsTest;

namespace {

// Paints one item in black on a white image of fixed size, so that two items can be compared as
// whole images and columns can be named by their x.
QImage drawn(const QString &item, bool customer)
{
    QImage image(300, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    if (customer)
        PickLists::DrawCustomerItem(p, image.rect(), item);
    else
        PickLists::DrawNamedItem(p, image.rect(), item);
    return image;
}

// True only if every pixel from top to bottom is dark. That tells the dividing line from text,
// which leaves some of the column white.
bool columnDark(const QImage &image, int x)
{
    for (int y = 0; y < image.height(); ++y)
        if (qGray(image.pixel(x, y)) > 64)
            return false;
    return true;
}

// Looks from fromX up to but not including toX. Pixels of grey 128 or lighter, such as faint
// smoothed edges, do not count as ink.
bool anyInk(const QImage &image, int fromX, int toX)
{
    for (int x = fromX; x < toX; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
    return false;
}

}

class TestPickLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void customerItems_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("company");
        QTest::addColumn<double>("identity");
        QTest::addColumn<QString>("item");
        // The code is padded with spaces to six characters, then come a colon, the company, a
        // semicolon and the number: "AB" gets four spaces, "ABCDEF" none.
        QTest::newRow("short code") << "AB" << "Acme Ltd" << 57.0 << "AB    :Acme Ltd;57";
        QTest::newRow("five characters") << "ABCDE" << "X" << 1.0 << "ABCDE :X;1";
        QTest::newRow("six characters") << "ABCDEF" << "Y" << 300.0 << "ABCDEF:Y;300";
        // With no company the two separators stand side by side, and the parts must still come
        // apart correctly.
        QTest::newRow("empty company") << "Q" << "" << 29.0 << "Q     :;29";
    }
    void customerItems()
    {
        QFETCH(QString, code);
        QFETCH(QString, company);
        QFETCH(double, identity);
        QFETCH(QString, item);
        QCOMPARE(PickLists::CustomerItem(code, company, identity), item);
        // Reading the code back drops the padding, so "AB" followed by four spaces gives "AB".
        QCOMPARE(PickLists::CustomerCode(item), code);
        QCOMPARE(PickLists::CustomerCodePart(item), code);
        QCOMPARE(PickLists::CustomerCompany(item), company);
        QCOMPARE(PickLists::CustomerIdentity(item), int(identity));
    }

    void contactAndUserItems()
    {
        const QString contact = PickLists::ContactItem(QStringLiteral("Lee"), QStringLiteral("Ann"), 31);
        QCOMPARE(contact, QStringLiteral("Lee, Ann:31"));
        QCOMPARE(PickLists::ContactNumber(contact), 31);
        QCOMPARE(PickLists::ReadablePart(contact), QStringLiteral("Lee, Ann"));
        const QString user = PickLists::UserItem(QStringLiteral("Koblin Admin"), 3);
        QCOMPARE(user, QStringLiteral("Koblin Admin:3"));
        QCOMPARE(PickLists::UserNumber(user), 3);
    }

    // The customer item: a line at 50 pixels, the code and company drawn,
    // the number not.
    void drawsCustomerItems()
    {
        const QImage item = drawn(QStringLiteral("AB    :Acme Ltd;57"), true);
        QVERIFY(columnDark(item, 50));
        // The neighbouring column shows that the dark one is a line and not part of a filled area.
        QVERIFY(!columnDark(item, 49));
        QVERIFY(anyInk(item, 0, 49));                 // the code
        QVERIFY(anyInk(item, 55, 300));               // the company
        // Only the number differs, so equal images show that it is not drawn. The two checks after
        // this change one letter each, in the company and in the code, to show that both parts
        // are.
        QCOMPARE(item, drawn(QStringLiteral("AB    :Acme Ltd;999999"), true));
        QVERIFY(item != drawn(QStringLiteral("AB    :Acme Lte;57"), true));
        QVERIFY(item != drawn(QStringLiteral("AC    :Acme Ltd;57"), true));
        // The company starts at 55: nothing between the line and there.
        QVERIFY(!anyInk(item, 51, 55));
    }

    void drawsNamedItems()
    {
        const QImage item = drawn(QStringLiteral("Lee, Ann:31"), false);
        QVERIFY(anyInk(item, 0, 300));
        QVERIFY(!columnDark(item, 50));
        QCOMPARE(item, drawn(QStringLiteral("Lee, Ann:77777"), false));
        // An item without a colon and number is drawn the same as one that has them.
        QCOMPARE(item, drawn(QStringLiteral("Lee, Ann"), false));
    }

    void sortedComboBox()
    {
        PickLists::PickListComboBox box(PickLists::PickListDelegate::Customers);
        // The order ignores case: "ab" comes before "AC", although capitals sort first by
        // character code.
        box.setSortedItems({QStringLiteral("ZED   :Z;1"), QStringLiteral("ab    :a;2"), QStringLiteral("AC    :c;3")});
        QCOMPARE(box.itemText(0), QStringLiteral("ab    :a;2"));
        // A space sorts before "1", so "AB1" goes after "ab" and before "AC", at index 1, and
        // pushes "ZED" to 3.
        QCOMPARE(box.addSortedItem(QStringLiteral("AB1   :b;4")), 1);
        QCOMPARE(box.itemText(3), QStringLiteral("ZED   :Z;1"));
        QCOMPARE(box.findCustomerCode(QStringLiteral("AC")), 2);
        // The whole code has to match; "A" merely begins some of them.
        QCOMPARE(box.findCustomerCode(QStringLiteral("A")), -1);
    }

    // An open table keeps its row and its bound controls hear one change at
    // the end; a closed one is opened for the walk and closed again.
    void fillsByWalkingTheTable()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            addCustomer(*fx, QStringLiteral("ZED"), QStringLiteral("Zed plc"), 40);
            addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57);
            addCustomer(*fx, QStringLiteral("MID"), QStringLiteral("Mid Co"), 33);
        });
        engine::Table &t = *CRMDataModule->CustRecs;
        const QStringList expected{QStringLiteral("AB    :Acme Ltd;57"), QStringLiteral("MID   :Mid Co;33"),
                                   QStringLiteral("ZED   :Zed plc;40")};
        QStringList items;
        CRMDATA_GUARD(items = PickLists::CustomerItems(t));
        QCOMPARE(items, expected);
        QVERIFY(!t.isActive());

        // Stops on the second of three rows, MID. A walk that left the table at either end would
        // show AB or ZED afterwards.
        CRMDATA_GUARD({
            t.open();
            t.first();
            t.next();
        });
        // The spy stores signal arguments as QVariants, so the pointer type has to be registered
        // with Qt first.
        qRegisterMetaType<engine::Field *>();
        engine::DataSource source(&t);
        // Attached after the table is opened and moved, so it counts only what the walk causes:
        // one change for three rows.
        QSignalSpy changes(&source, &engine::DataSource::dataChanged);
        CRMDATA_GUARD(items = PickLists::CustomerItems(t));
        QCOMPARE(items, expected);
        QVERIFY(t.isActive());
        QCOMPARE(t.fieldByName(QStringLiteral("Customer")).asString(), QStringLiteral("MID"));
        QCOMPARE(changes.size(), 1);
    }

    void contactAndUserLists()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        int ann = 0;
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            ann = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd"));
        });
        QStringList contacts;
        QStringList users;
        CRMDATA_GUARD({
            contacts = PickLists::ContactItems(*CRMDataModule->VpContacts);
            users = PickLists::UserItems(*CRMDataModule->VpResources);
        });
        // Only the last item is checked, so the test does not depend on how many contacts the
        // company has.
        QCOMPARE(contacts.last(), QStringLiteral("Lee, Ann:%1").arg(ann));
        // The company's first user, resource 1.
        QCOMPARE(users.size(), 1);
        QCOMPARE(PickLists::UserNumber(users.first()), 1);
        QVERIFY(!PickLists::ReadablePart(users.first()).isEmpty());
    }
};

VANTORELL_TEST(TestPickLists)
#include "tst_PickLists.moc"
