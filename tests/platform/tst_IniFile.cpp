#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTest>

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    static void writeRaw(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readRaw(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void bareNameLiesInIniFolder()
    {
        TempFolders folders;
        IniFile ini(QStringLiteral("Tolva.Ini"));
        QCOMPARE(ini.fileName(), folders.iniDir() + QStringLiteral("/Tolva.Ini"));
        ini.writeString(QStringLiteral("SalesTax"), QStringLiteral("3T1"), QStringLiteral("GST"));
        QVERIFY(QFile::exists(folders.iniDir() + QStringLiteral("/Tolva.Ini")));
        QVERIFY(!QFile::exists(folders.startupDir() + QStringLiteral("/Tolva.Ini")));
    }

    void lookupIgnoresCaseAndKeepsBlanks_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact") << "Client Settings" << "Show Net Logon" << "0";
        QTest::newRow("section case") << "CLIENT SETTINGS" << "Show Net Logon" << "0";
        QTest::newRow("key case") << "client settings" << "show net LOGON" << "0";
        QTest::newRow("blank-less key differs") << "Client Settings" << "ShowNetLogon" << "<none>";
        QTest::newRow("value keeps inner blanks") << "Client Settings" << "Remote Host" << "my server";
        QTest::newRow("missing section") << "Nothing" << "Show Net Logon" << "<none>";
    }
    void lookupIgnoresCaseAndKeepsBlanks()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        TempFolders folders;
        writeRaw(folders.iniDir() + QStringLiteral("/Tolva.Ini"),
                 "[Client Settings]\r\nShow Net Logon=0\r\nRemote Host = my server \r\n");
        IniFile ini(QStringLiteral("tolva.ini"));
        QCOMPARE(ini.readString(section, key, QStringLiteral("<none>")), expected);
    }

    void keyOrderAndSpellingKept()
    {
        TempFolders folders;
        writeRaw(folders.iniDir() + QStringLiteral("/Tolva.Ini"),
                 "[Task Categories]\nZulu=1\nAlpha=2\nMike=3\n[Other]\nx=1\n");
        IniFile ini(QStringLiteral("Tolva.Ini"));
        ini.writeString(QStringLiteral("task categories"), QStringLiteral("ALPHA"), QStringLiteral("20"));
        ini.writeString(QStringLiteral("Task Categories"), QStringLiteral("Bravo"), QStringLiteral("4"));
        QCOMPARE(ini.readSection(QStringLiteral("TASK CATEGORIES")),
                 QStringList({QStringLiteral("Zulu"), QStringLiteral("Alpha"), QStringLiteral("Mike"),
                              QStringLiteral("Bravo")}));
        QCOMPARE(ini.readSectionValues(QStringLiteral("Task Categories")).at(1), QStringLiteral("Alpha=20"));
        // The file as stored: the section name and key spelling as first written.
        const QByteArray raw = readRaw(ini.fileName());
        QVERIFY(raw.startsWith("[Task Categories]\r\nZulu=1\r\nAlpha=20\r\nMike=3\r\nBravo=4\r\n"));
        QVERIFY(raw.contains("[Other]\r\nx=1\r\n"));
    }

    void typedReadsWithDefaults_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<double>("asFloat");
        // Defaults used below: 7, true, 2.5
        QTest::newRow("missing") << QString() << 7 << true << 2.5;
        QTest::newRow("zero") << "0" << 0 << false << 0.0;
        QTest::newRow("one") << "1" << 1 << true << 1.0;
        QTest::newRow("negative") << "-12" << -12 << true << -12.0;
        QTest::newRow("text false") << "False" << 7 << false << 2.5;
        QTest::newRow("garbage") << "abc" << 7 << true << 2.5;
        QTest::newRow("point") << "1.25" << 7 << true << 1.25;
        QTest::newRow("comma") << "1,25" << 7 << true << 1.25;
    }
    void typedReadsWithDefaults()
    {
        QFETCH(QString, stored);
        QFETCH(int, asInt);
        QFETCH(bool, asBool);
        QFETCH(double, asFloat);
        TempFolders folders;
        IniFile ini(QStringLiteral("Tolva.Ini"));
        if (!stored.isNull())
            ini.writeString(QStringLiteral("S"), QStringLiteral("K"), stored);
        QCOMPARE(ini.readInteger(QStringLiteral("S"), QStringLiteral("K"), 7), asInt);
        QCOMPARE(ini.readBool(QStringLiteral("S"), QStringLiteral("K"), true), asBool);
        QCOMPARE(ini.readFloat(QStringLiteral("S"), QStringLiteral("K"), 2.5), asFloat);
    }

    void eraseAndDelete()
    {
        TempFolders folders;
        IniFile ini(QStringLiteral("Tolva.Ini"));
        ini.writeString(QStringLiteral("A"), QStringLiteral("k1"), QStringLiteral("1"));
        ini.writeString(QStringLiteral("A"), QStringLiteral("k2"), QStringLiteral("2"));
        ini.writeString(QStringLiteral("B"), QStringLiteral("k"), QStringLiteral("3"));
        ini.deleteKey(QStringLiteral("a"), QStringLiteral("K1"));
        QVERIFY(!ini.valueExists(QStringLiteral("A"), QStringLiteral("k1")));
        QVERIFY(ini.valueExists(QStringLiteral("A"), QStringLiteral("k2")));
        ini.eraseSection(QStringLiteral("b"));
        QVERIFY(!ini.sectionExists(QStringLiteral("B")));
        // A second object on the same file sees the changes.
        IniFile other(QStringLiteral("TOLVA.INI"));
        QCOMPARE(other.readSections(), QStringList{QStringLiteral("A")});
    }

    void secondWriterSeenAndUnicodeKept()
    {
        TempFolders folders;
        IniFile first(QStringLiteral("Tolva.Ini"));
        QCOMPARE(first.readString(QStringLiteral("Currency"), QStringLiteral("CoreSymbol")), QString());
        IniFile second(QStringLiteral("Tolva.Ini"));
        second.writeString(QStringLiteral("Currency"), QStringLiteral("CoreSymbol"), QString(QChar(0x20AC)));
        QCOMPARE(first.readString(QStringLiteral("currency"), QStringLiteral("coresymbol")), QString(QChar(0x20AC)));
        QVERIFY(readRaw(first.fileName()).contains("\xE2\x82\xAC"));
    }

    void windows1252FileRead()
    {
        TempFolders folders;
        writeRaw(folders.iniDir() + QStringLiteral("/Borvane.Ini"), "[Currency]\r\nCoreSymbol=\x80\r\n");
        IniFile ini(QStringLiteral("Borvane.Ini"));
        QCOMPARE(ini.readString(QStringLiteral("Currency"), QStringLiteral("CoreSymbol")), QString(QChar(0x20AC)));
    }
};

VANTORELL_TEST(TestIniFile)
#include "tst_IniFile.moc"
