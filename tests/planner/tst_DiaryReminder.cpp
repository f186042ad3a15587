/*
 * Checks the texts of the diary reminder on fixed input: the short form of a description, a time
 * with its seconds and the whole message. Each row of shortDescription_data gives a description
 * and the exact text expected, and shortDescription compares the two. The tests with times look
 * only for the minutes and seconds, which leaves the form of the hour open. The tests share no
 * state and can run in any order.
 */
#include "PlannerTestSupport.h"
#include "planner/DiaryReminder.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QTimeZone>

// The texts of the diary reminder.
class TestDiaryReminder : public QObject
{
    Q_OBJECT

private:
    // A line of n characters: "0123456789" repeated.
    static QString line(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + i % 10);
        return s;
    }

private Q_SLOTS:
    void shortDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        const QString rest = QStringLiteral("second line\rthird line");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("70 characters stay") << line(70) << line(70);
        QTest::newRow("71 characters are cut") << line(71) << line(60) + "...";
        QTest::newRow("80 characters are cut") << line(80) << line(60) + "...";
        // Only the first break counts: it is at place 31 here and the second at place 43, yet all
        // 53 characters stay, while a first break at place 40 ends the text.
        QTest::newRow("first line of 30 keeps everything") << line(30) + "\r" + rest << line(30) + "\r" + rest;
        QTest::newRow("break at place 39 keeps everything") << line(38) + "\r" + rest << line(38) + "\r" + rest;
        QTest::newRow("break at place 40 ends the text") << line(39) + "\r" + rest << line(39) + "\r";
        QTest::newRow("first line of 50 with its break") << line(50) + "\r" + rest << line(50) + "\r";
        QTest::newRow("break at place 70 ends the text") << line(69) + "\r" + rest << line(69) + "\r";
        QTest::newRow("break at place 71 is cut") << line(70) + "\r" + rest << line(60) + "...";
        QTest::newRow("CR LF is kept whole") << line(50) + "\r\n" + rest << line(50) + "\r\n";
        QTest::newRow("LF alone is a break") << line(50) + "\n" + rest << line(50) + "\n";
        QTest::newRow("ampersand between blanks") << QStringLiteral("Tom & Jerry") << QStringLiteral("Tom && Jerry");
        QTest::newRow("ampersand inside a word") << QStringLiteral("R&D review") << QStringLiteral("R&D review");
        // The description has 4 + 66 = 70 characters and would stay as it is; doubling the
        // ampersand makes 71, so it is cut to 60 and the dots follow.
        QTest::newRow("doubled ampersands count in the length")
            << QStringLiteral("a & ") + line(66) << (QStringLiteral("a && ") + line(66)).left(60) + "...";
    }
    void shortDescription()
    {
        QFETCH(QString, description);
        QFETCH(QString, shown);
        QCOMPARE(DiaryReminder::ShortDescription(description), shown);
    }

    void longTimeHasSecondsAndNoZone()
    {
        const QString text = DiaryReminder::LongTimeText(QTime(14, 5, 7));
        QVERIFY2(text.contains(QStringLiteral("05")) && text.contains(QStringLiteral("07")), qPrintable(text));
        const QString zone = QTimeZone::systemTimeZone().abbreviation(QDateTime::currentDateTime());
        // An empty abbreviation has to pass first, because contains() is true for an empty string
        // and the check would then fail.
        QVERIFY2(zone.isEmpty() || !text.contains(zone), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("UTC")), qPrintable(text));
    }

    void messageText()
    {
        const QDateTime start(QDate(2024, 3, 14), QTime(9, 30, 15));
        AlarmAppointment appt = PlannerTest::appointment(QStringLiteral("A1"), start, 0, QStringLiteral("Budget & plan"));
        // The end shares neither minutes nor seconds with the start, so swapped times would fail
        // the checks below.
        appt.EndTime = QTime(10, 45, 20);
        const QString text = DiaryReminder::MessageText(appt);
        // Three filled lines and a blank one, each ended by a carriage return, give four breaks
        // and so five pieces, the last two empty.
        const QStringList lines = text.split(QChar(13));
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("Appointment:    Budget && plan"));
        QVERIFY(lines[1].startsWith(QStringLiteral("Start Time:  ")));
        QVERIFY2(lines[1].contains(QStringLiteral("30")) && lines[1].contains(QStringLiteral("15")), qPrintable(lines[1]));
        QVERIFY(lines[2].startsWith(QStringLiteral("End Time:    ")));
        QVERIFY2(lines[2].contains(QStringLiteral("45")) && lines[2].contains(QStringLiteral("20")), qPrintable(lines[2]));
        QCOMPARE(lines[3], QString());
        QCOMPARE(lines[4], QString());
    }
};

VANTORELL_TEST(TestDiaryReminder)
#include "tst_DiaryReminder.moc"
