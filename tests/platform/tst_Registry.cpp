/*
 * Writes a small INI text into a temporary folder and checks what Registry reads from it, with
 * sections standing for keys and their lines for values. A read goes to the key opened last, so
 * openKey comes before valueExists and readString in these tests. The two table-driven tests build
 * a new folder, file and Registry for each data row. The last two tests keep one Registry while
 * the file appears or changes, which shows that a later openKey sees the new text.
 */
#include "platform/Registry.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTest>

namespace {

// Keys as the theme checks at start-up meet them.
const char registryText[] =
    "; current user\r\n"
    "[Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers]\r\n"
    "C:\\Program Files\\Vantorell\\Vantorell.exe=~ RUNASADMIN DisableThemes\r\n"
    "/opt/vantorell/bin/vantorell = WIN98 \r\n"
    "[Software\\Microsoft\\Plus!\\Themes\\Current]\r\n"
    "@=Windows Classic\r\n"
    "[Software\\Maker\\Empty Default]\r\n"
    "=\r\n"
    "[Software\\Maker\\No Default]\r\n"
    "Colour=blue\r\n";

// Replaces the whole file, since WriteOnly truncates; the tests that write after a Registry exists
// depend on that. The bytes reach the disk at the latest when f is destroyed on return, so the
// caller can let Registry read the file straight away.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Opens without the Text flag, so the \r\n line ends come back unchanged and can be compared byte
// for byte. A file that cannot be opened gives an empty array.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}

class TestRegistryKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with openKey() by its name and runs that test once for each row. The
    // opened column is the path expected from currentPath(), without outer backslashes.
    void openKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("opened");
        QTest::newRow("as written") << "\\Software\\Microsoft\\Plus!\\Themes\\Current" << true
                                    << "Software\\Microsoft\\Plus!\\Themes\\Current";
        QTest::newRow("no leading backslash") << "Software\\Microsoft\\Plus!\\Themes\\Current" << true
                                              << "Software\\Microsoft\\Plus!\\Themes\\Current";
        // The expected path has the letter case of the section line in the file, not that of the
        // request.
        QTest::newRow("other letter case") << "\\SOFTWARE\\microsoft\\Windows NT\\Currentversion\\AppCompatFlags\\Layers"
                                           << true << "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
        QTest::newRow("trailing backslash") << "\\Software\\Maker\\No Default\\" << true << "Software\\Maker\\No Default";
        QTest::newRow("parent of a key") << "\\Software\\Microsoft" << true << "Software\\Microsoft";
        // The root opens with an empty current path, the same text that a failed open leaves, so
        // the exists column is what tells the two apart.
        QTest::newRow("root") << "\\" << true << "";
        // Parents match by whole path parts: Software\Microsoft is implied by the sections below
        // it, while Software\Micro is just the start of a name.
        QTest::newRow("name prefix is no parent") << "\\Software\\Micro" << false << "";
        QTest::newRow("below an existing key") << "\\Software\\Maker\\No Default\\Deeper" << false << "";
        QTest::newRow("missing") << "\\Software\\Microsoft\\Plus!\\Themes\\Previous" << false << "";
    }
    void openKey()
    {
        QFETCH(QString, path);
        QFETCH(bool, exists);
        QFETCH(QString, opened);
        TempFolders folders;
        writeFile(folders.iniDir() + QStringLiteral("/Registry.ini"), registryText);
        Registry reg;
        // keyExists is asked before anything is open, so its answer cannot come from the key that
        // the next line opens.
        QCOMPARE(reg.keyExists(path), exists);
        QCOMPARE(reg.openKey(path), exists);
        QCOMPARE(reg.currentPath(), opened);
    }

    // "<raises>" stands for RegistryError.
    void readString_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("expected");
        const QString layers = QStringLiteral("\\Software\\Microsoft\\Windows NT\\Currentversion\\AppCompatFlags\\Layers");
        const QString themes = QStringLiteral("\\Software\\Microsoft\\Plus!\\Themes\\Current");
        QTest::newRow("value named by a Windows path") << layers << "C:\\Program Files\\Vantorell\\Vantorell.exe"
                                                       << true << "~ RUNASADMIN DisableThemes";
        QTest::newRow("value name ignores case") << layers << "c:\\PROGRAM FILES\\vantorell\\vantorell.EXE" << true
                                                 << "~ RUNASADMIN DisableThemes";
        // The file has blanks on both sides of the = and after WIN98. Neither the name nor the
        // value keeps them.
        QTest::newRow("value named by a Linux path, blanks trimmed") << layers << "/opt/vantorell/bin/vantorell"
                                                                     << true << "WIN98";
        QTest::newRow("other program's value") << layers << "/usr/bin/other" << false << "<raises>";
        QTest::newRow("default value as @") << themes << "@" << true << "Windows Classic";
        QTest::newRow("default value as empty name") << themes << "" << true << "Windows Classic";
        // A line with nothing before the = sets the default value. It exists although it is empty,
        // so reading it gives "" and does not raise.
        QTest::newRow("empty default value written as =") << "Software\\Maker\\Empty Default" << "@" << true << "";
        QTest::newRow("key without default value") << "Software\\Maker\\No Default" << "" << false << "<raises>";
        QTest::newRow("named value") << "Software\\Maker\\No Default" << "COLOUR" << true << "blue";
        // Software\Maker opens because sections lie below it, but the Colour of its subkey No
        // Default is not visible from there.
        QTest::newRow("implicit parent key has no values") << "Software\\Maker" << "Colour" << false << "<raises>";
    }
    void readString()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(QString, expected);
        TempFolders folders;
        writeFile(folders.iniDir() + QStringLiteral("/Registry.ini"), registryText);
        Registry reg;
        QVERIFY(reg.openKey(key));
        QCOMPARE(reg.valueExists(name), exists);
        // The marker stays in place when readString throws, because the assignment is then never
        // made. One comparison thus covers both outcomes and keeps an empty value distinct from an
        // error.
        QString read = QStringLiteral("<raises>");
        try {
            read = reg.readString(name);
        } catch (const RegistryError &) {
        }
        QCOMPARE(read, expected);
    }

    // A key that does not open leaves nothing to read, and nothing is created:
    // neither the key nor the file.
    void missingKeysAreNeverCreated()
    {
        TempFolders folders;
        const QString file = folders.iniDir() + QStringLiteral("/Registry.ini");
        // This object is made while there is no file, and the same one is used after the file has
        // been written below.
        Registry reg;
        QVERIFY(!reg.openKey(QStringLiteral("\\Software\\Microsoft\\Plus!\\Themes\\Current")));
        QVERIFY(!QFile::exists(file));

        writeFile(file, registryText);
        QVERIFY(reg.openKey(QStringLiteral("\\Software\\Maker\\No Default")));
        QVERIFY(!reg.openKey(QStringLiteral("\\Software\\Maker\\New Key")));
        QVERIFY(!reg.valueExists(QStringLiteral("Colour"))); // the failed open closed the previous key
        QVERIFY_THROWS_EXCEPTION(RegistryError, reg.readString(QStringLiteral("Colour")));
        QVERIFY(!reg.keyExists(QStringLiteral("\\Software\\Maker\\New Key")));
        // Compares the complete file, comment line and line ends included, so a rewrite that kept
        // the same keys but changed the layout would be noticed too.
        QCOMPARE(readFile(file), QByteArray(registryText));
    }

    void readsChangesAndUsesCaseBlindFileName()
    {
        TempFolders folders;
        // The name is in capitals here, unlike in the other tests, so on a file system that
        // respects case it is found only by a search that ignores case.
        writeFile(folders.iniDir() + QStringLiteral("/REGISTRY.INI"), "[A]\n@=1\n");
        Registry reg;
        QVERIFY(reg.openKey(QStringLiteral("a")));
        QCOMPARE(reg.readString(QString()), QStringLiteral("1"));
        // The file changes while key A is still open. The test opens A again before it expects 2,
        // so it makes no promise about a read without a new openKey.
        writeFile(folders.iniDir() + QStringLiteral("/REGISTRY.INI"), "[A]\n@=2\n[B]\n");
        QVERIFY(reg.openKey(QStringLiteral("A")));
        QCOMPARE(reg.readString(QString()), QStringLiteral("2"));
        QVERIFY(reg.openKey(QStringLiteral("B")));
        reg.closeKey();
        QVERIFY_THROWS_EXCEPTION(RegistryError, reg.readString(QStringLiteral("@")));
    }
};

// A Q_OBJECT class declared in a .cpp file needs its moc output included after the class, as the
// next line does.
VANTORELL_TEST(TestRegistryKeys)
#include "tst_Registry.moc"
