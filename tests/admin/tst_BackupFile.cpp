/*
 * Runs the backup component on real files in temporary folders and checks both sides of it: the
 * bytes of the archive, taken apart by the fixture's own walker, and the files, dates, marks and
 * error codes left after a backup or restore. Most tests write sources, back them up, sometimes
 * alter the archive or the sources, then restore into a second folder. Each test makes its own
 * component and folders, so no state passes from one to the next. Qt Test runs each private slot
 * as a test, once per row of the slot with the same name and the ending _data.
 */
#include "admin/ArchiveFormat.h"
#include "admin/ArchiveMark.h"
#include "admin/BackupFile.h"
#include "tests/admin/BackupFixture.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <functional>
#include <unistd.h>

using namespace BackupFixture;

// The archive component: the byte layout it writes, what it restores by
// mode and across volumes, and how it meets damaged archives and files that
// change under it.
class TestBackupFile : public QObject
{
    Q_OBJECT

    struct Errors {
        // Codes in the order they were reported. Tests compare the whole list, so an error
        // reported twice fails as surely as a wrong one.
        QList<int> codes;
        void attach(TBackupFile &b)
        {
            // The handler holds a pointer to this object, so the object has to outlive the calls
            // that may report to it. One object can be attached to several components and then
            // gathers the codes of them all.
            b.OnError = [this](TBackupFile *, int code, const QString &) { codes << code; };
        }
    };

    // A backup of these files (full paths) into archive.
    static bool backup(TBackupFile &b, const QStringList &files, const QString &archive)
    {
        return b.Backup(files, archive);
    }

    // The restore result: 1 done, 0 failed or cancelled, -1 raised.
    static int restore(TBackupFile &b, const QString &archive, const QString &path)
    {
        // Only the component's own exception becomes -1; any other leaves the helper and fails the
        // test.
        try {
            return b.Restore(archive, path) ? 1 : 0;
        } catch (const EBackupFile &) {
            return -1;
        }
    }

    // Files of a folder other than the ones given (leftover temporary files).
    static QStringList strays(const QString &folder, const QStringList &expected)
    {
        // Hidden files are listed as well, so a temporary file with a leading dot is found.
        // Subfolders are not looked into.
        QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        for (const QString &e : expected)
            found.removeAll(e);
        return found;
    }

private Q_SLOTS:
    void dosDateTime_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<quint32>("packed");
        // From the top bits down: year less 1980, month, day, hour, minute, and the seconds
        // halved. 2026 gives 46 and second 46 gives 23.
        QTest::newRow("an afternoon") << QDateTime(QDate(2026, 12, 13), QTime(14, 30, 46))
                                      << quint32((46u << 25) | (12u << 21) | (13u << 16) | (14u << 11) | (30u << 5) | 23u);
        // Two seconds share one value: 59 / 2 is 29, which reads back as 58.
        QTest::newRow("odd second") << QDateTime(QDate(1999, 1, 31), QTime(23, 59, 59))
                                    << quint32((19u << 25) | (1u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u);
        // A date the format cannot hold becomes its earliest one, 1 January 1980 at midnight:
        // month 1, day 1 and zeros elsewhere.
        QTest::newRow("before 1980") << QDateTime(QDate(1975, 6, 1), QTime(8, 0)) << quint32((1u << 21) | (1u << 16));
    }
    void dosDateTime()
    {
        QFETCH(QDateTime, time);
        QFETCH(quint32, packed);
        QCOMPARE(quint32(ArchiveFormat::dosDateTime(time)), packed);
        // Halving both sides hides the lost odd second, 59 against 58. The row before 1980 is left
        // out because its date cannot come back.
        if (time.date().year() >= 1980)
            QCOMPARE(ArchiveFormat::fromDosDateTime(qint32(packed)).toSecsSinceEpoch() / 2, time.toSecsSinceEpoch() / 2);
    }

    // Archives without files: the header, the details entry when kept, the end.
    void archivesWithoutFiles_data()
    {
        QTest::addColumn<bool>("details");
        QTest::addColumn<QString>("title");
        QTest::newRow("nothing") << false << QString();
        QTest::newRow("title only") << false << QStringLiteral("Acme Ltd 13/12/2026");
        QTest::newRow("details kept") << true << QString();
    }
    void archivesWithoutFiles()
    {
        QFETCH(bool, details);
        QFETCH(QString, title);
        const TempFolders folders;
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("empty.bck"));
        TBackupFile b;
        Errors errors;
        errors.attach(b);
        b.setSaveFileID(details);
        b.setBackupTitle(title);
        // The mask matches no file, and a backup of nothing still succeeds with a complete
        // archive.
        QVERIFY(backup(b, {dir.filePath(QStringLiteral("none*.dat"))}, archive));

