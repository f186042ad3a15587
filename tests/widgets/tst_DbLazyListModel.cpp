#include "engine/Field.h"
#include "engine/Table.h"
#include "tests/support/TestMain.h"
#include "tests/widgets/tst_DbFixture.h"
#include "widgets/DbLazyListModel.h"

#include <QComboBox>
#include <QListView>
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

}

// Pick lists over a table of any size: a page read at a time, around the row
// asked for, and searched in the table for what is not held.
class TestDbLazyListModel : public QObject
{
    Q_OBJECT

    DbFixture *m_fx = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_fx = new DbFixture;
        m_fx->createPeople(people);
    }
    void cleanupTestCase() { delete m_fx; }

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
        QVERIFY(model->rowCount() <= 2 * model->pageSize());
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

    void aComboBoxFindsWhatIsTypedAnywhereInTheTable()
    {
        // A list of numbers (a space would open the popup).
        auto *model = namesOf(*m_fx, {}, QStringLiteral("ID")).release();
        QComboBox box;
        box.setModel(model);
        model->setParent(&box);
        DbLazyListModel::attach(model, &box);
        model->restart();
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
        QSignalSpy activated(&box, &QComboBox::activated);
        QTest::keyClicks(&box, QStringLiteral("4444"));
        QTRY_COMPARE(box.currentText(), QStringLiteral("4444"));
        QVERIFY(!activated.isEmpty());   // as when the user picks the row
        QVERIFY(model->rowsRead() < 20 * model->pageSize());
        // findText, as the windows use it, reads around a row not held.
        QCOMPARE(box.itemText(box.findText(QStringLiteral("12"))), QStringLiteral("12"));
    }
};

VANTORELL_TEST(TestDbLazyListModel)
#include "tst_DbLazyListModel.moc"
