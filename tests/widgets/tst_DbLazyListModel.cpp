#include "engine/Field.h"
#include "engine/Table.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TestMain.h"
#include "tests/widgets/tst_DbFixture.h"
#include "widgets/DbLazyListModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int people = 5000;

// A list of the people's names over a table of its own.
std::unique_ptr<DbLazyListModel> namesOf(DbFixture &fx, const DbLazyListModel::Accept &accept = {},
                                          const QString &field = QStringLiteral("Name"))
{
    auto model = std::make_unique<DbLazyListModel>();
    model->setDataset(std::make_unique<engine::Table>(fx.db(), QStringLiteral("People")));
    model->setSearchField(field);
    model->setAccept(accept);
    return model;
}

// A closed combo box over the people's numbers, shown.
struct NumberBox {
    QComboBox box;
    DbLazyListModel *model;

    explicit NumberBox(DbFixture &fx) : model(namesOf(fx, {}, QStringLiteral("ID")).release())
    {
        box.setModel(model);
        model->setParent(&box);
        DbLazyListModel::attach(model, &box);
        model->restart();
        box.show();
    }
    // The events the box and its list have queued, handled.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void press(Qt::Key key, int times)
    {
        for (int i = 0; i < times; ++i) {
            QTest::keyClick(&box, key);
            settle();
        }
    }
};

}

#define PEOPLE_ON(var, backend)                                                                                        \
    QString why_;                                                                                                      \
    DbFixture *var = peopleOn(backend, &why_);                                                                         \
    if (!var) {                                                                                                        \
        if (why_.startsWith(QLatin1String("skip:")))                                                                   \
            QSKIP(qPrintable(why_));                                                                                   \
        QFAIL(qPrintable(why_));                                                                                       \
    }

// Pick lists over a table of any size: a page read at a time, around the row
// asked for, and searched in the table for what is not held.
class TestDbLazyListModel : public QObject
{
    Q_OBJECT

    DbFixture *m_fx = nullptr;
    std::unique_ptr<DbFixture> m_server;

    // The people on a back end (made once), or why not.
    DbFixture *peopleOn(const QString &backend, QString *why)
    {
        if (backend == QLatin1String("sqlite"))
            return m_fx;
        if (!m_server) {
            m_server = fixtureOn(backend, why);
            if (m_server)
                m_server->createPeople(people);
        }
        return m_server.get();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fx = new DbFixture;
        m_fx->createPeople(people);
    }
    void cleanupTestCase()
    {
        m_server.reset();
        delete m_fx;
    }

    void aShownListReadsPagesAsItScrolls()
    {
        auto model = namesOf(*m_fx);
        QListView view;
        view.resize(200, 150);
        view.setModel(model.get());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Nothing counted the rows: the view asked for pages until it was full.
        QTRY_VERIFY(model->rowCount() >= model->pageSize());
        QCOMPARE(model->rowCount() % model->pageSize(), 0);
        QVERIFY(model->rowCount() <= model->windowRows());
        QCOMPARE(model->rowsRead(), qint64(model->rowCount()));
        QCOMPARE(model->textAt(0), QStringLiteral("Name 1"));
        QVERIFY(!model->hasEarlierRows());
        const int before = model->rowCount();
        view.scrollToBottom();
        QTRY_VERIFY(model->rowCount() > before);
        QCOMPARE(model->textAt(before), QStringLiteral("Name %1").arg(before + 1));
    }

