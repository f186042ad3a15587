#include "contacts/ContactCards.h"
#include "contacts/ContactEdit.h"
#include "contacts/ContactsForm.h"
#include "core/SettingsFiles.h"
#include "engine/Query.h"
#include "platform/IniFile.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"
#include "widgets/DbLazyListModel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace ContactsTest;

namespace {

// A contact with a category and, optionally, a first phone; gives its ContactID.
int addCategorised(CRMDataFixture &fx, const QString &first, const QString &last, int category,
                   const QString &phone = QString())
{
    engine::Table t(fx.db(), Contacts);
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("FirstName")).setValue(first);
    t.fieldByName(QStringLiteral("LastName")).setValue(last);
    t.fieldByName(QStringLiteral("Category")).setValue(category);
    if (!phone.isEmpty())
        t.fieldByName(QStringLiteral("Phone1")).setValue(phone);
    t.post();
    const int id = t.fieldByName(QStringLiteral("ContactID")).asInteger();
    t.close();
    return id;
}

// Seven contacts of every category, their last names in mixed case.
void addSeven(CRMDataFixture &fx)
{
    const struct {
        const char *first, *last;
        int category;
    } contacts[] = {{"Ann", "Lee", 0},  {"Bob", "adams", 1}, {"Cy", "Martin", 2}, {"Di", "macDonald", 3},
                    {"Ed", "Zeller", 4}, {"Flo", "Young", 0}, {"Gus", "Nash", 1}};
    for (const auto &c : contacts)
        addCategorised(fx, QString::fromLatin1(c.first), QString::fromLatin1(c.last), c.category);
}

QVariant contactValue(CRMDataFixture &fx, int contactId, const char *field)
{
    engine::Table t(fx.db(), Contacts);
    t.open();
    const QVariant v = t.lookup(QStringLiteral("ContactID"), contactId, QString::fromLatin1(field));
    t.close();
    return v;
}

QVariant contactValueByName(CRMDataFixture &fx, const QString &last, const char *field)
{
    engine::Table t(fx.db(), Contacts);
    t.open();
    const QVariant v = t.lookup(QStringLiteral("LastName"), last, QString::fromLatin1(field));
    t.close();
    return v;
}

// The window in an MDI frame, as the main window opens it.
struct ContactsWindow {
    QMdiArea area;
    QPointer<TContactsForm> w;

    ContactsWindow()
    {
        area.resize(900, 600);
        w = new TContactsForm;
        area.addSubWindow(w)->show();
        area.show();
        if (!QTest::qWaitForWindowExposed(&area))
            qWarning("the MDI area was not shown");
    }
    // The headings of the cards the list holds, all of them read.
    QStringList names() const
    {
        DbLazyListModel *m = w->Cards;
        while (m->canFetchMore({}))
            m->fetchMore({});
        QStringList l;
        for (int i = 0; i < m->rowCount(); ++i)
            l << m->textAt(i).section(u'\n', 0, 0);
        return l;
    }
    QString current() const
    {
        const int row = w->selectedRow();
        return row < 0 ? QString() : w->Cards->textAt(row).section(u'\n', 0, 0);
    }
    bool select(const QString &name)
    {
        const QStringList l = names();
        const int row = int(l.indexOf(name));
        if (row < 0)
            return false;
        w->VpContactGrid1->showRow(row);
        return w->selectedRow() == row;
    }
    // A click on a box's text, as the user makes it.
    static void clickLabel(QCheckBox *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->sizeHint().width() - 6, box->height() / 2));
    }
};

void clickButton(QAbstractButton *b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

}

class TestContactsForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void categoriesAndLetters_data() { CompanyTestDb::addBackendRows(); }
    // The cards come in name order whatever the letter case; the tick boxes
    // choose the categories shown (a click on a box's text toggles it), the
    // contact query of the data module says the same, and the alphabet bar
    // jumps to the first contact at or after its letter among those shown,
    // through the name index with the list read a card or two at a time.
    // Unticking every box and closing keeps that for the next opening.
    void categoriesAndLetters()
    {
        TempFolders folders;
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD({
            addSeven(*fx);
            addCategorised(*fx, QStringLiteral("Hal"), QStringLiteral("Lee"), 0);
        });
        {
            ContactsWindow win;
            TContactsForm *w = win.w;
            QCOMPARE(w->windowTitle(), QStringLiteral("Contacts"));
            QCOMPARE(w->categoryList(), QStringLiteral("(0,2,1,3,4)"));
            QCOMPARE(win.names(), (QStringList{"adams, Bob", "Lee, Ann", "Lee, Hal", "macDonald, Di", "Martin, Cy",
                                               "Nash, Gus", "Young, Flo", "Zeller, Ed"}));

            // Jumps with the list read two cards at a time, so that a letter
            // is found by a seek rather than among the cards held.
            w->Cards->setPageSize(2);
            w->Cards->restart();
            const struct {
                const char *letter;
                const char *expected;
            } jumps[] = {{"M", "macDonald, Di"}, {"Z", "Zeller, Ed"}, {"O", "Young, Flo"},
                         {"#", "adams, Bob"},    {"L", "Lee, Ann"},   {"N", "Nash, Gus"}};
            for (const auto &jump : jumps) {
                w->Cards->restart();
                clickButton(w->Alphabet->button(QString::fromLatin1(jump.letter)));
                QVERIFY2(win.current() == QLatin1String(jump.expected),
                         qPrintable(QStringLiteral("%1: %2").arg(jump.letter, win.current())));
            }

            // Business and Clients only.
            ContactsWindow::clickLabel(w->CheckBox3);
            ContactsWindow::clickLabel(w->CheckBox4);
            ContactsWindow::clickLabel(w->CheckBox5);
            QVERIFY(!w->CheckBox5->isChecked());
            QCOMPARE(w->categoryList(), QStringLiteral("(0,9,1,9,9)"));
            QCOMPARE(CRMDataModule->VpContactsQuery->sql(),
                     (QStringList{"Select * from CRMData1CO", "where [Category] in (0,9,1,9,9)"}));
            QCOMPARE(win.names(), (QStringList{"adams, Bob", "Lee, Ann", "Lee, Hal", "Nash, Gus", "Young, Flo"}));
            clickButton(w->Alphabet->button(QStringLiteral("M")));
            QCOMPARE(win.current(), QStringLiteral("Nash, Gus"));

            // The label "Family" brings the family back.
            ContactsWindow::clickLabel(w->CheckBox5);
            QVERIFY(w->CheckBox5->isChecked());
            QCOMPARE(win.names(), (QStringList{"adams, Bob", "Lee, Ann", "Lee, Hal", "Martin, Cy", "Nash, Gus",
                                               "Young, Flo"}));

            for (QCheckBox *b : {w->CheckBox1, w->CheckBox2, w->CheckBox5})
                b->setChecked(false);
            QCOMPARE(w->categoryList(), QStringLiteral("(9,9,9,9,9)"));
            QVERIFY(win.names().isEmpty());
            clickButton(w->Alphabet->button(QStringLiteral("A")));
            QCOMPARE(w->selectedRow(), -1);
            QVERIFY(w->close());
        }
        {
            const IniFile ini(SettingsFiles::tolvaIni());
            for (const char *key : {"ShowBusiness", "ShowClients", "ShowOther", "ShowPersonal", "ShowFamily"}) {
                QVERIFY2(ini.valueExists(QStringLiteral("Contacts"), QString::fromLatin1(key)), key);
                QVERIFY2(!ini.readBool(QStringLiteral("Contacts"), QString::fromLatin1(key), true), key);
            }
        }
        ContactsWindow again;
        for (QCheckBox *b : {again.w->CheckBox1, again.w->CheckBox2, again.w->CheckBox3, again.w->CheckBox4,
                             again.w->CheckBox5})
            QVERIFY(!b->isChecked());
        QVERIFY(again.names().isEmpty());
    }

    void editAndAdd_data() { CompanyTestDb::addBackendRows(); }
    // Edit needs a chosen card. The dialog lists the customers' companies,
    // checks the last name and the e-mail at OK (staying open until they are
    // right) and saves what the boxes say; Cancel leaves the contact as it
    // was even from a box that fails its check. A new contact gets the user,
    // the first ticked category and the five phone types; Delete asks first.
    void editAndAdd()
    {
        TempFolders folders;
        CONTACTS_FIXTURE(fx);
        int ann = 0;
        CRMDATA_GUARD({
            addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57);
            addCustomer(*fx, QStringLiteral("BETA"), QStringLiteral("Beta plc"), 58);
            ann = addCategorised(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), 0);
            addCategorised(*fx, QStringLiteral("Bob"), QStringLiteral("Stone"), 0);
        });
        ContactsWindow win;
        TContactsForm *w = win.w;
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrOk).text(QStringLiteral("Please select the contact you wish to edit."));
            clickButton(w->EditButton);
        }

        QVERIFY(win.select(QStringLiteral("Lee, Ann")));
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TContactEditForm>([&](TContactEditForm &d) {
                if (d.LastNameEdit->text() != QLatin1String("Lee"))
                    return mrAbort;
                d.CompanyEdit->model()->fetchMore({});
                const int acme = d.CompanyEdit->findText(QStringLiteral("Acme Ltd"));
                if (acme < 0 || d.CompanyEdit->findText(QStringLiteral("Beta plc")) < 0)
                    return mrAbort;
                d.LastNameEdit->setFocus();
                d.LastNameEdit->clear();
                clickButton(d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
                if (!d.isVisible())
                    return mrAbort;
                d.LastNameEdit->setText(QStringLiteral("Leigh"));
                d.EmailEdit->setText(QStringLiteral("ann at acme"));
                clickButton(d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
                if (!d.isVisible())
                    return mrAbort;
                d.EmailEdit->setText(QStringLiteral("ann@acme.example"));
                d.CompanyEdit->setCurrentIndex(acme);
                d.PhoneEdit[0]->setText(QStringLiteral("555 0101"));
                d.PhoneTypeCombo[0]->setCurrentIndex(7);
                d.CategoryCombo->setCurrentIndex(1);
                clickButton(d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
                return mrNone;
            });
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("A contact must have a last name."));
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("'ann at acme' is not a valid e-mail address."));
            clickButton(w->EditButton);
        }
        QCOMPARE(contactValue(*fx, ann, "LastName").toString(), QStringLiteral("Leigh"));
        QCOMPARE(contactValue(*fx, ann, "Company").toString(), QStringLiteral("Acme Ltd"));
        QCOMPARE(contactValue(*fx, ann, "Email").toString(), QStringLiteral("ann@acme.example"));
        QCOMPARE(contactValue(*fx, ann, "Phone1").toString(), QStringLiteral("555 0101"));
        QCOMPARE(contactValue(*fx, ann, "PhoneType1").toInt(), 7);
        QCOMPARE(contactValue(*fx, ann, "Category").toInt(), 1);
        QCOMPARE(win.current(), QStringLiteral("Leigh, Ann"));
        QVERIFY(w->Cards->textAt(w->selectedRow()).contains(QStringLiteral("Mobile: 555 0101")));

        // Cancel from an emptied last name: no message, nothing written.
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TContactEditForm>([&](TContactEditForm &d) {
                d.FirstNameEdit->setText(QStringLiteral("Annie"));
                d.LastNameEdit->setFocus();
                d.LastNameEdit->clear();
                clickButton(d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel));
                return d.isVisible() ? mrAbort : mrNone;
            });
            clickButton(w->EditButton);
        }
        QCOMPARE(contactValue(*fx, ann, "FirstName").toString(), QStringLiteral("Ann"));
        QCOMPARE(contactValue(*fx, ann, "LastName").toString(), QStringLiteral("Leigh"));

        // Only Clients shown: a new contact is a client, and is listed.
        w->CheckBox1->setChecked(false);
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TContactEditForm>([&](TContactEditForm &d) {
                d.FirstNameEdit->setText(QStringLiteral("Zoe"));
                d.LastNameEdit->setText(QStringLiteral("Quinn"));
                d.CompanyEdit->setEditText(QStringLiteral("Not a customer"));
                clickButton(d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
                return mrNone;
            });
            clickButton(w->AddButton);
        }
        QCOMPARE(win.current(), QStringLiteral("Quinn, Zoe"));
        QCOMPARE(contactValueByName(*fx, QStringLiteral("Quinn"), "ResourceID").toInt(), 7);
        QCOMPARE(contactValueByName(*fx, QStringLiteral("Quinn"), "Category").toInt(), 1);
        QCOMPARE(contactValueByName(*fx, QStringLiteral("Quinn"), "Company").toString(),
                 QStringLiteral("Not a customer"));
        const QVariant types = contactValueByName(
            *fx, QStringLiteral("Quinn"), "PhoneType1;PhoneType2;PhoneType3;PhoneType4;PhoneType5");
        QCOMPARE(types.toList(), (QVariantList{15, 4, 16, 7, 0}));
        QCOMPARE(win.names(), (QStringList{"Leigh, Ann", "Quinn, Zoe"}));

        // Delete asks; No keeps the contact, Yes removes it and the next card
        // before it becomes current.
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).textContains(QStringLiteral("Quinn, Zoe"));
            clickButton(w->DeleteButton);
        }
        QCOMPARE(rowCount(*fx, Contacts), qint64(3));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).textContains(QStringLiteral("Quinn, Zoe"));
            clickButton(w->DeleteButton);
        }
        QCOMPARE(rowCount(*fx, Contacts), qint64(2));
        QVERIFY(!contactValueByName(*fx, QStringLiteral("Quinn"), "ContactID").isValid());
        QCOMPARE(win.current(), QStringLiteral("Leigh, Ann"));
    }

    void keysOnCardsAndLetters_data() { CompanyTestDb::addBackendRows(); }
    // The cards and the alphabet bar take the keyboard: letters typed on the
    // cards jump to the first name at or after them (quick keys make one
    // text), the arrows move between the cards (Down to the next, Right to
    // the next column); on the bar a typed letter is clicked and Up, Down
    // and Home step along the letters.
    void keysOnCardsAndLetters()
    {
        TempFolders folders;
        CONTACTS_FIXTURE(fx);
        CRMDATA_GUARD(addSeven(*fx));
        ContactsWindow win;
        TContactsForm *w = win.w;
        QApplication::setActiveWindow(&win.area);
        QVERIFY(QTest::qWaitForWindowActive(&win.area));
        ContactCardView *cards = w->VpContactGrid1;
        cards->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(cards->hasFocus());
        const int pause = QApplication::keyboardInputInterval() + 100;

        QTest::keyClick(cards, Qt::Key_N);
        QCOMPARE(win.current(), QStringLiteral("Nash, Gus"));
        QTest::qWait(pause);
        QTest::keyClicks(cards, QStringLiteral("mar"));
        QCOMPARE(win.current(), QStringLiteral("Martin, Cy"));
        QTest::keyClick(cards, Qt::Key_Down);
        QCOMPARE(win.current(), QStringLiteral("Nash, Gus"));
        QTest::keyClick(cards, Qt::Key_Up);
        QTest::keyClick(cards, Qt::Key_Up);
        QCOMPARE(win.current(), QStringLiteral("macDonald, Di"));
        QTest::qWait(pause);
        QTest::keyClick(cards, Qt::Key_Home);
        QCOMPARE(win.current(), QStringLiteral("adams, Bob"));
        // Right: the card beside it in the next column.
        const QRect first = cards->visualRect(cards->currentIndex());
        QTest::keyClick(cards, Qt::Key_Right);
        const QRect beside = cards->visualRect(cards->currentIndex());
        QVERIFY(w->selectedRow() > 0);
        QCOMPARE(beside.top(), first.top());
        QVERIFY(beside.left() > first.left());

        // The alphabet bar, reached by the keyboard.
        QVERIFY(w->Alphabet->focusPolicy() & Qt::TabFocus);
        w->Alphabet->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->Alphabet->hasFocus());
        QTest::keyClick(w->Alphabet, Qt::Key_Y);
        QCOMPARE(win.current(), QStringLiteral("Young, Flo"));
        QTest::keyClick(w->Alphabet, Qt::Key_Up);
        QCOMPARE(w->Alphabet->currentLetter(), QStringLiteral("X"));
        QCOMPARE(win.current(), QStringLiteral("Young, Flo"));
        QTest::keyClick(w->Alphabet, Qt::Key_M);
        QTest::keyClick(w->Alphabet, Qt::Key_Down);
        QCOMPARE(w->Alphabet->currentLetter(), QStringLiteral("N"));
        QCOMPARE(win.current(), QStringLiteral("Nash, Gus"));
        QTest::keyClick(w->Alphabet, Qt::Key_Home);
        QCOMPARE(win.current(), QStringLiteral("adams, Bob"));
    }

    void dialogTabFollowsTheLayout_data() { CompanyTestDb::addBackendRows(); }
    // Tab walks the contact dialog as it is laid out: the left column down
    // to the note, then the address: what is typed "in order" lands in the
    // box beside its label.
    void dialogTabFollowsTheLayout()
    {
        TempFolders folders;
        CONTACTS_FIXTURE(fx);
        ContactsWindow win;
        TContactsForm *w = win.w;
        QStringList landed;
        {
            ScriptedDialogs dialogs;
            dialogs.modal<TContactEditForm>([&](TContactEditForm &d) {
                d.FirstNameEdit->setFocus();
                const QStringList typed{"Zoe", "Quinn", "Dr", "Quinn Ltd", "Buyer", "", "zoe@quinn.example",
                                        "met at the fair", "1 High St", "Leeds"};
                for (const QString &text : typed) {
                    QTest::keyClicks(d.focusWidget(), text);
                    QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
                }
                landed = QStringList{d.FirstNameEdit->text(), d.LastNameEdit->text(), d.TitleEdit->text(),
                                     d.CompanyEdit->currentText(), d.PositionEdit->text(), QString(),
                                     d.EmailEdit->text(), d.NoteEdit->text(), d.AddressEdit->text(),
                                     d.CityEdit->text()};
                return mrCancel;
            });
            clickButton(w->AddButton);
        }
        QCOMPARE(landed, (QStringList{"Zoe", "Quinn", "Dr", "Quinn Ltd", "Buyer", "", "zoe@quinn.example",
                                      "met at the fair", "1 High St", "Leeds"}));
    }

    void rereadWhenBackInFront_data() { CompanyTestDb::addBackendRows(); }
    // A contact renamed by another user shows its new name once the window
    // comes back to the front, and its card stays current.
    void rereadWhenBackInFront()
    {
        TempFolders folders;
        CONTACTS_FIXTURE(fx);
        int lee = 0;
        CRMDATA_GUARD({
            lee = addCategorised(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), 0);
            addCategorised(*fx, QStringLiteral("Bob"), QStringLiteral("Moss"), 0);
        });
        ContactsWindow win;
        TContactsForm *w = win.w;
        QMdiSubWindow *frame = win.area.subWindowList().first();
        QApplication::setActiveWindow(&win.area);
        QVERIFY(QTest::qWaitForWindowActive(&win.area));
        win.area.setActiveSubWindow(frame);
        QVERIFY(win.select(QStringLiteral("Lee, Ann")));
        QMdiSubWindow *other = win.area.addSubWindow(new QWidget);
        other->show();
        win.area.setActiveSubWindow(other);
        CRMDATA_GUARD({
            engine::Table t(fx->db(), Contacts);
            t.open();
            QVERIFY(t.locate(QStringLiteral("ContactID"), lee));
            t.edit();
            t.fieldByName(QStringLiteral("FirstName")).setValue(QStringLiteral("Anne"));
            t.post();
        });
        QCOMPARE(win.current(), QStringLiteral("Lee, Ann"));
        win.area.setActiveSubWindow(frame);
        QCOMPARE(win.current(), QStringLiteral("Lee, Anne"));
    }
};

VANTORELL_TEST(TestContactsForm)
#include "tst_ContactsForm.moc"
