#include "contacts/PhoneDialler.h"
#include "contacts/PhoneTree.h"
#include "contacts/Telephony.h"
#include "engine/Query.h"
#include "tests/contacts/ContactsFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/DbLazyListModel.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUrl>

using namespace ContactsTest;

namespace {

// One phone of a contact: n is the slot, and becomes the digit in the field names.
struct Phone {
    int n;
    const char *number;
    int type;
};

// Adds a contact and returns its id. Slots that are not listed stay unset, and an empty list gives
// a contact without a phone.
int addWithPhones(CRMDataFixture &fx, const QString &first, const QString &last, const QString &company,
                  std::initializer_list<Phone> phones)
{
    engine::Table t(fx.db(), Contacts);
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("FirstName")).setValue(first);
    t.fieldByName(QStringLiteral("LastName")).setValue(last);
    t.fieldByName(QStringLiteral("Company")).setValue(company);
    // For {3, "07700 900123", 7} this sets Phone3 to the number and PhoneType3 to 7.
    for (const Phone &p : phones) {
        t.fieldByName(QStringLiteral("Phone%1").arg(p.n)).setValue(QString::fromLatin1(p.number));
        t.fieldByName(QStringLiteral("PhoneType%1").arg(p.n)).setValue(p.type);
    }
    t.post();
    // The id is not set above, so it is read back from the row after the post, while that row is
    // still the current one.
    const int id = t.fieldByName(QStringLiteral("ContactID")).asInteger();
    t.close();
    return id;
}

struct Call {
    int customerId, contactId, eventType;
    QString description;
};

// Reads the whole events table anew on each call, so rows logged since the last look are included.
QList<Call> calls(CRMDataFixture &fx)
{
    QList<Call> list;
    engine::Table t(fx.db(), Events);
    // In order of EventID the list follows the order of logging, which lets the tests address
    // calls by position.
    t.setIndexFieldNames(QStringLiteral("EventID"));
    t.open();
    for (t.first(); !t.eof(); t.next())
        list << Call{t.fieldByName(QStringLiteral("CustomerID")).asInteger(),
                     t.fieldByName(QStringLiteral("ContactID")).asInteger(),
                     t.fieldByName(QStringLiteral("EventType")).asInteger(),
                     t.fieldByName(QStringLiteral("Description")).asString()};
    t.close();
    return list;
}

// Shows a dialler as a subwindow, with helpers that read its tree as text. The area owns the
// window; w is a QPointer and so turns null should the window be deleted first.
struct DiallerWindow {
    QMdiArea area;
    QPointer<TPhoneDialler> w;

    DiallerWindow()
    {
        area.resize(800, 600);
        w = new TPhoneDialler;
        area.addSubWindow(w)->show();
        area.show();
        if (!QTest::qWaitForWindowExposed(&area))
            qWarning("the MDI area was not shown");
    }
    // Returns the contacts' names, reading the whole list in as it goes. A test of how the window
    // copes with a partly read list must not call this, or contact() or phones(), beforehand.
    QStringList topLevel() const
    {
        PhoneTreeModel *m = w->Tree;
        // rowCount covers only the rows fetched so far, so pages are fetched until none is left.
        while (m->canFetchMore({}))
            m->fetchMore({});
        QStringList l;
        for (int i = 0; i < m->rowCount(); ++i)
            l << m->index(i, 0).data().toString();
        return l;
    }
    // Finds a contact by its displayed name, such as "Lee, Ann"; an unknown name gives an invalid
    // index.
    QModelIndex contact(const QString &name) const
    {
        const int row = int(topLevel().indexOf(name));
        return row < 0 ? QModelIndex() : w->Tree->index(row, 0);
    }
    // The name must be a listed one. For an unknown name the parent would be the invalid index,
    // whose rows are the contacts themselves.
    QStringList phones(const QString &name) const
    {
        const QModelIndex c = contact(name);
        QStringList l;
        for (int i = 0; i < w->Tree->rowCount(c); ++i)
            l << w->Tree->index(i, 0, c).data().toString();
        return l;
    }
    QString current() const { return w->ContactTree->currentIndex().data().toString(); }
};

