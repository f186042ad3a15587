/*
 * Checks the deletion of the current company, both through the CompanyDelete functions and through
 * the buttons of the TDeleteCo dialog. A typical test lets createAndOpen make a company with the
 * creation dialog, open its database and set the global stub and name; it then builds TDeleteCo on
 * that database, scripts the message box and clicks Yes through runYes. Where a table has to be in
 * use, a second process holds it open. The checks afterwards cover the tables left, the registry
 * file and the dialog's result code.
 */
#include "core/CompanyDelete.h"
#include "core/CompanyRegistry.h"
#include "core/CompanySchema.h"
#include "engine/Table.h"
#include "tests/core/tst_CompanyCreateSupport.h"
#include "tests/support/OtherUserProcess.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace CompanyTest;

namespace {

QStringList lowerSorted(QStringList names)
{
    for (QString &n : names)
        n = n.toLower();
    names.sort();
    return names;
}

// Built from the list that creation uses, so deletion is measured against creation: a table added
// to one side alone fails the comparison.
QStringList creationTables(const QString &stub)
{
    QStringList names;
    for (const CompanySchema::CompanyTable &t : CompanySchema::companyTables(stub, stub, {}))
        names << t.definition.name;
    return lowerSorted(names);
}

// Another process that has one table of the company open until the end of
// the scope.
class TableHolder : public OtherUserProcess
{
public:
    // The other process opens the database itself, so it is told the back end by name, the
    // database in the form the creation dialog returned, and which table to hold.
    TableHolder(const World &w, const QString &database, const QString &table)
        : OtherUserProcess(w.remote ? QStringLiteral("postgres") : QStringLiteral("sqlite"), database,
                           {QStringLiteral("hold"), table})
    {
    }
};

// A created company of one world, opened as the company database.
struct OpenCompany {
    // Folder path or server database name, as the creation dialog returned it.
    QString database;
    // Runs on the World's main session, so it has to go before the World does. Declaring the
    // OpenCompany after the World takes care of that.
    std::unique_ptr<engine::Database> db;
};

OpenCompany createAndOpen(World &w, const QString &name)
{
    TCreateComp dialog(*w.createDatabase, w.admin.get());
    OpenCompany c;
    c.database = createCompany(dialog, name);
    c.db = w.openCompany(c.database, *w.main);
    // TDeleteCo is handed nothing but the database, so the stub and name of the company to delete
    // must be in the global settings before it is used. World's destructor clears them again.
    TolvaVars::CurrentFileStub = CompanyRegistry::companyStub(dialog.lastCompanyNumber());
    TolvaVars::CompanyName = name;
    return c;
}

int runYes(TDeleteCo &dialog)
{
    // The deletion and its message box run inside click(), so the result can be read right after
    // it. -1 means that the dialog did not finish, and no test expects that value.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.YesBtn->click();
    return finished.isEmpty() ? -1 : finished.at(0).at(0).toInt();
}

}