    void rowsAroundABookmarkAndTheEarlierOnesOnDemand()
    {
        engine::Table &t = m_fx->open(QStringLiteral("People"));
        QVERIFY(t.findKey({QVariant(4000)}));
        auto model = namesOf(*m_fx);
        const int row = model->rowOfBookmark(t.bookmark());
        QVERIFY(row > 0);
        QCOMPARE(model->textAt(row), QStringLiteral("Name 4000"));
        QCOMPARE(model->textAt(row - 1), QStringLiteral("Name 3999"));
        QVERIFY(model->rowsRead() <= 2 * model->pageSize());
        // Asked again, the row held is given without reading.
        const qint64 read = model->rowsRead();
        QCOMPARE(model->rowOfBookmark(t.bookmark()), row);
        QCOMPARE(model->rowsRead(), read);
        // A view showing the first row held asks for the rows before it.
        QVERIFY(model->hasEarlierRows());
        QSignalSpy prepended(model.get(), &DbLazyListModel::rowsPrepended);
        model->data(model->index(0, 0));
        QTRY_COMPARE(prepended.count(), 1);
        const int added = prepended.at(0).at(0).toInt();
        QCOMPARE(added, model->pageSize());
        QCOMPARE(model->textAt(row + added), QStringLiteral("Name 4000"));
        QCOMPARE(model->textAt(0), QStringLiteral("Name %1").arg(4000 - row - added));
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 4000);   // the caller's table kept its row
    }

    void keysAreSoughtInTheTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("partial");
        QTest::addColumn<QString>("found");
        QTest::newRow("held") << "Name 3" << false << "Name 3";
        QTest::newRow("far") << "Name 4321" << false << "Name 4321";
        QTest::newRow("start of a far one") << "name 432" << true << "Name 432";
        QTest::newRow("none") << "Nobody" << false << "";
    }
    void keysAreSoughtInTheTable()
    {
        QFETCH(QString, key);
        QFETCH(bool, partial);
        QFETCH(QString, found);
        auto model = namesOf(*m_fx);
        model->restart();
        const int row = model->rowOfKey(key, partial);
        QCOMPARE(model->textAt(row), found);
        QCOMPARE(row < 0, found.isEmpty());
    }

    void rowsRefusedAreLeftOut()
    {
        // Only the rows whose ID is a multiple of 125.
        auto model = namesOf(*m_fx, [](engine::Dataset &d) { return d.fieldByName(QStringLiteral("ID")).asInteger() % 125 == 0; });
        model->restart();
        QCOMPARE(model->rowCount(), people / 125);   // fewer than a page: the end was reached
        QVERIFY(!model->canFetchMore(QModelIndex()));
        QCOMPARE(model->textAt(0), QStringLiteral("Name 125"));
        QCOMPARE(model->textAt(39), QStringLiteral("Name 5000"));
        QCOMPARE(model->rowOfKey(QStringLiteral("Name 150")), -1);
    }

    void aComboBoxFindsWhatIsTypedAnywhereInTheTable_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("typed");
        for (const char *backend : {"sqlite", "postgres"}) {
            QTest::addRow("%s, far", backend) << backend << "4444";
            QTest::addRow("%s, the last", backend) << backend << "5000";
        }
    }
    void aComboBoxFindsWhatIsTypedAnywhereInTheTable()
    {
        QFETCH(QString, backend);
        QFETCH(QString, typed);
        PEOPLE_ON(fx, backend);
        // A list of numbers (a space would open the popup).
        NumberBox numbers(*fx);
        QComboBox &box = numbers.box;
        DbLazyListModel *model = numbers.model;
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
        QSignalSpy activated(&box, &QComboBox::activated);
        QTest::keyClicks(&box, typed);
        QTRY_COMPARE(box.currentText(), typed);
        QVERIFY(!activated.isEmpty());   // as when the user picks the row
        QVERIFY(model->rowsRead() < 20 * model->pageSize());
        QVERIFY(model->rowCount() <= model->windowRows());
        // findText, as the windows use it, reads around a row not held.
        QCOMPARE(box.itemText(box.findText(QStringLiteral("12"))), QStringLiteral("12"));
    }

    // A box showing a row far into the table reads the rows around it, not
    // the rows before it: its closed popup lays its rows out without
    // showing them.
    void aChoiceFarIntoTheTableReadsAroundIt_data() { CompanyTestDb::addBackendRows(); }
    void aChoiceFarIntoTheTableReadsAroundIt()
    {
        QFETCH(QString, backend);
        PEOPLE_ON(fx, backend);
        NumberBox numbers(*fx);
        DbLazyListModel *model = numbers.model;
        QVERIFY(QTest::qWaitForWindowExposed(&numbers.box));
        numbers.box.setCurrentIndex(model->rowOfKey(4000));
        QTest::qWait(50);
        NumberBox::settle();
        QCOMPARE(numbers.box.currentText(), QStringLiteral("4000"));
        QVERIFY(model->hasEarlierRows());
        QVERIFY2(model->rowsRead() <= 5 * model->pageSize(), qPrintable(QString::number(model->rowsRead())));
        QVERIFY(model->rowCount() <= model->windowRows());
    }

    // From there the keys reach the neighbours both ways, past the rows
    // held, and the table's ends; the popup scrolled to its top shows the
    // rows before it in place, and the box keeps its choice.
    void theBoxMovesToNeighboursBothWays_data() { CompanyTestDb::addBackendRows(); }
    void theBoxMovesToNeighboursBothWays()
    {
        QFETCH(QString, backend);
        PEOPLE_ON(fx, backend);
        NumberBox numbers(*fx);
        QComboBox &box = numbers.box;
        DbLazyListModel *model = numbers.model;
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setCurrentIndex(model->rowOfKey(4000));
        box.setFocus();
        const int far = 3 * model->pageSize();
        numbers.press(Qt::Key_Up, far);
        QCOMPARE(box.currentText(), QString::number(4000 - far));
        numbers.press(Qt::Key_Down, 2 * far);
        QCOMPARE(box.currentText(), QString::number(4000 + far));
        QVERIFY(model->rowCount() <= model->windowRows());
        QCOMPARE(model->textAt(model->rowOfKey(4000 + far) - 1), QString::number(4000 + far - 1));

        box.showPopup();
        QAbstractItemView *view = box.view();
        QTRY_VERIFY(view->isVisible());
        const QString first = model->textAt(0);
        view->scrollToTop();
        QTRY_VERIFY(model->textAt(0) != first);
        QCOMPARE(model->textAt(0), QString::number(first.toInt() - model->pageSize()));
        // The row that was at the top is still where the user saw it.
        QTRY_COMPARE(view->indexAt(QPoint(2, 2)).data().toString(), first);
        QCOMPARE(box.currentText(), QString::number(4000 + far));
        box.hidePopup();

        // Home and End choose the table's ends, as a pick does.
        QSignalSpy activated(&box, &QComboBox::activated);
        numbers.press(Qt::Key_End, 1);
        QCOMPARE(box.currentText(), QString::number(people));
        QCOMPARE(activated.count(), 1);
        numbers.press(Qt::Key_Up, 1);
        QCOMPARE(box.currentText(), QString::number(people - 1));
        activated.clear();
        numbers.press(Qt::Key_Home, 1);
        QCOMPARE(box.currentText(), QStringLiteral("1"));
        QCOMPARE(activated.count(), 1);
        QVERIFY2(model->rowsRead() < 20 * model->pageSize(), qPrintable(QString::number(model->rowsRead())));
    }
};

VANTORELL_TEST(TestDbLazyListModel)
#include "tst_DbLazyListModel.moc"
