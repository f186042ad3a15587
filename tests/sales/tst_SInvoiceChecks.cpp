// The invoice window as a working window in an MDI area: its header checks
// never trap the user and run again at Save; Close takes its frame; the
// line grid drops untouched lines and keeps other lines' descriptions; the
// totals follow while a line is typed.
// Clicks go through the window system, as a user's do: the window gets the
// press first, then the widget under the pointer (and the focus moves).
#define QTEST_QPA_MOUSE_HANDLING
#include "tests/sales/InvoiceWindowWorld.h"
#include "tests/support/MdiHost.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include "widgets/DbGrid.h"
#include "widgets/RecordButtonBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QLineEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

using namespace InvoiceWindowTest;

namespace {

struct MdiInvoice : MdiHost<TSalesInvoice> {
    MdiInvoice() : MdiHost(QSize(1000, 700)) {}
};

qint64 rows(CompanyTestDb &t, const char *suffix)
{
    engine::Table table(t.db(), core + QLatin1String(suffix));
    table.open();
    return table.recordCount();
}

}

class TestSalesInvoiceChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Add, then Cancel or Close with the focus in an empty customer or
    // currency box: only the button's own question is asked.
    void buttonsNeverTrapped_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("button");
        for (const char *box : {"customer", "currency"}) {
            QTest::addRow("%s, Cancel", box) << box << int(RecordButtonBar::Cancel);
            QTest::addRow("%s, Close", box) << box << int(RecordButtonBar::Close);
        }
    }
    void buttonsNeverTrapped()
    {
        QFETCH(QString, box);
        QFETCH(int, button);
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        ScriptedDialogs dialogs;
        mdi.w->AddButtonClick();
        QWidget *focus = mdi.w->EditCust;
        if (box == QLatin1String("currency")) {
            // A customer chosen, the currency box emptied.
            mdi.w->EditCust->setCurrentIndex(0);
            mdi.w->CurrencyEdit->setFocus();
            QTRY_VERIFY(mdi.w->CurrencyEdit->hasFocus());
            mdi.w->CurrencyEdit->setCurrentIndex(-1);
            focus = mdi.w->CurrencyEdit;
        }
        focus->setFocus();
        QTRY_VERIFY(focus->hasFocus());
        if (button == RecordButtonBar::Cancel)
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
        else
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
        mdi.click(RecordButtonBar::Button(button));
        QCOMPARE(dialogs.remaining(), 0);
        if (button == RecordButtonBar::Close) {
            QTRY_VERIFY(mdi.frame.isNull());
            QVERIFY(mdi.area.subWindowList().isEmpty());
        } else {
            QVERIFY(!mdi.w->isEditMode());
        }
        QCOMPARE(rows(*t, "ST"), qint64(0));
    }

    // Tab goes through the boxes typed into, in reading order, to the lines;
    // Shift+Tab goes back the same way, from the lines to the customer box.
    void tabFollowsTheLayout_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("browsing") << false;
        QTest::newRow("editing") << true;
    }
    void tabFollowsTheLayout()
    {
        QFETCH(bool, editing);
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        QList<QWidget *> order{w.EditCust, w.InvoiceEdit, w.DateCtl, w.CurrencyEdit, w.Person, w.DBEditGRN, w.terms};
        if (editing) {
            enterInvoice(w);
            order << w.DBGrid1;
        } else {
            order << w.RadioGroup1->checkedButton();
        }
        auto press = [&](Qt::Key key, QWidget *expected) {
            // The date box's own Tab goes through its day, month and year.
            QWidget *from = QApplication::focusWidget();
            for (int i = 0; i < 4 && QApplication::focusWidget() == from; ++i)
                QTest::keyClick(QApplication::focusWidget(), key);
            QWidget *now = QApplication::focusWidget();
            return now == expected || (now && expected->isAncestorOf(now))
                ? QString()
                : QStringLiteral("%1 from %2: expected %3, got %4")
                      .arg(key == Qt::Key_Tab ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab"),
                           from ? from->objectName() : QStringLiteral("nothing"), expected->objectName(),
                           now ? now->objectName() : QStringLiteral("nothing"));
        };
        w.EditCust->setFocus();
        QTRY_VERIFY(w.EditCust->hasFocus());
        for (qsizetype i = 1; i < order.size(); ++i) {
            const QString fault = press(Qt::Key_Tab, order.at(i));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // In the lines Shift+Tab first walks back through the cells.
        if (editing)
            w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 1));
        for (qsizetype i = order.size() - 2; i >= 0; --i) {
            const QString fault = press(Qt::Key_Backtab, order.at(i));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // Round the window: back from the first box to the last.
        const QString fault = press(Qt::Key_Backtab, order.last());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (!editing) {   // (Tab on the last line's last cell starts a new line)
            const QString fault = press(Qt::Key_Tab, order.first());
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        if (editing) {
            dialogs.message(mtConfirmation, mrYes);
            w.CancelButtonClick();
        }
    }

    // Close while browsing takes the window and its frame.
    void closeTakesTheFrame()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        mdi.click(RecordButtonBar::Close);
        QTRY_VERIFY(mdi.frame.isNull());
        QVERIFY(mdi.area.subWindowList().isEmpty());
    }

    // Save checks the header although its boxes were never left: a used
    // number, a customer no longer on file. Nothing is stored.
    void saveChecksTheHeader_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("number used") << "number" << int(mtWarning) << "INVOICE NUMBER HAS ALREADY BEEN USED!";
        QTest::newRow("customer gone") << "customer" << int(mtWarning) << "CUSTOMER CODE IS NOT ON FILE";
        QTest::newRow("no customer") << "none" << int(mtError) << "CUSTOMER CODE MUST BE ENTERED";
    }
    void saveChecksTheHeader()
    {
        QFETCH(QString, fault);
        QFETCH(int, type);
        QFETCH(QString, message);
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        Invoicing::postInvoice(t->db(), settings(false),
                               draft(QStringLiteral("X1"), QStringLiteral("GBP"), {line(1, "W", 1, 5, "A")}));
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        enterInvoice(w);
        w.InvoiceEdit->setFocus();
        QTRY_VERIFY(w.InvoiceEdit->hasFocus());
        if (fault == QLatin1String("number"))
            w.InvoiceEdit->setEditText(QStringLiteral("X1"));
        if (fault == QLatin1String("customer")) {
            engine::Table ra(t->db(), core + QStringLiteral("RA"));
            ra.open();
            QVERIFY(ra.locate(QStringLiteral("Customer"), customer));
            ra.deleteRecord();
        }
        if (fault == QLatin1String("none"))
            w.EditCust->setCurrentIndex(-1);
        const qint64 headers = rows(*t, "ST");
        const qint64 entries = rows(*t, "RT");
        dialogs.message(MsgDlgType(type), mrOk).text(message);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogs.remaining(), 0);
        QVERIFY(w.isEditMode());
        QCOMPARE(rows(*t, "ST"), headers);
        QCOMPARE(rows(*t, "RT"), entries);
        QCOMPARE(rows(*t, "SI"), qint64(1));
        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
        w.CancelButtonClick();
    }

    // While lines are typed the grid highlights the current cell only, so
    // that the user sees where a key goes; browsing, the whole line.
    void currentCellShownWhileEditing()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        enterInvoice(w);   // Widget, Service
        DbGrid &grid = *w.DBGrid1;
        auto clickCell = [&](int row, int column) {
            const QModelIndex at = grid.model()->index(row, column);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(at).center());
            QTRY_COMPARE(grid.currentIndex(), at);
        };
        clickCell(0, 1);
        QTest::keyClick(&grid, Qt::Key_Right);
        const QModelIndex quantity = grid.model()->index(0, 2);
        QCOMPARE(grid.currentIndex(), quantity);
        QCOMPARE(grid.selectionModel()->selectedIndexes(), QModelIndexList{quantity});
        // What the user then types goes where the highlight is.
        QTest::keyClick(&grid, Qt::Key_4);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(w.Temp->fieldByName(QStringLiteral("Qty")).asFloat(), 4.0);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 1);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Widget"));

        w.Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w.isEditMode());
        clickCell(1, 2);
        for (int column = 0; column < grid.model()->columnCount(); ++column)
            QVERIFY2(grid.isColumnHidden(column) || grid.selectionModel()->isSelected(grid.model()->index(1, column)),
                     qPrintable(QString::number(column)));
        QVERIFY(!grid.selectionModel()->isSelected(grid.model()->index(0, 2)));
    }

    // Insert pressed again and again in the line grid starts one new line;
    // the untouched ones are dropped, not stored blank.
    void repeatedInsertStoresNoBlankLines()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        enterInvoice(w);   // two lines
        w.DBGrid1->setFocus();
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(w.DBGrid1, Qt::Key_Insert);
        QCOMPARE(w.Temp->state(), engine::DatasetState::Insert);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 3);
        w.Buttons->click(RecordButtonBar::Save);
        QVERIFY(!w.isEditMode());
        QCOMPARE(rows(*t, "SI"), qint64(2));
    }

    // Down on the last line, and Tab on its last cell, start the next line
    // as Insert does.
    void downOrTabStartTheNextLine_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Down") << int(Qt::Key_Down);
        QTest::newRow("Tab") << int(Qt::Key_Tab);
    }
    void downOrTabStartTheNextLine()
    {
        QFETCH(int, key);
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        enterInvoice(w);   // two lines, the second current
        w.DBGrid1->setFocus();
        QTRY_VERIFY(w.DBGrid1->hasFocus());
        w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(1, 6));
        w.DBGrid1->selectColumn(6);
        QCOMPARE(w.DBGrid1->currentIndex(), w.DBGrid1->model()->index(1, 6));
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 2);
        // The total typed again (its editor open), then the key.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2"));
        QVERIFY(w.DBGrid1->indexWidget(w.DBGrid1->currentIndex()));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QTRY_COMPARE(w.Temp->state(), engine::DatasetState::Insert);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 3);
        QCOMPARE(w.DBGrid1->currentIndex().column(), 1);
        QCOMPARE(w.Temp->recordCount(), qint64(2));   // the edited line was posted
        // The same key on the untouched new line starts no other.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::qWait(20);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 3);
        w.Temp->cancel();
        QCOMPARE(w.Temp->recordCount(), qint64(2));
        w.Temp->last();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Total Cost")).asFloat(), 25.0);
        dialogs.message(mtConfirmation, mrYes);
        w.CancelButtonClick();
    }

    // The tax-code cell is two characters wide; its open box is wide enough
    // to show the code beside the drop-down button.
    void taxCodeEditorShowsTheCode()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        enterInvoice(w);
        const QModelIndex cell = w.DBGrid1->model()->index(1, 3);
        w.DBGrid1->setFocus();
        w.DBGrid1->setCurrentIndex(cell);
        w.DBGrid1->selectColumn(3);
        QCOMPARE(w.DBGrid1->currentIndex(), cell);
        QTest::keyClick(w.DBGrid1, Qt::Key_F2);
        auto *box = qobject_cast<QComboBox *>(w.DBGrid1->indexWidget(cell));
        QVERIFY(box);
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.rect = box->rect();
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
        QVERIFY2(field.width() >= box->fontMetrics().horizontalAdvance(QStringLiteral("N:")),
                 qPrintable(QStringLiteral("text room %1 px").arg(field.width())));
        dialogs.message(mtConfirmation, mrYes);
        w.CancelButtonClick();
    }

    // Cancel with the tax-code cell editor open closes it without a word
    // from the toolkit and without writing its choice.
    void cancelWithTaxCodeEditorOpen()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        enterInvoice(w);
        const QModelIndex cell = w.DBGrid1->model()->index(0, 3);
        w.DBGrid1->setFocus();
        w.DBGrid1->setCurrentIndex(cell);
        w.DBGrid1->selectColumn(3);
        QTest::keyClick(w.DBGrid1, Qt::Key_F2);
        QPointer<QComboBox> box = qobject_cast<QComboBox *>(w.DBGrid1->indexWidget(cell));
        QVERIFY(box);
        box->setCurrentIndex(box->findText(QStringLiteral("N"), Qt::MatchStartsWith));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
        w.CancelButtonClick();
        QCoreApplication::processEvents();
        QVERIFY(!w.isEditMode());
        QTRY_VERIFY(box.isNull());
        QCOMPARE(rows(*t, "SI"), qint64(0));
    }

    // Tab leaves the date box for the next box (the arrows move in it);
    // Escape in the lines gives up the changes of the line being typed, a
    // new line included.
    void keysInTheDateBoxAndTheLines()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        enterInvoice(w);
        w.DateCtl->setFocus();
        QTRY_VERIFY(w.DateCtl->hasFocus());
        QTest::keyClick(w.DateCtl, Qt::Key_Tab);
        QTRY_VERIFY(w.CurrencyEdit->hasFocus());
        QTest::keyClick(w.CurrencyEdit, Qt::Key_Backtab);
        QTRY_VERIFY(w.DateCtl->hasFocus());

        w.DBGrid1->setFocus();
        w.Temp->first();
        w.Temp->edit();
        w.Temp->fieldByName(QStringLiteral("Item/Description")).setValue(QStringLiteral("Changed"));
        QTest::keyClick(w.DBGrid1, Qt::Key_Escape);
        QVERIFY(!engine::isEditing(*w.Temp));
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Widget"));
        QTest::keyClick(w.DBGrid1, Qt::Key_Insert);
        QTRY_VERIFY(engine::isEditing(*w.Temp));
        QTest::keyClick(w.DBGrid1, Qt::Key_Escape);
        QVERIFY(!engine::isEditing(*w.Temp));
        QCOMPARE(w.Temp->recordCount(), qint64(2));
        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
        w.CancelButtonClick();
    }

    // Quantity 0 typed on an existing line while editing makes it a text line
    // with its own description, whatever was typed last on another line.
    void textLineRuleKeepsOtherDescriptions()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        enterInvoice(w);   // Widget, Service
        w.Temp->first();
        w.Temp->edit();
        w.Temp->fieldByName(QStringLiteral("Qty")).setValue(0.0);
        w.LeaveLineColumn(2);
        w.Temp->first();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Widget"));
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("VAT")).asString(), QStringLiteral("N"));
        w.Temp->next();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Service"));
        if (w.Temp->state() == engine::DatasetState::Insert)
            w.Temp->cancel();
        dialogs.message(mtConfirmation, mrYes);
        w.CancelButtonClick();
    }

    // The totals stand while a line is being typed, also when the currency
    // changes meanwhile.
    void totalsWhileALineIsTyped()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        MdiInvoice mdi;
        TSalesInvoice &w = *mdi.w;
        ScriptedDialogs dialogs;
        enterInvoice(w);   // 2 x 50.00 code A, 1 x 20.00 code N
        const QString pound(QChar(0x00A3));
        QCOMPARE(w.NetTotal->text(), pound + QStringLiteral("120.00"));
        w.Temp->append();
        w.Temp->fieldByName(QStringLiteral("Item/Description")).setValue(QStringLiteral("Typing"));
        QCOMPARE(w.NetTotal->text(), pound + QStringLiteral("120.00"));
        w.CurrencyEdit->setCurrentIndex(w.CurrencyEdit->findText(QStringLiteral("EUR")));
        w.CurrencyEditExit();
        QCOMPARE(w.NetTotal->text(), QString(QChar(0x20AC)) + QStringLiteral("120.00"));
        QCOMPARE(w.VATTotal->text(), QString(QChar(0x20AC)) + QStringLiteral("17.50"));
        w.Temp->cancel();
        dialogs.message(mtConfirmation, mrYes);
        w.CancelButtonClick();
    }
};

VANTORELL_TEST(TestSalesInvoiceChecks)
#include "tst_SInvoiceChecks.moc"