class TestCompanyDelete : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The same 24 tables that creation makes, the fixed ones first.
    void deletionOrderAndGauge()
    {
        const QStringList order = CompanyDelete::tablesInDeletionOrder(QStringLiteral("CRMData3"));
        QCOMPARE(lowerSorted(order), creationTables(QStringLiteral("CRMData3")));
        // Seven names without the stub come first, then the tables that carry it, beginning with
        // CRMData3UD.
        QCOMPARE(order.mid(0, 8), (QStringList{"Docnums", "Dunning", "Staff", "Company", "GroupAppt", "GroupLink",
                                               "RecordIDs", "CRMData3UD"}));
        QCOMPARE(order.last(), QStringLiteral("CRMData3SF"));
        QList<int> gauge;
        // The argument is the index of the table just dealt with. Index 0 gives 1, Dunning at
        // index 1 gives 4, and each later one adds 1, so index 23 ends at 26.
        for (int i = 0; i < order.size(); ++i)
            gauge << CompanyDelete::gaugeAfter(i);
        QCOMPARE(gauge.mid(0, 4), (QList<int>{1, 4, 5, 6}));   // two more after Dunning
        QCOMPARE(gauge.last(), CompanyDelete::GaugeMaximum);
    }

    // Yes deletes the company's 24 tables, and nothing else; a folder
    // company loses its registry file and keeps its folder, a server company
    // keeps its database entry.
    void deletesTheCompany_data() { COMPANY_BACKEND_ROWS(); }
    void deletesTheCompany()
    {
        QFETCH(QString, backend);
        COMPANY_SKIP_WITHOUT_SERVER(backend);
        World w(backend);
        OpenCompany c = createAndOpen(w, QStringLiteral("Doomed"));
        // A linked company's ledger table in the same database stays.
        engine::Table linked(*c.db, QStringLiteral("DATA6RA"));
        // Its name does not carry the stub CRMData1 and is not in the deletion list, so it must be
        // the one table left at the end.
        linked.fieldDefs().push_back(field(QStringLiteral("Customer"), engine::FieldType::String, 6));
        linked.createTable();

        TDeleteCo dialog(*c.db);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete Current Company"));
        QList<int> gauge;
        connect(dialog.Gauge1, &QProgressBar::valueChanged, this, [&](int v) { gauge << v; });
        int result = -1;
        {
            ScriptedDialogs boxes;
            // The folder company's text ends with the directory the user is to remove, closing
            // slash included. The server company has a message of its own.
            const QString text = w.remote ? CompanyDelete::serverCompanyDeletedMessage()
                                          : QStringLiteral("The company files have now been deleted.\r"
                                                           "To complete this operation the you should\r"
                                                           "delete the following directory:\r\r")
                                                + w.folders.programDir() + QStringLiteral("/CRMData1/");
            boxes.message(mtInformation, mrOk).text(text).buttons(mbOK);
            result = runYes(dialog);
        }
        QCOMPARE(result, int(mrYes));
        QCOMPARE(dialog.CompanyLabel->text(), QStringLiteral("Doomed"));
        QCOMPARE(gauge.last(), 26);
        QVERIFY(dialog.Gauge1->isHidden());
        QCOMPARE(c.db->tableNames(), QStringList{QStringLiteral("DATA6RA")});
        if (w.remote) {
            QVERIFY(engine::ServerAdmin(serverSettings()).databaseNames().contains(QStringLiteral("Doomed")));
        } else {
            QVERIFY(!QFileInfo::exists(w.folders.startupDir() + QStringLiteral("/CRMData1.con")));
            QVERIFY(QFileInfo(c.database).isDir());
        }
    }

    // A table open in another process: nothing is deleted, the registry file
    // stays, and the dialog says so and does not report a deletion.
    void tableInUseDeletesNothing_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("table");
        // In deletion order Docnums comes first, Company fourth and the SF table last. Holding the
        // last one shows that use is noticed before the first table is deleted, not on reaching
        // the held one.
        for (const char *backend : {"sqlite", "postgres"})
            for (const char *table : {"Docnums", "Company", "CRMData1SF"})
                QTest::addRow("%s, %s held", backend, table) << QString::fromLatin1(backend)
                                                              << QString::fromLatin1(table);
    }
    void tableInUseDeletesNothing()
    {
        QFETCH(QString, backend);
        QFETCH(QString, table);
        COMPANY_SKIP_WITHOUT_SERVER(backend);
        World w(backend);
        OpenCompany c = createAndOpen(w, QStringLiteral("Busy"));
        const QStringList before = lowerSorted(c.db->tableNames());
        // A server company has no registry file, so this is empty on postgres, and the later
        // comparison then checks that none has appeared.
        const QByteArray registry = fileBytes(w.folders.startupDir() + QStringLiteral("/CRMData1.con"));
        TableHolder other(w, c.database, table);
        // Makes sure that the table really is held. Otherwise the deletion would go through and
        // the test would fail for a misleading reason.
        QVERIFY2(other.holding(), qPrintable(other.errors()));

        TDeleteCo dialog(*c.db);
        int result = -1;
        {
            ScriptedDialogs boxes;
            boxes.message(mtCustom, mrOk).text(QStringLiteral("Delete not fully completed because some files are in use"));
            result = runYes(dialog);
        }
        QCOMPARE(result, int(mrAbort));
        QCOMPARE(lowerSorted(c.db->tableNames()), before);
        // Shows that the snapshot was the complete set, so the comparison above cannot pass on a
        // company that was already missing tables.
        QCOMPARE(before, creationTables(QStringLiteral("CRMData1")));
        QCOMPARE(fileBytes(w.folders.startupDir() + QStringLiteral("/CRMData1.con")), registry);
        // The seed rows are still there.
        engine::Table staff(*c.db, QStringLiteral("Staff"));
        staff.open();
        QVERIFY(staff.recordCount() > 0);
    }

    // Once the other user lets go, the deletion goes through.
    void deletesAfterTheOtherUserLetsGo()
    {
        World w(QStringLiteral("sqlite"));
        OpenCompany c = createAndOpen(w, QStringLiteral("Later"));
        {
            TableHolder other(w, c.database, QStringLiteral("Staff"));
            QVERIFY2(other.holding(), qPrintable(other.errors()));
            TDeleteCo first(*c.db);
            ScriptedDialogs boxes;
            boxes.message(mtCustom, mrOk);
            QCOMPARE(runYes(first), int(mrAbort));
        }
        // The holder ended with the block above, so the table is free again. The new dialog uses
        // the same open database, which shows that a refused attempt does not stand in the way of
        // a later one.
        TDeleteCo second(*c.db);
        ScriptedDialogs boxes;
        boxes.message(mtInformation, mrOk);
        QCOMPARE(runYes(second), int(mrYes));
        QVERIFY(c.db->tableNames().isEmpty());
    }

    // Tables already gone are passed over.
    void missingTablesArePassedOver()
    {
        World w(QStringLiteral("sqlite"));
        OpenCompany c = createAndOpen(w, QStringLiteral("Partial"));
        // One fixed table and one that carries the stub, so both groups have a gap.
        for (const char *name : {"GroupAppt", "CRMData1EV"})
            engine::Table(*c.db, QLatin1String(name)).deleteTable();
        int gaugeEnd = -1;
        QCOMPARE(CompanyDelete::deleteCompanyTables(*c.db, QStringLiteral("CRMData1"), [&](int g) { gaugeEnd = g; }),
                 CompanyDelete::Outcome::Deleted);
        // The gauge reaches its end although two tables were missing, since tables passed over
        // still count as steps.
        QCOMPARE(gaugeEnd, 26);
        QVERIFY(c.db->tableNames().isEmpty());
    }

    void noDeletesNothing()
    {
        World w(QStringLiteral("sqlite"));
        OpenCompany c = createAndOpen(w, QStringLiteral("Kept"));
        TDeleteCo dialog(*c.db);
        QSignalSpy finished(&dialog, &QDialog::finished);
        // No message box is scripted: pressing No ends the dialog with mrNo, and both the tables
        // and the registry file must still be there.
        dialog.NoBtn->click();
        QCOMPARE(finished.at(0).at(0).toInt(), int(mrNo));
        QCOMPARE(lowerSorted(c.db->tableNames()), creationTables(QStringLiteral("CRMData1")));
        QVERIFY(QFileInfo::exists(w.folders.startupDir() + QStringLiteral("/CRMData1.con")));
    }

    void registryFileRemovedInAnyCase()
    {
        TempFolders temp;
        // The file name is in capitals while the stub passed below is in mixed case, so a plain
        // path lookup would miss it on a case-sensitive file system.
        writeFile(temp.startupDir() + QStringLiteral("/CRMDATA5.CON"), "x\r\nCRMData5\r\nFive\r\n");
        writeFile(temp.startupDir() + QStringLiteral("/CRMData6.con"), "x\r\nCRMData6\r\nSix\r\n");
        QVERIFY(CompanyDelete::deleteRegistryFile(temp.startupDir(), QStringLiteral("CRMData5")));
        // The second call finds nothing left to remove and returns false. The file of CRMData6
        // must survive both calls.
        QVERIFY(!CompanyDelete::deleteRegistryFile(temp.startupDir(), QStringLiteral("CRMData5")));
        QCOMPARE(QDir(temp.startupDir()).entryList(QDir::Files), QStringList{QStringLiteral("CRMData6.con")});
    }
};

VANTORELL_TEST(TestCompanyDelete)
#include "tst_CompanyDelete.moc"
