#include "engine/EngineError.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "platform/HeldFiles.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>

using namespace engine;
using namespace testtables;

// The files of a folder database: locks that hold whatever happens to the
// other files in the folder, a log that does not belong to the database,
// and the copies and exclusive use that backup and restore need.
class TestFolderFiles : public QObject
{
    Q_OBJECT

private:
    // A database of its own on a folder, as another program run would have it.
    struct Folder {
        explicit Folder(const QString &path)
            : session(QStringLiteral("FolderFiles%1").arg(++count)), db(session, QStringLiteral("DB"))
        {
            session.setSessionType(SessionType::Local);
            db.setDirectory(path);
        }
        Session session;
        Database db;
        static inline int count = 0;
    };

    static QString helper() { return QCoreApplication::applicationDirPath() + QStringLiteral("/engine_lock_holder"); }

    // Starts the helper process on a folder: a lock on ID `what`, or "write".
    static bool start(QProcess &p, const QString &folder, const QString &what)
    {
        p.setProgram(helper());
        p.setArguments({QStringLiteral("sqlite"), folder, QStringLiteral("People"), what});
        p.start();
        return p.waitForStarted(10000);
    }

    // Reads the helper's lines until one says `expected` (or a number at
    // least as large).
    static bool waitFor(QProcess &p, qint64 expected)
    {
        for (;;) {
            while (!p.canReadLine())
                if (!p.waitForReadyRead(20000))
                    return false;
            const QByteArray line = p.readLine().trimmed();
            if (line == "locked")
                return expected == 0;
            if (line.toLongLong() >= expected)
                return true;
        }
    }

    static void kill(QProcess &p)
    {
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(10000);
    }

    static QStringList ids(Database &db)
    {
        Table t(db, QStringLiteral("People"));
        t.open();
        return column(t, QStringLiteral("ID"));
    }

    // The names in a folder, hidden ones too.
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Fails the given step of a file replacement while it lives.
    struct FailedStep {
        explicit FailedStep(const QString &step)
        {
            failing() = step.toLatin1();
            HeldFiles::setStepFault([](const char *s) { return failing() == s ? EIO : 0; });
        }
        ~FailedStep() { HeldFiles::setStepFault(nullptr); }
        static QByteArray &failing()
        {
            static QByteArray name;
            return name;
        }
    };

