#include "AlertTestSupport.h"
#include "core/AlertSound.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QDataStream>
#include <QFile>

// The alert sound: a wave file in the start-up directory, played before an
// alert shows; whatever is wrong with the file or the machine, the alert
// still shows.
class TestAlertSound : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AlertTest::QuietPlatformWarnings> m_quiet;

    // A short, valid 8 kHz mono 16-bit wave file.
    static void writeWave(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QDataStream out(&file);
        out.setByteOrder(QDataStream::LittleEndian);
        const quint32 samples = 800;
        const quint32 dataBytes = samples * 2;
        out.writeRawData("RIFF", 4);
        out << quint32(36 + dataBytes);
        out.writeRawData("WAVEfmt ", 8);
        out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
            << quint16(16);
        out.writeRawData("data", 4);
        out << dataBytes;
        for (quint32 i = 0; i < samples; ++i)
            out << qint16((i % 16) < 8 ? 3000 : -3000);
    }
    static void writeRaw(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    AlertSound::OutputCheck m_savedCheck;

private Q_SLOTS:
    void initTestCase() { m_quiet = std::make_unique<AlertTest::QuietPlatformWarnings>(); }
    void cleanupTestCase() { m_quiet.reset(); }
    void init()
    {
        AlertTest::parkCursor();
        m_savedCheck = AlertSound::SetOutputCheck({});
    }
    void cleanup()
    {
        AlertSound::SetOutputCheck(m_savedCheck);
        AlertTest::flushDeletes();
    }

    void missingFilePlaysNothingAndTheAlertShows()
    {
        TempFolders folders;
        AlertSound::SetOutputCheck([] { return true; });
        AlertSound sound;
        QCOMPARE(sound.ResolvedFileName(), folders.startupDir() + QStringLiteral("/notify.wav"));
        QVERIFY(!sound.Play());
        QCOMPARE(sound.PlayCount(), 0);

        TJvDesktopAlert alert;
        alert.Sound = &sound;
        alert.HeaderText = QStringLiteral("Tasks Reminder");
        alert.Execute();
        QVERIFY(alert.Showing());
        QCOMPARE(sound.PlayCount(), 0);
    }

    // The file is found without regard to letter case, and the sound is
    // started before the window shows.
    void playedBeforeTheAlertShows()
    {
        TempFolders folders;
        const QString file = folders.startupDir() + QStringLiteral("/Notify.WAV");
        writeWave(file);
        AlertSound::SetOutputCheck([] { return true; });
        AlertSound sound;
        QCOMPARE(sound.ResolvedFileName(), file);

        TJvDesktopAlert alert;
        alert.Sound = &sound;
        int playsWhenShown = -1;
        alert.OnShow = [&](TJvDesktopAlert *) { playsWhenShown = sound.PlayCount(); };
        alert.Execute();
        QVERIFY(alert.Showing());
        QCOMPARE(playsWhenShown, 1);
    }

    void noAudioOutputPlaysNothing()
    {
        TempFolders folders;
        writeWave(folders.startupDir() + QStringLiteral("/notify.wav"));
        AlertSound::SetOutputCheck([] { return false; });
        AlertSound sound;
        QVERIFY(!sound.Play());
        QCOMPARE(sound.PlayCount(), 0);
        TJvDesktopAlert alert;
        alert.Sound = &sound;
        alert.Execute();
        QVERIFY(alert.Showing());
    }

    // A file that is no wave at all, or an empty one, is started and simply
    // heard as nothing; neither the sound nor the alert fails.
    void brokenFileFailsNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a wave") << QByteArray("this is no RIFF data at all");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated header") << QByteArray("RIFF\x10\x00\x00\x00WAVEfmt ", 16);
    }
    void brokenFileFailsNothing()
    {
        QFETCH(QByteArray, bytes);
        TempFolders folders;
        writeRaw(folders.startupDir() + QStringLiteral("/notify.wav"), bytes);
        AlertSound::SetOutputCheck([] { return true; });
        AlertSound sound;
        TJvDesktopAlert alert;
        alert.Sound = &sound;
        alert.Execute();
        QVERIFY(alert.Showing());
        QCoreApplication::processEvents();   // let the effect find out about the file
        QVERIFY(sound.Play());
        QVERIFY(alert.Showing());
    }

    // An explicit file name wins over the start-up directory's; the
    // start-up directory is asked at the time of playing.
    void fileNameChoice()
    {
        TempFolders folders;
        AlertSound sound;
        const QString own = folders.tempDir() + QStringLiteral("/chime.wav");
        sound.SetFileName(own);
        QCOMPARE(sound.ResolvedFileName(), own);
        sound.SetFileName(QString());
        {
            TempFolders other;
            QCOMPARE(sound.ResolvedFileName(), other.startupDir() + QStringLiteral("/notify.wav"));
        }
        QCOMPARE(sound.ResolvedFileName(), folders.startupDir() + QStringLiteral("/notify.wav"));
    }

    // Whatever the machine has: a real check of the audio outputs never
    // fails the alert.
    void realDevicesNeverFailTheAlert()
    {
        TempFolders folders;
        writeWave(folders.startupDir() + QStringLiteral("/notify.wav"));
        AlertSound sound;
        TJvDesktopAlert alert;
        alert.Sound = &sound;
        alert.Execute();
        QVERIFY(alert.Showing());
        QVERIFY(sound.PlayCount() <= 1);
    }
};

VANTORELL_TEST(TestAlertSound)
#include "tst_AlertSound.moc"
