/*
 * Clicks Delete in the customer window under scripted dialogs and checks the stored rows as well
 * as what the window still shows. A test fills a fixture database, opens the window, queues the
 * dialogs it expects and then clicks; the queue has to be filled first, because the dialogs are
 * answered while the click runs. The cases are a confirmed or declined deletion, a refusal because
 * of the customer's own figures, and a refusal because the row is locked elsewhere.
 */
#include "tests/contacts/CustomerWindow.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

using namespace ContactsTest;

class TestCustomersDelete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Whatever the length of its code, a deleted customer leaves the pick
    // list; its own contact row stays. No keeps it.
    void deletes_data()
    {
        // Pick list items pad the code to six characters, so a code that needs padding and one
        // that fills the width are both tried.
        QTest::addColumn<QString>("code");
        QTest::newRow("short code") << "AB";
        QTest::newRow("six characters") << "ABCDEF";
    }
    void deletes()
    {
        QFETCH(QString, code);
        CRMDATA_SQLITE_FIXTURE(fx);
        int own = 0;
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            own = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd"));
            addCustomer(*fx, code, QStringLiteral("Acme Ltd"), own);
            addCustomer(*fx, QStringLiteral("ZED"), QStringLiteral("Zed plc"), 40);
        });
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        const QString question = QStringLiteral("Do you really want to delete this Customer record");
        dialogs.message(mtConfirmation, mrNo).text(question);
        w->Buttons->click(RecordButtonBar::Delete);
        // No leaves both customers in the table and in the list, so the second click starts from
        // the same state.
        QCOMPARE(rowCount(*fx, Customers), 2);
        QCOMPARE(w->EditCust->count(), 2);

        dialogs.message(mtConfirmation, mrYes).text(question);
        w->Buttons->click(RecordButtonBar::Delete);
        QCOMPARE(rowCount(*fx, Customers), 1);
        // An item is the code padded to six, a colon, the name, a semicolon and the identity,
        // hence three spaces after ZED.
        QCOMPARE(pickItems(*w), QStringList{QStringLiteral("ZED   :Zed plc;40")});
        QCOMPARE(currentCode(), QStringLiteral("ZED"));
        QCOMPARE(w->EditCust->currentIndex(), 0);
        QCOMPARE(rowCount(*fx, Contacts), 1);
        QVERIFY(!CRMDataModule->CustTrans->isActive());
    }

    void refuses_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<bool>("transaction");
        QTest::addColumn<QString>("message");
        QTest::newRow("opening balance") << 1.0 << false << "OPENING BALANCE MUST BE ZERO BEFORE DELETING";
        // Both reasons to refuse apply in this row, yet the balance message is the one expected:
        // the balance is tested before the transactions.
        QTest::newRow("negative opening balance") << -500.0 << true << "OPENING BALANCE MUST BE ZERO BEFORE DELETING";
        QTest::newRow("transactions") << 0.0 << true << "TRANSACTIONS EXIST FOR THIS ACCOUNT\rIT CANNOT BE DELETED!";
    }
    void refuses()
    {
        QFETCH(double, balance);
        QFETCH(bool, transaction);
        QFETCH(QString, message);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57, balance);
            addTransaction(*fx, QStringLiteral("OTHER"));
            if (transaction)
                addTransaction(*fx, QStringLiteral("AB"));
        });
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        // An error is scripted and no confirmation, since the refusal comes before the question is
        // asked.
        dialogs.message(mtError, mrOk).text(message);
        w->Buttons->click(RecordButtonBar::Delete);
        QCOMPARE(rowCount(*fx, Customers), 1);
        QCOMPARE(w->EditCust->count(), 1);
        QVERIFY(!CRMDataModule->CustTrans->isActive());
    }

    // Another process editing the row: the deletion is refused with the
    // engine's 10258 and the row and its item stay.
    void refusedWhileAnotherUserEditsTheRow_data()
    {
        CompanyTestDb::addBackendRows();
    }
    void refusedWhileAnotherUserEditsTheRow()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57));
        // The lock must be held before Delete is clicked, or nothing would stand in the way of the
        // deletion.
        OtherUser other(*fx, {QStringLiteral("lock"), Customers, QStringLiteral("Customer"), QStringLiteral("AB")});
        QVERIFY2(other.holding(), qPrintable(other.errors()));
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        // The question still comes first and the lock is met after Yes; remaining() at zero shows
        // that both dialogs appeared.
        dialogs.message(mtConfirmation, mrYes);
        dialogs.message(mtCustom, mrOk)
            .text(QStringLiteral("This record is being edited by another\ruser and cannot be deleted at this time."));
        w->Buttons->click(RecordButtonBar::Delete);
        QCOMPARE(dialogs.remaining(), 0);
        QCOMPARE(rowCount(*fx, Customers), 1);
        QCOMPARE(pickItems(*w), QStringList{QStringLiteral("AB    :Acme Ltd;57")});
        QCOMPARE(currentCode(), QStringLiteral("AB"));
    }
};

VANTORELL_TEST(TestCustomersDelete)
#include "tst_CustomersDelete.moc"