    static qint64 fileSize(const QString &path) { return QFileInfo(path).exists() ? QFileInfo(path).size() : -1; }

private Q_SLOTS:
    void locksHoldWhateverHappensToTheLockFile_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("removed") << false;
        QTest::newRow("replaced") << true;
    }
    void locksHoldWhateverHappensToTheLockFile()
    {
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString lockFile = dir.filePath(QStringLiteral("vantorell.lck"));
        {
            Folder f(dir.path());
            addPeople(f.db, {{1, "a", {}}, {5, "e", {}}});
        }
        QProcess holder;
        QVERIFY(start(holder, dir.path(), QStringLiteral("5")));
        QVERIFY2(waitFor(holder, 0), holder.readAllStandardError().constData());
        Folder before(dir.path());
        before.db.open();

        // Whatever lock file the folder has, or once had, goes; another is put in its place.
        QFile::remove(lockFile);
        if (replaced) {
            QFile f(lockFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not the one the others use");
        }

        Folder after(dir.path());
        for (Folder *user : {&before, &after}) {
            user->session.setLockRetryCount(1);
            user->session.setLockWaitTime(10);
            Table t(user->db, QStringLiteral("People"));
            t.open();
            QVERIFY(t.locate(QStringLiteral("ID"), 5));
            QCOMPARE(errorCode([&] { t.edit(); }), int(RecordLocked));
            QVERIFY(t.locate(QStringLiteral("ID"), 1));
            t.edit();
            t.cancel();
        }
        // And between the two users of this process as well.
        Table mine(before.db, QStringLiteral("People"));
        Table theirs(after.db, QStringLiteral("People"));
        mine.open();
        theirs.open();
        mine.edit();
        QCOMPARE(errorCode([&] { theirs.edit(); }), int(RecordLocked));
        mine.cancel();

        kill(holder);
        QVERIFY(theirs.locate(QStringLiteral("ID"), 5));
        theirs.edit();
        theirs.cancel();
    }

    void exclusiveUse()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Folder mine(dir.path());
        addPeople(mine.db, {{1, "a", {}}, {5, "e", {}}});
        // Another process is in.
        QProcess holder;
        QVERIFY(start(holder, dir.path(), QStringLiteral("5")));
        QVERIFY2(waitFor(holder, 0), holder.readAllStandardError().constData());
        QCOMPARE(errorCode([&] { mine.db.takeExclusive(); }), int(TableInUse));
        QVERIFY(!mine.db.isExclusive());
        kill(holder);
        // Another session of this process is in.
        Folder other(dir.path());
        other.db.open();
        QCOMPARE(errorCode([&] { mine.db.takeExclusive(); }), int(TableInUse));
        other.db.close();

        const QString wal = dir.filePath(QStringLiteral("vantorell.db-wal"));
        const QString shm = dir.filePath(QStringLiteral("vantorell.db-shm"));
        QVERIFY(QFile::exists(wal));
        mine.db.takeExclusive();
        QVERIFY(mine.db.isExclusive());
        QVERIFY(!QFile::exists(wal));
        QVERIFY(!QFile::exists(shm));
        QCOMPARE(errorCode([&] { other.db.open(); }), int(TableInUse));
        QCOMPARE(ids(mine.db), (QStringList{"1", "5"}));
        addPeople(mine.db, {{6, "f", {}}});   // the one user still writes

        mine.db.releaseExclusive();
        QVERIFY(!mine.db.isExclusive());
        QCOMPARE(ids(other.db), (QStringList{"1", "5", "6"}));
        addPeople(other.db, {{7, "g", {}}});
        QVERIFY(QFile::exists(wal));
        QCOMPARE(ids(mine.db), (QStringList{"1", "5", "6", "7"}));
    }

    // A backup taken while another user writes is one consistent snapshot;
    // a restore puts exactly that back.
    void backupAndRestoreWhileAnotherUserWrites()
    {
        QTemporaryDir dir, copies, elsewhere;
        QVERIFY(dir.isValid() && copies.isValid() && elsewhere.isValid());
        Folder mine(dir.path());
        std::vector<Person> rows;
        for (int i = 1; i <= 2000; ++i)
            rows.push_back({i, QStringLiteral("p%1").arg(i), {}});
        addPeople(mine.db, rows);

        QProcess writer;
        QVERIFY(start(writer, dir.path(), QStringLiteral("write")));
        QVERIFY2(waitFor(writer, 100199), writer.readAllStandardError().constData());
        const QString backup = copies.filePath(QStringLiteral("company.bak"));
        mine.db.backupTo(backup);
        QVERIFY2(waitFor(writer, 100399), "the writer did not go on writing");
        kill(writer);
        QVERIFY(QFile::exists(backup));
        QVERIFY(!QFile::exists(backup + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(backup + QStringLiteral(".part")));

        // Restored into another folder: the 2000 rows and an unbroken run of
        // the writer's rows, as they stood at one moment.
        Folder restored(elsewhere.path());
        restored.db.restoreFrom(backup);
        Query q(restored.db);
        q.setSql({QStringLiteral("SELECT COUNT(*) AS N, MIN(ID) AS Low, MAX(ID) AS High FROM People WHERE ID >= 100000")});
        q.open();
        const qint64 written = q.fieldByName(QStringLiteral("N")).asLargeInt();
        QVERIFY(written >= 200);
        QCOMPARE(q.fieldByName(QStringLiteral("Low")).asInteger(), 100000);
        QCOMPARE(q.fieldByName(QStringLiteral("High")).asLargeInt(), 100000 + written - 1);
        q.close();
        QCOMPARE(ids(restored.db).size(), qsizetype(2000 + written));

        // Restoring over the company needs every other user out.
        Folder other(dir.path());
        other.db.open();
        QCOMPARE(errorCode([&] { mine.db.restoreFrom(backup); }), int(TableInUse));
        other.db.close();
        Table open(mine.db, QStringLiteral("People"));
        open.open();
        mine.db.restoreFrom(backup);
        QVERIFY(!open.isActive());   // datasets of the database were closed
        QVERIFY(!mine.db.isExclusive());
        QCOMPARE(ids(mine.db).size(), qsizetype(2000 + written));
        QCOMPARE(ids(other.db).size(), qsizetype(2000 + written));

        // A file that is no backup changes nothing.
        const QString junk = copies.filePath(QStringLiteral("junk.bak"));
        {
            QFile f(junk);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        }
        other.db.close();
        QCOMPARE(errorCode([&] { mine.db.restoreFrom(junk); }), int(ConnectionFailed));
        QCOMPARE(ids(mine.db).size(), qsizetype(2000 + written));
    }

    // A backup that fails on its way into place leaves the older backup
    // whole and nothing of its own beside it.
    void failedBackupKeepsTheOlderOne_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("sync") << QStringLiteral("sync");
        QTest::newRow("rename") << QStringLiteral("rename");
    }
    void failedBackupKeepsTheOlderOne()
    {
        QFETCH(QString, step);
        QTemporaryDir dir, copies, elsewhere;
        Folder mine(dir.path());
        addPeople(mine.db, {{1, "a", {}}, {2, "b", {}}});
        const QString backup = copies.filePath(QStringLiteral("company.bak"));
        mine.db.backupTo(backup);
        addPeople(mine.db, {{3, "c", {}}});
        {
            const FailedStep failing(step);
            QCOMPARE(errorCode([&] { mine.db.backupTo(backup); }), int(InvalidOperation));
        }
        QCOMPARE(entries(copies.path()), QStringList{QStringLiteral("company.bak")});
        Folder restored(elsewhere.path());
        restored.db.restoreFrom(backup);
        QCOMPARE(ids(restored.db), (QStringList{"1", "2"}));
        // The same step, not failing, puts the new one in place.
        mine.db.backupTo(backup);
        restored.db.restoreFrom(backup);
        QCOMPARE(ids(restored.db), (QStringList{"1", "2", "3"}));
    }

    // A save killed just before its file goes into place: the older file is
    // whole, and the save's work folder, left alone while its process lives,
    // goes with the next save into that folder.
    void killedSaveKeepsTheOlderFile()
    {
        QTemporaryDir dir, out, elsewhere;
        Folder mine(dir.path());
        addPeople(mine.db, {{1, "a", {}}, {2, "b", {}}});
        const QString file = out.filePath(QStringLiteral("people.tbl"));
        Table(mine.db, QStringLiteral("People")).saveToFile(file);
        addPeople(mine.db, {{3, "c", {}}});

        QProcess saver;
        QVERIFY(start(saver, dir.path(), QStringLiteral("save:") + file));
        bool saving = false;
        while (!saving && (saver.canReadLine() || saver.waitForReadyRead(20000)))
            saving = saver.readLine().trimmed() == "saving";
        QVERIFY2(saving, saver.readAllStandardError().constData());
        const QStringList during = entries(out.path());
        QCOMPARE(during.size(), 2);
        QVERIFY(during.contains(QStringLiteral("people.tbl")));
        const QString work = during.at(during.indexOf(QStringLiteral("people.tbl")) == 0 ? 1 : 0);
        QVERIFY(work.startsWith(QStringLiteral(".vantorell-save-")));

        // Another save into the folder while the saver lives leaves its work alone.
        Table(mine.db, QStringLiteral("People")).saveToFile(out.filePath(QStringLiteral("other.tbl")));
        QVERIFY(entries(out.path()).contains(work));
        kill(saver);

        Folder loaded(elsewhere.path());
        Table older(loaded.db, QStringLiteral("People"));
        older.loadFromFile(file);
        QCOMPARE(ids(loaded.db), (QStringList{"1", "2"}));
        QVERIFY(entries(out.path()).contains(work));

        Table(mine.db, QStringLiteral("People")).saveToFile(file);
        QCOMPARE(entries(out.path()), (QStringList{QStringLiteral("other.tbl"), QStringLiteral("people.tbl")}));
        older.loadFromFile(file);
        QCOMPARE(ids(loaded.db), (QStringList{"1", "2", "3"}));
    }

    // Work files of a restore or a save that nobody holds any longer go when
    // the company is opened; those of a live process, and everything else,
    // stay.
    void leftoversGoWhenTheFolderIsOpened()
    {
        QTemporaryDir dir, outside;
        {
            Folder f(dir.path());
            addPeople(f.db, {{1, "a", {}}});
        }
        const auto put = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly) && f.write("copy") == 4;
        };
        QVERIFY(put(dir.filePath(QStringLiteral(".vantorell.db.restore-Ab12Cd"))));   // a killed restore's copy
        QVERIFY(put(dir.filePath(QStringLiteral(".notes.txt.restore-Zz9Yy8"))));      // of another file
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral(".vantorell-save-Qw3Er4/inner")));
        QVERIFY(put(dir.filePath(QStringLiteral(".vantorell-save-Qw3Er4/vantorell.db"))));
        // A restore that is still running holds its copy; a save its folder.
        QVERIFY(put(dir.filePath(QStringLiteral(".vantorell.db.restore-Live01"))));
        HeldFiles::HeldFile restoring(dir.filePath(QStringLiteral(".vantorell.db.restore-Live01")));
        QVERIFY(restoring.held());
        HeldFiles::HeldFolder saving(dir.filePath(QStringLiteral(".vantorell-save-XXXXXX")));
        QVERIFY(!saving.path().isEmpty());
        // Not work files: the user's own, a name that only looks alike, a link.
        QVERIFY(put(dir.filePath(QStringLiteral("notes.restore-Ab12Cd"))));
        QVERIFY(put(dir.filePath(QStringLiteral(".vantorell.db.restore-short"))));
        QVERIFY(put(outside.filePath(QStringLiteral("target"))));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("target")), dir.filePath(QStringLiteral(".vantorell.db.restore-Link01"))));
        // The database's own files (its log, its lock file) are not looked at.
        const auto others = [&] {
            QStringList names = entries(dir.path());
            names.removeIf([](const QString &n) { return n.startsWith(QLatin1String("vantorell.")); });
            return names;
        };
        QStringList expected = others();

        Folder f(dir.path());
        QCOMPARE(ids(f.db), QStringList{"1"});
        for (const char *gone : {".vantorell.db.restore-Ab12Cd", ".notes.txt.restore-Zz9Yy8", ".vantorell-save-Qw3Er4"})
            QVERIFY(expected.removeOne(QLatin1String(gone)));
        QCOMPARE(others(), expected);
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("target"))));
    }

    // Backup and exclusive use are the folder's: the memory database (on the
    // "sqlite" row) and a server database refuse them.
    void otherDatabasesRefuseBackup_data() { EngineFixture::addBackendRows(); }
    void otherDatabasesRefuseBackup()
    {
        ENGINE_FIXTURE(fx);
        Database &db = fx->backend() == QLatin1String("sqlite") ? fx->session().memoryDatabase() : fx->db();
        QTemporaryDir copies;
        const QString file = copies.filePath(QStringLiteral("copy.bak"));
        QCOMPARE(errorCode([&] { db.backupTo(file); }), int(InvalidOperation));
        QCOMPARE(errorCode([&] { db.takeExclusive(); }), int(InvalidOperation));
        QCOMPARE(errorCode([&] { db.restoreFrom(file); }), int(InvalidOperation));
        QVERIFY(!db.isExclusive());
        QVERIFY(!QFile::exists(file));
    }

    void foreignLogIsSetAside_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("setAside");
        QTest::newRow("own log after a crash") << QStringLiteral("crash") << false;
        QTest::newRow("another company's log") << QStringLiteral("foreign") << true;
        QTest::newRow("an older copy put back") << QStringLiteral("older") << true;
    }
    void foreignLogIsSetAside()
    {
        QFETCH(QString, situation);
        QFETCH(bool, setAside);
        QTemporaryDir dir, other;
        QVERIFY(dir.isValid() && other.isValid());
        const QString db = dir.filePath(QStringLiteral("vantorell.db"));
        const QString wal = db + QStringLiteral("-wal");
        {
            Folder f(dir.path());
            addPeople(f.db, {{1, "a", {}}});
        }
        QVERIFY(!QFile::exists(wal));   // a clean close leaves no log
        const QString oldCopy = other.filePath(QStringLiteral("old.db"));
        QVERIFY(QFile::copy(db, oldCopy));
        for (int id : {2, 3}) {   // two more sessions: the database moves on
            Folder f(dir.path());
            addPeople(f.db, {{id, QStringLiteral("n%1").arg(id), {}}});
        }

        // A user's program dies while writing, leaving its log behind.
        const QString crashed = situation == QLatin1String("foreign") ? other.path() : dir.path();
        if (situation == QLatin1String("foreign")) {
            Folder f(other.path());
            addPeople(f.db, {{1, "b", {}}});
        }
        QProcess writer;
        QVERIFY(start(writer, crashed, QStringLiteral("write")));
        QVERIFY2(waitFor(writer, 100099), writer.readAllStandardError().constData());
        kill(writer);
        const QString crashedLog = QDir(crashed).filePath(QStringLiteral("vantorell.db-wal"));
        QVERIFY(fileSize(crashedLog) > 0);
        if (situation == QLatin1String("foreign")) {
            QVERIFY(QFile::copy(crashedLog, wal));
        } else if (situation == QLatin1String("older")) {
            QVERIFY(QFile::remove(db));
            QVERIFY(QFile::copy(oldCopy, db));
        }
        const QByteArray log = [&] {
            QFile f(wal);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        if (setAside)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("was set aside")));
        Folder f(dir.path());
        const QStringList rows = ids(f.db);
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("vantorell.db-wal.set-aside-*")}, QDir::Files);
        if (!setAside) {
            QVERIFY(aside.isEmpty());
            QVERIFY(rows.size() >= 3 + 100);   // what the writer committed was recovered
            QCOMPARE(rows.mid(0, 4), (QStringList{"1", "2", "3", "100000"}));
            return;
        }
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.front()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QVERIFY(kept.readAll() == log);   // set aside as it was, for whoever wants to look
        QCOMPARE(rows, situation == QLatin1String("older") ? QStringList{"1"} : (QStringList{"1", "2", "3"}));
    }
};

VANTORELL_TEST(TestFolderFiles)
#include "tst_FolderFiles.moc"
