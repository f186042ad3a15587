#include "sales/SInvoice.h"
#include "tests/sales/InvoiceWindowWorld.h"
#include "tests/sales/InvoiceLedger.h"
#include "tests/support/CompanyTestDb.h"
#include "tests/support/MdiHost.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/Catalog.h"
#include "engine/Connection.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "widgets/DbGrid.h"
#include "widgets/RecordButtonBar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QFocusEvent>
#include <QApplication>
#include <QTest>

#include <csignal>

using namespace InvoiceLedger;

using namespace InvoiceWindowTest;

namespace {

// A login role that may work with every table of the company's schema but
// add no rows to the invoice headers; dropped at the end.
class ReadOnlyInvoices
{
public:
    explicit ReadOnlyInvoices(engine::Connection &owner)
        : m_owner(owner),
          role(QStringLiteral("clerk_%1_%2")
                   .arg(QCoreApplication::applicationPid())
                   .arg(QRandomGenerator::global()->bounded(1000000)))
    {
        auto r = m_owner.select(QStringLiteral("SELECT current_schema()"));
        r->next();
        const QString schema = engine::quoteIdentifier(r->value(0).toString());
        const QString who = engine::quoteIdentifier(role);
        m_owner.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(who));
        // The company's schema and the server's catalog are closed to roles
        // the program's use was not granted: this one may reach them.
        m_owner.exec(QStringLiteral("GRANT USAGE ON SCHEMA %1, vantorell_catalog TO %2").arg(schema, who));
        m_owner.exec(QStringLiteral("GRANT SELECT ON vantorell_catalog.databases, vantorell_catalog.paths TO %1").arg(who));
        m_owner.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(schema, who));
        m_owner.exec(QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(schema, who));
        m_owner.exec(QStringLiteral("REVOKE INSERT ON %1 FROM %2").arg(headers(), who));
    }
    ~ReadOnlyInvoices()
    {
        try {
            m_owner.exec(QStringLiteral("DROP OWNED BY %1").arg(engine::quoteIdentifier(role)));
            m_owner.exec(QStringLiteral("DROP ROLE %1").arg(engine::quoteIdentifier(role)));
        } catch (const std::exception &e) {
            qWarning("leaving role %s behind: %s", qPrintable(role), e.what());
        }
    }
    void allowInserts()
    {
        m_owner.exec(QStringLiteral("GRANT INSERT ON %1 TO %2").arg(headers(), engine::quoteIdentifier(role)));
    }

private:
    static QString headers() { return engine::quoteIdentifier(engine::physicalName(core + QStringLiteral("ST"))); }
    engine::Connection &m_owner;

public:
    const QString role;
};

}

class TestSalesInvoiceWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new user enters, saves, browses, edits and deletes an invoice; the
    // sale activity is logged once and removed with the invoice.
    void entersSavesEditsDeletes_data() { CompanyTestDb::addBackendRows(); }
    void entersSavesEditsDeletes()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        QVERIFY(!w.failedToOpen());
        QCOMPARE(w.windowTitle(), QStringLiteral("Sales Invoice Inquiry & Maintenance"));
        // No invoice yet: nothing shown, nothing to edit or delete.
        QCOMPARE(w.EditCust->currentIndex(), -1);
        QVERIFY(!w.Buttons->isButtonEnabled(RecordButtonBar::Edit));
        QVERIFY(!w.Buttons->isButtonEnabled(RecordButtonBar::Delete));
        enterInvoice(w);
        QCOMPARE(w.Temp->recordCount(), qint64(2));
        QCOMPARE(w.NetTotal->text(), QString(QChar(0x00A3)) + QStringLiteral("120.00"));
        QCOMPARE(w.VATTotal->text(), QString(QChar(0x00A3)) + QStringLiteral("17.50"));
        QCOMPARE(w.GrandTotal->text(), QString(QChar(0x00A3)) + QStringLiteral("137.50"));
        w.SaveButtonClick();
        QVERIFY(!w.isEditMode());
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("I000000041"));
        QCOMPARE(world.activities(QStringLiteral("I000000041")), 1);
        QCOMPARE(dump(t->db(), core + QStringLiteral("SI")).size(), 2);
        QCOMPARE(w.BalDue->text(), QString(QChar(0x00A3)) + QStringLiteral("137.50"));
        QCOMPARE(w.SDetail->recordCount(), qint64(2));
        QVERIFY(w.Buttons->isButtonEnabled(RecordButtonBar::Edit));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("Click the EDIT button to modify this transaction"));
            QTest::keyClick(w.DBGrid1, Qt::Key_Insert);
        }
        QCOMPARE(w.SDetail->state(), engine::DatasetState::Browse);

        // A second invoice, then browse back to the first.
        enterInvoice(w, QStringLiteral("I000000042"));
        w.SaveButtonClick();
        QCOMPARE(w.InvoiceEdit->count(), 2);
        w.FirstButtonClick();
        QCOMPARE(w.RTran->fieldByName(QStringLiteral("Invoice")).asString(), QStringLiteral("I000000041"));
        QVERIFY(!w.Buttons->isButtonEnabled(RecordButtonBar::Prior));
        QVERIFY(w.Buttons->isButtonEnabled(RecordButtonBar::Next));

        // Edit: the stored lines come into the buffer; one more line is saved.
        w.EditButtonClick();
        QVERIFY(w.isEditing());
        QCOMPARE(w.Temp->recordCount(), qint64(2));
        InvoiceWorld::typeLine(w, QStringLiteral("Extra"), 1, 10, QStringLiteral("A"));
        w.SaveButtonClick();
        QVERIFY(!w.isEditMode());
        QCOMPARE(Invoicing::storedLines(t->db(), core, 121).size(), size_t(3));
        QCOMPARE(world.activities(QStringLiteral("I000000041")), 1);   // an edit logs nothing more

        // Delete, confirmed: the invoice and its activity are gone.
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("REALLY DELETE THIS TRANSACTION?"));
            w.FirstButtonClick();
            w.DelButtonClick();
        }
        QVERIFY(Invoicing::storedLines(t->db(), core, 121).empty());
        QCOMPARE(world.activities(QStringLiteral("I000000041")), 0);
        QCOMPARE(world.activities(QStringLiteral("I000000042")), 1);
        QCOMPARE(w.InvoiceEdit->count(), 1);
    }

    // Lines typed through the grid as a user does: a new line starts in the
    // description column (the line number is the program's), Tab moves on,
    // leaving quantity and unit price works out the total, and Insert posts
    // the line and starts the next one.
    void typesLinesInTheGrid_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void typesLinesInTheGrid()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.AddButtonClick();
        w.EditCust->setCurrentIndex(0);
        w.EditCustExit();
        w.CurrencyEdit->setCurrentIndex(w.CurrencyEdit->findText(QStringLiteral("GBP")));
        w.CurrencyEditExit();
        w.DBGrid1->setFocus();
        const auto type = [](const QString &text, Qt::Key end) {
            for (const QChar c : text)   // each key to whatever has the focus then
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QTest::keyClick(QApplication::focusWidget(), end);
        };
        const auto column = [&w] { return w.DBGrid1->currentIndex().column(); };
        for (int line = 1; line <= 2; ++line) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
            QCOMPARE(w.Temp->state(), engine::DatasetState::Insert);
            QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), line);
            for (int row = 0; row < line - 1; ++row)   // the lines above still show
                QVERIFY(w.DBGrid1->gridModel()->isRowLoaded(row));
            QCOMPARE(column(), 1);
            QVERIFY(!(w.DBGrid1->model()->flags(w.DBGrid1->model()->index(w.DBGrid1->currentIndex().row(), 0))
                      & Qt::ItemIsEditable));
            type(line == 1 ? QStringLiteral("Widget") : QStringLiteral("Service"), Qt::Key_Tab);
            QCOMPARE(column(), 2);
            type(line == 1 ? QStringLiteral("2") : QStringLiteral("3"), Qt::Key_Tab);
            QCOMPARE(column(), 3);
            type(line == 1 ? QStringLiteral("A") : QStringLiteral("N"), Qt::Key_Tab);
            QCOMPARE(column(), 5);   // the second tax column is hidden
            type(QStringLiteral("50"), Qt::Key_Tab);
            QCOMPARE(column(), 6);
            QCOMPARE(w.Temp->fieldByName(QStringLiteral("Total Cost")).asFloat(), line == 1 ? 100.0 : 150.0);
        }
        // A text line (quantity 0) goes in as it is and the next line starts
        // in the description; left untouched, that line is dropped.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        type(QStringLiteral("Delivered by courier"), Qt::Key_Tab);
        type(QStringLiteral("0"), Qt::Key_Tab);
        QCOMPARE(w.Temp->state(), engine::DatasetState::Insert);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 4);
        QCOMPARE(column(), 1);
        QCOMPARE(w.Temp->recordCount(), qint64(3));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(w.Temp->state(), engine::DatasetState::Browse);
        QCOMPARE(w.Temp->recordCount(), qint64(3));
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("VAT")).asString(), QStringLiteral("N"));
        w.Temp->first();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Widget"));
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("VAT")).asString(), QStringLiteral("A"));
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Unit Cost")).asFloat(), 50.0);
        QCOMPARE(w.NetTotal->text(), QString(QChar(0x00A3)) + QStringLiteral("250.00"));
        QCOMPARE(w.VATTotal->text(), QString(QChar(0x00A3)) + QStringLiteral("17.50"));
        // Prices show as money in the invoice's currency.
        w.DBGrid1->gridModel()->fetchRows(0, 1);
        QCOMPARE(w.DBGrid1->model()->index(1, 6).data().toString(), QString(QChar(0x00A3)) + QStringLiteral("150.00"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
            w.CancelButtonClick();
        }
    }

    // Editing a stored invoice by keyboard alone: Tab reaches the line grid,
    // Down on the last line starts the next one with the focus still in the
    // grid, and Down typed while a price is open in its cell keeps the price
    // (the line is worked out and posted before the next one starts); what
    // is typed next goes whole into the new line's description.
    // A saved invoice taken into an edit, with Tab on into its lines grid.
    static void tabIntoTheLinesOfASavedInvoice(TSalesInvoice &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        enterInvoice(w);
        w.SaveButtonClick();
        QVERIFY(!w.isEditMode());
        w.EditButtonClick();
        QVERIFY(w.isEditing());
        for (int tab = 0; tab < 12 && QApplication::focusWidget() != w.DBGrid1; ++tab)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.DBGrid1));
    }

    void downStartsALineInAnEdit_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void downStartsALineInAnEdit()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        tabIntoTheLinesOfASavedInvoice(w);
        if (QTest::currentTestFailed())
            return;
        const auto type = [](const QString &text, Qt::Key end) {
            for (const QChar c : text)   // each key to whatever has the focus then
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
            QTest::keyClick(QApplication::focusWidget(), end);
            QTest::qWait(20);
        };
        QTest::keyClick(w.DBGrid1, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::qWait(20);
        QCOMPARE(w.Temp->state(), engine::DatasetState::Insert);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 3);
        QCOMPARE(w.DBGrid1->currentIndex().column(), 1);
        type(QStringLiteral("Oak door"), Qt::Key_Tab);
        type(QStringLiteral("1"), Qt::Key_Tab);
        type(QString(), Qt::Key_Tab);
        QCOMPARE(w.DBGrid1->currentIndex().column(), 5);
        type(QStringLiteral("420"), Qt::Key_Down);
        QCOMPARE(w.Temp->state(), engine::DatasetState::Insert);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 4);
        QCOMPARE(w.DBGrid1->currentIndex().column(), 1);
        QVERIFY(w.DBGrid1->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w.DBGrid1);
        type(QStringLiteral("Site survey"), Qt::Key_Tab);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Site survey"));
        w.Temp->cancel();
        w.Temp->last();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Oak door"));
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Unit Cost")).asFloat(), 420.0);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Total Cost")).asFloat(), 420.0);
        // A quantity changed on a stored line and left with Up: the total
        // follows the price, which stays as it was.
        w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(1, 2));
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Service"));
        QTest::keyClick(w.DBGrid1, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("3"), Qt::Key_Up);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Widget"));
        w.Temp->next();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Qty")).asFloat(), 3.0);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Unit Cost")).asFloat(), 20.0);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Total Cost")).asFloat(), 60.0);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
            w.CancelButtonClick();
        }
    }

    // By keys alone: Tab reaching the line grid shows its current cell, on
    // the line the buffer stands on; Escape on a new line and then Up or
    // Down leave the shown line and the line typed into the same one (Down
    // on the last line starts a new one, as ever).
    void gridShowsTheCurrentLine_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("line");
        QTest::newRow("sqlite, Up") << QStringLiteral("sqlite") << int(Qt::Key_Up) << 1;
        QTest::newRow("postgres, Up") << QStringLiteral("postgres") << int(Qt::Key_Up) << 1;
    }
    void gridShowsTheCurrentLine()
    {
        QFETCH(int, after);
        QFETCH(int, line);
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        tabIntoTheLinesOfASavedInvoice(w);
        if (QTest::currentTestFailed())
            return;
        // The shown line is the buffer's line, and its cell is highlighted.
        const auto shownLine = [&w] {
            const QModelIndex at = w.DBGrid1->currentIndex();
            return at.isValid() ? w.DBGrid1->model()->index(at.row(), 0).data().toInt() : -1;
        };
        const auto highlighted = [&w] {
            const QModelIndex at = w.DBGrid1->currentIndex();
            return at.isValid() && w.DBGrid1->selectionModel()->isSelected(at)
                && w.DBGrid1->selectionModel()->selectedIndexes().size() == 1;
        };
        QVERIFY(highlighted());
        QCOMPARE(shownLine(), w.Temp->fieldByName(QStringLiteral("Line")).asInteger());

        QTest::keyClick(w.DBGrid1, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::qWait(20);
        QCOMPARE(w.Temp->state(), engine::DatasetState::Insert);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::qWait(20);
        QCOMPARE(w.Temp->recordCount(), qint64(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(after));
        QTest::qWait(20);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), line);
        QCOMPARE(shownLine(), line);
        QVERIFY(highlighted());
        // What is typed now goes into the line shown.
        w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(w.DBGrid1->currentIndex().row(), 1));
        QTest::keyClick(w.DBGrid1, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Retyped"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), line);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Retyped"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
            w.CancelButtonClick();
        }
    }

    // A user who clicks into the empty line grid of a new invoice and types
    // sees the text in the first line: the key starts the line and goes into
    // its description (there is no row for it to land in before).
    void typingIntoTheEmptyGrid_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
    }
    void typingIntoTheEmptyGrid()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        MdiHost<TSalesInvoice> host(QSize(900, 640));
        TSalesInvoice &w = *host.w;
        host.click(RecordButtonBar::Add);
        w.EditCust->setCurrentIndex(0);
        w.EditCustExit();
        w.CurrencyEdit->setCurrentIndex(w.CurrencyEdit->findText(QStringLiteral("GBP")));
        w.CurrencyEditExit();
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(60, 8));
        // The grid keeps the focus it got (once what the click queued has run).
        QTest::qWait(20);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.DBGrid1));
        QCOMPARE(w.Temp->recordCount(), qint64(0));
        // A key that types nothing starts no line.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(!(w.Temp->state() == engine::DatasetState::Insert));
        for (const QChar c : QStringLiteral("Widget"))   // each key to whatever has the focus then
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        QCOMPARE(w.Temp->state(), engine::DatasetState::Insert);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(w.DBGrid1->currentIndex().column(), 2);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Widget"));
        QCOMPARE(w.DBGrid1->model()->index(0, 1).data().toString(), QStringLiteral("Widget"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
            w.CancelButtonClick();
        }
    }

    // Browsing three stored invoices: searches by date, customer and number,
    // navigation out of an edit, and the refusals for a posted and a paid
    // invoice.
    void browsesAndSearches_data() { CompanyTestDb::addBackendRows(); }
    void browsesAndSearches()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        append(t->db(), core + QStringLiteral("RA"), {{QStringLiteral("Customer"), QStringLiteral("CUST02")},
                                                      {QStringLiteral("Company"), QStringLiteral("Bolt plc")},
                                                      {QStringLiteral("Status"), 58.0}});
        const QDate days[] = {QDate(2024, 1, 1), QDate(2024, 1, 10), QDate(2024, 1, 20)};
        for (int i = 0; i < 3; ++i) {
            Invoicing::InvoiceDraft d = draft(QStringLiteral("I00000004%1").arg(1 + i), QStringLiteral("GBP"),
                                              {line(1, QStringLiteral("Item %1").arg(i), 1, 10.0 * (i + 1), "A")});
            d.date = days[i];
            Invoicing::postInvoice(t->db(), settings(false), d);
        }
        // The second invoice was posted in the accounts; the third was paid.
        engine::Table rt(t->db(), core + QStringLiteral("RT"));
        rt.open();
        for (rt.first(); !rt.eof(); rt.next()) {
            if (rt.fieldByName(QStringLiteral("Invoice")).asString() == QLatin1String("I000000042")) {
                rt.edit();
                rt.fieldByName(QStringLiteral("Posted or Freq")).setValue(QStringLiteral("Y"));
                rt.post();
            }
        }
        append(t->db(), core + QStringLiteral("RT"),
               {{QStringLiteral("Customer/Invoice"), customer + QStringLiteral("I000000043")},
                {QStringLiteral("Transaction Type"), QStringLiteral("P")},
                {QStringLiteral("Transaction"), 999.0}});

        TSalesInvoice &w = world.open();
        const auto shown = [&w] { return w.RTran->fieldByName(QStringLiteral("Invoice")).asString(); };
        const auto at = [&w](bool first, bool last) {
            return w.Buttons->isButtonEnabled(RecordButtonBar::Prior) == !first
                && w.Buttons->isButtonEnabled(RecordButtonBar::Next) == !last;
        };
        QCOMPARE(shown(), QStringLiteral("I000000041"));
        QVERIFY(at(true, false));

        // By date: a day without invoices lands on the next one; past the
        // last invoice on the last.
        w.DateCtl->setDate(QDate(2024, 1, 5));
        QCOMPARE(shown(), QStringLiteral("I000000042"));
        QCOMPARE(w.SortLabel->text(), QStringLiteral("Sorted by Date"));
        w.DateCtl->setDate(QDate(2024, 3, 1));
        QCOMPARE(shown(), QStringLiteral("I000000043"));
        QVERIFY(at(false, true));

        // By customer: one without invoices leaves the window on the last.
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("No sales invoices found for CUST02!"));
            w.EditCust->setCurrentIndex(w.EditCust->findText(QStringLiteral("CUST02"), Qt::MatchStartsWith));
            w.EditCustChange();
        }
        QCOMPARE(w.SortLabel->text(), QStringLiteral("Sorted by Customer"));
        QCOMPARE(shown(), QStringLiteral("I000000043"));

        // By number.
        w.InvoiceEdit->setCurrentIndex(w.InvoiceEdit->findText(QStringLiteral("I000000041")));
        w.InvoiceEditChange();
        QCOMPARE(shown(), QStringLiteral("I000000041"));
        QCOMPARE(w.SortLabel->text(), QStringLiteral("Sorted by Invoice Number"));

        // Moving during an edit asks first; No stays in the edit. At the
        // first invoice there is still nothing before it.
        w.EditButtonClick();
        QVERIFY(w.isEditing());
        QVERIFY(at(true, false));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Edit in Progress!  Cancel Edit?"));
            w.NextButtonClick();
            QVERIFY(w.isEditing());
            w.NextButtonClick();
        }
        QVERIFY(!w.isEditMode());
        QCOMPARE(shown(), QStringLiteral("I000000042"));

        // A posted invoice is neither edited nor deleted.
        const QString posted = QStringLiteral("THIS INVOICE HAS BEEN POSTED!\r(Enter a Credit Note to reverse)");
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrOk).text(posted);
            dialogs.message(mtInformation, mrOk).text(posted);
            w.EditButtonClick();
            w.DelButtonClick();
        }
        QVERIFY(!w.isEditMode());

        // A paid invoice is not deleted.
        w.LastButtonClick();
        QCOMPARE(shown(), QStringLiteral("I000000043"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtInformation, mrOk)
                .text(QStringLiteral("   INVOICE CANNOT BE DELETED!\r  A PAYMENT HAS BEEN RECEIVED\r  "
                                     "(Enter a Credit Note to reverse)"));
            w.DelButtonClick();
        }
        QCOMPARE(w.InvoiceEdit->count(), 3);
    }

    // The invoice list is read a page at a time, not walked at open; a number
    // typed into it is found however far down the ledger it is.
    void invoiceListReadsOnDemand_data() { CompanyTestDb::addBackendRows(); }
    void invoiceListReadsOnDemand()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        constexpr int invoices = 130;
        for (int i = 1; i <= invoices; ++i) {
            Invoicing::InvoiceDraft d = draft(QStringLiteral("I%1").arg(i, 9, 10, QLatin1Char('0')),
                                              QStringLiteral("GBP"), {line(1, QStringLiteral("Item"), 1, 10.0, "A")});
            d.date = QDate(2024, 1, 1).addDays(i);
            Invoicing::postInvoice(t->db(), settings(false), d);
        }
        TSalesInvoice &w = world.open();
        const auto shown = [&w] { return w.RTran->fieldByName(QStringLiteral("Invoice")).asString(); };
        QCOMPARE(shown(), QStringLiteral("I000000001"));
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("I000000001"));
        QVERIFY2(w.InvoiceEdit->count() < invoices, qPrintable(QString::number(w.InvoiceEdit->count())));

        // Typed into the box as a user does: the invoice is loaded. (The
        // box's search starts afresh when a key comes later than the
        // keyboard interval after the one before; each key loads an invoice
        // here, which on a loaded machine can take longer than that.)
        w.show();
        const int interval = QApplication::keyboardInputInterval();
        const auto restore = qScopeGuard([interval] { QApplication::setKeyboardInputInterval(interval); });
        QApplication::setKeyboardInputInterval(60000);
        QTest::keyClicks(w.InvoiceEdit, QStringLiteral("I000000120"));
        QTRY_COMPARE(shown(), QStringLiteral("I000000120"));
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("I000000120"));

        // Moving shows the invoice in the box, read around it when needed.
        w.FirstButtonClick();
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("I000000001"));
        w.LastButtonClick();
        QCOMPARE(shown(), QStringLiteral("I000000130"));
        QCOMPARE(w.InvoiceEdit->currentText(), QStringLiteral("I000000130"));

        // Chosen from the list: loaded.
        const int row = w.InvoiceEdit->currentIndex() - 3;
        QVERIFY(row >= 0);
        w.InvoiceEdit->setCurrentIndex(row);
        Q_EMIT w.InvoiceEdit->activated(row);
        QCOMPARE(shown(), QStringLiteral("I000000127"));
    }

    // The window takes a tax table of up to ten codes (their rates are kept
    // for A to H, R and S), an empty one giving only "N: Not Taxable"; with
    // more it asks for the table to be set up.
    void taxTableMustBeSetUp_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("extraRows");   // -1: no rows at all
        QTest::addColumn<bool>("opens");
        QTest::newRow("ten codes") << QStringLiteral("sqlite") << 0 << true;
        QTest::newRow("no codes") << QStringLiteral("sqlite") << -1 << true;
        QTest::newRow("eleven codes") << QStringLiteral("sqlite") << 1 << false;
    }
    void taxTableMustBeSetUp()
    {
        QFETCH(int, extraRows);
        QFETCH(bool, opens);
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        engine::Table vat(t->db(), core + QStringLiteral("VAT"));
        vat.open();
        QCOMPARE(vat.recordCount(), qint64(10));
        if (extraRows < 0)
            while (!vat.isEmpty())
                vat.deleteRecord();
        if (extraRows > 0)
            append(t->db(), core + QStringLiteral("VAT"), {{QStringLiteral("Code"), QStringLiteral("T")},
                                                           {QStringLiteral("VAT Rate"), QStringLiteral("50")}});
        ScriptedDialogs dialogs;
        if (!opens)
            dialogs.message(mtError, mrOk).text(QStringLiteral("Please setup the VAT Table before attempting to enter invoices"));
        TSalesInvoice &w = world.open();
        QCOMPARE(!w.failedToOpen(), opens);
        if (extraRows < 0)
            QCOMPARE(w.taxCodeItems(), QStringList{QStringLiteral("N: Not Taxable")});
        if (extraRows == 0)
            QCOMPARE(w.taxCodeItems().size(), 11);
    }

    // A save that fails keeps the typed lines and the edit mode; the next
    // save, once the obstacle is gone, stores them.
    void failedSaveKeepsBuffer_data() { CompanyTestDb::addBackendRows(); }
    void failedSaveKeepsBuffer()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        enterInvoice(w);
        // A line being typed that the user will not have at zero value stops
        // the save.
        w.Temp->append();
        w.Temp->fieldByName(QStringLiteral("Item/Description")).setValue(QStringLiteral("Free sample"));
        w.Temp->fieldByName(QStringLiteral("Qty")).setValue(3.0);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("CONFIRM ZERO VALUE LINE!"));
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("This invoice has not been saved!"));
            w.SaveButtonClick();
        }
        QVERIFY(w.isEditMode());
        QCOMPARE(dump(t->db(), core + QStringLiteral("ST")).size(), 0);
        w.Temp->cancel();
        // Another user holds the invoice document number.
        QProcess *locker = startLocker(*t, QStringLiteral("DocNums"), QStringLiteral("Document Type"),
                                       QStringLiteral("Sales Invoice"));
        {
            // The general message follows the cause in the sales log.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                                   "^Saving the invoice failed: engine error \\d+: .+")));
            ScriptedDialogs dialogs;
            dialogs.message(mtWarning, mrOk).text(QStringLiteral("This invoice has not been saved!"));
            w.SaveButtonClick();
        }
        stop(locker);
        QVERIFY(w.isEditMode());
        QCOMPARE(w.Temp->recordCount(), qint64(2));
        QCOMPARE(dump(t->db(), core + QStringLiteral("ST")).size(), 0);
        QCOMPARE(world.activities(QStringLiteral("I000000041")), 0);
        w.SaveButtonClick();
        QVERIFY(!w.isEditMode());
        QCOMPARE(dump(t->db(), core + QStringLiteral("SI")).size(), 2);
        QCOMPARE(world.activities(QStringLiteral("I000000041")), 1);
    }

    // A user who may not add rows to the invoice table (a folder database
    // file marked read-only; a server role without INSERT on it) is told so
    // at Add, and the window stays in browse mode; once allowed, Add starts
    // an invoice.
    void addRefusedWithoutWriteAccess_data() { CompanyTestDb::addBackendRows(); }
    void addRefusedWithoutWriteAccess()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        std::unique_ptr<ReadOnlyInvoices> readOnly;
        QFile file(QDir(t->location()).filePath(QStringLiteral("vantorell.db")));
        const QFile::Permissions writable = file.permissions();
        if (t->isServer()) {
            readOnly = std::make_unique<ReadOnlyInvoices>(t->db().connection());
            world.dm->QZSession->close();
            world.dm->QZSession->setRemoteUser(readOnly->role);
        } else {
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        TSalesInvoice &w = world.open();
        QVERIFY(!w.failedToOpen());
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("You are not authorised to add transactions"));
            w.AddButtonClick();
        }
        QVERIFY(!w.isEditMode());
        QVERIFY(!w.isAdding());
        QVERIFY(w.Buttons->button(RecordButtonBar::Add)->isEnabled());
        QVERIFY(!w.Buttons->button(RecordButtonBar::Save)->isEnabled());
        if (readOnly)
            readOnly->allowInserts();
        else
            QVERIFY(file.setPermissions(writable));
        w.AddButtonClick();
        QVERIFY(w.isAdding());
        QVERIFY(w.Buttons->button(RecordButtonBar::Save)->isEnabled());
    }

    // Editing an invoice whose header another process holds shows the
    // locked message and stays in browse mode.
    void editLockedByAnotherProcess_data() { CompanyTestDb::addBackendRows(); }
    void editLockedByAnotherProcess()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        Invoicing::postInvoice(t->db(), settings(false),
                               draft(QStringLiteral("I000000041"), QStringLiteral("GBP"), {line(1, "W", 1, 5, "A")}));
        TSalesInvoice &w = world.open();
        QProcess *locker = startLocker(*t, core + QStringLiteral("ST"), QStringLiteral("Transaction"),
                                       QStringLiteral("12101"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtCustom, mrOk)
                .text(QStringLiteral("This record is being edited by another\ruser and cannot be edited at this time."));
            w.EditButtonClick();
        }
        stop(locker);
        QVERIFY(!w.isEditMode());
        w.EditButtonClick();   // free again
        QVERIFY(w.isEditing());
        QCOMPARE(w.Temp->recordCount(), qint64(1));
    }

    // The exit check of the customer box runs when the user leaves the box,
    // not when its own pop-up list or a message box takes the focus.
    void customerBoxExitCheck_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("checked");
        QTest::newRow("pop-up list") << int(Qt::PopupFocusReason) << false;
        QTest::newRow("another window") << int(Qt::ActiveWindowFocusReason) << false;
        QTest::newRow("tab to the next box") << int(Qt::TabFocusReason) << true;
        QTest::newRow("mouse click elsewhere") << int(Qt::MouseFocusReason) << true;
    }
    void customerBoxExitCheck()
    {
        QFETCH(int, reason);
        QFETCH(bool, checked);
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        w.show();   // a box left is one on the screen
        w.AddButtonClick();
        w.EditCust->setCurrentIndex(-1);
        ScriptedDialogs dialogs;
        if (checked)
            dialogs.message(mtError, mrOk).text(QStringLiteral("CUSTOMER CODE MUST BE ENTERED"));
        QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(reason));
        QApplication::sendEvent(w.EditCust, &out);
    }

    // Choosing the customer of a new invoice from the list shows its address
    // at once, before the box is left; leaving it then picks its currency.
    void chosenCustomerShowsAddress()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        w.AddButtonClick();
        QVERIFY(w.CustName->text().isEmpty());
        const int row = w.EditCust->findText(customer, Qt::MatchStartsWith);
        QVERIFY(row >= 0);
        w.EditCust->setCurrentIndex(row);
        Q_EMIT w.EditCust->activated(row);
        QVERIFY(w.isAdding());
        QCOMPARE(w.CustName->text(), QStringLiteral("Acme Ltd"));
        QVERIFY(w.CurrencyEdit->currentText().isEmpty());
        w.EditCustExit();
        QCOMPARE(w.CustName->text(), QStringLiteral("Acme Ltd"));
        QCOMPARE(w.CurrencyEdit->currentText(), QStringLiteral("GBP"));
    }

    // Line rules of the buffer: the 99-line limit, renumbering after a
    // delete, the unit price of a typed total, the zero-value question.
    void bufferRules()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        QVERIFY(w.bufferTableName().startsWith(QLatin1String("SIMemDetail")));
        w.AddButtonClick();
        for (int i = 1; i <= 99; ++i) {
            w.Temp->append();
            w.Temp->fieldByName(QStringLiteral("Item/Description")).setValue(QStringLiteral("L%1").arg(i));
            w.Temp->fieldByName(QStringLiteral("Qty")).setValue(1.0);
            w.Temp->fieldByName(QStringLiteral("Total Cost")).setValue(1.0);
            w.Temp->post();
        }
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 99);
        try {
            w.Temp->append();
            QFAIL("a 100th line was accepted");
        } catch (const EDBISAMEngineError &e) {
            QCOMPARE(e.Message, QStringLiteral("Maximum number of lines per invoice is 99"));
        }
        QCOMPARE(w.Temp->state(), engine::DatasetState::Browse);
        QCOMPARE(w.Temp->recordCount(), qint64(99));
        // Deleting line 2 renumbers the rest 1..98.
        w.Temp->first();
        w.Temp->next();
        w.Temp->deleteRecord();
        w.Temp->last();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 98);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("L99"));
        w.Temp->append();   // room again
        w.Temp->cancel();

        // A total typed with a negative quantity gives the absolute unit price;
        // a total typed without a quantity gives unit price 0.
        w.Temp->first();
        w.Temp->edit();
        w.Temp->fieldByName(QStringLiteral("Qty")).setValue(-4.0);
        w.Temp->fieldByName(QStringLiteral("Total Cost")).setValue(10.0);
        w.Temp->post();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Unit Cost")).asFloat(), 2.5);
        w.Temp->edit();
        w.Temp->fieldByName(QStringLiteral("Qty")).setValue(0.0);
        w.Temp->post();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Unit Cost")).asFloat(), 0.0);

        // A zero line is asked about; No keeps it unposted.
        w.Temp->edit();
        w.Temp->fieldByName(QStringLiteral("Qty")).setValue(3.0);
        w.Temp->fieldByName(QStringLiteral("Total Cost")).setValue(0.0);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("CONFIRM ZERO VALUE LINE!"));
            QVERIFY_THROWS_EXCEPTION(Invoicing::LineRefused, w.Temp->post());
        }
        QCOMPARE(w.Temp->state(), engine::DatasetState::Edit);
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("CONFIRM ZERO VALUE LINE!"));
            w.Temp->post();
        }
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Unit Cost")).asFloat(), 0.0);

        // Cancel asks first.
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrNo).text(QStringLiteral("Really cancel this edit?"));
            dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Really cancel this edit?"));
            w.CancelButtonClick();
            QVERIFY(w.isEditMode());
            w.CancelButtonClick();
        }
        QVERIFY(!w.isEditMode());
        QVERIFY(!w.Temp->isActive());
    }

    // A text line (quantity 0) takes the typed description, no price and
    // code N, and a new line follows while adding.
    void textLine()
    {
        QString why;
        auto t = CompanyTestDb::create(QStringLiteral("sqlite"), &why);
        QVERIFY2(t, qPrintable(why));
        InvoiceWorld world(*t);
        TSalesInvoice &w = world.open();
        w.AddButtonClick();
        w.Temp->append();
        w.Temp->fieldByName(QStringLiteral("Item/Description")).setValue(QStringLiteral("Delivered Monday"));
        w.LeaveLineColumn(1);
        w.Temp->fieldByName(QStringLiteral("Unit Cost")).setValue(5.0);
        w.LeaveLineColumn(2);
        QCOMPARE(w.Temp->state(), engine::DatasetState::Insert);   // the next line
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Line")).asInteger(), 2);
        w.Temp->cancel();
        w.Temp->first();
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("VAT")).asString(), QStringLiteral("N"));
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Unit Cost")).asFloat(), 0.0);
        QCOMPARE(w.Temp->fieldByName(QStringLiteral("Item/Description")).asString(), QStringLiteral("Delivered Monday"));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtConfirmation, mrYes);
            w.CancelButtonClick();
        }
    }

    // A failure while the window moves through the ledger does not leave it
    // deaf to later searches: the flag that holds back its own scrolling is
    // reset however the move ends.
    void failedMoveLeavesTheWindowFollowing_data() { CompanyTestDb::addBackendRows(); }
    void failedMoveLeavesTheWindowFollowing()
    {
        COMPANY_TEST_DB(t);
        InvoiceWorld world(*t);
        const QDate days[] = {QDate(2024, 1, 1), QDate(2024, 1, 10), QDate(2024, 1, 20)};
        for (int i = 0; i < 3; ++i) {
            Invoicing::InvoiceDraft d = draft(QStringLiteral("I00000004%1").arg(1 + i), QStringLiteral("GBP"),
                                              {line(1, QStringLiteral("Item %1").arg(i), 1, 10.0 * (i + 1), "A")});
            d.date = days[i];
            Invoicing::postInvoice(t->db(), settings(false), d);
        }
        TSalesInvoice &w = world.open();
        const auto shown = [&w] { return w.RTran->fieldByName(QStringLiteral("Invoice")).asString(); };
        QCOMPARE(shown(), QStringLiteral("I000000041"));

        const auto own = w.RTran->afterScroll;
        bool fail = true;
        w.RTran->afterScroll = [&](engine::Dataset &d) {
            if (fail) {
                fail = false;
                throw EDBISAMEngineError(engine::RecordLocked, QStringLiteral("injected"));
            }
            if (own)
                own(d);
        };
        QVERIFY_THROWS_EXCEPTION(EDBISAMEngineError, w.NextButtonClick());
        QVERIFY(!fail);
        w.RTran->afterScroll = own;

        w.DateCtl->setDate(QDate(2024, 1, 20));
        QCOMPARE(shown(), QStringLiteral("I000000043"));
        w.DateCtl->setDate(QDate(2024, 1, 1));
        QCOMPARE(shown(), QStringLiteral("I000000041"));
    }
};

VANTORELL_TEST(TestSalesInvoiceWindow)
#include "tst_SInvoice.moc"