// The desktop's side of a call: records the URLs it is given and takes them
// or not.
struct Desktop {
    QList<QUrl> urls;
    // The handler's answer: true means the desktop accepted the call.
    bool takes = true;
    // Runs inside the handler, after the URL is recorded and before the answer is given, so a test
    // can look at or use the window in the middle of a dial.
    std::function<void()> whileHandingOver;
    Telephony::UrlHandler previous;

    Desktop()
    {
        // The handler captures this, so it must not stay installed beyond the object's life; the
        // destructor puts the previous one back.
        previous = Telephony::setUrlHandler([this](const QUrl &url) {
            urls << url;
            if (whileHandingOver)
                whileHandingOver();
            return takes;
        });
    }
    ~Desktop() { Telephony::setUrlHandler(previous); }
};

}

class TestPhoneDialler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void treeAndSelection_data() { CompanyTestDb::addBackendRows(); }
    // Only contacts with a phone are listed, in name order, each with the
    // phones that are set and their type's picture. A caller's number keeps
    // its dialable characters; SelectContact finds its contact even when the
    // list has not read that far, and leaves the first selected when the
    // contact is not listed. A double-click on a phone takes it with its
    // contact; the keypad appends.
    void treeAndSelection()
    {
        CONTACTS_FIXTURE(fx);
        int ann = 0;
        // Each contact covers one case: Ann has a gap at slot 2, Pat uses slot 5 only, Ned has no
        // phone, Zoe's type 99 has no picture, and Al's number is little but brackets.
        CRMDATA_GUARD({
            ann = addWithPhones(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QString(),
                                {{1, "+44 (020) 7946-0018", 15}, {3, "07700 900123", 7}});
            addWithPhones(*fx, QStringLiteral("Pat"), QStringLiteral("Five"), QString(), {{5, "555 5555", 5}});
            addWithPhones(*fx, QStringLiteral("Ned"), QStringLiteral("Nophone"), QString(), {});
            addWithPhones(*fx, QStringLiteral("Zoe"), QStringLiteral("Zed"), QString(), {{2, "123", 99}});
            addWithPhones(*fx, QStringLiteral("Al"), QStringLiteral("Ames"), QString(), {{4, "(0)", 4}});
        });
        DiallerWindow win;
        TPhoneDialler *w = win.w;
        QCOMPARE(w->windowTitle(), QStringLiteral("Phone Dialler"));
        QCOMPARE(win.topLevel(), (QStringList{"Ames, Al", "Five, Pat", "Lee, Ann", "Zed, Zoe"}));
        // Empty slots take no row, so Ann's slots 1 and 3 become child rows 0 and 1.
        QCOMPARE(win.phones(QStringLiteral("Lee, Ann")), (QStringList{"+44 (020) 7946-0018", "07700 900123"}));
        QCOMPARE(win.phones(QStringLiteral("Five, Pat")), QStringList{"555 5555"});
        const QModelIndex lee = win.contact(QStringLiteral("Lee, Ann"));
        // QIcon has no equality operator, but copies of one icon share its cache key. Types 15, 7
        // and 5 are expected to give pictures 0, 1 and 2.
        const auto iconKey = [](const QModelIndex &i) { return qvariant_cast<QIcon>(i.data(Qt::DecorationRole)).cacheKey(); };
        QCOMPARE(iconKey(w->Tree->index(0, 0, lee)), PhoneTreeModel::phoneIcons().at(0).cacheKey());
        QCOMPARE(iconKey(w->Tree->index(1, 0, lee)), PhoneTreeModel::phoneIcons().at(1).cacheKey());
        const QModelIndex five = win.contact(QStringLiteral("Five, Pat"));
        QCOMPARE(iconKey(w->Tree->index(0, 0, five)), PhoneTreeModel::phoneIcons().at(2).cacheKey());
        QVERIFY(!w->Tree->index(0, 0, win.contact(QStringLiteral("Zed, Zoe"))).data(Qt::DecorationRole).isValid());

        w->NumberToCall = QStringLiteral("+44 (020) 7946-0018 ext*2#");
        w->SetNumberToCall();
        // The plus sign, spaces, brackets, hyphen and letters go; digits, star and hash stay in
        // their order.
        QCOMPARE(w->Edit1->text(), QStringLiteral("4402079460018*2#"));

        // Read one contact at a time: the contact is sought, not walked to.
        w->Tree->contacts()->setPageSize(1);
        w->Tree->restart();
        w->ContactName = QStringLiteral("Zed, Zoe");
        // Zoe is the last of four and pages hold one contact, so she is not read yet. Nothing
        // between the restart and this call may go through the window helpers, as they would fetch
        // every page.
        w->SelectContact();
        QCOMPARE(win.current(), QStringLiteral("Zed, Zoe"));
        QVERIFY(w->ContactTree->isExpanded(w->ContactTree->currentIndex()));
        // Ned is in the contacts table but has no phone and so is not in the tree; the selection
        // moves from Zoe to the first contact.
        w->ContactName = QStringLiteral("Nophone, Ned");
        w->SelectContact();
        QCOMPARE(win.current(), QStringLiteral("Ames, Al"));
        w->ContactName.clear();
        w->SelectContact();
        QCOMPARE(win.current(), QStringLiteral("Ames, Al"));
        w->Tree->contacts()->setPageSize(50);
        w->Tree->restart();

        // Double-clicks: on a phone, on a contact, on a phone with nothing
        // to dial.
        w->ContactName = QString();
        // Both are cleared so that the values checked below can only come from the double-click.
        w->ContactID = 0;
        // Looked up again, since model indexes taken before a restart must not be relied on.
        const QModelIndex leeNow = win.contact(QStringLiteral("Lee, Ann"));
        // A phone under a collapsed contact has no rectangle in the view, so the row is expanded
        // and scrolled into sight before its centre is clicked.
        w->ContactTree->expand(leeNow);
        const QModelIndex mobile = w->Tree->index(1, 0, leeNow);
        w->ContactTree->scrollTo(mobile);
        const QPoint at = w->ContactTree->visualRect(mobile).center();
        QTest::mouseClick(w->ContactTree->viewport(), Qt::LeftButton, {}, at);   // a double-click's first press
        QTest::mouseDClick(w->ContactTree->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(w->Edit1->text(), QStringLiteral("07700900123"));
        QCOMPARE(w->ContactName, QStringLiteral("Lee, Ann"));
        QCOMPARE(w->ContactID, ann);
        w->ContactTreeDblClick(win.contact(QStringLiteral("Five, Pat")));
        const QModelIndex ames = win.contact(QStringLiteral("Ames, Al"));
        w->ContactTreeDblClick(w->Tree->index(0, 0, ames));
        // "(0)" loses its brackets and leaves "0", and the contact changes along with the number.
        QCOMPARE(w->Edit1->text(), QStringLiteral("0"));
        QCOMPARE(w->ContactName, QStringLiteral("Ames, Al"));

        w->Edit1->clear();
        // The array follows the keypad's layout and not the digits: position 0 is key 1, 8 is 9, 9
        // is the star, 10 is zero and 11 is the hash.
        for (int position : {0, 10, 8, 9, 11})
            QTest::mouseClick(w->Keypad[position], Qt::LeftButton);
        QCOMPARE(w->Edit1->text(), QStringLiteral("109*#"));
    }

    void dialLogsCalls_data() { CompanyTestDb::addBackendRows(); }
    // An accepted call is logged as a phone call of the contact chosen, with
    // its customer; a number typed in a fresh window with contact 0. The
    // caption says "Dialling..." while the request is made. A refused
    // request, a number with nothing to dial and a second request while one
    // is being handed over give their messages and log nothing.
    void dialLogsCalls()
    {
        CONTACTS_FIXTURE(fx);
        int ann = 0;
        CRMDATA_GUARD({
            addCustomer(*fx, QStringLiteral("ACME"), QStringLiteral("Acme Ltd"), 57);
            ann = addWithPhones(*fx, QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("Acme Ltd"),
                                {{1, "+44 (020) 7946-0018", 15}});
        });
        // Declared before the windows, so it is destroyed after them and the handler is there for
        // as long as they can dial.
        Desktop desktop;
        QString caption;

        // As the history window opens it.
        {
            DiallerWindow win;
            TPhoneDialler *w = win.w;
            w->ContactName = QStringLiteral("Lee, Ann");
            w->NumberToCall = QStringLiteral("+44 (020) 7946-0018");
            w->ContactID = ann;
            // SetNumberToCall and SelectContact work from the fields set above, so the fields come
            // first.
            w->SetNumberToCall();
            w->SelectContact();
            QCOMPARE(win.current(), QStringLiteral("Lee, Ann"));
            // The caption is caught from inside the handler, because by the time the click returns
            // the button reads "Dial" again.
            desktop.whileHandingOver = [&] { caption = w->Button1->text(); };
            QTest::mouseClick(w->Button1, Qt::LeftButton);
            QCOMPARE(caption, QStringLiteral("Dialling..."));
            QCOMPARE(w->Button1->text(), QStringLiteral("Dial"));
        }
        QCOMPARE(desktop.urls.size(), 1);
        QCOMPARE(desktop.urls.at(0).toEncoded(), QByteArray("tel:4402079460018"));
        QList<Call> logged = calls(*fx);
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.at(0).contactId, ann);
        // The window was given only the contact. Its customer, 57, shares nothing with it here but
        // the company name "Acme Ltd".
        QCOMPARE(logged.at(0).customerId, 57);
        QCOMPARE(logged.at(0).eventType, 0);
        QCOMPARE(logged.at(0).description, QStringLiteral("Phone call on 4402079460018"));

        // A fresh window, a number typed by hand with a star and a hash.
        DiallerWindow win;
        TPhoneDialler *w = win.w;
        // The old hook refers to the w of the block that has ended, so it is removed before the
        // next dial.
        desktop.whileHandingOver = {};
        QTest::keyClicks(w->Edit1, QStringLiteral("*21# 555"));
        QTest::keyClick(w->Edit1, Qt::Key_Return);
        QCOMPARE(desktop.urls.size(), 2);
        // Typed text keeps its space in the box and in the log, while the URL drops it. The hash
        // becomes %23, since a bare one would begin a URL fragment.
        QCOMPARE(desktop.urls.at(1).toEncoded(), QByteArray("tel:*21%23555"));
        logged = calls(*fx);
        QCOMPARE(logged.size(), 2);
        QCOMPARE(logged.at(1).contactId, 0);
        QCOMPARE(logged.at(1).customerId, 0);
        QCOMPARE(logged.at(1).description, QStringLiteral("Phone call on *21# 555"));

        // Refusals.
        {
            // The messages are scripted in the order of the steps below: refused by the desktop,
            // nothing to dial, then busy.
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("ERROR: Cannot locate the Telephony Service."));
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("ERROR: This is an invalid phone number."));
            dialogs.message(mtCustom, mrOk).text(QStringLiteral("The Telephony Service is busy. Try again later."));
            // The box still holds "*21# 555", so this dial reaches the handler and is turned down
            // there.
            desktop.takes = false;
            QTest::mouseClick(w->Button1, Qt::LeftButton);
            desktop.takes = true;
            w->Edit1->setText(QStringLiteral("call me"));
            QTest::mouseClick(w->Button1, Qt::LeftButton);
            // Two earlier URLs and the refused one make 3; "call me" has no dialable character and
            // never got as far as the handler.
            QCOMPARE(desktop.urls.size(), 3);
            // A second dial while the first is being handed over.
            w->Edit1->setText(QStringLiteral("555"));
            desktop.whileHandingOver = [&] {
                desktop.whileHandingOver = {};
                w->Button1Click();
            };
            // The outer dial of 555 is accepted and logged, while the one started within it gets
            // only the busy message.
            QTest::mouseClick(w->Button1, Qt::LeftButton);
        }
        logged = calls(*fx);
        QCOMPARE(logged.size(), 3);   // only the first of the two at once
        QCOMPARE(logged.at(2).description, QStringLiteral("Phone call on 555"));
        QCOMPARE(w->Button1->text(), QStringLiteral("Dial"));
    }
};

VANTORELL_TEST(TestPhoneDialler)
#include "tst_PhoneDialler.moc"
