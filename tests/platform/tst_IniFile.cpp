/*
 * Checks IniFile through real files: tests lay down raw bytes, read or change them through the
 * class, then compare values, stored bytes, file modes and the names left in the folder. Bare file
 * names resolve into the ini folder of TempFolders, which therefore comes before the IniFile;
 * tests that need a folder of their own use full paths in a QTemporaryDir. Several tests open a
 * second IniFile on the same file to see what was really stored. Write failures and killed writers
 * are tested with a separate ini_writer process, which can be limited or killed without touching
 * the test program.
 */
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestIniFile : public QObject
{
    Q_OBJECT

private:
    // Goes round IniFile, so a test can start from bytes the class might not write itself, such as
    // bare line feeds. Without the Text flag nothing is translated, and opening for writing only
    // empties an existing file.
    static void writeRaw(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, so a comparison with expected content fails on
    // it.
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
        // Blanks inside a key count; only case is ignored.
        QTest::newRow("blank-less key differs") << "Client Settings" << "ShowNetLogon" << "<none>";
        // The stored line is "Remote Host = my server " with blanks around the equals sign and at
        // the end: those go, the one inside the value stays.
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
        // The file on disk is Tolva.Ini, so the file name too is matched without regard to case.
        IniFile ini(QStringLiteral("tolva.ini"));
        QCOMPARE(ini.readString(section, key, QStringLiteral("<none>")), expected);
    }

    void keyOrderAndSpellingKept()
    {
        TempFolders folders;
        writeRaw(folders.iniDir() + QStringLiteral("/Tolva.Ini"),
                 "[Task Categories]\nZulu=1\nAlpha=2\nMike=3\n[Other]\nx=1\n");
        IniFile ini(QStringLiteral("Tolva.Ini"));
        // "ALPHA" must find "Alpha" and change it in place, at index 1, while the unknown "Bravo"
        // goes to the end of its section and not to the end of the file.
        ini.writeString(QStringLiteral("task categories"), QStringLiteral("ALPHA"), QStringLiteral("20"));
        ini.writeString(QStringLiteral("Task Categories"), QStringLiteral("Bravo"), QStringLiteral("4"));
        QCOMPARE(ini.readSection(QStringLiteral("TASK CATEGORIES")),
                 QStringList({QStringLiteral("Zulu"), QStringLiteral("Alpha"), QStringLiteral("Mike"),
                              QStringLiteral("Bravo")}));
        QCOMPARE(ini.readSectionValues(QStringLiteral("Task Categories")).at(1), QStringLiteral("Alpha=20"));
        // The file as stored: the section name and key spelling as first written.
        const QByteArray raw = readRaw(ini.fileName());
        // The input had bare line feeds; the rewrite ends its lines with CR LF, also in the
        // untouched section.
        QVERIFY(raw.startsWith("[Task Categories]\r\nZulu=1\r\nAlpha=20\r\nMike=3\r\nBravo=4\r\n"));
        QVERIFY(raw.contains("[Other]\r\nx=1\r\n"));
    }

    void typedReadsWithDefaults_data()
    {
        // A null string here means that the key is not written at all, which differs from an empty
        // value.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("asInt");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<double>("asFloat");
        // Defaults used below: 7, true, 2.5
        QTest::newRow("missing") << QString() << 7 << true << 2.5;
        // With true as the default, a false can come only from the stored text, so this row and
        // "False" prove that the text is read.
        QTest::newRow("zero") << "0" << 0 << false << 0.0;
        QTest::newRow("one") << "1" << 1 << true << 1.0;
        QTest::newRow("negative") << "-12" << -12 << true << -12.0;
        QTest::newRow("text false") << "False" << 7 << false << 2.5;
        QTest::newRow("garbage") << "abc" << 7 << true << 2.5;
        // An integer read does not cut 1.25 down to 1: text that is no whole number gives the
        // default 7.
        QTest::newRow("point") << "1.25" << 7 << true << 1.25;
        // A comma is taken as the decimal sign as well, so "1,25" and "1.25" both read as 1.25.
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
        // Deletes with the other case of both names; k2 must survive, which also keeps section A
        // in the list below.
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
        // Reading first gives this object a chance to hold on to the file's old state; the read
        // after the second object's write must still find the new value.
        QCOMPARE(first.readString(QStringLiteral("Currency"), QStringLiteral("CoreSymbol")), QString());
        IniFile second(QStringLiteral("Tolva.Ini"));
        second.writeString(QStringLiteral("Currency"), QStringLiteral("CoreSymbol"), QString(QChar(0x20AC)));
        QCOMPARE(first.readString(QStringLiteral("currency"), QStringLiteral("coresymbol")), QString(QChar(0x20AC)));
        // U+20AC is stored as UTF-8, the three bytes E2 82 AC.
        QVERIFY(readRaw(first.fileName()).contains("\xE2\x82\xAC"));
    }

    void windows1252FileRead()
    {
        TempFolders folders;
        // A lone byte 80 is not valid UTF-8, so the file has to be read as Windows-1252, where it
        // is the euro sign U+20AC.
        writeRaw(folders.iniDir() + QStringLiteral("/Borvane.Ini"), "[Currency]\r\nCoreSymbol=\x80\r\n");
        IniFile ini(QStringLiteral("Borvane.Ini"));
        QCOMPARE(ini.readString(QStringLiteral("Currency"), QStringLiteral("CoreSymbol")), QString(QChar(0x20AC)));
    }

    // A write that cannot reach the disk whole raises and leaves the file
    // as it was, byte for byte; nothing is left beside it.
    void failedWriteKeepsTheOldFile_data()
    {
        // Zero sets no limit.
        QTest::addColumn<int>("sizeLimit");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<bool>("written");
        QTest::newRow("unhindered") << 0 << false << true;
        // The old content is at least 19 * 1024 = 19456 bytes, so a rewrite runs into the limit of
        // 8192 part of the way through.
        QTest::newRow("file size limit") << 8192 << false << false;
        QTest::newRow("read-only folder") << 0 << true << false;
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, sizeLimit);
        QFETCH(bool, readOnlyFolder);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Tolva.Ini"));
        QByteArray old = "[Printers]\r\n";
        for (int i = 0; old.size() < 19 * 1024; ++i)
            old += "Report" + QByteArray::number(i) + "=Some printer on some port, paper tray " + QByteArray::number(i) + "\r\n";
        writeRaw(path, old);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                        | QFileDevice::ReadOther);
        const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther;
        // Without the folder's write bit no file can be created or renamed in it, although
        // Tolva.Ini itself stays writable for its owner.
        QFile::setPermissions(dir.path(), readOnlyFolder ? open & ~QFileDevice::WriteOwner : open);
        // Runs on every way out, including a failed check. It is declared after dir and so runs
        // before dir's destructor, which could not delete the file from a read-only folder.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(dir.path(), open); });

        QProcess writer;
        writer.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/ini_writer"));
        writer.setArguments({QString::number(sizeLimit),
                             readOnlyFolder ? QStringLiteral("drop") : QStringLiteral("keep"), path, QStringLiteral("Printers"),
                             QStringLiteral("Invoice"), QStringLiteral("Laser")});
        writer.start();
        QVERIFY2(writer.waitForFinished(20000), qPrintable(writer.errorString()));
        const QByteArray said = writer.readAllStandardOutput().trimmed();
        // An exit code has a meaning only after a normal exit, so a writer ended by a signal must
        // fail here first.
        QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
        if (writer.exitCode() == 3)
            QSKIP("root's rights cannot be given up here, so no folder is read-only");
        if (written) {
            QCOMPARE(said, QByteArray("written"));
            QCOMPARE(writer.exitCode(), 0);
            // Printers is the only section, so the new key lands at the very end and all old bytes
            // stay in front of it.
            QVERIFY(readRaw(path).startsWith(old));
            QVERIFY(readRaw(path).endsWith("Invoice=Laser\r\n"));
        } else {
            QVERIFY2(said.startsWith("Unable to write to " + QFile::encodeName(path)), said.constData());
            QCOMPARE(writer.exitCode(), 1);
            QCOMPARE(readRaw(path), old);
        }
        // Hidden names are listed too, so a leftover temporary file with a leading dot would be
        // found. This holds for successful and failed writes alike.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Tolva.Ini")});
    }

    // A file that holds a password is its owner's only, from its first
    // write on and in every rewrite; other files keep their mode.
    void fileWithAPasswordIsTheOwnersOnly_data()
    {
        QTest::addColumn<int>("oldMode");   // -1: no file yet
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("mode");
        QTest::newRow("new file, remembered password") << -1 << "Remote Password" << "s3cret" << 0600;
        QTest::newRow("readable file gets a password") << 0644 << "Remote Password" << "s3cret" << 0600;
        QTest::newRow("encryption password") << 0664 << "Encrypt Password" << "key" << 0600;
        // The key alone does not tighten the mode; it takes a value that is not empty.
        QTest::newRow("empty password") << 0644 << "Remote Password" << "" << 0644;
        QTest::newRow("no password, new file") << -1 << "Remote User" << "ann" << 0644;
        // The reverse case: a rewrite must not widen 0600 to the 0644 that a new file gets.
        QTest::newRow("owner's file stays the owner's") << 0600 << "Remote User" << "ann" << 0600;
    }
    void fileWithAPasswordIsTheOwnersOnly()
    {
        QFETCH(int, oldMode);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(int, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Tolva.Ini"));
        const QByteArray file = QFile::encodeName(path);
        if (oldMode >= 0) {
            writeRaw(path, "[Client Settings]\r\nConnection=1\r\n");
            // Sets the mode outright, as the one given at creation depends on the process's umask.
            QCOMPARE(::chmod(file.constData(), mode_t(oldMode)), 0);
        }
        // The mask drops the file type and keeps the permission bits. A file that cannot be
        // examined gives -1, which matches no expected mode.
        const auto modeOf = [&] {
            struct stat st = {};
            return ::stat(file.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        IniFile ini(path);
        ini.writeString(QStringLiteral("Client Settings"), key, value);
        QCOMPARE(modeOf(), mode);
        // Rewritten for another key, it keeps its mode.
        ini.writeBool(QStringLiteral("Client Settings"), QStringLiteral("Show Net Logon"), false);
        QCOMPARE(modeOf(), mode);
        QCOMPARE(IniFile(path).readString(QStringLiteral("Client Settings"), key), value);
    }

    // Several keys in one write: all of them reach the file, or, when the
    // write fails, none does.
    void severalKeysInOneWrite()
    {
        TempFolders folders;
        IniFile ini(QStringLiteral("Borvane.Ini"));
        ini.writeString(QStringLiteral("Currency"), QStringLiteral("Core"), QStringLiteral("EUR"));
        ini.writeString(QStringLiteral("Other"), QStringLiteral("Gone"), QStringLiteral("1"));
        ini.writeString(QStringLiteral("Dropped"), QStringLiteral("A"), QStringLiteral("1"));
        const QByteArray before = readRaw(ini.fileName());
        // A change without a value deletes: with a key it removes that key, with a null key the
        // whole section. Here Core goes from EUR to USD, Conv joins the same section, Gone is
        // removed, New is created and Dropped disappears.
        const std::vector<IniFile::Change> changes = {
            {QStringLiteral("Currency"), QStringLiteral("Core"), QStringLiteral("USD")},
            {QStringLiteral("Currency"), QStringLiteral("Conv"), QStringLiteral("0.5")},
            {QStringLiteral("Other"), QStringLiteral("Gone"), std::nullopt},
            {QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("x")},
            {QStringLiteral("Dropped"), QString(), std::nullopt},
        };
        {
            // A folder where the file should be: the write fails whole.
            const QString blocked = folders.iniDir() + QStringLiteral("/Blocked.Ini");
            QVERIFY(QDir().mkpath(blocked));
            IniFile cannot(blocked);
            QVERIFY_THROWS_EXCEPTION(IniFileError, cannot.writeAll(changes));
            // The object must not keep the changes in memory either: after the failed write it
            // still reads as if nothing had been set.
            QVERIFY(!cannot.valueExists(QStringLiteral("Currency"), QStringLiteral("Core")));
            QVERIFY(QFileInfo(blocked).isDir());
        }
        // Taken before the successful write, so it shows that the failed one on the other path
        // left this file alone.
        QCOMPARE(readRaw(ini.fileName()), before);
        ini.writeAll(changes);
        IniFile other(QStringLiteral("Borvane.Ini"));
        // Core keeps its place and Conv follows it, in the order of the changes.
        QCOMPARE(other.readSectionValues(QStringLiteral("Currency")),
                 (QStringList{QStringLiteral("Core=USD"), QStringLiteral("Conv=0.5")}));
        QVERIFY(!other.valueExists(QStringLiteral("Other"), QStringLiteral("Gone")));
        QCOMPARE(other.readString(QStringLiteral("New"), QStringLiteral("Key")), QStringLiteral("x"));
        QVERIFY(!other.sectionExists(QStringLiteral("Dropped")));
    }

    // Writers killed at random points leave temporary files; the next write
    // removes them, but never one that a live writer still holds.
    void killedWritersLeaveNoTemporaryFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("Tolva.Ini"));
        QByteArray body = "[Printers]\r\n";
        for (int i = 0; body.size() < 64 * 1024; ++i)
            body += "Report" + QByteArray::number(i) + "=Some printer on some port\r\n";
        writeRaw(path, body);
        // Lists whatever lies beside the ini file, hidden names included; each call reads the
        // folder afresh.
        const auto others = [&] {
            QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            names.removeOne(QStringLiteral("Tolva.Ini"));
            return names;
        };
        int left = 0;
        // Many rounds are needed because the moment of the kill is random and only some kills fall
        // inside a write.
        for (int kill = 0; kill < 110; ++kill) {
            QProcess writer;
            writer.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/ini_writer"));
            writer.setArguments({QStringLiteral("loop"), path});
            writer.start();
            // Waits for the writer's first output, so that the kill does not merely hit a process
            // still starting up.
            QVERIFY(writer.waitForReadyRead(20000));
            // The upper bound is excluded, so the pause is 1 to 11 milliseconds.
            QTest::qSleep(int(QRandomGenerator::global()->bounded(1, 12)));
            // This is SIGKILL on Unix: the writer gets no chance to clean up after itself.
            writer.kill();
            // The process must be gone before the count, as its file locks end only with it.
            QVERIFY(writer.waitForFinished(10000));
            // Keeps the highest count of any round. If leftovers piled up, it would pass 1 even
            // when a later write cleared them all.
            left = std::max(left, int(others().size()));
        }
        // Each writer's first write removed what the one before it left.
        QVERIFY2(left <= 1, qPrintable(others().join(QLatin1Char(' '))));

        // A temporary file a live writer holds stays.
        const QString held = path + QStringLiteral(".Abc123.ini-write");
        writeRaw(held, "[Printers]\r\n");
        // Opened for writing as well, since a write lock requires it.
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // Zeroed because an open file description lock demands l_pid 0; l_start and l_len at 0
        // cover the file from its first byte to its end.
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // The lock belongs to this open file, not to the process, so it conflicts with another
        // open of the file even within this program. With a plain F_SETLK the IniFile below would
        // see no lock, as it runs in the same process.
        QCOMPARE(::fcntl(fd, F_OFD_SETLK, &lock), 0);
        IniFile ini(path);
        ini.writeString(QStringLiteral("Printers"), QStringLiteral("Invoice"), QStringLiteral("Final"));
        QCOMPARE(others(), QStringList{QFileInfo(held).fileName()});
        ::close(fd);
        // Closing the descriptor released the lock, so the same file now counts as abandoned. The
        // value is unchanged, yet the write still has to clear it away.
        ini.writeString(QStringLiteral("Printers"), QStringLiteral("Invoice"), QStringLiteral("Final"));
        QCOMPARE(others(), QStringList());
        // The file is whole: the old keys and the last value.
        QVERIFY(readRaw(path).startsWith(body.left(body.size() - 2)));
        QCOMPARE(IniFile(path).readString(QStringLiteral("Printers"), QStringLiteral("Invoice")), QStringLiteral("Final"));
    }
};

VANTORELL_TEST(TestIniFile)
#include "tst_IniFile.moc"
