// The customers window as a working window in the main window's MDI area:
// the code and currency checks never trap the user, and run again at Save.
// Clicks go through the window system, as a user's do: the window gets the
// press first, then the widget under the pointer (and the focus moves).
#define QTEST_QPA_MOUSE_HANDLING
#include "tests/contacts/CustomerWindow.h"
#include "tests/support/MdiHost.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using namespace ContactsTest;

namespace {

struct MdiCustomers : MdiHost<TCustomerEntry> {
    MdiCustomers() : MdiHost(QSize(900, 650)) {}
};

void clickButton(QToolButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

}

class TestCustomersChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Add, then Cancel, Close or a move with the focus in a box whose check
    // would refuse it: the button works and the check says nothing.
    void buttonsNeverTrapped_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("button");
        for (const char *box : {"code", "currency"}) {
            QTest::addRow("%s, Cancel", box) << box << int(RecordButtonBar::Cancel);
            QTest::addRow("%s, Close", box) << box << int(RecordButtonBar::Close);
            QTest::addRow("%s, First", box) << box << int(RecordButtonBar::First);
        }
    }
    void buttonsNeverTrapped()
    {
        QFETCH(QString, box);
        QFETCH(int, button);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57);
            addCustomer(*fx, QStringLiteral("ZED"), QStringLiteral("Zed plc"), 40);
        });
        CRMDataModule->CustRecs->open();
        CRMDataModule->CustRecs->last();
        MdiCustomers mdi;
        ScriptedDialogs dialogs;
        mdi.w->Buttons->click(RecordButtonBar::Add);
        QVERIFY(mdi.w->editing());
        QWidget *focus = mdi.w->EditVendor;
        if (box == QLatin1String("currency")) {
            typeInto(mdi.w->EditVendor, QStringLiteral("NEW"));
            mdi.w->CurrencyEdit->setCurrentIndex(-1);
            focus = mdi.w->CurrencyEdit;
        }
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        if (button == RecordButtonBar::Close)
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
        if (button == RecordButtonBar::First)
            dialogs.message(mtWarning, mrYes).text(QStringLiteral("Add or edit in progress!\r\nCancel add/edit?"));
        clickButton(mdi.button(RecordButtonBar::Button(button)));
        QCOMPARE(dialogs.remaining(), 0);
        if (button == RecordButtonBar::Close) {
            QTRY_VERIFY(mdi.frame.isNull());   // the window and its frame are gone
            QVERIFY(mdi.area.subWindowList().isEmpty());
        } else {
            QVERIFY(!mdi.w->editing());
            QCOMPARE(rowCount(*fx, Customers), 2);
        }
        if (button == RecordButtonBar::First)
            QCOMPARE(currentCode(), QStringLiteral("AB"));
    }

    // The check still runs when the user clicks into another box, and a No
    // to a move's question leaves the focus in the box being typed.
    void leavingForAnotherBoxChecks()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57);
            addCustomer(*fx, QStringLiteral("ZED"), QStringLiteral("Zed plc"), 40);
        });
        CRMDataModule->CustRecs->open();
        CRMDataModule->CustRecs->last();
        MdiCustomers mdi;
        ScriptedDialogs dialogs;
        mdi.w->Buttons->click(RecordButtonBar::Add);
        mdi.w->EditVendor->setFocus();
        QTRY_VERIFY(mdi.w->EditVendor->hasFocus());
        dialogs.message(mtInformation, mrOk).text(QStringLiteral("CUSTOMER ID CODE MUST BE ENTERED"));
        QTest::mouseClick(mdi.w->CompanyEdit, Qt::LeftButton);
        QCOMPARE(dialogs.remaining(), 0);
        QVERIFY(mdi.w->EditVendor->hasFocus());

        dialogs.message(mtWarning, mrNo).text(QStringLiteral("Add or edit in progress!\r\nCancel add/edit?"));
        clickButton(mdi.button(RecordButtonBar::First));
        QCOMPARE(dialogs.remaining(), 0);
        QVERIFY(mdi.w->editing());
        QTRY_VERIFY(mdi.w->EditVendor->hasFocus());
        mdi.w->Buttons->click(RecordButtonBar::Cancel);
    }

    // Save checks the code although its box was never left (Save by its key
    // from the code box): nothing is posted, the edit stays open.
    void saveChecksTheCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("no code") << QString() << int(mtInformation) << "CUSTOMER ID CODE MUST BE ENTERED";
        QTest::newRow("code on file") << "AB" << int(mtWarning) << "CUSTOMER CODE ALREADY EXISTS!";
    }
    void saveChecksTheCode()
    {
        QFETCH(QString, code);
        QFETCH(int, type);
        QFETCH(QString, message);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57);
        });
        MdiCustomers mdi;
        ScriptedDialogs dialogs;
        QTest::keyClick(mdi.w, Qt::Key_N, Qt::ControlModifier);   // Add
        QVERIFY(mdi.w->editing());
        typeInto(mdi.w->EditVendor, QStringLiteral("OTH"));
        typeInto(mdi.w->CompanyEdit, QStringLiteral("Other Ltd"));
        typeInto(mdi.w->EditVendor, code);   // typed last, the box never left
        const qint64 contacts = rowCount(*fx, Contacts);
        dialogs.message(MsgDlgType(type), mrOk).text(message);
        QTest::keyClick(mdi.w->EditVendor, Qt::Key_S, Qt::ControlModifier);   // Save
        QCOMPARE(dialogs.remaining(), 0);
        QVERIFY(mdi.w->editing());
        QVERIFY(mdi.w->EditVendor->hasFocus());
        QCOMPARE(rowCount(*fx, Customers), 1);
        QCOMPARE(rowCount(*fx, Contacts), contacts);
        // Corrected, it saves.
        typeInto(mdi.w->EditVendor, QStringLiteral("OTH"));
        QTest::keyClick(mdi.w->EditVendor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!mdi.w->editing());
        QCOMPARE(rowCount(*fx, Customers), 2);
    }

    // Edit and Delete act on the current customer: with none on file they
    // are disabled (their keys do nothing), and they come with the first
    // customer saved and go with the last one deleted.
    void editAndDeleteNeedACustomer_data() { CompanyTestDb::addBackendRows(); }
    void editAndDeleteNeedACustomer()
    {
        CONTACTS_FIXTURE(fx);
        MdiCustomers mdi;
        ScriptedDialogs dialogs;
        auto offered = [&] {
            const bool edit = mdi.button(RecordButtonBar::Edit)->isEnabled();
            const bool del = mdi.button(RecordButtonBar::Delete)->isEnabled();
            return edit == del ? edit : throw std::logic_error("Edit and Delete disagree");
        };
        QVERIFY(!offered());
        mdi.w->EditCust->setFocus();
        QTest::keyClick(mdi.w->EditCust, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(!mdi.w->editing());
        QTest::keyClick(mdi.w->EditCust, Qt::Key_D, Qt::ControlModifier);   // no question asked

        QTest::keyClick(mdi.w->EditCust, Qt::Key_N, Qt::ControlModifier);   // Add
        QVERIFY(!offered());
        typeInto(mdi.w->EditVendor, QStringLiteral("AB"));
        typeInto(mdi.w->CompanyEdit, QStringLiteral("Acme Ltd"));
        QTest::keyClick(mdi.w->CompanyEdit, Qt::Key_Period, Qt::ControlModifier);   // Cancel
        QVERIFY(!mdi.w->editing());
        QVERIFY(!offered());

        QTest::keyClick(mdi.w->EditCust, Qt::Key_N, Qt::ControlModifier);
        typeInto(mdi.w->EditVendor, QStringLiteral("AB"));
        typeInto(mdi.w->CompanyEdit, QStringLiteral("Acme Ltd"));
        QTest::keyClick(mdi.w->CompanyEdit, Qt::Key_S, Qt::ControlModifier);   // Save
        QVERIFY(!mdi.w->editing());
        QCOMPARE(rowCount(*fx, Customers), 1);
        QVERIFY(offered());

        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Do you really want to delete this Customer record"));
        QTest::keyClick(mdi.w->EditCust, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(dialogs.remaining(), 0);
        QCOMPARE(rowCount(*fx, Customers), 0);
        QVERIFY(!offered());
    }

    // Every record button has a key, shown in its tooltip.
    void buttonsHaveKeys()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        MdiCustomers mdi;
        QVERIFY(mdi.button(RecordButtonBar::Add)->toolTip().contains(QLatin1String("Ctrl+N")));
        QVERIFY(mdi.button(RecordButtonBar::Save)->toolTip().contains(QLatin1String("Ctrl+S")));
        QVERIFY(mdi.button(RecordButtonBar::Close)->toolTip().contains(QLatin1String("Ctrl+F4")));
        mdi.w->EditCust->setFocus();
        QTest::keyClick(mdi.w->EditCust, Qt::Key_N, Qt::ControlModifier);
        QVERIFY(mdi.w->editing());
        QVERIFY(mdi.w->EditVendor->hasFocus());
        QTest::keyClick(mdi.w->EditVendor, Qt::Key_Period, Qt::ControlModifier);   // Cancel
        QVERIFY(!mdi.w->editing());
    }

    // Tab walks the boxes in reading order: the name boxes top to bottom,
    // then the customer type beside them, the address pages' tabs, the zip
    // code before the country; Shift+Tab walks the same road back.
    void tabFollowsTheLayout()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Add);
        typeInto(w->EditVendor, QStringLiteral("NEW"));
        w->CompanyEdit->setFocus();
        const QList<QWidget *> expected{
            w->TitleEdit,   w->FNameEdit, w->SNameEdit, w->BusinessButton, w->AddressPages->tabBar(),
            w->AddressEdit, w->CityEdit,  w->ZipEdit,   w->CountryEdit,    w->PhoneEdit,
            w->FaxEdit,     w->EmailEdit, w->CommentsEdit, w->LimitEdit,   w->DueDaysEdit,
            w->BalanceEdit};
        const auto step = [](Qt::Key key, QWidget *next) {
            QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *at = QApplication::focusWidget();
            return at == next ? QString()
                              : QStringLiteral("expected %1, got %2")
                                    .arg(next->objectName(), at ? at->objectName() : QStringLiteral("nothing"));
        };
        for (QWidget *next : expected) {
            const QString wrong = step(Qt::Key_Tab, next);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        }
        for (qsizetype i = expected.size() - 2; i >= 0; --i) {
            const QString wrong = step(Qt::Key_Backtab, expected.at(i));
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("Shift+Tab: ") + wrong));
        }
        w->Buttons->click(RecordButtonBar::Cancel);
    }

    // Edit of a row that another user is editing: the convention's text, and
    // the window stays browsing.
    void editOfLockedRow_data() { CompanyTestDb::addBackendRows(); }
    void editOfLockedRow()
    {
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57));
        OtherUser other(*fx, {QStringLiteral("lock"), Customers, QStringLiteral("Customer"), QStringLiteral("AB")});
        QVERIFY2(other.holding(), qPrintable(other.errors()));
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        dialogs.message(mtCustom, mrOk)
            .text(QStringLiteral("This record is being edited by another\ruser and cannot be edited at this time."));
        w->Buttons->click(RecordButtonBar::Edit);
        QCOMPARE(dialogs.remaining(), 0);
        QVERIFY(!w->editing());
        QVERIFY(w->EditCust->isVisible());
        QVERIFY(!w->EditVendor->isVisible());
    }
};

VANTORELL_TEST(TestCustomersChecks)
#include "tst_CustomersChecks.moc"
