#include "engine/Currency.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "engine/DataSource.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/TestMain.h"
#include "tests/widgets/tst_DbFixture.h"
#include "widgets/DbBinding.h"
#include "widgets/DbGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>

using engine::DatasetState;

namespace {

constexpr int bigRows = 100000;
constexpr int smallRows = 1000;

// The text of a cell by its column title.
QString cell(const DbGridModel &m, int row, const QString &title)
{
    for (int c = 0; c < m.columnCount(); ++c)
        if (m.headerData(c, Qt::Horizontal).toString() == title)
            return m.data(m.index(row, c)).toString();
    return QStringLiteral("<no column %1>").arg(title);
}

// A grid shown in a window of its own, 400 x 300 pixels.
struct ShownGrid {
    DbGrid grid;
    DbGridModel &model = *grid.gridModel();

    // windowAbove: the grid's setting (-1: its own).
    explicit ShownGrid(engine::DataSource *source, int windowAbove = -1)
    {
        if (windowAbove >= 0)
            grid.setWindowAbove(windowAbove);
        grid.resize(400, 300);
        grid.setDataSource(source);
        grid.show();
    }
    bool exposed() { return QTest::qWaitForWindowExposed(&grid); }
    // The rows the viewport shows (rows of the grid model).
    int firstShown() const { return grid.recordRowAt(0); }
    int lastShown() const
    {
        const int r = grid.recordRowAt(grid.viewport()->height() - 1);
        if (r >= 0)
            return r;
        return grid.windowed() ? grid.rowWindow()->first() + grid.rowWindow()->rowCount() - 1 : model.rowCount() - 1;
    }
    // The text the view shows in a cell of a row of the grid model ("<not
    // shown>" when the view does not hold the row).
    QString shownCell(int row, const QString &title) const
    {
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.headerData(c, Qt::Horizontal).toString() == title) {
                const QModelIndex at = grid.viewIndex(row, c);
                return at.isValid() ? grid.model()->data(at).toString() : QStringLiteral("<not shown>");
            }
        return QStringLiteral("<no column %1>").arg(title);
    }
    int currentShown() const { return grid.recordRow(grid.currentIndex()); }
    // The window holds the current row, as the view's current cell.
    bool currentInView() const
    {
        return currentShown() == model.currentRow() && firstShown() <= currentShown() && currentShown() <= lastShown();
    }
    bool shownRowsLoaded() const
    {
        for (int r = firstShown(); r >= 0 && r <= lastShown(); ++r)
            if (!model.isRowLoaded(r))
                return false;
        return firstShown() >= 0;
    }
};

// 3,000 people of whom IDs 100 to 199 are deleted: a count says 2,900, the
// estimate (the span of row numbers) 3,000.
void createPeopleWithAGap(DbFixture &fx)
{
    fx.createPeople(3000);
    engine::Table &t = fx.open(QStringLiteral("People"));
    t.setRange({QVariant(100)}, {QVariant(199)});
    while (!t.isEmpty())
        t.deleteRecord();
    t.close();
}

}

class TestDbGrid : public QObject
{
    Q_OBJECT

