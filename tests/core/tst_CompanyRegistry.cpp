/*
 * Checks the registry of numbered companies, small text files in one folder, by setting up files
 * in temporary folders and comparing what the CompanyRegistry functions read, write or choose.
 * Most scan tests put raw bytes down through writeRegistry instead of the writer under test, so
 * that reading and writing are judged apart. The class has no fields: a test that touches the disk
 * makes its own TempFolders, with a startup folder for registry files and a program folder for
 * company folders, and so does not depend on the order of the tests. The last test alone opens an
 * engine session, because it needs real tables.
 */
#include "core/CompanyRegistry.h"
#include "engine/Database.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "tests/core/tst_CompanyCreateSupport.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTest>
#include <stdexcept>

using CompanyTest::fileBytes;
using CompanyTest::writeFile;

namespace {

// Writes the registry file of number n (or of the name given).
void writeRegistry(const QString &dir, int n, const QByteArray &bytes, const QString &fileName = QString())
{
    // A given file name wins and n is then ignored, which lets a test store number 4 as
    // CRMDATA4.CON; an empty one selects the regular name of number n.
    writeFile(QDir(dir).filePath(fileName.isEmpty() ? CompanyRegistry::registryFileName(n) : fileName), bytes);
}

}

class TestCompanyRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesOfCompanyN()
    {
        QCOMPARE(CompanyRegistry::companyStub(7), QStringLiteral("CRMData7"));
        QCOMPARE(CompanyRegistry::registryFileName(42), QStringLiteral("CRMData42.con"));
        // The slash at the end of the base folder must not be doubled in the result.
        QCOMPARE(CompanyRegistry::companyFolder(QStringLiteral("/opt/vt/"), 3), QStringLiteral("/opt/vt/CRMData3"));
        // The longest stub fills Company.FileStub exactly.
        QCOMPARE(CompanyRegistry::companyStub(CompanyRegistry::LastCompanyNumber).size(), 10);
    }

    // The file written at creation: three lines ended by CR LF, UTF-8.
    void writtenFileIsThreeCrLfLines()
    {
        TempFolders folders;
        const QString dir = folders.startupDir();
        CompanyRegistry::writeRegistryFile(dir, 12, QStringLiteral("/data/CRMData12"), QStringLiteral("CRMData12"),
                                           QStringLiteral("Brûlé & Sons"));
        // The two accented letters take two bytes each in UTF-8 (c3 bb and c3 a9), so a writer
        // using a one-byte encoding would fail here. The last line must be ended by CR LF as well.
        QCOMPARE(fileBytes(dir + QStringLiteral("/CRMData12.con")),
                 QByteArray("/data/CRMData12\r\nCRMData12\r\nBr\xc3\xbbl\xc3\xa9 & Sons\r\n"));
        const CompanyRegistry::CompanyList list = CompanyRegistry::scanLocalCompanies(dir);
        QCOMPARE(list.databases, QStringList{QStringLiteral("/data/CRMData12")});
        QCOMPARE(list.names, QStringList{QStringLiteral("Brûlé & Sons")});
    }

    // A file of that number in another letter case is replaced, not joined
    // by a second file.
    void writeReplacesAFileInAnyCase()
    {
        TempFolders folders;
        const QString dir = folders.startupDir();
        writeRegistry(dir, 4, "old\r\nold\r\nOld Name\r\n", QStringLiteral("CRMDATA4.CON"));
        CompanyRegistry::writeRegistryFile(dir, 4, QStringLiteral("/new"), QStringLiteral("CRMData4"),
                                           QStringLiteral("New Name"));
        // The spelling found on disk is kept. Where file names are case-sensitive, writing to
        // CRMData4.con without looking for other spellings would leave two files for number 4.
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{QStringLiteral("CRMDATA4.CON")});
        QCOMPARE(fileBytes(dir + QStringLiteral("/CRMDATA4.CON")), QByteArray("/new\r\nCRMData4\r\nNew Name\r\n"));
    }

    // A missing target folder is reported as an exception and is not created on the way.
    void writeFailureRaises()
    {
        TempFolders folders;
        const QString missing = folders.root() + QStringLiteral("/no/such/folder");
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 CompanyRegistry::writeRegistryFile(missing, 1, QStringLiteral("x"),
                                                                    QStringLiteral("CRMData1"), QStringLiteral("X")));
        QVERIFY(!QFile::exists(missing + QStringLiteral("/CRMData1.con")));
    }

    // The scan reads lines 1 and 3 of the files 1 to 999 in number order.
    void scanReadsFolderAndName_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("databases");
        QTest::addColumn<QStringList>("names");
        // Both files get the same content, so this row shows that the gap at 2 does not end the
        // scan; the order of the entries is proved by scanOrdersByNumberAndIgnoresCase.
        QTest::newRow("gap: 1 and 3") << QList<int>{3, 1} << QByteArray("/d/X\r\nstub\r\nName\r\n")
                                      << QStringList{"/d/X", "/d/X"} << QStringList{"Name", "Name"};
        QTest::newRow("LF line ends") << QList<int>{5} << QByteArray("/d/5\nCRMData5\nFive\n")
                                      << QStringList{"/d/5"} << QStringList{"Five"};
        // The third line has no line end at all and must still be read as the name.
        QTest::newRow("CR line ends") << QList<int>{5} << QByteArray("/d/5\rCRMData5\rFive")
                                      << QStringList{"/d/5"} << QStringList{"Five"};
        // A file without a third line keeps its place with an empty name, so that databases and
        // names stay equally long.
        QTest::newRow("one line only") << QList<int>{2} << QByteArray("/d/2\r\n") << QStringList{"/d/2"}
                                       << QStringList{""};
        QTest::newRow("empty file") << QList<int>{2} << QByteArray() << QStringList{""} << QStringList{""};
        QTest::newRow("last number read") << QList<int>{999} << QByteArray("/d/999\r\ns\r\nLast\r\n")
                                          << QStringList{"/d/999"} << QStringList{"Last"};
        // The numbers 1000 and 0 lie just outside the two ends of the range 1 to 999.
        QTest::newRow("above 999 not read") << QList<int>{1000, 0} << QByteArray("/d/x\r\ns\r\nX\r\n")
                                            << QStringList{} << QStringList{};
    }
    void scanReadsFolderAndName()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, databases);
        QFETCH(QStringList, names);
        TempFolders folders;
        for (int n : numbers)
            writeRegistry(folders.startupDir(), n, content);
        const CompanyRegistry::CompanyList list = CompanyRegistry::scanLocalCompanies(folders.startupDir());
        QCOMPARE(list.databases, databases);
        QCOMPARE(list.names, names);
    }

    // Sorted as text, 10 would come before 2, so the expected order One, Two, Ten holds only for a
    // comparison by number. The files are also written in a different order from the one expected.
    void scanOrdersByNumberAndIgnoresCase()
    {
        TempFolders folders;
        const QString dir = folders.startupDir();
        writeRegistry(dir, 10, "/d/10\r\ns\r\nTen\r\n");
        writeRegistry(dir, 2, "/d/2\r\ns\r\nTwo\r\n", QStringLiteral("crmdata2.CON"));
        writeRegistry(dir, 1, "/d/1\r\ns\r\nOne\r\n");
        // The stem fits but the extension does not, so number 3 must be missing from the result.
        writeFile(dir + QStringLiteral("/CRMData3.txt"), "/d/3\r\ns\r\nNot a company\r\n");
        QDir(dir).mkdir(QStringLiteral("CRMData4.con"));   // a folder, not a file
        const CompanyRegistry::CompanyList list = CompanyRegistry::scanLocalCompanies(dir);
        QCOMPARE(list.names, (QStringList{"One", "Two", "Ten"}));
        QCOMPARE(list.databases, (QStringList{"/d/1", "/d/2", "/d/10"}));
    }

    // A new folder company takes the first number from the listed count + 1
    // whose folder and registry file are both free.
    void nextNumber_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<QList<int>>("folders");
        QTest::addColumn<QList<int>>("registryFiles");
        QTest::addColumn<int>("expected");
        QTest::newRow("nothing yet") << 0 << QList<int>{} << QList<int>{} << 1;
        // The search starts at 3 + 1 = 4, finds the folders 4 and 5 taken and stops at 6.
        QTest::newRow("three listed, folders 4 and 5 taken") << 3 << QList<int>{1, 2, 3, 4, 5} << QList<int>{1, 2, 3}
                                                              << 6;
        // The search starts at 2, where the folder is free but the registry file exists, so the
        // answer is 3.
        QTest::newRow("registry file without folder is skipped") << 1 << QList<int>{1} << QList<int>{1, 2} << 3;
        QTest::newRow("gaps below the count are not reused") << 2 << QList<int>{} << QList<int>{} << 3;
        QTest::newRow("999 is the last") << 998 << QList<int>{} << QList<int>{} << 999;
        // Zero means that no number is left: 999 + 1 is already past the last one.
        QTest::newRow("none left") << 999 << QList<int>{} << QList<int>{} << 0;
        QTest::newRow("taken up to 999") << 997 << QList<int>{998, 999} << QList<int>{} << 0;
    }
    void nextNumber()
    {
        QFETCH(int, listed);
        QFETCH(QList<int>, folders);
        QFETCH(QList<int>, registryFiles);
        QFETCH(int, expected);
        TempFolders temp;
        for (int n : folders)
            QVERIFY(QDir().mkpath(CompanyRegistry::companyFolder(temp.programDir(), n)));
        for (int n : registryFiles)
            writeRegistry(temp.startupDir(), n, "x\r\ny\r\nz\r\n");
        QCOMPARE(CompanyRegistry::nextLocalCompanyNumber(listed, temp.programDir(), temp.startupDir()), expected);
    }

    // With nothing listed the search starts at 1. The folder crmdata1 blocks that number even
    // where the file system tells it apart from CRMData1, so the answer is 2.
    void folderInOtherCaseCountsAsTaken()
    {
        TempFolders temp;
        QVERIFY(QDir().mkpath(temp.programDir() + QStringLiteral("/crmdata1")));
        QCOMPARE(CompanyRegistry::nextLocalCompanyNumber(0, temp.programDir(), temp.startupDir()), 2);
    }

    // Only databases that hold a table "Company" stay in the list, each with
    // its name.
    void keepsOnlyCompanyDatabases()
    {
        TempFolders temp;
        engine::Session session(QStringLiteral("RegistryKeep"));
        session.open();
        // A folder holding the tables named.
        auto makeFolder = [&](const QString &name, const QStringList &tables) {
            const QString folder = temp.programDir() + u'/' + name;
            QDir().mkpath(folder);
            // The database and its tables are local to the lambda, so they are gone before
            // keepCompanyDatabases looks into the same folder through the same session.
            engine::Database db(session, QStringLiteral("Make_") + name);
            db.setDirectory(folder);
            for (const QString &tableName : tables) {
                engine::Table table(db, tableName);
                table.fieldDefs().push_back(CompanyTest::field(QStringLiteral("CoName"), engine::FieldType::String, 100));
                table.createTable();
            }
            return folder;
        };
        CompanyRegistry::CompanyList list;
        // CompanyX shows that the whole table name must match and not just its beginning; the
        // folder "lower" shows that letter case does not matter.
        list.databases << makeFolder("a", {"Staff", "Company"}) << makeFolder("b", {"Staff", "CompanyX"})
                       << makeFolder("lower", {"company"}) << temp.programDir() + QStringLiteral("/missing")
                       << makeFolder("empty", {});
        // Entry i of names belongs to entry i of databases, so a database that is dropped must
        // take its name with it.
        list.names << "A" << "B" << "Lower" << "Missing" << "Empty";
        CompanyRegistry::keepCompanyDatabases(session, list);
        QCOMPARE(list.names, (QStringList{"A", "Lower"}));
        QCOMPARE(list.databases, (QStringList{temp.programDir() + "/a", temp.programDir() + "/lower"}));
        // Looking for tables in a folder that does not exist must not create that folder.
        QVERIFY(!QFileInfo::exists(temp.programDir() + QStringLiteral("/missing")));
    }
};

VANTORELL_TEST(TestCompanyRegistry)
#include "tst_CompanyRegistry.moc"
