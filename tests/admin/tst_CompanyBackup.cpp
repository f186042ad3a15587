/*
 * Backs up a company folder's ledger into an archive and restores it, checking what comes back and
 * when a restore is refused. A Company opens its own session on a folder; createLedger and addRows
 * fill it, and ledger reads it back as a row count and a sum, so a lost or half-copied row shows
 * as a wrong number. Failures arrive through OnError, which appends codes to a list that the tests
 * clear between expected errors. A company must be closed before a restore over it can succeed.
 */
#include "admin/BackupFile.h"
#include "engine/Currency.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Session.h"
#include "engine/Table.h"
#include "tests/admin/BackupFixture.h"
#include "tests/support/OtherUserProcess.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace BackupFixture;

// A company folder backed up while its users work, and restored only when
// nobody has it open. Companies on a database server are backed up by the
// server's own tools (the program refuses them), so these run on folders.
class TestCompanyBackup : public QObject
{
    Q_OBJECT

    struct Company {
        // ++count gives each instance a new session name (CompanyBackup1, CompanyBackup2, ...), so
        // two Company objects can live at once in one process.
        explicit Company(const QString &folder)
            : session(QStringLiteral("CompanyBackup%1").arg(++count)), db(session, QStringLiteral("DB"))
        {
            session.setSessionType(engine::SessionType::Local);
            session.setLockRetryCount(1);
            session.setLockWaitTime(10);
            db.setDirectory(folder);
        }
        // Declared before db, which is built on it: members are destroyed in reverse order, so db
        // goes first.
        engine::Session session;
        engine::Database db;
        static inline int count = 0;
    };

    static void createLedger(engine::Database &db)
    {
        engine::Table t(db, QStringLiteral("Ledger"));
        engine::TableDef &d = t.definition();
        d.name = QStringLiteral("Ledger");
        d.fields.resize(2);
        d.fields[0].name = QStringLiteral("Pair");
        d.fields[0].type = engine::FieldType::Integer;
        d.fields[1].name = QStringLiteral("Amount");
        d.fields[1].type = engine::FieldType::Currency;
        t.createTable();
    }

    // Both ends are included and row i holds i ten-thousandths: 1 to 10 gives 10 rows summing to
    // 55, and 11 to 15 then makes 15 rows and 120.
    static void addRows(engine::Database &db, int from, int to)
    {
        engine::Table t(db, QStringLiteral("Ledger"));
        t.open();
        engine::TransactionGuard guard(db);
        for (int i = from; i <= to; ++i) {
            t.append();
            t.fieldByName(QStringLiteral("Pair")).setAsInteger(i);
            t.fieldByName(QStringLiteral("Amount")).setAsCurrency(engine::Currency::fromCount(i));
            t.post();
        }
        guard.commit();
    }

    // Rows and the sum of the amounts, in ten-thousandths.
    static std::pair<int, qint64> ledger(engine::Database &db)
    {
        engine::Table t(db, QStringLiteral("Ledger"));
        t.open();
        int rows = 0;
        qint64 sum = 0;
        for (t.first(); !t.eof(); t.next()) {
            ++rows;
            sum += t.fieldByName(QStringLiteral("Amount")).asCurrency().count();
        }
        return {rows, sum};
    }

    // A company of ten ledger rows backed up into an archive in `to`; its
    // path, or nothing when the backup failed. Errors go to `errors`.
    static QString backedUpCompany(TBackupFile &b, QList<int> &errors, const QString &folder, const QString &to)
    {
        {
            // The inner block ends this company's session before the backup runs.
            Company c(folder);
            createLedger(c.db);
            addRows(c.db, 1, 10);
        }
        // The handler stays on b after the return, so the caller's later restores add to the same
        // list, which must outlive them.
        b.OnError = [&errors](TBackupFile *, int code, const QString &) { errors << code; };
        const QString archive = QDir(to).filePath(QStringLiteral("acme.bck"));
        // A backup that returns true but has reported an error still counts as failed.
        const bool ok = b.Backup({QDir(folder).filePath(QStringLiteral("vantorell.db"))}, archive) && errors.isEmpty();
        return ok ? archive : QString();
    }

    static bool nextLine(QProcess &p, int *value)
    {
        // Gives up when nothing arrives for 20 seconds or the process has ended; *value is then
        // left alone. A line that is not a number reads as 0.
        while (!p.canReadLine()) {
            if (!p.waitForReadyRead(20000))
                return false;
        }
        *value = p.readLine().trimmed().toInt();
        return true;
    }

private Q_SLOTS:
    void backupWhileAnotherUserWrites()
    {
        const TempFolders folders;
        QTemporaryDir company, elsewhere, restored;
        {
            Company c(company.path());
            createLedger(c.db);
        }
        QVERIFY(write(company.filePath(QStringLiteral("Borvane.ini")), "[Company]\r\nName=Acme\r\n"));
        QProcess writer;
        writer.start(QStringLiteral(ADMIN_LEDGER_WRITER), {company.path()});
        int pairs = 0;
        QVERIFY2(nextLine(writer, &pairs), writer.readAllStandardError().constData());
        // SQLite keeps recent commits in the -wal file while the database is open, so a plain copy
        // of vantorell.db could lack them.
        QVERIFY(QFile::exists(company.filePath(QStringLiteral("vantorell.db-wal"))));

        TBackupFile b;
        b.setThreads(2);
        QList<int> errors;
        b.OnError = [&](TBackupFile *, int code, const QString &) { errors << code; };
        const QString archive = elsewhere.filePath(QStringLiteral("acme.bck"));
        QVERIFY(b.Backup({company.filePath(QStringLiteral("*.*"))}, archive));
        int later = 0;
        // A count above the first one shows that the writer went on committing pairs.
        QVERIFY2(nextLine(writer, &later) && later > pairs, "the other user did not go on writing");
        writer.kill();
        writer.waitForFinished();

        QStringList stored;
        for (const Entry &e : walk(read(archive)).entries)
            stored << QString::fromUtf8(e.name);
        // The pattern *.* also matches the database's side files, yet the archive must hold just
        // these two, under their full paths.
        QCOMPARE(stored, (QStringList{company.filePath(QStringLiteral("Borvane.ini")),
                                      company.filePath(QStringLiteral("vantorell.db"))}));

        QVERIFY(b.Restore(archive, restored.path()));
        QVERIFY(errors.isEmpty());
        Company copy(restored.path());
        const auto [rows, sum] = ledger(copy.db);
        // With 3 pairs reported before the backup, at least 6 rows must be there; pairs committed
        // before the copy was taken may add more.
        QVERIFY2(rows >= 2 * pairs, qPrintable(QString::number(rows)));
        // The two amounts of a pair cancel out, so a copy cut between them would show an odd count
        // or a sum other than 0.
        QCOMPARE(rows % 2, 0);
        QCOMPARE(sum, qint64(0));
    }