    DbFixture *m_fx = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_fx = new DbFixture;
        m_fx->createPeople(bigRows, QStringLiteral("Big"));
        m_fx->createPeople(smallRows, QStringLiteral("Small"));
    }
    void cleanupTestCase() { delete m_fx; }

    void openingReadsOnlyTheRowsShown_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rows");
        QTest::newRow("1,000 rows") << "Small" << smallRows;
        QTest::newRow("100,000 rows") << "Big" << bigRows;
    }
    void openingReadsOnlyTheRowsShown()
    {
        QFETCH(QString, table);
        QFETCH(int, rows);
        engine::Table &t = m_fx->open(table);
        ShownGrid g(&m_fx->source());
        QVERIFY(g.exposed());
        QCOMPARE(g.model.rowCount(), rows);
        QTRY_VERIFY(g.shownRowsLoaded());
        const int shown = g.lastShown() - g.firstShown() + 1;
        QVERIFY(shown >= 5);
        // One page covers the viewport: what opening costs is the same for
        // both sizes.
        QVERIFY2(g.model.rowsRead() >= shown && g.model.rowsRead() <= g.model.pageSize(),
                 qPrintable(QString::number(g.model.rowsRead())));
        QCOMPARE(cell(g.model, 0, QStringLiteral("ID")), QStringLiteral("1"));
        QCOMPARE(cell(g.model, 4, QStringLiteral("Name")), QStringLiteral("Name 5"));
        QCOMPARE(cell(g.model, 4, QStringLiteral("Score")), QStringLiteral("1.25"));
        QCOMPARE(cell(g.model, 4, QStringLiteral("Notes")), QStringLiteral("(memo)"));
        // The rows far away are not read.
        QVERIFY(!g.model.isRowLoaded(rows - 1));
        QVERIFY(!g.model.isRowLoaded(g.model.pageSize() * 2));
        QCOMPARE(g.model.currentRow(), 0);
        QVERIFY(t.bof());
    }

    void scrollingReadsAroundTheViewport()
    {
        engine::Table &t = m_fx->open(QStringLiteral("Big"));
        int scrolls = 0;
        t.afterScroll = [&scrolls](engine::Dataset &) { ++scrolls; };
        ShownGrid g(&m_fx->source());
        QVERIFY(g.exposed());
        QTRY_VERIFY(g.shownRowsLoaded());

        qint64 before = g.model.rowsRead();
        g.grid.scrollToBottom();
        QTRY_VERIFY(g.shownRowsLoaded());
        QVERIFY2(g.model.rowsRead() - before <= 2 * g.model.pageSize(),
                 qPrintable(QString::number(g.model.rowsRead() - before)));
        QCOMPARE(cell(g.model, bigRows - 1, QStringLiteral("ID")), QString::number(bigRows));
        QCOMPARE(cell(g.model, bigRows - 30, QStringLiteral("ID")), QString::number(bigRows - 29));

        // A jump into the middle walks there once; the region is then known.
        g.grid.scrollTo(g.model.index(50000, 0), QAbstractItemView::PositionAtTop);
        QTRY_VERIFY(g.shownRowsLoaded());
        QCOMPARE(cell(g.model, 50000, QStringLiteral("ID")), QStringLiteral("50001"));
        g.grid.scrollTo(g.model.index(40000, 0), QAbstractItemView::PositionAtTop);
        QTRY_VERIFY(g.shownRowsLoaded());
        QCOMPARE(cell(g.model, 40010, QStringLiteral("ID")), QStringLiteral("40011"));
        before = g.model.rowsRead();
        g.grid.scrollTo(g.model.index(45000, 0), QAbstractItemView::PositionAtTop);
        QTRY_VERIFY(g.shownRowsLoaded());
        QVERIFY2(g.model.rowsRead() - before <= 2 * g.model.pageSize() + DbRowCache::anchorStep,
                 qPrintable(QString::number(g.model.rowsRead() - before)));
        QCOMPARE(cell(g.model, 45001, QStringLiteral("ID")), QStringLiteral("45002"));

        // None of it moved the dataset for anyone else.
        QCOMPARE(scrolls, 0);
        QVERIFY(t.bof());
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 1);
        QCOMPARE(g.model.currentRow(), 0);
        t.afterScroll = nullptr;
    }

    void readingKeepsCursorFlagsAndEvents_data()
    {
        QTest::addColumn<int>("moves");   // -1: last()
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("bof");
        QTest::addColumn<bool>("eof");
        QTest::newRow("first") << 0 << 1 << true << false;
        QTest::newRow("middle") << 3 << 4 << false << false;
        QTest::newRow("last") << -1 << smallRows << false << true;
    }
    void readingKeepsCursorFlagsAndEvents()
    {
        QFETCH(int, moves);
        QFETCH(int, id);
        QFETCH(bool, bof);
        QFETCH(bool, eof);
        engine::Table &t = m_fx->open(QStringLiteral("Small"));
        if (moves < 0)
            t.last();
        for (int i = 0; i < moves; ++i)
            t.next();
        int scrolls = 0;
        t.afterScroll = [&scrolls](engine::Dataset &) { ++scrolls; };
        DbGridModel model;
        model.setDataSource(&m_fx->source());
        model.fetchRows(200, 260);
        model.fetchRows(900, 999);
        model.fetchRows(0, 10);
        QVERIFY(model.isRowLoaded(230));
        QCOMPARE(cell(model, 230, QStringLiteral("ID")), QStringLiteral("231"));
        QCOMPARE(cell(model, 999, QStringLiteral("ID")), QStringLiteral("1000"));
        QCOMPARE(scrolls, 0);
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), id);
        QCOMPARE(t.bof(), bof);
        QCOMPARE(t.eof(), eof);
        t.afterScroll = nullptr;
    }

    void columnsComeFromTheFields()
    {
        engine::Table &t = m_fx->open(QStringLiteral("Small"));
        t.fieldByName(QStringLiteral("Name")).setDisplayLabel(QStringLiteral("Full name"));
        t.fieldByName(QStringLiteral("Seen")).setVisible(false);
        DbGridModel model;
        model.setDataSource(&m_fx->source());
        QStringList titles;
        for (int c = 0; c < model.columnCount(); ++c)
            titles << model.headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"ID", "Full name", "City", "Active", "Born", "Notes", "Score"}));
        model.setColumns({{QStringLiteral("Score"), QString(), 40}, {QStringLiteral("name"), QStringLiteral("Who")},
                          {QStringLiteral("Missing"), QString()}});
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Score"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Who"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Missing"));
        QCOMPARE(model.columnWidth(0), 40);
        model.fetchRows(0, 3);
        QCOMPARE(model.data(model.index(2, 1)).toString(), QStringLiteral("Name 3"));
        QCOMPARE(model.data(model.index(2, 2)).toString(), QString());
        QCOMPARE(model.data(model.index(2, 0), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
                 Qt::AlignRight);
        t.fieldByName(QStringLiteral("Name")).setDisplayLabel(QString());
        t.fieldByName(QStringLiteral("Seen")).setVisible(true);
    }

    void currentRowFollowsTheDataset()
    {
        engine::Table &t = m_fx->open(QStringLiteral("Small"));
        ShownGrid g(&m_fx->source());
        QVERIFY(g.exposed());
        QTRY_VERIFY(g.shownRowsLoaded());
        for (int i = 0; i < 3; ++i)
            t.next();
        QCOMPARE(g.model.currentRow(), 3);
        QCOMPARE(g.grid.currentIndex().row(), 3);
        QCOMPARE(g.model.headerData(3, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
        QVERIFY(t.locate(QStringLiteral("ID"), 700));
        QTRY_COMPARE(g.model.currentRow(), 699);
        QCOMPARE(g.grid.currentIndex().row(), 699);
        QTRY_VERIFY(g.shownRowsLoaded());
        QVERIFY(g.firstShown() <= 699 && g.lastShown() >= 699);   // scrolled into view
        t.prior();
        QCOMPARE(g.model.currentRow(), 698);
        t.last();
        QCOMPARE(g.model.currentRow(), smallRows - 1);
        t.first();
        QCOMPARE(g.model.currentRow(), 0);
    }

    void choosingARowMovesTheDataset()
    {
        engine::Table &t = m_fx->open(QStringLiteral("Small"));
        ShownGrid g(&m_fx->source());
        QVERIFY(g.exposed());
        QTRY_VERIFY(g.shownRowsLoaded());
        g.grid.setCurrentIndex(g.model.index(7, 1));
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 8);
        QCOMPARE(g.model.currentRow(), 7);
        // A row never read is walked to.
        g.grid.setCurrentIndex(g.model.index(900, 0));
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 901);
        QCOMPARE(g.model.currentRow(), 900);
        g.grid.setCurrentIndex(g.model.index(smallRows - 1, 0));
        QVERIFY(t.eof());
        // Leaving a row during an edit posts it, as the platform does.
        t.edit();
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Last one"));
        g.grid.setCurrentIndex(g.model.index(2, 0));
        QCOMPARE(t.state(), DatasetState::Browse);
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 3);
        QTRY_COMPARE(cell(g.model, smallRows - 1, QStringLiteral("Name")), QStringLiteral("Last one"));
        t.last();
        t.edit();
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Name 1000"));
        t.post();
    }

    void editsShowLiveAndChangesAreReadAgain()
    {
        DbFixture fx;
        fx.createPeople(200);
        engine::Table &t = fx.open(QStringLiteral("People"));
        ShownGrid g(&fx.source());
        QVERIFY(g.exposed());
        QTRY_VERIFY(g.shownRowsLoaded());
        t.next();

        // The record being edited shows its buffer.
        t.edit();
        QCOMPARE(g.model.headerData(1, Qt::Vertical).toString(), QStringLiteral("I"));
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Live"));
        QCOMPARE(cell(g.model, 1, QStringLiteral("Name")), QStringLiteral("Live"));
        t.cancel();
        QTRY_COMPARE(cell(g.model, 1, QStringLiteral("Name")), QStringLiteral("Name 2"));

        // A posted change, also one that moves the record in the order.
        t.edit();
        t.fieldByName(QStringLiteral("ID")).setAsInteger(500);
        t.post();
        QTRY_COMPARE(cell(g.model, 1, QStringLiteral("ID")), QStringLiteral("3"));
        QTRY_COMPARE(cell(g.model, 199, QStringLiteral("ID")), QStringLiteral("500"));
        QTRY_COMPARE(g.model.currentRow(), 199);

        // An insert is an extra row until posted.
        t.append();
        QCOMPARE(g.model.rowCount(), 201);
        QCOMPARE(g.model.currentRow(), 200);
        QCOMPARE(g.model.headerData(200, Qt::Vertical).toString(), QStringLiteral("*"));
        t.fieldByName(QStringLiteral("ID")).setAsInteger(2);   // lands near the start
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("New"));
        QCOMPARE(cell(g.model, 200, QStringLiteral("Name")), QStringLiteral("New"));
        t.post();
        QCOMPARE(g.model.rowCount(), 201);
        QTRY_COMPARE(g.model.currentRow(), 1);
        QTRY_COMPARE(cell(g.model, 1, QStringLiteral("Name")), QStringLiteral("New"));
        QTRY_COMPARE(cell(g.model, 2, QStringLiteral("ID")), QStringLiteral("3"));
        t.append();
        t.cancel();
        QTRY_COMPARE(g.model.rowCount(), 201);

        // A delete while browsing: the rows after it move up.
        t.first();
        QTRY_VERIFY(g.shownRowsLoaded());
        t.deleteRecord();
        QTRY_COMPARE(g.model.rowCount(), 200);
        QTRY_COMPARE(cell(g.model, 0, QStringLiteral("ID")), QStringLiteral("2"));
        QTRY_COMPARE(cell(g.model, 1, QStringLiteral("ID")), QStringLiteral("3"));
        QTRY_COMPARE(g.model.currentRow(), 0);

        // A filter.
        t.setFilter(QStringLiteral("ID < 11"));
        t.setFiltered(true);
        QTRY_COMPARE(g.model.rowCount(), 9);
        QTRY_COMPARE(cell(g.model, 8, QStringLiteral("ID")), QStringLiteral("10"));
        t.setFiltered(false);
        QTRY_COMPARE(g.model.rowCount(), 200);

        // Another order, with the same rows and the same current record.
        t.setIndexFieldNames(QStringLiteral("Name"));
        QTRY_COMPARE(cell(g.model, 1, QStringLiteral("Name")), QStringLiteral("Name 100"));
        QTRY_COMPARE(g.model.currentRow(), 199);   // "New" sorts last
        t.setIndexName(QString());
        QTRY_COMPARE(cell(g.model, 2, QStringLiteral("Name")), QStringLiteral("Name 4"));

        // Another user's change, seen after a refresh.
        engine::Table other(fx.otherUser(), QStringLiteral("People"));
        other.open();
        other.edit();
        other.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Theirs"));
        other.post();
        t.first();
        t.refresh();
        QTRY_COMPARE(cell(g.model, 0, QStringLiteral("Name")), QStringLiteral("Theirs"));

        // Closing empties the grid; opening fills it again.
        t.close();
        QCOMPARE(g.model.rowCount(), 0);
        t.open();
        QCOMPARE(g.model.rowCount(), 200);
        QTRY_COMPARE(cell(g.model, 0, QStringLiteral("Name")), QStringLiteral("Theirs"));
    }

    // Tab and Shift+Tab walk the cells and leave the grid at its ends,
    // forward from the last cell and back from the first; an editable grid
    // highlights the current cell, a read-only one the whole row.
    void keysLeaveAtTheEndsAndTheHighlight()
    {
        DbFixture fx;
        fx.createPeople(2);
        fx.open(QStringLiteral("People"));
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *grid = new DbGrid(&window);
        auto *after = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(grid), static_cast<QWidget *>(after)})
            layout->addWidget(w);
        grid->setDataSource(&fx.source());
        window.resize(500, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        DbGridModel &model = *grid->gridModel();
        const int lastColumn = model.columnCount() - 1;
        grid->setFocus();
        grid->setCurrentIndex(model.index(1, lastColumn - 1));
        QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList{model.index(1, lastColumn - 1)});
        QTest::keyClick(grid, Qt::Key_Tab);
        QCOMPARE(grid->currentIndex(), model.index(1, lastColumn));
        QVERIFY(grid->hasFocus());
        QTest::keyClick(grid, Qt::Key_Tab);
        QTRY_VERIFY(after->hasFocus());

        grid->setFocus();
        grid->setCurrentIndex(model.index(0, 1));
        QTest::keyClick(grid, Qt::Key_Backtab);
        QCOMPARE(grid->currentIndex(), model.index(0, 0));
        QTest::keyClick(grid, Qt::Key_Backtab);
        QTRY_VERIFY(before->hasFocus());

        grid->setReadOnly(true);
        QCOMPARE(grid->selectionModel()->selectedIndexes().size(), model.columnCount());
        grid->setReadOnly(false);
        QCOMPARE(grid->selectionModel()->selectedIndexes(), QModelIndexList{model.index(0, 0)});
    }

    void deletesRightAfterAPostAreCounted()
    {
        DbFixture fx;
        fx.createPeople(10);
        engine::Table &t = fx.open(QStringLiteral("People"));
        DbGridModel model;
        model.setDataSource(&fx.source());
        model.fetchRows(0, 9);
        t.next();
        t.edit();
        t.fieldByName(QStringLiteral("ID")).setAsInteger(100);
        t.post();   // another place: counted and read again
        t.deleteRecord();   // at once, before the event loop turns
        t.first();
        t.deleteRecord();
        QTRY_COMPARE(model.rowCount(), 8);
        model.fetchRows(0, 7);
        QCOMPARE(cell(model, 0, QStringLiteral("ID")), QStringLiteral("3"));
        QCOMPARE(cell(model, 7, QStringLiteral("ID")), QStringLiteral("10"));
        // The current row is found again when the model next turns.
        QTRY_COMPARE(model.currentRow(), 0);
    }

    void largeTablesAreEstimatedNotCounted_data()
    {
        QTest::addColumn<int>("exactLimit");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("approximate");
        // 100 of 3,000 rows are deleted: a count says 2,900, the estimate
        // (the span of row numbers) 3,000.
        QTest::newRow("counted up to the limit") << 10000 << 2900 << false;
        QTest::newRow("estimated beyond it") << 50 << 3000 << true;
    }
    void largeTablesAreEstimatedNotCounted()
    {
        QFETCH(int, exactLimit);
        QFETCH(int, rows);
        QFETCH(bool, approximate);
        DbFixture fx;
        fx.createPeople(3000);
        engine::Table &t = fx.open(QStringLiteral("People"));
        t.setRange({QVariant(100)}, {QVariant(199)});
        while (!t.isEmpty())
            t.deleteRecord();
        t.cancelRange();
        DbGridModel model;
        model.setExactCountLimit(exactLimit);
        model.setDataSource(&fx.source());
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.approximate(), approximate);
        model.fetchRows(0, 9);
        QCOMPARE(cell(model, 0, QStringLiteral("ID")), QStringLiteral("1"));
        // A place far into the table: sought by key, not walked to.
        const qint64 before = model.rowsRead();
        model.fetchRows(2000, 2009);
        const qint64 read = model.rowsRead() - before;
        if (approximate) {
            QVERIFY2(read <= 11, qPrintable(QString::number(read)));
            QVERIFY(qAbs(cell(model, 2000, QStringLiteral("ID")).toInt() - 2001) <= 2);
        } else {
            QVERIFY(read >= 800);   // walked from the nearest end
            QCOMPARE(cell(model, 2000, QStringLiteral("ID")), QStringLiteral("2101"));
        }
        QCOMPARE(cell(model, 2001, QStringLiteral("ID")).toInt(), cell(model, 2000, QStringLiteral("ID")).toInt() + 1);
        // The last rows are the last rows either way.
        model.fetchRows(rows - 2, rows - 1);
        QCOMPARE(cell(model, rows - 1, QStringLiteral("ID")), QStringLiteral("3000"));
        QCOMPARE(cell(model, rows - 2, QStringLiteral("ID")), QStringLiteral("2999"));
        QVERIFY(t.bof());
    }

    void currentRowFarIntoALargeTableIsPlacedByKey()
    {
        DbFixture fx;
        fx.createPeople(5000);
        engine::Table &t = fx.open(QStringLiteral("People"));
        QVERIFY(t.findKey({QVariant(2500)}));
        DbGridModel model;
        model.setExactCountLimit(50);
        model.setDataSource(&fx.source());
        model.synchronize();
        QVERIFY2(qAbs(model.currentRow() - 2499) <= 2, qPrintable(QString::number(model.currentRow())));
        // A bounded walk each way, not a walk to either end.
        QVERIFY2(model.rowsRead() < 600, qPrintable(QString::number(model.rowsRead())));
        model.fetchRows(model.currentRow(), model.currentRow());
        QCOMPARE(cell(model, model.currentRow(), QStringLiteral("ID")), QStringLiteral("2500"));
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 2500);
    }

    void deletesAreSeenOverAnEstimatedCount()
    {
        DbFixture fx;
        fx.createPeople(5000);
        engine::Table &t = fx.open(QStringLiteral("People"));
        DbGridModel model;
        model.setExactCountLimit(50);
        model.setDataSource(&fx.source());
        model.fetchRows(0, 20);
        t.moveBy(5);
        QTRY_COMPARE(model.currentRow(), 5);
        t.deleteRecord();   // the estimate does not change
        model.synchronize();
        model.fetchRows(0, 20);
        QCOMPARE(cell(model, 5, QStringLiteral("ID")), QStringLiteral("7"));
        QCOMPARE(cell(model, 4, QStringLiteral("ID")), QStringLiteral("5"));
        QTRY_COMPARE(model.currentRow(), 5);
    }

    // A query over one table is counted up to the limit and beyond it
    // estimated. A place far into a query read by key is sought by key, as in
    // a table; a query read as it comes is walked to it from its first row,
    // and is counted once the rows are wanted from its end.
    void largeQueriesAreEstimatedNotCounted_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<int>("exactLimit");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("approximate");
        QTest::addColumn<int>("rowsAtEnd");
        // 100 of 3,000 rows are deleted: a count says 2,900, the estimate
        // (the span of row numbers) 3,000.
        QTest::newRow("live, counted") << true << 10000 << 2900 << false << 2900;
        QTest::newRow("live, estimated") << true << 50 << 3000 << true << 3000;
        QTest::newRow("not live, counted") << false << 10000 << 2900 << false << 2900;
        QTest::newRow("not live, estimated") << false << 50 << 3000 << true << 2900;
    }
    void largeQueriesAreEstimatedNotCounted()
    {
        QFETCH(bool, live);
        QFETCH(int, exactLimit);
        QFETCH(int, rows);
        QFETCH(bool, approximate);
        QFETCH(int, rowsAtEnd);
        DbFixture fx;
        createPeopleWithAGap(fx);
        engine::Query q(fx.db());
        q.setRequestLive(live);
        q.setSql({QStringLiteral("SELECT ID, Name FROM People ORDER BY ID")});
        engine::DataSource source(&q);
        q.open();
        DbGridModel model;
        model.setExactCountLimit(exactLimit);
        model.setDataSource(&source);
        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.approximate(), approximate);
        model.fetchRows(0, 9);
        QCOMPARE(cell(model, 0, QStringLiteral("ID")), QStringLiteral("1"));
        const qint64 before = model.rowsRead();
        model.fetchRows(2000, 2009);
        const qint64 read = model.rowsRead() - before;
        if (approximate && live) {
            QVERIFY2(read <= 11, qPrintable(QString::number(read)));
            QVERIFY(qAbs(cell(model, 2000, QStringLiteral("ID")).toInt() - 2001) <= 2);
        } else {
            QCOMPARE(cell(model, 2000, QStringLiteral("ID")), QStringLiteral("2101"));
        }
        QCOMPARE(cell(model, 2001, QStringLiteral("ID")).toInt(), cell(model, 2000, QStringLiteral("ID")).toInt() + 1);
        // The last places: an estimate that cannot be sought in is counted first.
        model.fetchRows(rows - 2, rows - 1);
        QCOMPARE(model.rowCount(), rowsAtEnd);
        QCOMPARE(model.approximate(), approximate && live);
        model.fetchRows(rowsAtEnd - 2, rowsAtEnd - 1);
        QCOMPARE(cell(model, rowsAtEnd - 1, QStringLiteral("ID")), QStringLiteral("3000"));
        QCOMPARE(cell(model, rowsAtEnd - 2, QStringLiteral("ID")), QStringLiteral("2999"));
    }

    // A query read as it comes, over an estimated count: a current row far
    // into it is placed by walking from its first row, and its last row is
    // placed once the rows are counted.
    void currentRowOfAnEstimatedQueryIsPlacedExactly()
    {
        DbFixture fx;
        createPeopleWithAGap(fx);
        engine::Query q(fx.db());
        q.setSql({QStringLiteral("SELECT ID, Name FROM People ORDER BY ID")});
        engine::DataSource source(&q);
        q.open();
        QVERIFY(q.locate(QStringLiteral("ID"), 1000));
        DbGridModel model;
        model.setExactCountLimit(50);
        model.setDataSource(&source);
        model.synchronize();
        QCOMPARE(model.currentRow(), 899);   // rows 100 to 199 are gone
        QVERIFY(model.approximate());
        q.last();
        QTRY_COMPARE(model.currentRow(), 2899);
        QCOMPARE(model.rowCount(), 2900);
        model.fetchRows(2899, 2899);
        QCOMPARE(cell(model, 2899, QStringLiteral("ID")), QStringLiteral("3000"));
    }

    void nothingIsReadWhileTheDatasetEditsOrIsWalkedByOthers()
    {
        engine::Table &t = m_fx->open(QStringLiteral("Small"));
        DbGridModel model;
        model.setDataSource(&m_fx->source());
        t.edit();
        QVERIFY(!model.data(model.index(500, 0)).isValid());   // asks for the page
        model.synchronize();
        QVERIFY(!model.isRowLoaded(500));
        QCOMPARE(t.state(), DatasetState::Edit);
        t.cancel();
        QTRY_VERIFY(model.isRowLoaded(500));

        t.disableControls();
        QVERIFY(!model.data(model.index(700, 0)).isValid());
        model.synchronize();
        QVERIFY(!model.isRowLoaded(700));
        t.enableControls();
        QVERIFY(!model.data(model.index(700, 0)).isValid());
        QTRY_VERIFY(model.isRowLoaded(700));
    }

    void cellsEditInPlace()
    {
        DbFixture fx;
        fx.createPeople(20);
        engine::Table &t = fx.open(QStringLiteral("People"));
        DbGridModel model;
        model.setDataSource(&fx.source());
        int nameColumn = -1;
        for (int c = 0; c < model.columnCount(); ++c)
            if (model.columnField(c) == QLatin1String("Name"))
                nameColumn = c;
        const QModelIndex index = model.index(4, nameColumn);
        QVERIFY(model.flags(index) & Qt::ItemIsEditable);
        QVERIFY(model.setData(index, QStringLiteral("Typed")));
        QCOMPARE(t.state(), DatasetState::Edit);
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 5);
        QCOMPARE(model.data(index).toString(), QStringLiteral("Typed"));
        t.post();
        engine::Table check(fx.db(), QStringLiteral("People"));
        check.open();
        QVERIFY(check.findKey({5}));
        QCOMPARE(check.fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Typed"));

        model.setReadOnly(true);
        QVERIFY(!(model.flags(index) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(index, QStringLiteral("Refused")));
        model.setReadOnly(false);
        DbBinding::setAutoEdit(&fx.source(), false);
        QVERIFY(!(model.flags(index) & Qt::ItemIsEditable));
    }

    // A money cell takes the text typed as an exact amount and offers the
    // stored amount's own digits for editing, never a binary double's.
    void moneyCellsKeepTheDigitsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("shown");
        QTest::newRow("half a hundredth") << "12.345" << qint64(123450) << "12.345";
        QTest::newRow("more digits than a double holds") << "92233720368547.7581" << qint64(922337203685477581LL)
                                                           << "92233720368547.7581";
        QTest::newRow("fifth decimal, half to even") << "0.00015" << qint64(2) << "0.0002";
    }
    void moneyCellsKeepTheDigitsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, count);
        QFETCH(QString, shown);
        DbFixture fx;
        {
            engine::Table create(fx.db(), QStringLiteral("Prices"));
            engine::FieldDef name;
            name.name = QStringLiteral("Name");
            name.size = 10;
            engine::FieldDef price;
            price.name = QStringLiteral("Price");
            price.type = engine::FieldType::Currency;
            create.definition().name = QStringLiteral("Prices");
            create.definition().fields = {name, price};
            create.createTable();
            create.open();
            create.append();
            create.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Part"));
            create.post();
        }
        engine::Table &t = fx.open(QStringLiteral("Prices"));
        DbGridModel model;
        model.setDataSource(&fx.source());
        const QModelIndex index = model.index(0, 1);
        QCOMPARE(model.columnField(1), QStringLiteral("Price"));
        QVERIFY(model.setData(index, typed));
        QCOMPARE(t.fieldByName(QStringLiteral("Price")).asCurrency().count(), count);
        t.post();
        engine::Table check(fx.db(), QStringLiteral("Prices"));
        check.open();
        QCOMPARE(check.fieldByName(QStringLiteral("Price")).asCurrency().count(), count);
        DbGridModel fresh;   // the stored row, read from the table
        fresh.setDataSource(&fx.source());
        fresh.fetchRows(0, 1);
        QCOMPARE(fresh.data(fresh.index(0, 1), Qt::EditRole).toString(), shown);
    }

    // A set of more rows than the grid's window setting: the view holds the
    // rows the viewport shows, and the scroll bar stands for the whole set.
    // Keys, the bar and the program's moves place the window; the dataset
    // moves only when the user picks a row.
    void largeSetsAreShownThroughAWindow_data() { CompanyTestDb::addBackendRows(); }
    void largeSetsAreShownThroughAWindow()
    {
        QFETCH(QString, backend);
        DB_FIXTURE_ON(fx, backend);
        fx.createPeople(1000);
        engine::Table &t = fx.open(QStringLiteral("People"));
        int scrolls = 0;
        t.afterScroll = [&scrolls](engine::Dataset &) { ++scrolls; };
        ShownGrid g(&fx.source(), 100);
        QVERIFY(g.exposed());
        QVERIFY(g.grid.windowed());
        QCOMPARE(g.model.rowCount(), 1000);
        const int size = g.grid.rowWindow()->size();
        QCOMPARE(size, g.grid.viewport()->height() / g.grid.verticalHeader()->defaultSectionSize());
        QCOMPARE(g.grid.model()->rowCount(), size);
        QCOMPARE(g.grid.verticalHeader()->count(), size);   // no section per record
        QScrollBar *bar = g.grid.verticalScrollBar();
        QCOMPARE(bar->maximum(), 1000 - size);
        QCOMPARE(bar->value(), 0);
        QTRY_VERIFY(g.shownRowsLoaded());
        QCOMPARE(g.shownCell(0, QStringLiteral("ID")), QStringLiteral("1"));
        QVERIFY(g.currentInView());

        // A jump by the scroll bar to the middle shows the rows there and
        // leaves the dataset where it was.
        bar->setValue(500);
        QCOMPARE(g.firstShown(), 500);
        QTRY_VERIFY(g.shownRowsLoaded());
        QCOMPARE(g.shownCell(500, QStringLiteral("ID")), QStringLiteral("501"));
        QCOMPARE(g.shownCell(500 + size - 1, QStringLiteral("ID")), QString::number(500 + size));
        QCOMPARE(g.shownCell(0, QStringLiteral("ID")), QStringLiteral("<not shown>"));
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 1);
        QCOMPARE(scrolls, 0);
        QVERIFY(!g.grid.currentIndex().isValid());   // the current record is not in view
        bar->setValue(0);   // back again: the current record shows as current
        QVERIFY(g.currentInView());

        // End and Home with Control: the last and the first record. Every
        // move of the user's leaves the row once, also when the window
        // moves the row left out of view.
        QSignalSpy rowsLeft(&g.grid, &DbGrid::rowExited);
        g.grid.setFocus();
        QTest::keyClick(&g.grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(rowsLeft.size(), 1);
        QVERIFY(t.eof());
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 1000);
        QCOMPARE(g.model.currentRow(), 999);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(g.lastShown(), 999);
        QVERIFY(g.currentInView());
        QTRY_COMPARE(g.shownCell(999, QStringLiteral("ID")), QStringLiteral("1000"));
        QTest::keyClick(&g.grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(rowsLeft.size(), 2);
        QVERIFY(t.bof());
        QCOMPARE(g.model.currentRow(), 0);
        QCOMPARE(bar->value(), 0);
        QVERIFY(g.currentInView());

        // Down past the window's last row moves the window by one row.
        for (int i = 0; i < size; ++i)
            QTest::keyClick(&g.grid, Qt::Key_Down);
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), size + 1);
        QCOMPARE(g.firstShown(), 1);
        QCOMPARE(bar->value(), 1);
        QVERIFY(g.currentInView());
        QTest::keyClick(&g.grid, Qt::Key_PageDown);
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 2 * size + 1);
        QVERIFY(g.currentInView());
        QTest::keyClick(&g.grid, Qt::Key_PageUp);
        QTest::keyClick(&g.grid, Qt::Key_Up);
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), size);
        QVERIFY(g.currentInView());
        QCOMPARE(rowsLeft.size(), size + 5);

        // A click picks the record shown in the row clicked.
        bar->setValue(300);
        const QModelIndex third = g.grid.viewIndex(302, 0);
        QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, g.grid.visualRect(third).center());
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 303);
        QCOMPARE(g.model.currentRow(), 302);
        QCOMPARE(g.firstShown(), 300);
        QCOMPARE(rowsLeft.size(), size + 6);   // the row out of view was left too

        // The program moves the dataset far in: the window goes there.
        QVERIFY(t.locate(QStringLiteral("ID"), 800));
        QTRY_COMPARE(g.model.currentRow(), 799);
        QVERIFY(g.currentInView());
        QCOMPARE(bar->value(), g.grid.rowWindow()->first());
        QTRY_COMPARE(g.shownCell(799, QStringLiteral("Name")), QStringLiteral("Name 800"));

        // Few rows are shown row for row again; many through the window.
        // A hidden column and a width stay as they were.
        g.grid.setColumnHidden(2, true);
        g.grid.setColumnWidth(1, 123);
        t.setFilter(QStringLiteral("ID < 11"));
        t.setFiltered(true);
        QTRY_COMPARE(g.model.rowCount(), 10);
        QVERIFY(!g.grid.windowed());
        QCOMPARE(g.grid.model(), static_cast<QAbstractItemModel *>(&g.model));
        QCOMPARE(g.grid.verticalHeader()->count(), 10);
        QVERIFY(g.grid.isColumnHidden(2));
        QCOMPARE(g.grid.columnWidth(1), 123);
        t.setFiltered(false);
        QTRY_COMPARE(g.model.rowCount(), 1000);
        QVERIFY(g.grid.windowed());
        QCOMPARE(g.grid.verticalHeader()->count(), size);
        QVERIFY(g.grid.isColumnHidden(2));
        QCOMPARE(g.grid.columnWidth(1), 123);
        t.afterScroll = nullptr;
    }

    // An edit and a delete far into a windowed set show in the window, and
    // rows another user added are reached after a refresh.
    void editsAndDeletesFarIntoAWindow_data() { CompanyTestDb::addBackendRows(); }
    void editsAndDeletesFarIntoAWindow()
    {
        QFETCH(QString, backend);
        DB_FIXTURE_ON(fx, backend);
        fx.createPeople(1000);
        engine::Table &t = fx.open(QStringLiteral("People"));
        ShownGrid g(&fx.source(), 100);
        QVERIFY(g.exposed());
        QVERIFY(g.grid.windowed());
        QVERIFY(t.locate(QStringLiteral("ID"), 700));
        QTRY_COMPARE(g.model.currentRow(), 699);
        QVERIFY(g.currentInView());
        const int shownRow = g.grid.currentIndex().row();

        t.edit();
        QCOMPARE(g.grid.model()->headerData(shownRow, Qt::Vertical).toString(), QStringLiteral("I"));
        t.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Far"));
        QCOMPARE(g.shownCell(699, QStringLiteral("Name")), QStringLiteral("Far"));
        t.post();
        QTRY_COMPARE(g.shownCell(699, QStringLiteral("Name")), QStringLiteral("Far"));
        QCOMPARE(g.grid.model()->headerData(shownRow, Qt::Vertical).toString(), QStringLiteral("\u25B6"));

        t.deleteRecord();
        QTRY_COMPARE(g.model.rowCount(), 999);
        QTRY_COMPARE(g.model.currentRow(), 699);
        QVERIFY(g.currentInView());
        QTRY_COMPARE(g.shownCell(699, QStringLiteral("ID")), QStringLiteral("701"));
        QTRY_COMPARE(g.shownCell(698, QStringLiteral("ID")), QStringLiteral("699"));
        QCOMPARE(g.grid.verticalScrollBar()->maximum(), 999 - g.grid.rowWindow()->size());

        engine::Table other(fx.otherUser(), QStringLiteral("People"));
        other.open();
        for (int id : {2001, 2002, 2003}) {
            other.append();
            other.fieldByName(QStringLiteral("ID")).setAsInteger(id);
            other.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Theirs %1").arg(id - 2000));
            other.post();
        }
        other.close();
        t.refresh();
        QTRY_COMPARE(g.model.rowCount(), 1002);
        QCOMPARE(g.grid.verticalScrollBar()->maximum(), 1002 - g.grid.rowWindow()->size());
        g.grid.setFocus();
        QTest::keyClick(&g.grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(t.fieldByName(QStringLiteral("ID")).asInteger(), 2003);
        QCOMPARE(g.lastShown(), 1001);
        QTRY_COMPARE(g.shownCell(1001, QStringLiteral("Name")), QStringLiteral("Theirs 3"));
        QTRY_COMPARE(g.shownCell(999, QStringLiteral("Name")), QStringLiteral("Theirs 1"));
        QVERIFY(g.currentInView());
    }
};

VANTORELL_TEST(TestDbGrid)
#include "tst_DbGrid.moc"
