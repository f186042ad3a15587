// The mail window's contacts pane over a company of each back end: the
// contacts are read as the pane shows them, never the whole table, and any
// contact can still be found and written to; the users are merged in by the
// pane's sort order.
#include "engine/Database.h"
#include "engine/Table.h"
#include "messaging/MailFormContactsModel.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/messaging/MailWindowFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QTreeView>

namespace {

struct Person {
    QString first, last, email;
};

void addContacts(CRMDataFixture &fx, const QList<Person> &people)
{
    engine::TransactionGuard tx(fx.db());
    engine::Table t(fx.db(), ContactsTest::Contacts);
    t.open();
    for (const Person &p : people) {
        t.append();
        t.fieldByName(QStringLiteral("FirstName")).setValue(p.first);
        t.fieldByName(QStringLiteral("LastName")).setValue(p.last);
        if (!p.email.isEmpty())
            t.fieldByName(QStringLiteral("Email")).setValue(p.email);
        t.post();
    }
    t.close();
    tx.commit();
}

// A user (resource) with a mail row, or without one when address is empty.
void addUser(CRMDataFixture &fx, const QString &name, const QString &address)
{
    engine::Table r(fx.db(), QStringLiteral("CRMData1VR"));
    r.open();
    r.append();
    r.fieldByName(QStringLiteral("Description")).setValue(name);
    r.post();
    const int id = r.fieldByName(QStringLiteral("ResourceID")).asInteger();
    r.close();
    if (!address.isEmpty())
        fx.insert(QStringLiteral("CRMData1MU"), {{"ResourceID", id}, {"UserName", address}});
}

QStringList captions(const MailContactsModel &m)
{
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << m.captionAt(i);
    return out;
}

// Reads the whole list, as scrolling to its end does.
void readAll(MailContactsModel &m)
{
    while (m.canFetchMore(QModelIndex()))
        m.fetchMore(QModelIndex());
}

}

class TestMailContactsPane : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readOnDemand_data() { CompanyTestDb::addBackendRows(); }
    // A few thousand contacts: the window opens having read a page of them;
    // a contact far down is found by the pane's keyboard search and a
    // double-click on it addresses a new message to it.
    void readOnDemand()
    {
        CONTACTS_FIXTURE(fx);
        QList<Person> people;
        constexpr int Count = 3000;
        for (int i = 0; i < Count; ++i)
            people << Person{QStringLiteral("F%1").arg(i, 4, 10, QLatin1Char('0')),
                             QStringLiteral("Contact%1").arg(i, 4, 10, QLatin1Char('0')),
                             i % 10 == 9 ? QString() : QStringLiteral("c%1@example.com").arg(i)};
        people << Person{QStringLiteral("Zoe"), QStringLiteral("Zimmer"), QStringLiteral("zoe@example.com")};
        CRMDATA_GUARD(addContacts(*fx, people));
        MailWindowFixture mail;
        TMainMailForm &w = mail.open();
        QApplication::processEvents();
        MailContactsModel &m = *w.ContactsModel;
        QCOMPARE(w.ContactsList->model(), &m);
        QVERIFY2(m.contactRowsRead() < 300, qPrintable(QString::number(m.contactRowsRead())));
        QVERIFY(m.rowCount() < 300);
        QCOMPARE(m.captionAt(0), QStringLiteral("Contact0000 F0000"));
        QCOMPARE(m.addressAt(0), QStringLiteral("c0@example.com"));
        QCOMPARE(m.captionAt(9), QStringLiteral("Contact0010 F0010"));   // 0009 has no address

        const QModelIndexList found = m.match(m.index(0, 0), Qt::DisplayRole, QStringLiteral("zim"));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().data().toString(), QStringLiteral("Zimmer Zoe"));
        QCOMPARE(found.first().data(Qt::ToolTipRole).toString(), QStringLiteral("zoe@example.com"));
        // Every contact with an address, and the company's first user, in order.
        readAll(m);
        QCOMPARE(m.rowCount(), Count - Count / 10 + 1 + 1);
        QString to;
        w.ComposeTo = [&to](const QString &address) { to = address; };
        w.ContactsListDblClick(found.first());
        QCOMPARE(to, QStringLiteral("zoe@example.com"));
    }

    void mergedWithUsers_data() { CompanyTestDb::addBackendRows(); }
    // Users go among the contacts by the sort key, without regard to case;
    // a user without a mail row has no address and is written to by name.
    void mergedWithUsers()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(addContacts(*fx, {{"Amy", "adams", "zed@example.com"},
                                        {"Cal", "Carter", "amy@example.com"},
                                        {"No", "Mail", ""}}));
        CRMDATA_GUARD(addUser(*fx, QStringLiteral("Baker"), QStringLiteral("baker@example.com")));
        CRMDATA_GUARD(addUser(*fx, QStringLiteral("zulu"), QString()));
        MailWindowFixture mail;
        TMainMailForm &w = mail.open();
        MailContactsModel &m = *w.ContactsModel;
        readAll(m);
        QCOMPARE(captions(m), (QStringList{"adams Amy", "Baker", "Carter Cal", "KOBLIN", "zulu"}));
        QCOMPARE(m.iconAt(1), 7);
        QCOMPARE(m.iconAt(2), 6);
        QString to;
        w.ComposeTo = [&to](const QString &address) { to = address; };
        w.ContactsListDblClick(m.index(4, 0));
        QCOMPARE(to, QStringLiteral("zulu"));
        // Return on an entry writes to it as a double-click does.
        to.clear();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.ContactsList->setCurrentIndex(m.index(1, 0));
        w.ContactsList->setFocus();
        QTRY_VERIFY(w.ContactsList->hasFocus());
        QTest::keyClick(w.ContactsList, Qt::Key_Return);
        QCOMPARE(to, QStringLiteral("baker@example.com"));
        QVERIFY(!m.index(4, 0).data(Qt::ToolTipRole).isValid());

        w.SortContacts(1);   // by address: a user without one comes first
        readAll(m);
        QCOMPARE(captions(m), (QStringList{"zulu", "Carter Cal", "Baker", "KOBLIN", "adams Amy"}));
        w.SortContacts(2);   // contacts before users
        readAll(m);
        QCOMPARE(captions(m), (QStringList{"adams Amy", "Carter Cal", "Baker", "KOBLIN", "zulu"}));
    }
};

VANTORELL_TEST(TestMailContactsPane)
#include "tst_MailContactsPane.moc"