        // The title's length counts UTF-8 bytes, not characters. The two zeros after the title are
        // the total size and the file count.
        QByteArray expected = i32(qint32(title.toUtf8().size())) + title.toUtf8() + i32(0) + i32(0);
        const QByteArray bytes = read(archive);
        if (details) {
            // The nine is the length of the name. An empty details text has no blocks, so the zero
            // that ends the segment follows the tag at once.
            expected += i32(9) + "FILE:LIST";
            const qsizetype dateAt = expected.size();
            expected += i32(0) + QByteArray("EC2\0", 4) + i32(0);
            // The date-time is the temporary file's: taken as written.
            QVERIFY(bytes.size() > dateAt + 4);
            // Copying these four bytes from the archive takes the date out of the comparison and
            // leaves each other byte to be checked.
            expected.replace(dateAt, 4, bytes.mid(dateAt, 4));
        }
        expected += i32(0);
        QCOMPARE(bytes, expected);
        // The details entry is not counted as a file, and being empty it adds nothing to the total
        // size either.
        QCOMPARE(b.FileCount(), 0);
        QCOMPARE(b.TotalSize(), 0);
        QCOMPARE(b.CompressionRate(), 0);
        QVERIFY(errors.codes.isEmpty());
        QVERIFY(strays(folders.tempDir(), {}).isEmpty());   // the details file is gone
    }

    // How a file is cut into blocks, at each level.
    void blocks_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("level");
        QTest::addColumn<QList<int>>("lengths");   // the block lengths; 1 = any compressed length
        QTest::newRow("empty file") << QByteArray() << int(clFastest) << QList<int>{};
        QTest::newRow("one byte") << QByteArray("x") << int(clFastest) << QList<int>{1};
        QTest::newRow("exactly one block") << text(16384) << int(clDefault) << QList<int>{1};
        QTest::newRow("one byte more") << text(16385) << int(clMax) << QList<int>{1, 1};
        // As a stream the full block would need 16384 + 11 bytes, more than a block may hold, so
        // it goes in as it is, with a negative length.
        QTest::newRow("noise is stored") << noise(16384) << int(clFastest) << QList<int>{-16384};
        // A short block that does not deflate still fits as a stream (5 + 2 + 4 bytes more).
        QTest::newRow("noise, short last block") << noise(20000) << int(clFastest) << QList<int>{-16384, 3616 + 11};
        // Level none still writes a stream where it fits: the last 100 bytes take 100 + 11 = 111.
        QTest::newRow("level none: full blocks stored") << text(16384 + 100) << int(clNone) << QList<int>{-16384, 111};
        // The two sides of the limit: 16373 + 11 is 16384 and just fits, while 16374 + 11 is one
        // too many and the block is stored.
        QTest::newRow("level none: 16373 bytes fit") << text(16373) << int(clNone) << QList<int>{16384};
        QTest::newRow("level none: 16374 bytes do not") << text(16374) << int(clNone) << QList<int>{-16374};
    }
    void blocks()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, level);
        QFETCH(QList<int>, lengths);
        const TempFolders folders;
        QTemporaryDir dir;
        // Upper case and a letter outside ASCII, so a name that was folded or converted on its way
        // into the archive would show.
        const QString file = dir.filePath(QStringLiteral("Ledger Ü.DAT"));
        QVERIFY(write(file, content));
        TBackupFile b;
        b.setCompressionLevel(TCompressionLevel(level));
        b.setSaveFileID(true);
        const QString archive = dir.filePath(QStringLiteral("x.bck"));
        QVERIFY(backup(b, {file}, archive));

        const Walk w = walk(read(archive));
        QVERIFY(w.ok);
        // The header counts the one source file, while the walker finds two entries because the
        // details text is one as well.
        QCOMPARE(w.count, 1);
        QCOMPARE(w.entries.size(), size_t(2));
        // The details text first: the stored name with its case, TAB, date, "=", size, CR LF.
        const QByteArray line = w.entries[0].data();
        QCOMPARE(w.entries[0].name, QByteArray("FILE:LIST"));
        QVERIFY2(line.startsWith(file.toUtf8() + '\t') && line.endsWith('=' + QByteArray::number(content.size()) + "\r\n"),
                 line.constData());
        // Unlike the count, the total does include the details text: both lengths add up.
        QCOMPARE(w.total, qint32(content.size() + line.size()));

        const Entry &e = w.entries[1];
        QCOMPARE(e.name, file.toUtf8());
        // The details line gives the date as a decimal number, cut out here between the TAB and
        // the "=", and it must be the very number in the file's entry.
        QCOMPARE(QByteArray::number(e.dosTime), line.mid(line.indexOf('\t') + 1, line.indexOf('=') - line.indexOf('\t') - 1));
        QCOMPARE(int(e.blocks.size()), int(lengths.size()));
        for (int i = 0; i < lengths.size(); ++i) {
            // How well zlib packs a text is not fixed by the format, so for these blocks only the
            // sign is checked. A positive length means the block was compressed.
            if (lengths[i] == 1)
                QVERIFY2(e.blocks[size_t(i)].length > 0, qPrintable(QString::number(i)));
            else
                QCOMPARE(e.blocks[size_t(i)].length, lengths[i]);
            // Each block but the last holds 16384 source bytes and the last holds the rest: for
            // 20000 bytes the second has 20000 - 16384 = 3616.
            const qsizetype expectedSource = i + 1 < lengths.size() ? 16384 : content.size() - 16384 * i;
            QCOMPARE(e.blocks[size_t(i)].source.size(), expectedSource);
        }
        QCOMPARE(e.data(), content);
        // The details entry is left out of the files done as well.
        QCOMPARE(b.FilesDone(), 1);
    }

    // Whatever is archived comes back byte for byte, with its date.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("level");
        QTest::newRow("empty") << QStringLiteral("empty.dat") << QByteArray() << int(clFastest);
        QTest::newRow("one byte") << QStringLiteral("one.dat") << QByteArray("\0", 1) << int(clNone);
        QTest::newRow("multiple of 16384") << QStringLiteral("Mixed.DAT") << text(3 * 16384) << int(clMax);
        QTest::newRow("noise and text") << QStringLiteral("mixed.bin") << (noise(20000) + text(30000)) << int(clDefault);
        QTest::newRow("non-ASCII name") << QStringLiteral("Grüße € 日本.txt") << text(1000) << int(clFastest);
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, level);
        const TempFolders folders;
        QTemporaryDir dir, target;
        const QString file = dir.filePath(QStringLiteral("data/") + name);
        // The second is even on purpose: the archive keeps dates in steps of two seconds, and the
        // restored date is compared exactly further down.
        const QDateTime when(QDate(2024, 2, 29), QTime(10, 11, 12));
        QVERIFY(write(file, content, when));
        TBackupFile b;
        b.setCompressionLevel(TCompressionLevel(level));
        b.setSaveFileID(true);   // the details entry is never restored as a file
        const QString archive = dir.filePath(QStringLiteral("a.bck"));
        QVERIFY(backup(b, {file}, archive));
        // Entry 0 is the details text, so the file itself is entry 1, under its full path in
        // UTF-8.
        QCOMPARE(walk(read(archive)).entries.at(1).name, file.toUtf8());

        Errors errors;
        errors.attach(b);
        QCOMPARE(restore(b, archive, target.path()), 1);
        // Without the full-path setting the file lands directly in the target folder under its
        // bare name.
        QCOMPARE(read(target.filePath(name)), content);
        QCOMPARE(QFileInfo(target.filePath(name)).lastModified(), when);
        QCOMPARE(b.FilesDone(), 1);
        // A new file gets the modes any new file gets here (others of the
        // firm may read it); a file replaced keeps its own.
        QVERIFY(write(target.filePath(QStringLiteral("plain")), "x"));
        QCOMPARE(QFileInfo(target.filePath(name)).permissions(), QFileInfo(target.filePath(QStringLiteral("plain"))).permissions());
        // Removed again, or the check for stray files at the end would find it.
        QVERIFY(QFile::remove(target.filePath(QStringLiteral("plain"))));
        // Qt reports the caller's own rights as the User flags beside those of the owner, so both
        // sets are needed for the comparison to hold.
        const auto kept = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                          | QFileDevice::WriteUser | QFileDevice::ReadGroup;
        QVERIFY(QFile::setPermissions(target.filePath(name), kept));
        // This restore meets a file that is already there, so it takes the replacing path and not
        // the one for a new file.
        QCOMPARE(restore(b, archive, target.path()), 1);
        QCOMPARE(QFileInfo(target.filePath(name)).permissions(), kept);
        // Full path rebuilt below the target.
        b.setRestoreFullPath(true);
        QCOMPARE(restore(b, archive, target.path()), 1);
        // The source path is absolute and brings its own leading slash, so it is simply put after
        // the target's path.
        QCOMPARE(read(target.path() + file), content);
        QVERIFY(errors.codes.isEmpty());
        QCOMPARE(strays(target.path(), {name}), QStringList());
    }

    // Blocks compressed on several threads make the same archive.
    void threadsChangeNoByte()
    {
        const TempFolders folders;
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << dir.filePath(QStringLiteral("f%1").arg(i));
            // Text and noise in each file give compressed and stored blocks by turns, and the
            // differing sizes and seeds would show blocks that changed places.
            QVERIFY(write(files.last(), text(70000 + i * 9000, i) + noise(30000, quint32(i))));
        }
        QByteArray archives[2];
        for (int threads : {1, 4}) {
            TBackupFile b;
            b.setThreads(threads);
            // Small volumes put the breaks in the middle of files, where the place of a break
            // depends on the compressed lengths of the blocks before it.
            b.setMaxSize(60000);
            // The handler leaves the flag as it came, and the backup goes on to the next volume.
            b.OnNeedDisk = [](TBackupFile *, quint16, bool &) {};
            const QString archive = dir.filePath(QStringLiteral("t%1.bck").arg(threads));
            QVERIFY(backup(b, files, archive));
            int count = 0;
            // The namespace is spelled out because this class has a slot called volumes, which
            // hides the helper. The comparison with 4 serves as the index: 0 for one thread, 1 for
            // four.
            archives[threads == 4] = BackupFixture::volumes(archive, &count);
            // Makes sure the sizes chosen really lead to several volumes; with a single one the
            // test would say little.
            QVERIFY(count >= 3);
        }
        QCOMPARE(archives[1], archives[0]);
    }

    // Volumes: each ends with the terminator and the volume change, the next
    // continues the file; a restore asks for each and writes by mode.
    void volumes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("restored");   // of "abc": a exists older, b exists newer, c missing
        QTest::newRow("all") << int(rmAll) << QStringLiteral("abc");
        // In this row the files already there stay, older or not, and only the missing c is
        // written.
        QTest::newRow("no overwrite") << int(rmNoOverwrite) << QStringLiteral("c");
        // The older a is replaced, the newer b stays, and the missing c is written too.
        QTest::newRow("newer") << int(rmNewer) << QStringLiteral("ac");
        QTest::newRow("existing") << int(rmExisting) << QStringLiteral("ab");
        // Both conditions at once: the file must exist and be older than the archived one, which
        // leaves a alone.
        QTest::newRow("existing newer") << int(rmExistingNewer) << QStringLiteral("a");
    }
    void volumes()
    {
        QFETCH(int, mode);
        QFETCH(QString, restored);
        const TempFolders folders;
        QTemporaryDir dir, target;
        const QDateTime stamp(QDate(2025, 5, 5), QTime(12, 0));
        // Noise keeps its size in the archive, so the volume breaks can be foretold: 60000 bytes
        // are three full blocks and one of 10848. The five bytes of c begin a fourth volume all
        // the same.
        const QByteArray contents[3] = {noise(60000, 7), noise(30000, 8), text(5)};
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << dir.filePath(QStringLiteral("src/%1.dat").arg(QChar(u'a' + i)));
            QVERIFY(write(files.last(), contents[i], stamp));
        }
        TBackupFile b;
        b.setMaxSize(40000);
        QList<int> asked;
        b.OnNeedDisk = [&](TBackupFile *, quint16 disk, bool &) { asked << disk; };
        const QString archive = dir.filePath(QStringLiteral("acme.bck"));
        QVERIFY(backup(b, files, archive));
        // Two blocks fit a volume; the entry of b starts in volume 2 past the
        // limit, whose segment is empty there, and so does c's in volume 3.
        QCOMPARE(asked, (QList<int>{2, 3, 4}));
        const QByteArray first = read(archive);
        // The zero closes the segment in this volume, 12 is the length of the name after it, and
        // the name carries the number of the next volume in three digits.
        QVERIFY(first.endsWith(i32(0) + i32(12) + "NEXT:DISK002"));
        // A later volume has no header and no file name. It begins with the tag of the segment
        // that goes on.
        QVERIFY(read(dir.filePath(QStringLiteral("acme.002"))).startsWith(QByteArray("EC2\0", 4)));
        // The tag followed at once by the zero is the empty segment of b, whose blocks all lie in
        // volume 3.
        QVERIFY(read(dir.filePath(QStringLiteral("acme.002"))).endsWith(QByteArray("EC2\0", 4) + i32(0) + i32(12) + "NEXT:DISK003"));
        QVERIFY(read(dir.filePath(QStringLiteral("acme.004"))).startsWith(QByteArray("EC2\0", 4)));
        int count = 0;
        const Walk w = walk(BackupFixture::volumes(archive, &count));
        QCOMPARE(count, 4);
        QVERIFY(w.ok);
        QCOMPARE(w.volumeChanges, (QList<QByteArray>{"NEXT:DISK002", "NEXT:DISK003", "NEXT:DISK004"}));

        const QByteArray old = "the older copy", newer = "the newer copy";
        // A day to either side of the archived date puts the two copies clearly before and after
        // it, whatever the two-second steps do.
        QVERIFY(write(target.filePath(QStringLiteral("a.dat")), old, stamp.addDays(-1)));
        QVERIFY(write(target.filePath(QStringLiteral("b.dat")), newer, stamp.addDays(1)));
        asked.clear();
        b.setRestoreMode(TRestoreMode(mode));
        QCOMPARE(restore(b, archive, target.path()), 1);
        // Each mode asks for all the volumes, even where only a is written: skipped files still
        // have to be read past to reach the end.
        QCOMPARE(asked, (QList<int>{2, 3, 4}));
        // What each place must hold when the mode leaves it alone; the last is the text read gives
        // for an absent file.
        const QByteArray kept[3] = {old, newer, "<missing>"};
        for (int i = 0; i < 3; ++i) {
            const QChar c(u'a' + i);
            const QByteArray now = read(target.filePath(QStringLiteral("%1.dat").arg(c)));
            QCOMPARE(now, restored.contains(c) ? contents[i] : kept[i]);
        }
        // Files done counts those written and the file count comes from the header, so a skipped
        // file makes the two differ.
        QCOMPARE(b.FilesDone(), int(restored.size()));
        QCOMPARE(b.FileCount(), 3);
    }

    // Damaged archives: the right error, the existing file untouched, no
    // temporary file left behind.
    void damagedArchives_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("error");   // -1: raised while the header was read
        // Code 5 stands in these rows for a broken structure: a wrong tag, a bad length or name,
        // or a volume change out of order.
        for (const char *d : {"tag", "name length huge", "name length negative"})
            QTest::newRow(d) << QString::fromLatin1(d) << 5;
        for (const char *d : {"block huge", "block -huge", "block INT_MIN", "block 16385", "block -16385",
                              "stored block past the end", "unsafe name ..", "control character in name",
                              "next disk 2 digits", "next disk letters", "next disk skips one", "next disk first"})
            QTest::newRow(d) << QString::fromLatin1(d) << 5;
        // Code 6 is expected where the lengths are within bounds but a block's compressed bytes do
        // not inflate as they should.
        for (const char *d : {"flipped compressed byte", "block one byte longer", "inflates past 16384"})
            QTest::newRow(d) << QString::fromLatin1(d) << 6;
        QTest::newRow("title length negative") << QStringLiteral("title length negative") << -1;
        QTest::newRow("title length past the end") << QStringLiteral("title length past the end") << -1;
    }
    void damagedArchives()
    {
        QFETCH(QString, damage);
        QFETCH(int, error);
        const TempFolders folders;
        QTemporaryDir dir, target;
        const QString file = dir.filePath(QStringLiteral("ledger.dat"));
        // One block of each kind at a known place: the first compressed, the second stored in
        // full, the third short. The damages below rely on this order.
        const QByteArray content = text(16384) + noise(16384) + text(5000, 3);
        QVERIFY(write(file, content));
        TBackupFile b;
        const QString archive = dir.filePath(QStringLiteral("d.bck"));
        QVERIFY(backup(b, {file}, archive));
        QByteArray a = read(archive);
        // Header 12 bytes; name length, name, date; tag; first block.
        const qsizetype entry = 12, tag = entry + 4 + file.toUtf8().size() + 4, block1 = tag + 4;
        // The first block's length depends on zlib, so it is read from the archive and not
        // assumed.
        const qint32 n1 = readI32(a, block1);
        QVERIFY(n1 > 0);
        const qsizetype block2 = block1 + 4 + n1;
        // Proves that the offsets are right before anything is damaged: a full block of noise must
        // stand here.
        QCOMPARE(readI32(a, block2), -16384);
        auto setName = [&](const QByteArray &name) {
            // The new name has its own length, so later bytes move. The offsets worked out above
            // no longer hold after this, which is fine as each row does one damage.
            a.replace(entry, 4 + file.toUtf8().size(), i32(qint32(name.size())) + name);
        };
        auto twoVolumes = [&](const QByteArray &change) {
            // Room for about one full block, which forces a break inside the file.
            b.setMaxSize(16484 + 200);
            b.OnNeedDisk = [](TBackupFile *, quint16, bool &) {};
            QVERIFY(backup(b, {file}, archive));
            a = read(archive);
            QVERIFY(a.endsWith("NEXT:DISK002"));
            // Four bytes of length and the twelve of the name come off, and a volume change with
            // the wanted name takes their place.
            a.chop(16);
            a += i32(qint32(change.size())) + change;
        };
        if (damage == "tag")
            a[tag + 2] = 'X';
        else if (damage == "name length huge")
            a.replace(entry, 4, i32(INT_MAX));
        else if (damage == "name length negative")
            a.replace(entry, 4, i32(-5));
        else if (damage == "block huge")
            a.replace(block1, 4, i32(INT_MAX));
        else if (damage == "block -huge")
            a.replace(block1, 4, i32(-INT_MAX));
        else if (damage == "block INT_MIN")
            a.replace(block1, 4, i32(INT_MIN));
        else if (damage == "block 16385")
            a.replace(block1, 4, i32(16385));
        else if (damage == "block -16385")
            a.replace(block2, 4, i32(-16385));
        else if (damage == "stored block past the end")
            a.truncate(block2 + 4 + 100);
        else if (damage == "unsafe name ..")
            setName(QByteArray("/x/../../ledger.dat"));
        else if (damage == "control character in name")
            setName(QByteArray("/x/led\x01ger.dat"));
        else if (damage == "next disk 2 digits")
            twoVolumes("NEXT:DISK02");
        else if (damage == "next disk letters")
            twoVolumes("NEXT:DISKabc");
        else if (damage == "next disk skips one")
            twoVolumes("NEXT:DISK003");
        else if (damage == "next disk first")
            a.replace(entry, a.size() - entry, i32(12) + "NEXT:DISK002" + i32(0));
        else if (damage == "flipped compressed byte")
            a[block1 + 4 + n1 / 2] = char(a[block1 + 4 + n1 / 2] ^ 0x5a);
        else if (damage == "block one byte longer")
            a.replace(block1, 4, i32(n1 + 1));
        else if (damage == "inflates past 16384") {
            // The stream is a proper one and very short, so its length passes. Only on inflating
            // does it prove one byte too large for a block.
            QByteArray z(compressBound(16385), '\0');
            uLongf len = uLongf(z.size());
            const QByteArray zeros(16385, '\0');
            QCOMPARE(compress2(reinterpret_cast<Bytef *>(z.data()), &len, reinterpret_cast<const Bytef *>(zeros.data()),
                               uLong(zeros.size()), 9),
                     Z_OK);
            // The length and the whole first block are exchanged together, so the next block's
            // length still stands right behind and nothing else is wrong.
            a.replace(block1, 4 + n1, i32(qint32(len)) + z.left(qsizetype(len)));
        } else if (damage == "title length negative")
            a.replace(0, 4, i32(-1));
        else if (damage == "title length past the end")
            a.replace(0, 4, i32(INT_MAX));
        QVERIFY(write(archive, a));

        const QByteArray precious = "the good copy that must stay";
        // Named like the archived file, so a restore that replaced it before it had checked
        // everything would be seen.
        QVERIFY(write(target.filePath(QStringLiteral("ledger.dat")), precious));
        Errors errors;
        errors.attach(b);
        const int result = restore(b, archive, target.path());
        // Damage in the header raises, and only the result is looked at. Further in, the restore
        // returns false after reporting exactly one error.
        if (error < 0) {
            QCOMPARE(result, -1);
        } else {
            QCOMPARE(result, 0);
            QCOMPARE(errors.codes, QList<int>{error});
        }
        QCOMPARE(read(target.filePath(QStringLiteral("ledger.dat"))), precious);
        QCOMPARE(strays(target.path(), {QStringLiteral("ledger.dat")}), QStringList());
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/../ledger.dat")));
        // A failed restore must leave the component ready for the next call.
        QCOMPARE(b.Busy(), false);
    }

    // An archive cut anywhere restores nothing and harms nothing.
    void truncatedAnywhere()
    {
        const TempFolders folders;
        QTemporaryDir dir, target;
        const QString file = dir.filePath(QStringLiteral("ledger.dat"));
        // Compressed and stored blocks both occur, so cuts fall inside each kind.
        QVERIFY(write(file, text(20000) + noise(17000)));
        TBackupFile b;
        b.setSaveFileID(true);
        const QString archive = dir.filePath(QStringLiteral("t.bck"));
        QVERIFY(backup(b, {file}, archive));
        const QByteArray whole = read(archive);
        const QByteArray precious = "keep me";
        QVERIFY(write(target.filePath(QStringLiteral("ledger.dat")), precious));
        Errors errors;
        errors.attach(b);
        const QString cut = dir.filePath(QStringLiteral("cut.bck"));
        // Each byte is tried near both ends, where the header, names and end marker lie, and each
        // 331st in between. The whole length is left out since that archive is complete. With only
        // the end marker's four bytes cut off, the file's data is all there, and still the old
        // copy must stay.
        for (qsizetype at = 0; at < whole.size(); at += (at < 200 || at > whole.size() - 200) ? 1 : 331) {
            QVERIFY(write(cut, whole.left(at)));
            // The codes are gathered by one object over all cuts, so each round starts with an
            // empty list.
            errors.codes.clear();
            const int result = restore(b, cut, target.path());
            // A cut inside the header may raise; any other gives a failed restore with error 5 and
            // nothing besides.
            QVERIFY2(result == -1 || (result == 0 && errors.codes == QList<int>{5}), qPrintable(QString::number(at)));
            QVERIFY2(read(target.filePath(QStringLiteral("ledger.dat"))) == precious, qPrintable(QString::number(at)));
        }
        QCOMPARE(strays(target.path(), {QStringLiteral("ledger.dat")}), QStringList());
    }

    // A missing volume is asked for again until the user gives up.
    void missingVolume()
    {
        const TempFolders folders;
        QTemporaryDir dir, target;
        const QString file = dir.filePath(QStringLiteral("big.dat"));
        QVERIFY(write(file, noise(50000)));
        TBackupFile b;
        b.setMaxSize(30000);
        b.OnNeedDisk = [](TBackupFile *, quint16, bool &) {};
        const QString archive = dir.filePath(QStringLiteral("m.bck"));
        QVERIFY(backup(b, {file}, archive));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("m.002"))));
        QVERIFY(write(target.filePath(QStringLiteral("big.dat")), "old"));
        int asked = 0;
        // Put in place only after the backup, which needed a handler that agrees to each volume.
        b.OnNeedDisk = [&](TBackupFile *, quint16 disk, bool &go) {
            QCOMPARE(disk, quint16(2));
            // Agrees at the first and second question and refuses at the third, so the question is
            // seen to come again and then to end.
            go = ++asked < 3;
        };
        Errors errors;
        errors.attach(b);
        QCOMPARE(restore(b, archive, target.path()), 0);
        QCOMPARE(asked, 3);
        // Giving up is not an error: the restore returns false and reports no code.
        QVERIFY(errors.codes.isEmpty());
        QCOMPARE(read(target.filePath(QStringLiteral("big.dat"))), QByteArray("old"));
        QCOMPARE(strays(target.path(), {QStringLiteral("big.dat")}), QStringList());
    }

    // Source lines: "/s" recursion (deepest first, hidden folders left out),
    // a file matched twice archived once, the archive itself left out.
    void collectingFiles()
    {
        const TempFolders folders;
        QTemporaryDir dir;
        const QString root = dir.filePath(QStringLiteral("data"));
        for (const char *f : {"a.txt", "Z.dat", "sub/b.txt", "sub/deep/c.txt", ".hidden/h.txt", "sdata/x.txt",
                              "sdata/inner/y.txt"})
            QVERIFY(write(root + u'/' + QLatin1String(f), "x"));
        const QString archive = root + QStringLiteral("/self.bck");
        // It lies in the folder being backed up and matches "*.*", so the archive would take
        // itself in if it were not left out.
        QVERIFY(write(archive, "old archive"));
        TBackupFile b;
        // The folder sdata begins like the switch "/s", yet the first line must be read as a plain
        // mask. It yields x.txt alone, and inner/y.txt comes later by way of the second line.
        QVERIFY(backup(b,
                       {root + QStringLiteral("/sdata/*.*"), root + QStringLiteral("/*.* /s and the rest is ignored"),
                        root + QStringLiteral("/a.txt")},
                       archive));
        // What is left after the root and its slash are taken off is the path as the expected list
        // writes it.
        QStringList names;
        for (const Entry &e : walk(read(archive)).entries)
            names << QString::fromUtf8(e.name).mid(root.size() + 1);
        // x.txt and a.txt are matched by two lines each and appear once, where they were first
        // found. In the root a.txt comes before Z.dat, so the order does not go by character
        // codes, where capitals come first.
        QCOMPARE(names, (QStringList{"sdata/x.txt", "sdata/inner/y.txt", "sub/deep/c.txt", "sub/b.txt", "a.txt", "Z.dat"}));
        QCOMPARE(b.FileCount(), 6);
    }

    // Incremental backups take the files written since they were archived;
    // marks are cleared only for files archived completely.
    void archiveMarks()
    {
        const TempFolders folders;
        QTemporaryDir dir;
        QStringList files;
        for (int i = 0; i < 3; ++i) {
            files << dir.filePath(QStringLiteral("f%1.dat").arg(i));
            QVERIFY(write(files.last(), noise(40000, quint32(i))));
        }
        const QString archive = dir.filePath(QStringLiteral("i.bck"));
        TBackupFile b;
        b.setBackupMode(bmIncremental);
        // Choosing the incremental mode turns this setting on by itself.
        QVERIFY(b.SetArchiveFlag());
        b.setBackupMode(bmAll);
        QVERIFY(b.SetArchiveFlag());   // switching back leaves it
        // Cancelled in the second file: only the first is marked archived.
        b.OnProgress = [&](TBackupFile *, const QString &name, int, bool &go) {
            // The name passed is that of the file being archived, so the first file is complete by
            // the time the backup is cancelled.
            if (name == files[1])
                go = false;
        };
        Errors errors;
        errors.attach(b);
        QVERIFY(!backup(b, files, archive));
        // Cancelling makes the backup return false but is not reported as an error.
        QVERIFY(errors.codes.isEmpty());
        QVERIFY(!walk(read(archive)).ok);   // no end marker
        QCOMPARE(QList<bool>({ArchiveMark::isSet(files[0]), ArchiveMark::isSet(files[1]), ArchiveMark::isSet(files[2])}),
                 QList<bool>({false, true, true}));

        b.OnProgress = {};
        b.setBackupMode(bmIncremental);
        QVERIFY(backup(b, files, archive));
        // The first file lost its mark in the cancelled run, so this archive has the other two
        // only. After a cancelled backup its content is in neither full set.
        QCOMPARE(walk(read(archive)).entries.size(), size_t(2));
        QVERIFY(!ArchiveMark::isSet(files[1]) && !ArchiveMark::isSet(files[2]));

        // Nothing marked: header, nothing, end.
        QVERIFY(backup(b, files, archive));
        QVERIFY(walk(read(archive)).ok);
        QCOMPARE(walk(read(archive)).entries.size(), size_t(0));

        // Written again: marked again; without SetArchiveFlag it stays marked.
        QVERIFY(write(files[2], "changed"));
        // Writing the file is enough to mark it; the test does not set a mark itself.
        QVERIFY(ArchiveMark::isSet(files[2]));
        b.setSetArchiveFlag(false);
        QVERIFY(backup(b, files, archive));
        // The mode alone decides what is taken: with the setting off the marked file is still
        // archived, but its mark is not cleared.
        QCOMPARE(walk(read(archive)).entries.size(), size_t(1));
        QVERIFY(ArchiveMark::isSet(files[2]));
    }

    // A listed file that is gone when its turn comes is left out, counted in
    // the header and named afterwards; the rest of the backup is whole.
    void vanishedFileIsLeftOut_data()
    {
        QTest::addColumn<bool>("beforeSizing");
        QTest::newRow("gone before the sizing pass") << true;
        QTest::newRow("gone after the sizing pass") << false;
    }
    void vanishedFileIsLeftOut()
    {
        QFETCH(bool, beforeSizing);
        const TempFolders folders;
        QTemporaryDir dir, target;
        const QStringList files{dir.filePath(QStringLiteral("a.dat")), dir.filePath(QStringLiteral("b.dat")),
                                dir.filePath(QStringLiteral("c.dat"))};
        for (int i = 0; i < 3; ++i)
            QVERIFY(write(files[i], text(20000, i)));
        TBackupFile b;
        b.OnProgress = [&](TBackupFile *, const QString &name, int percent, bool &) {
            // An empty name at 0 percent is the call made at the start, before the files are
            // sized. A call with the first file's name comes when sizing is done. Later calls find
            // the file already gone, and removing it again does nothing.
            if (beforeSizing ? (name.isEmpty() && percent == 0) : name == files[0])
                QFile::remove(files[1]);
        };
        Errors errors;
        errors.attach(b);
        const QString archive = dir.filePath(QStringLiteral("v.bck"));
        QVERIFY(backup(b, files, archive));
        QVERIFY(errors.codes.isEmpty());
        // Leaving a file out is a success with a note: the backup returns true without an error
        // code, and the caller learns of the gap here.
        QCOMPARE(b.MissingFiles(), QStringList{files[1]});
        QCOMPARE(b.FileCount(), 3);
        QCOMPARE(b.FilesDone(), 2);
        const Walk w = walk(read(archive));
        QVERIFY(w.ok);
        // The header still says three though two entries follow, so a reader must not wait for as
        // many files as the count promises.
        QCOMPARE(w.count, 3);
        QCOMPARE(w.entries.size(), size_t(2));
        QCOMPARE(w.entries[0].name, files[0].toUtf8());
        QCOMPARE(w.entries[1].name, files[2].toUtf8());
        QCOMPARE(restore(b, archive, target.path()), 1);
        QCOMPARE(read(target.filePath(QStringLiteral("c.dat"))), text(20000, 2));
        QVERIFY(!QFile::exists(target.filePath(QStringLiteral("b.dat"))));

        // The next backup starts with nothing missing.
        QVERIFY(write(files[1], text(10)));
        // The old handler would remove the file again as soon as this backup started.
        b.OnProgress = nullptr;
        QVERIFY(backup(b, files, archive));
        QVERIFY(b.MissingFiles().isEmpty());
    }

    // A file that shrinks or is too large for the format is reported, never
    // archived short.
    void filesThatChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("shrank") << QStringLiteral("shrank");
        QTest::newRow("2 GB") << QStringLiteral("2 GB");
    }
    void filesThatChange()
    {
        QFETCH(QString, change);
        const TempFolders folders;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("f.dat"));
        QVERIFY(write(file, text(200000)));
        // One byte more than a signed 32-bit number can hold. Extending the file this way need not
        // write the data, so the test stays quick.
        if (change == "2 GB")
            QVERIFY(::truncate(QFile::encodeName(file).constData(), 0x80000000LL) == 0);
        TBackupFile b;
        b.setSetArchiveFlag(true);
        b.OnProgress = [&](TBackupFile *, const QString &name, int, bool &) {
            // The size has been taken by the time the file's name comes up, so the reading ends
            // long before the 200000 bytes expected.
            if (change == "shrank" && name == file)
                QFile::resize(file, 100);
        };
        Errors errors;
        errors.attach(b);
        const QString archive = dir.filePath(QStringLiteral("c.bck"));
        QVERIFY(!backup(b, {file}, archive));
        QCOMPARE(errors.codes, QList<int>{1});
        const Walk w = walk(read(archive));
        // Without the end marker the archive cannot be mistaken for a complete one.
        QVERIFY(!w.ok);
        QCOMPARE(b.FilesDone(), 0);
        if (QFile::exists(file))
            QVERIFY(ArchiveMark::isSet(file));
    }

    // Progress: rounded half to even, within 0 to 100, ending at 100.
    void progress()
    {
        const TempFolders folders;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("eight.dat"));
        QVERIFY(write(file, noise(8 * 16384)));
        TBackupFile b;
        QList<int> seen;
        b.OnProgress = [&](TBackupFile *, const QString &, int percent, bool &) { seen << percent; };
        QVERIFY(backup(b, {file}, dir.filePath(QStringLiteral("p.bck"))));
        // Start, eight blocks (12.5 % each: 12, 25, 38, 50, 62, 75, 88, 100), end.
        QCOMPARE(seen, (QList<int>{0, 12, 25, 38, 50, 62, 75, 88, 100, 100}));
        // Stored 4 + 8 x (4 + 16384) bytes of 131072: 100.03 %, nothing saved.
        QCOMPARE(b.CompressionRate(), 0);

        // An archive with a header that claims nothing restores with progress in range.
        seen.clear();
        QByteArray a = read(dir.filePath(QStringLiteral("p.bck")));
        // With no title the total stands at byte 4. Set to zero, it leaves the restore nothing to
        // divide by when it works out a percentage.
        a.replace(4, 4, i32(0));
        QVERIFY(write(dir.filePath(QStringLiteral("p.bck")), a));
        QTemporaryDir target;
        QCOMPARE(restore(b, dir.filePath(QStringLiteral("p.bck")), target.path()), 1);
        // More bytes are restored than the header admits to, so the values have to be held within
        // the range.
        for (int p : seen)
            QVERIFY(p >= 0 && p <= 100);
        QCOMPARE(seen.last(), 100);
    }

    void archiveInfo()
    {
        const TempFolders folders;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("info.dat"));
        QVERIFY(write(file, text(5000), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6))));
        TBackupFile b;
        Errors errors;
        errors.attach(b);
        QStringList details{QStringLiteral("left as it was")};
        QString title = QStringLiteral("x");
        // An archive that is not there is no error: the list stays as it was, while the title and
        // total are emptied.
        b.GetArchiveInfo(dir.filePath(QStringLiteral("none.bck")), &details, title);
        QCOMPARE(details, QStringList{QStringLiteral("left as it was")});
        QVERIFY(title.isEmpty());
        QCOMPARE(b.TotalSize(), 0);

        b.setSaveFileID(true);
        b.setBackupTitle(QStringLiteral("Acme"));
        const QString archive = dir.filePath(QStringLiteral("i.bck"));
        QVERIFY(backup(b, {file}, archive));
        const qint32 total = b.TotalSize();
        TBackupFile reader;
        // The same object now listens to both components, so the later checks cover the reader as
        // well as the writer.
        errors.attach(reader);
        reader.GetArchiveInfo(archive, &details, title);
        QCOMPARE(title, QStringLiteral("Acme"));
        // Packed as in the date test: 46 for 2026, then 1, 2, 3 and 4, and second 6 halved to 3.
        const quint32 dos = (46u << 25) | (1u << 21) | (2u << 16) | (3u << 11) | (4u << 5) | 3u;
        QCOMPARE(details, QStringList{file + QStringLiteral("\t%1=5000").arg(qint32(dos))});
        QCOMPARE(reader.TotalSize(), total);
        QCOMPARE(reader.FileCount(), 1);
        QVERIFY(errors.codes.isEmpty());

        // A title of any length is read back as it was written, by the
        // summary and by a restore.
        const QString longTitle = QStringLiteral("Grüße ").repeated(1500);
        QVERIFY(longTitle.toUtf8().size() > 4096);
        b.setBackupTitle(longTitle);
        QVERIFY(backup(b, {file}, archive));
        reader.GetArchiveInfo(archive, &details, title);
        QCOMPARE(title, longTitle);
        QCOMPARE(reader.FileCount(), 1);
        QVERIFY(errors.codes.isEmpty());
        QTemporaryDir target;
        QCOMPARE(restore(reader, archive, target.path()), 1);
        QCOMPARE(read(target.filePath(QStringLiteral("info.dat"))), text(5000));

        // A listed name with a trailing blank: its details line holds the
        // stored name exactly as its entry does.
        const QString blank = file + u' ';
        QVERIFY(QFile::rename(file, blank));
        QVERIFY(backup(b, {file + u'*'}, archive));   // a mask finds it with its blank
        reader.GetArchiveInfo(archive, &details, title);
        QCOMPARE(details.size(), 1);
        QCOMPARE(details[0].section(u'\t', 0, 0).toUtf8(), walk(read(archive)).entries.at(1).name);
        // Both the details line and the entry hold the name without its trailing blank, although
        // the file on disk has one.
        QCOMPARE(details[0].section(u'\t', 0, 0), file);
        QVERIFY(QFile::rename(blank, file));
        b.setBackupTitle(QStringLiteral("Acme"));
        QVERIFY(backup(b, {file}, archive));

        // A header that breaks off: error 5, what was read is kept.
        QVERIFY(write(archive, read(archive).left(10)));
        // Ten bytes are the title's length, the four letters of "Acme" and half of the total, so
        // the title is whole when the header breaks off.
        reader.GetArchiveInfo(archive, &details, title);
        QCOMPARE(errors.codes, QList<int>{5});
        QCOMPARE(title, QStringLiteral("Acme"));
    }
};

// The .moc file included below belongs to the Q_OBJECT class declared in this source file; without
// it the class has no meta-object and the slots cannot be found.
VANTORELL_TEST(TestBackupFile)
#include "tst_BackupFile.moc"
