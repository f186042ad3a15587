/*
 * Drives the customer maintenance window against a database built afresh for each test, and checks
 * both what the widgets show and what reaches the Customers and Contacts tables. A test creates
 * and fills its fixture, opens the window, works it through the button bar and the edit boxes,
 * then reads back the current customer row or the contact row its Status points to. Window and
 * tests share the tables in CRMDataModule, so a test can move the cursor itself and watch the
 * window follow. Message boxes are scripted before the step that raises them, and TolvaVars
 * globals are set before the window opens.
 */
#include "tests/contacts/CustomerWindow.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include "engine/EngineError.h"

#include <QGroupBox>
#include <QRegularExpression>
#include <QRadioButton>

using namespace ContactsTest;

namespace {

// A detached copy of one contact's fields, so a reading taken before a save can be compared with
// one taken after it. The defaults mark a missing row: found is false, both numbers are -1 where a
// saved contact has 0 or 1, and phoneTypes is empty instead of holding five entries.
struct ContactRow {
    bool found = false;
    QString first, last, title, company, email, phone1, phone3, note;
    int resourceId = -1, category = -1;
    QList<int> phoneTypes;
};

// Looks the contact up through a table object of its own, opened and closed on each call, so the
// result is what is stored and not what the window has in its boxes. An id without a row is no
// error: the defaults come back with found still false.
ContactRow contactRow(CRMDataFixture &fx, int id)
{
    ContactRow r;
    engine::Table t(fx.db(), Contacts);
    t.open();
    if (t.locate(QStringLiteral("ContactID"), id)) {
        // Reads from whatever row t stands on, so it may be used only once locate has succeeded.
        auto s = [&t](const char *n) { return t.fieldByName(QString::fromLatin1(n)).asString(); };
        r.found = true;
        r.first = s("FirstName");
        r.last = s("LastName");
        r.title = s("Title");
        r.company = s("Company");
        r.email = s("Email");
        r.phone1 = s("Phone1");
        r.phone3 = s("Phone3");
        r.note = s("Note");
        r.resourceId = t.fieldByName(QStringLiteral("ResourceID")).asInteger();
        r.category = t.fieldByName(QStringLiteral("Category")).asInteger();
        // The field names count from 1 and the list from 0: PhoneType1 lands in phoneTypes[0],
        // PhoneType5 in phoneTypes[4].
        for (int i = 1; i <= 5; ++i)
            r.phoneTypes << t.fieldByName(QStringLiteral("PhoneType%1").arg(i)).asInteger();
    }
    t.close();
    return r;
}

}

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it supplies the rows for the slot named without that ending, which then runs once per row with a
// new fixture and window. No test relies on rows left by another.
class TestCustomers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opening()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        // ZED goes in before AB on purpose: the list below must come out in code order, which
        // insertion order would not give.
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            addCustomer(*fx, QStringLiteral("ZED"), QStringLiteral("Zed plc"), 40);
            addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57);
        });
        auto w = openCustomerWindow();
        QVERIFY(!w->failedToOpen());
        QCOMPARE(w->windowTitle(), QStringLiteral("Customer Record Maintenance"));
        // An item is the code padded to six characters, a colon, the name, a semicolon and the
        // contact number from Status. "AB" therefore gets four blanks, "ZED" three.
        QCOMPARE(pickItems(*w), (QStringList{"AB    :Acme Ltd;57", "ZED   :Zed plc;40"}));
        QCOMPARE(w->CurrencyEdit->count(), 3);
        QCOMPARE(w->CurrencyEdit->itemText(0), QStringLiteral("EUR"));
        QVERIFY(CRMDataModule->CustRecs->isActive());
        // Opening the window also selects this index on the transactions table; customerIndex
        // covers the case where the index has to be created first.
        QCOMPARE(CRMDataModule->CustTrans->indexName(), QStringLiteral("Customer"));
        // Browsing: the pick list and the bound currency box.
        QVERIFY(w->EditCust->isVisible());
        QVERIFY(w->DBEdit1->isVisible());
        QVERIFY(!w->EditVendor->isVisible());
        QVERIFY(!w->CurrencyEdit->isVisible());
        // One sales tax: the tax group stays hidden at the designed height.
        QVERIFY(!w->GroupBox1->isVisible());
        QCOMPARE(w->height(), TCustomerEntry::DesignedHeight);
        // The row shown selects its item; choosing an item moves the table.
        QCOMPARE(w->EditCust->currentIndex(), 0);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the signal is sent by hand. Without it the table would not be told to move.
        w->EditCust->setCurrentIndex(1);
        Q_EMIT w->EditCust->activated(1);
        QCOMPARE(currentCode(), QStringLiteral("ZED"));
        // The opposite direction: the table is moved behind the window's back and the list has to
        // follow.
        CRMDataModule->CustRecs->first();
        QCOMPARE(w->EditCust->currentIndex(), 0);
    }

    // The pick list reads the customers a page at a time, never all of them
    // at open; the customer shown is in the list however far down it is.
    void pickListReadsOnDemand()
    {
        // Has to be larger than what the list reads at open, or the count check below could not
        // tell paging from reading everything.
        constexpr int customers = 130;
        CRMDATA_SQLITE_FIXTURE(fx);
        // The number is padded to three digits so that code order equals numeric order: C002 sorts
        // before C010 and C130 comes last. Contact numbers run alongside at 100 + i, hence 101 for
        // the first customer and 230 for the last.
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            for (int i = 1; i <= customers; ++i)
                addCustomer(*fx, QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                            QStringLiteral("Company %1").arg(i), 100 + i);
        });
        auto w = openCustomerWindow();
        // Compares with the total and not with a page size, so the size of a page can change
        // without breaking the test.
        QVERIFY2(w->EditCust->count() < customers, qPrintable(QString::number(w->EditCust->count())));
        QCOMPARE(w->EditCust->currentText(), QStringLiteral("C001  :Company 1;101"));
        CRMDataModule->CustRecs->last();
        QCOMPARE(w->EditCust->currentText(), QStringLiteral("C130  :Company 130;230"));
        // Two items above the last one, C130, must be C128. This holds only if the rows just
        // before the current one were loaded with it and in order, not the last row alone.
        const int row = w->EditCust->currentIndex() - 2;
        QVERIFY(row >= 0);
        w->EditCust->setCurrentIndex(row);
        Q_EMIT w->EditCust->activated(row);
        QCOMPARE(currentCode(), QStringLiteral("C128"));
    }

    void dualTaxLayout()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        // Set after the company is opened and before the window is created, since the height and
        // the visible tax group are checked straight after opening.
        TolvaVars::UseDualTax = true;
        auto w = openCustomerWindow();
        QVERIFY(w->GroupBox1->isVisible());
        QCOMPARE(w->T1Box->text(), QStringLiteral("GST"));
        QCOMPARE(w->T2Box->text(), QStringLiteral("PST"));
        QCOMPARE(w->height(), TCustomerEntry::DualTaxHeight);
    }

    // Add and Save: the customer's own contact row is posted and its number
    // becomes the customer's Status and identity in the pick list.
    void addsBusinessCustomer()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Add);
        QVERIFY(w->editing());
        QVERIFY(w->EditVendor->isVisible());
        QVERIFY(!w->EditCust->isVisible());
        // Nothing was chosen here: the box already holds the default for a new customer, worked
        // out as newCustomerCurrency describes.
        QCOMPARE(w->CurrencyEdit->currentText(), QStringLiteral("GBP"));
        // Typed in lower case to show that the box itself turns codes into capitals, before
        // anything is saved.
        typeInto(w->EditVendor, QStringLiteral("acme"));
        QCOMPARE(w->EditVendor->text(), QStringLiteral("ACME"));
        typeInto(w->CompanyEdit, QStringLiteral("Acme Ltd"));
        typeInto(w->FNameEdit, QStringLiteral("Ann"));
        typeInto(w->SNameEdit, QStringLiteral("Lee"));
        typeInto(w->PhoneEdit, QStringLiteral("555 1000"));
        typeInto(w->FaxEdit, QStringLiteral("555 1001"));
        typeInto(w->EmailEdit, QStringLiteral("ann@acme.example"));
        typeInto(w->LimitEdit, QStringLiteral("1500.5"));
        w->Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w->editing());
        QVERIFY(w->EditCust->isVisible());

        QCOMPARE(currentCode(), QStringLiteral("ACME"));
        // The contact number is assigned during Save, so the test reads it from the customer row
        // and uses it below to find the contact and to build the expected list item.
        const int identity = customerValue("Status").toInt();
        QVERIFY(identity >= 29);
        QCOMPARE(customerValue("Name").toString(), QStringLiteral("Acme Ltd"));
        QCOMPARE(customerValue("State").toString(), QStringLiteral("B"));
        QCOMPARE(customerValue("Currency").toString(), QStringLiteral("GBP"));
        // Due days and the T1 flag were not typed; these are the values that Add gives a new
        // customer.
        QCOMPARE(customerValue("Due Days").toDouble(), 30.0);
        // Amounts are stored in hundredths: 1500.5 typed becomes 150050 in the table and is shown
        // again as 1500.50 at the end of this test.
        QCOMPARE(customerValue("Credit Limit").toDouble(), 150050.0);
        QCOMPARE(customerValue("T1").toBool(), true);
        const ContactRow c = contactRow(*fx, identity);
        QVERIFY(c.found);
        QCOMPARE(c.company, QStringLiteral("Acme Ltd"));
        QCOMPARE(c.first, QStringLiteral("Ann"));
        QCOMPARE(c.last, QStringLiteral("Lee"));
        // The phone box feeds Phone1 and the fax box Phone3; Phone2 is not filled from either.
        QCOMPARE(c.phone1, QStringLiteral("555 1000"));
        QCOMPARE(c.phone3, QStringLiteral("555 1001"));
        QCOMPARE(c.email, QStringLiteral("ann@acme.example"));
        QCOMPARE(c.resourceId, 0);
        QCOMPARE(c.category, 1);
        // A contact row created by Save starts with these phone types. A row that existed before
        // keeps its own, as savesTheOwnContactRowOfAnExistingCustomer checks.
        QCOMPARE(c.phoneTypes, (QList<int>{15, 4, 16, 7, 0}));
        QCOMPARE(pickItems(*w), QStringList{QStringLiteral("ACME  :Acme Ltd;%1").arg(identity)});
        QCOMPARE(w->EditCust->currentIndex(), 0);
        QCOMPARE(w->LimitEdit->text(), QStringLiteral("1500.50"));
    }

    // First and Prior go somewhere only when a customer lies before the one
    // shown, Next and Last only when one lies after it, however the row was
    // reached (opening, choosing it in the list, saving it).
    void navigationButtonsFollowTheRowShown_data()
    {
        QTest::addColumn<QStringList>("codes");     // on file before the window opens
        QTest::addColumn<QString>("reach");         // "open", "choose <code>", "add <code>"
        QTest::addColumn<bool>("back");
        QTest::addColumn<bool>("forward");
        QTest::newRow("one on file") << QStringList{"AB"} << "open" << false << false;
        QTest::newRow("the only one, added") << QStringList{} << "add NEW" << false << false;
        QTest::newRow("one added before another") << QStringList{"ZED"} << "add AB" << false << true;
        QTest::newRow("one added after another") << QStringList{"AB"} << "add ZED" << true << false;
        QTest::newRow("first chosen") << QStringList{"AB", "MID", "ZED"} << "choose AB" << false << true;
        QTest::newRow("middle chosen") << QStringList{"AB", "MID", "ZED"} << "choose MID" << true << true;
        QTest::newRow("last chosen") << QStringList{"AB", "MID", "ZED"} << "choose ZED" << true << false;
    }
    void navigationButtonsFollowTheRowShown()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, reach);
        QFETCH(bool, back);
        QFETCH(bool, forward);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            int identity = 40;
            for (const QString &code : codes)
                addCustomer(*fx, code, code + QStringLiteral(" Ltd"), identity++);
        });
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        // Takes what follows the first blank: "choose MID" gives "MID", while "open" has no blank
        // and gives an empty code.
        const QString code = reach.section(QLatin1Char(' '), 1);
        if (reach.startsWith(QLatin1String("choose"))) {
            // Away from it first, so that the row is reached by the choice.
            CRMDataModule->CustRecs->last();
            CRMDataModule->CustRecs->prior();
            // The position is looked up by code, since an item's full text also contains the name
            // and the contact number.
            const int row = w->EditCust->findCustomerCode(code);
            w->EditCust->setCurrentIndex(row);
            Q_EMIT w->EditCust->activated(row);
        } else if (reach.startsWith(QLatin1String("add"))) {
            w->Buttons->click(RecordButtonBar::Add);
            // The code goes in first, because moving on from an empty code box raises a message,
            // as refusesDuplicateCodes shows.
            typeInto(w->EditVendor, code);
            typeInto(w->CompanyEdit, code + QStringLiteral(" Ltd"));
            typeInto(w->SNameEdit, QStringLiteral("Lee"));
            w->Buttons->click(RecordButtonBar::Save);
            QVERIFY(!w->editing());
        }
        // With "open" there is no code in the instruction, so the window is expected on the first
        // customer on file. That works because the row of that kind lists its codes in code order.
        QCOMPARE(currentCode(), reach == QLatin1String("open") ? codes.first() : code);
        // First and Prior share one expectation, Next and Last the other. For "add AB" with ZED on
        // file the new row comes first, so the back pair is off and the forward pair on.
        QCOMPARE(w->Buttons->isButtonEnabled(RecordButtonBar::First), back);
        QCOMPARE(w->Buttons->isButtonEnabled(RecordButtonBar::Prior), back);
        QCOMPARE(w->Buttons->isButtonEnabled(RecordButtonBar::Next), forward);
        QCOMPARE(w->Buttons->isButtonEnabled(RecordButtonBar::Last), forward);
    }

    // A new customer's currency: the home currency when values are kept in
    // it, else the reference one; also before any home currency was chosen.
    void newCustomerCurrency_data()
    {
        QTest::addColumn<bool>("useHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        QTest::newRow("home currency") << true << "GBP" << "GBP";
        QTest::newRow("reference currency") << false << "GBP" << "EUR";
        QTest::newRow("no home currency chosen yet") << true << "" << "EUR";
    }
    void newCustomerCurrency()
    {
        QFETCH(bool, useHome);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        // Both globals are overridden after the company is opened, so that nothing set while
        // opening it can replace the values under test.
        TolvaVars::UseHomeCurrency = useHome;
        TolvaVars::BaseCurrency = home;
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Add);
        QCOMPARE(w->CurrencyEdit->currentText(), expected);
        // Checked before any Save: Add must put the currency into the record being edited as well
        // as show it in the box, or the two could differ when the row is posted.
        QCOMPARE(customerValue("Currency").toString(), expected);
        // Ends the add so that the window does not go away in the middle of an edit.
        w->Buttons->click(RecordButtonBar::Cancel);
    }

    void personalNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("with title") << "Dr" << "Dr Ann Lee";
        // Leaving out the title must not leave a blank in front of the first name.
        QTest::newRow("without title") << "" << "Ann Lee";
    }
    void personalNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        TolvaVars::UseHomeCurrency = false;   // values kept in the reference currency
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Add);
        typeInto(w->EditVendor, QStringLiteral("LEE"));
        // Switches the new customer from business to personal. The company box stays untouched, so
        // the Name checked below can only come from the title, first name and surname.
        w->PersonalButton->click();
        typeInto(w->TitleEdit, title);
        typeInto(w->FNameEdit, QStringLiteral("Ann"));
        typeInto(w->SNameEdit, QStringLiteral("Lee"));
        w->Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w->editing());
        QCOMPARE(customerValue("Name").toString(), name);
        // State holds the customer type, "P" here against "B" in addsBusinessCustomer.
        QCOMPARE(customerValue("State").toString(), QStringLiteral("P"));
        QCOMPARE(customerValue("Currency").toString(), QStringLiteral("EUR"));
        // Save has put the window back to browsing, so the radio button now has to agree with the
        // stored row.
        QVERIFY(w->PersonalButton->isChecked());
    }

    void refusesIncompleteCustomers_data()
    {
        QTest::addColumn<bool>("personal");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("message");
        // Holds the name of the field whose box must have the focus after the refusal, not the
        // name of a widget.
        QTest::addColumn<QString>("focus");
        const QString business = QStringLiteral("Company name must be entered for business customers");
        const QString person = QStringLiteral("Contact details must be entered for personal customers");
        QTest::newRow("business without company") << false << "" << "Ann" << "Lee" << business << "Company";
        // A company name is given here to show that it does not stand in for the missing surname
        // of a personal customer.
        QTest::newRow("personal without surname") << true << "Acme" << "Ann" << "" << person << "SName";
        QTest::newRow("personal without first name") << true << "Acme" << "" << "Lee" << person << "FName";
        // With both names missing, the first name box gets the focus, as it comes before the
        // surname.
        QTest::newRow("personal without either") << true << "" << "" << "" << person << "FName";
    }
    void refusesIncompleteCustomers()
    {
        QFETCH(bool, personal);
        QFETCH(QString, company);
        QFETCH(QString, first);
        QFETCH(QString, surname);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD(openContactsCompany(*fx));
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Add);
        typeInto(w->EditVendor, QStringLiteral("NEW"));
        if (personal)
            w->PersonalButton->click();
        typeInto(w->CompanyEdit, company);
        typeInto(w->FNameEdit, first);
        typeInto(w->SNameEdit, surname);
        // Puts the focus in a box that no row expects, so that finding it in the right one
        // afterwards proves that the refusal moved it.
        w->DueDaysEdit->setFocus();
        // Queued before the click because the message comes up while the click is still being
        // handled.
        dialogs.message(mtWarning, mrOk).text(message);
        w->Buttons->click(RecordButtonBar::Save);
        QVERIFY(w->editing());
        // Tested first because the next line dereferences the pointer; a failing QVERIFY leaves
        // the test function at once.
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(static_cast<DbEdit *>(QApplication::focusWidget())->dataField(), focus);
        // Save writes the contact before the customer, so an empty Contacts table shows that the
        // check ran before either was written.
        QCOMPARE(rowCount(*fx, Contacts), 0);
        QCOMPARE(rowCount(*fx, Customers), 0);
    }

    // An existing customer whose contact row has gone gets a new one; one
    // whose row exists updates it and keeps its phone types.
    void savesTheOwnContactRowOfAnExistingCustomer()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        // Declared outside the guarded block, which sets it, because the checks further down need
        // the number too.
        int own = 0;
        // ACME points to a real contact, while no contact has the number 999 that GONE points to.
        // These are the two cases of this test.
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            own = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd"));
            addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), own);
            addCustomer(*fx, QStringLiteral("GONE"), QStringLiteral("Gone Co"), 999);
        });
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Edit);
        QVERIFY(w->editingExistingRow());
        QCOMPARE(w->CurrencyEdit->currentText(), QStringLiteral("GBP"));
        typeInto(w->EmailEdit, QStringLiteral("sales@acme.example"));
        w->Buttons->click(RecordButtonBar::Save);
        QCOMPARE(customerValue("Status").toInt(), own);
        QCOMPARE(contactRow(*fx, own).email, QStringLiteral("sales@acme.example"));
        // The row made by addContact has five zeros here. Getting 15, 4, 16, 7, 0 instead would
        // mean that an update had applied the defaults for new rows.
        QCOMPARE(contactRow(*fx, own).phoneTypes, (QList<int>{0, 0, 0, 0, 0}));
        // Still one row: the e-mail was written into the existing contact and not into a second
        // one.
        QCOMPARE(rowCount(*fx, Contacts), 1);

        w->Buttons->click(RecordButtonBar::Next);
        QCOMPARE(currentCode(), QStringLiteral("GONE"));
        w->Buttons->click(RecordButtonBar::Edit);
        // Saved without typing anything; the missing contact row alone is reason enough to create
        // a new one.
        w->Buttons->click(RecordButtonBar::Save);
        const int fresh = customerValue("Status").toInt();
        // The new contact must have a number of its own, neither the dangling 999 nor the one that
        // belongs to ACME.
        QVERIFY(fresh != 999 && fresh != own);
        const ContactRow c = contactRow(*fx, fresh);
        QCOMPARE(c.company, QStringLiteral("Gone Co"));
        QCOMPARE(c.phoneTypes, (QList<int>{15, 4, 16, 7, 0}));
        QVERIFY(pickItems(*w).contains(QStringLiteral("GONE  :Gone Co;%1").arg(fresh)));
        // The list item must be replaced when Status changes. An added item would leave the old
        // text in place and bring the size to three.
        QVERIFY(!pickItems(*w).contains(QStringLiteral("GONE  :Gone Co;999")));
        QCOMPARE(pickItems(*w).size(), 2);
    }

    // When the customer row cannot be written after the customer's own
    // contact row was, that contact row gets its earlier values back, and
    // the cause is logged under the contacts category.
    void failedSaveRestoresTheContactRow()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        int own = 0;
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            own = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd"),
                             QStringLiteral("ann@acme.example"));
            addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), own);
        });
        // Read before the window opens, so it holds the values that the failed save has to bring
        // back.
        const ContactRow before = contactRow(*fx, own);
        QVERIFY(before.found);
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Edit);
        QVERIFY(w->editingExistingRow());
        typeInto(w->EmailEdit, QStringLiteral("sales@acme.example"));
        // Fails the customer's post from inside. By then the contact has been written with the new
        // e-mail, which is the state that has to be undone.
        CRMDataModule->CustRecs->beforePost = [](engine::Dataset &) {
            throw EDBISAMEngineError(engine::RecordLocked, QStringLiteral("injected"));
        };
        // ignoreMessage also fails the test if the warning does not appear, so this line checks
        // the log as well as keeping it quiet. The pattern is anchored at both ends and expects
        // the engine's error number followed by the injected text.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Saving a customer failed: engine error 10258: injected$")));
        dialogs.message(mtWarning, mrOk).text(QStringLiteral("Your changes have not been saved!"));
        w->Buttons->click(RecordButtonBar::Save);
        // Removed as soon as the save is over, so that later posts on the shared table do not
        // throw as well.
        CRMDataModule->CustRecs->beforePost = nullptr;
        QCOMPARE(dialogs.remaining(), 0);
        // Unlike a refused check, which keeps the edit open for correction, a failed write ends
        // the edit.
        QVERIFY(!w->editing());

        const ContactRow after = contactRow(*fx, own);
        QVERIFY(after.found);
        QCOMPARE(after.email, before.email);
        QCOMPARE(after.first, before.first);
        QCOMPARE(after.last, before.last);
        QCOMPARE(after.company, before.company);
        QCOMPARE(after.note, before.note);
        QCOMPARE(after.resourceId, before.resourceId);
        QCOMPARE(after.category, before.category);
        QCOMPARE(after.phoneTypes, before.phoneTypes);
        // The values must return to the same row: no second contact is left, and the customer's
        // Status still points to the first.
        QCOMPARE(rowCount(*fx, Contacts), 1);
        QCOMPARE(customerValue("Status").toInt(), own);
    }

    // Leaving the code box checks a new code; a duplicate that is saved all
    // the same is refused by the table, and its contact row goes again.
    void refusesDuplicateCodes()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        int own = 0;
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            own = addContact(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd"));
            addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), own);
        });
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Add);
        dialogs.message(mtInformation, mrOk).text(QStringLiteral("CUSTOMER ID CODE MUST BE ENTERED"));
        // Typing here takes the focus from the empty code box, which raises the message queued
        // above and sends the focus back. The text still arrives in the company box, as checked
        // further down.
        typeInto(w->CompanyEdit, QStringLiteral("Other Acme"));
        QVERIFY(w->EditVendor->hasFocus());
        typeInto(w->EditVendor, QStringLiteral("ACME"));
        dialogs.message(mtWarning, mrOk).text(QStringLiteral("CUSTOMER CODE ALREADY EXISTS!"));
        // Leaves the code box once more, this time with a code already on file, so the other
        // message appears.
        w->CompanyEdit->setFocus();
        QVERIFY(w->EditVendor->hasFocus());
        QCOMPARE(dialogs.remaining(), 0);
        QCOMPARE(w->CompanyEdit->text(), QStringLiteral("Other Acme"));

        // Save is a button that takes no focus: the box is not left, and
        // Save checks the code itself; the edit stays open.
        dialogs.message(mtWarning, mrOk).text(QStringLiteral("CUSTOMER CODE ALREADY EXISTS!"));
        w->Buttons->click(RecordButtonBar::Save);
        QVERIFY(w->editing());
        w->Buttons->click(RecordButtonBar::Cancel);
        // Both tables still hold one row, so the refused Save left neither a customer nor a
        // contact behind.
        QCOMPARE(rowCount(*fx, Customers), 1);
        QCOMPARE(rowCount(*fx, Contacts), 1);
        QCOMPARE(pickItems(*w), QStringList{QStringLiteral("ACME  :Acme Ltd;%1").arg(own)});
    }

    // A customer with ledger records keeps its code.
    void codeIsFixedOnceTransactionsExist_data()
    {
        QTest::addColumn<bool>("transactions");
        QTest::newRow("no transactions") << false;
        QTest::newRow("transactions") << true;
    }
    void codeIsFixedOnceTransactionsExist()
    {
        QFETCH(bool, transactions);
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57);
            addCustomer(*fx, QStringLiteral("ACMF"), QStringLiteral("Acme F"), 58);
            if (transactions)
                addTransaction(*fx, QStringLiteral("ACME"));
        });
        auto w = openCustomerWindow();
        w->Buttons->click(RecordButtonBar::Edit);
        QCOMPARE(w->EditVendor->isReadOnly(), transactions);
        // Puts the cursor behind the last character, so that the X is appended and the result is
        // ACMEX. In a read-only box the key does nothing and ACME stays.
        QTest::keyClick(w->EditVendor, Qt::Key_End);
        QTest::keyClicks(w->EditVendor, QStringLiteral("X"));
        QCOMPARE(w->EditVendor->text(), transactions ? QStringLiteral("ACME") : QStringLiteral("ACMEX"));
        w->Buttons->click(RecordButtonBar::Cancel);
        // After Cancel the read-only state may remain only on a hidden box; a visible one has to
        // accept typing again.
        QVERIFY(!w->EditVendor->isReadOnly() || !w->EditVendor->isVisible());
        // Cancel must also drop the changed code where typing was allowed: the row is ACME again,
        // not ACMEX.
        QCOMPARE(currentCode(), QStringLiteral("ACME"));
    }

    // Moving during an edit asks first: No stays, Yes cancels and moves.
    void navigationDuringAnEdit()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57);
            addCustomer(*fx, QStringLiteral("ZED"), QStringLiteral("Zed plc"), 40);
        });
        auto w = openCustomerWindow();
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Edit);
        typeInto(w->CompanyEdit, QStringLiteral("Changed"));
        const QString question = QStringLiteral("Add or edit in progress!\r\nCancel add/edit?");
        dialogs.message(mtWarning, mrNo).text(question);
        w->Buttons->click(RecordButtonBar::Next);
        // After No the edit is still open and the row has not moved, so the same click can be
        // repeated with the other answer.
        QVERIFY(w->editing());
        QCOMPARE(currentCode(), QStringLiteral("AB"));
        dialogs.message(mtWarning, mrYes).text(question);
        w->Buttons->click(RecordButtonBar::Next);
        QVERIFY(!w->editing());
        QCOMPARE(currentCode(), QStringLiteral("ZED"));
        // Goes back to the customer that was being edited, to see that "Changed" was thrown away
        // and not posted by the move.
        CRMDataModule->CustRecs->first();
        QCOMPARE(customerValue("Company").toString(), QStringLiteral("Acme Ltd"));
        // Closing during an edit asks its own question.
        w->Buttons->click(RecordButtonBar::Add);
        dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
        // QWidget::close returns false when the window refuses to close, which is what the answer
        // No has to cause.
        QVERIFY(!w->close());
        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
        QVERIFY(w->close());
        QVERIFY(!w->editing());
        // The customer being added when the window closed must not have been posted.
        QCOMPARE(rowCount(*fx, Customers), 2);
    }

    void amountBoxes()
    {
        CRMDATA_SQLITE_FIXTURE(fx);
        CRMDATA_GUARD({
            openContactsCompany(*fx);
            addCustomer(*fx, QStringLiteral("AB"), QStringLiteral("Acme Ltd"), 57, 12345);
        });
        auto w = openCustomerWindow();
        // The balance was stored as 12345 hundredths, so the box shows 123.45.
        QCOMPARE(w->BalanceEdit->text(), QStringLiteral("123.45"));
        QCOMPARE(w->LimitEdit->text(), QStringLiteral("0.00"));
        ScriptedDialogs dialogs;
        w->Buttons->click(RecordButtonBar::Edit);
        typeInto(w->LimitEdit, QStringLiteral("abc"));
        // Matches only part of the message, the text typed; the words around it are left open.
        dialogs.message(mtError, mrOk).textContains(QStringLiteral("abc"));
        w->CompanyEdit->setFocus();
        // Leaving the box with text that is no number brings back the previous amount, here 0.00.
        QCOMPARE(w->LimitEdit->text(), QStringLiteral("0.00"));
        // An emptied box counts as zero and raises no message, unlike "abc".
        typeInto(w->LimitEdit, QString());
        w->CompanyEdit->setFocus();
        QCOMPARE(w->LimitEdit->text(), QStringLiteral("0.00"));
        typeInto(w->BalanceEdit, QStringLiteral("0.125"));
        w->CompanyEdit->setFocus();
        w->Buttons->click(RecordButtonBar::Save);
        // 0.125 is 12.5 hundredths, and the stored amount must be a whole number of them: 12, not
        // 12.5 or 13.
        QCOMPARE(customerValue("Beginning Balance").toDouble(), 12.0);
        QCOMPARE(customerValue("Credit Limit").toDouble(), 0.0);
    }

    // The transactions table gets its "Customer" index; when another user
    // holds the table the window says so and does not open.
    void customerIndex_data()
    {
        // Supplies the backends as data rows, so the test below runs once for each.
        CompanyTestDb::addBackendRows();
    }
    void customerIndex()
    {
        CONTACTS_FIXTURE(fx);
        // Rebuilds the transactions table from its own definition, with the same fields and every
        // index but "Customer". The definition is copied before the table is deleted, since it
        // could not be read afterwards.
        CRMDATA_GUARD({
            engine::Table rt(fx->db(), Transactions);
            const engine::TableInfo info = fx->db().table(Transactions).info;
            rt.deleteTable();
            rt.definition().name = Transactions;
            rt.fieldDefs() = info.fields;
            for (const engine::IndexDef &i : info.indexes)
                if (i.name.compare(QLatin1String("Customer"), Qt::CaseInsensitive) != 0)
                    rt.indexDefs().push_back(i);
            rt.createTable();
            QVERIFY(!fx->db().table(Transactions).info.index(QStringLiteral("Customer")));
        });
        {
            // Holds the table for the length of this inner block. The window outside it opens
            // after the other user is gone, and must then succeed.
            OtherUser other(*fx, {QStringLiteral("hold"), Transactions});
            QVERIFY2(other.holding(), qPrintable(other.errors()));
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("The Sales Invoices File is busy, try again later."));
            // Constructed directly, because this window is expected to fail while opening and only
            // its failedToOpen state matters.
            TCustomerEntry w;
            QVERIFY(w.failedToOpen());
        }
        auto w = openCustomerWindow();
        QVERIFY(!w->failedToOpen());
        // Read again after opening, because the definition taken in the setup block is from before
        // the index was made.
        const engine::TableInfo info = fx->db().table(Transactions).info;
        const engine::IndexDef *index = info.index(QStringLiteral("Customer"));
        QVERIFY(index);
        QCOMPARE(index->fields, QStringLiteral("Customer"));
    }
};

// The class is declared in a .cpp file, so the moc output has to be included after it; without
// that its Q_OBJECT code would not be built.
VANTORELL_TEST(TestCustomers)
#include "tst_Customers.moc"
