// The composer's recipient menu over a company of each back end: its
// contacts are read a page at a time and searched in the database as the
// user types, never walked whole; a pick goes into the box of the button
// that dropped the menu down; the users follow the contacts.
#include "engine/Database.h"
#include "engine/Table.h"
#include "messaging/MailEditor.h"
#include "messaging/MailRecipientPicker.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/messaging/MailWindowFixture.h"
#include "tests/support/TestMain.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

constexpr int Count = 400;

void addContacts(CRMDataFixture &fx)
{
    engine::TransactionGuard tx(fx.db());
    engine::Table t(fx.db(), ContactsTest::Contacts);
    t.open();
    const auto add = [&t](const QString &last, const QString &email) {
        t.append();
        t.fieldByName(QStringLiteral("LastName")).setValue(last);
        if (!email.isEmpty())
            t.fieldByName(QStringLiteral("Email")).setValue(email);
        t.post();
    };
    for (int i = 0; i < Count; ++i)
        add(QStringLiteral("C%1").arg(i), i % 7 == 3 ? QString() : QStringLiteral("c%1@example.com").arg(i, 4, 10, QLatin1Char('0')));
    // Found by a part of the address in any letter case; '_' and '%' are
    // only themselves.
    add(QStringLiteral("Smith"), QStringLiteral("Jo.SMITH@example.com"));
    add(QStringLiteral("Smithers"), QStringLiteral("w_smithers@example.com"));
    add(QStringLiteral("Wax"), QStringLiteral("wxsmithers@example.com"));
    add(QStringLiteral("Percent"), QStringLiteral("100%smith@example.com"));
    tx.commit();
    t.close();
}

void addUser(CRMDataFixture &fx, const QString &name, const QString &address)
{
    engine::Table r(fx.db(), QStringLiteral("CRMData1VR"));
    r.open();
    r.append();
    r.fieldByName(QStringLiteral("Description")).setValue(name);
    r.post();
    const int id = r.fieldByName(QStringLiteral("ResourceID")).asInteger();
    r.close();
    fx.insert(QStringLiteral("CRMData1MU"), {{"ResourceID", id}, {"UserName", address}});
}

QStringList listed(const MailRecipientPicker &p)
{
    QStringList out;
    for (int i = 0; i < p.count(); ++i)
        out << p.addressAt(i);
    return out;
}

// Drops the menu down by a click on a button; the menu is closed again
// once it is up.
void dropDown(TEditorForm &form, QToolButton *button)
{
    QTimer::singleShot(0, form.ContactsMenu, [&form] {
        QApplication::processEvents();
        form.ContactsMenu->hide();
    });
    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseRelease(button, Qt::LeftButton);
}

}

class TestMailRecipientMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { CRMDataModule = nullptr; }

    void searchAndPick_data() { CompanyTestDb::addBackendRows(); }
    void searchAndPick()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(addContacts(*fx));
        CRMDATA_GUARD(addUser(*fx, QStringLiteral("Ann Staff"), QStringLiteral("ann@example.com")));
        MailWindowFixture box;
        QPointer<TEditorForm> form = OpenEditorForm();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QVERIFY(!form->RecipientPicker);   // nothing read before the first drop-down

        dropDown(*form, form->CcButton);
        MailRecipientPicker *picker = form->RecipientPicker;
        QVERIFY(picker);
        // One page, in address order, rows without an address left out.
        QVERIFY2(picker->rowsRead() < Count / 4, qPrintable(QString::number(picker->rowsRead())));
        QVERIFY(picker->count() > 10);
        QCOMPARE(picker->addressAt(0), QStringLiteral("100%smith@example.com"));
        QCOMPARE(picker->addressAt(1), QStringLiteral("c0000@example.com"));
        QCOMPARE(picker->addressAt(3), QStringLiteral("c0002@example.com"));
        QCOMPARE(picker->addressAt(4), QStringLiteral("c0004@example.com"));
        // The users after the contacts.
        const QList<QAction *> actions = form->ContactsMenu->actions();
        QAction *user = nullptr;
        for (QAction *a : actions)
            if (a->text() == QLatin1String("Ann Staff"))
                user = a;
        QVERIFY(user);
        QVERIFY(actions.size() >= 3);
        QVERIFY(actions.at(1)->isSeparator());

        // Typing asks the database again.
        const qint64 before = picker->rowsRead();
        QTest::keyClicks(picker->Search, QStringLiteral("SMITH"));
        QCOMPARE(listed(*picker), QStringList({QStringLiteral("100%smith@example.com"), QStringLiteral("Jo.SMITH@example.com"),
                                               QStringLiteral("w_smithers@example.com"), QStringLiteral("wxsmithers@example.com")}));
        picker->setFilterText(QStringLiteral("w_sm"));
        QCOMPARE(listed(*picker), QStringList({QStringLiteral("w_smithers@example.com")}));
        picker->setFilterText(QStringLiteral("0%s"));
        QCOMPARE(listed(*picker), QStringList({QStringLiteral("100%smith@example.com")}));
        picker->setFilterText(QStringLiteral("c0399@"));
        QCOMPARE(listed(*picker), QStringList({QStringLiteral("c0399@example.com")}));
        picker->setFilterText(QStringLiteral("nobody"));
        QVERIFY(listed(*picker).isEmpty());
        QVERIFY(picker->rowsRead() - before < Count);   // the filter ran in the database

        // Return in the search box picks into the box of the button.
        form->Edit2->setText(QStringLiteral("x@example.com"));
        picker->setFilterText(QStringLiteral("jo.smith"));
        QTest::keyClick(picker->Search, Qt::Key_Return);
        QCOMPARE(form->Edit2->text(), QStringLiteral("x@example.com;Jo.SMITH@example.com"));
        QVERIFY(form->Edit1->text().isEmpty());

        // The next drop-down, from To, shows the whole list again; Down
        // then Return picks the second entry.
        dropDown(*form, form->ToButton);
        QVERIFY(picker->filterText().isEmpty());
        QVERIFY(picker->Search->text().isEmpty());
        QTest::keyClick(picker->Search, Qt::Key_Down);
        QTest::keyClick(picker->Search, Qt::Key_Return);
        QCOMPARE(form->Edit1->text(), QStringLiteral("c0000@example.com"));
        // The user's item gives the user's mail address.
        user->trigger();
        QCOMPARE(form->Edit1->text(), QStringLiteral("c0000@example.com;ann@example.com"));

        form->Editor->document()->setModified(false);
        form->close();
        QTRY_VERIFY(form.isNull());
    }
};

VANTORELL_TEST(TestMailRecipientMenu)
#include "tst_MailRecipientMenu.moc"