    // Restoring over a company that anyone has open is refused and changes
    // nothing; once everybody has closed it, the restore goes through.
    void restoreWaitsUntilTheCompanyIsClosed()
    {
        const TempFolders folders;
        QTemporaryDir company, elsewhere;
        TBackupFile b;
        QList<int> errors;
        const QString archive = backedUpCompany(b, errors, company.path(), elsewhere.path());
        QVERIFY(!archive.isEmpty());

        Company user(company.path());
        addRows(user.db, 11, 15);
        QVERIFY(TBackupFile::CompanyInUse(company.path()));
        QVERIFY(!b.Restore(archive, QString()));
        QCOMPARE(errors, QList<int>{1});
        // Rows 11 to 15 are newer than the archive, so a count of 10 here would mean that the
        // refused restore had written.
        QCOMPARE(ledger(user.db).first, 15);
        user.db.close();

        {
            OtherUserProcess other(QStringLiteral("sqlite"), company.path(), {QStringLiteral("hold"), QStringLiteral("Ledger")});
            QVERIFY2(other.holding(), qPrintable(other.errors()));
            QVERIFY(TBackupFile::CompanyInUse(company.path()));
            errors.clear();
            QVERIFY(!b.Restore(archive, QString()));
            QCOMPARE(errors, QList<int>{1});
        }
        QVERIFY(!TBackupFile::CompanyInUse(company.path()));
        errors.clear();
        QVERIFY(b.Restore(archive, QString()));
        QVERIFY(errors.isEmpty());
        // Ten rows and 1 + 2 + ... + 10 = 55: the five later rows are gone, and the same db object
        // opens the replaced file.
        QCOMPARE(ledger(user.db), (std::pair<int, qint64>{10, 55}));
    }

    // An archive damaged inside the company's database restores nothing over
    // the company: its file stays byte for byte as it was, and asking
    // whether anyone has it open does not touch it either.
    void damagedArchiveLeavesTheCompanyAsItWas_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("error");
        QTest::newRow("cut inside the database") << "cut" << 5;
        QTest::newRow("flipped compressed byte") << "flip" << 6;
    }
    void damagedArchiveLeavesTheCompanyAsItWas()
    {
        QFETCH(QString, damage);
        QFETCH(int, error);
        const TempFolders folders;
        QTemporaryDir company, elsewhere;
        TBackupFile b;
        QList<int> errors;
        const QString dbFile = company.filePath(QStringLiteral("vantorell.db"));
        const QString archive = backedUpCompany(b, errors, company.path(), elsewhere.path());
        QVERIFY(!archive.isEmpty());
        {
            // Five rows more than the archive holds, so that anything restored over the company
            // would show.
            Company c(company.path());
            addRows(c.db, 11, 15);
        }

        QByteArray a = read(archive);
        // Header 12 bytes; name length, name, date; tag; first block.
        const qsizetype block1 = 12 + 4 + dbFile.toUtf8().size() + 4 + 4;
        // A name of 30 bytes puts the first block's length at 12 + 4 + 30 + 4 + 4 = 54 and its
        // data from 58; the flip then hits byte 58 + n1 / 2, in the middle of the block.
        const qint32 n1 = readI32(a, block1);
        QVERIFY(n1 > 0);
        if (damage == "cut")
            a.truncate(a.size() - 40);
        else
            a[block1 + 4 + n1 / 2] = char(a[block1 + 4 + n1 / 2] ^ 0x5a);
        QVERIFY(write(archive, a));

        const QByteArray before = read(dbFile);
        // Hidden files are listed too, so a temporary file left behind would show.
        const QStringList filesBefore = QDir(company.path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(!TBackupFile::CompanyInUse(company.path()));
        QCOMPARE(read(dbFile), before);

        QVERIFY(!b.Restore(archive, QString()));
        QCOMPARE(errors, QList<int>{error});
        QVERIFY(read(dbFile) == before);
        QCOMPARE(QDir(company.path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
        // Opened last, as opening the database may add files beside it and upset the comparisons
        // above.
        Company c(company.path());
        QCOMPARE(ledger(c.db), (std::pair<int, qint64>{15, 120}));
    }
};

VANTORELL_TEST(TestCompanyBackup)
#include "tst_CompanyBackup.moc"
