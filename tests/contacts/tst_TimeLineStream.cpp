#include "contacts/CampaignPlan.h"
#include "tests/support/TestMain.h"
#include "widgets/TimeLineStream.h"

#include <QTest>

using namespace TimeLine;

namespace {

StreamFormats machine(const char *shortDate, char16_t decimalPoint)
{
    StreamFormats f;
    f.shortDate = QString::fromLatin1(shortDate);
    f.longTime = QStringLiteral("HH:mm:ss");
    f.decimalPoint = decimalPoint;
    return f;
}

// A day/month/two-digit-year machine with a point as decimal separator.
StreamFormats british()
{
    return machine("dd/MM/yy", u'.');
}

StreamFormats german()
{
    return machine("dd.MM.yyyy", u',');
}

engine::Currency money(const char *text)
{
    return *engine::Currency::parse(QString::fromLatin1(text));
}

// The step of the example: Launch, red on white text, 1 March 2006.
TJvTimeItem *addLaunch(TJvTimeItems &items)
{
    TJvTimeItem *item = items.Add();
    item->SetCaption(QStringLiteral("Launch"));
    item->SetColor(QColor(255, 0, 0));
    item->SetDate(fromDate(QDate(2006, 3, 1)));
    item->SetImageIndex(0);
    item->SetLevel(1);
    item->SetSelected(false);
    item->SetTextColor(Qt::white);
    item->SetComplete(40);
    item->SetTaskOwner(QStringLiteral("Sales"));
    item->SetTaskCost(money("120.5"));
    item->SetTaskCostE(money("98.75"));
    item->SetWidth(14);
    return item;
}

const QByteArray LaunchRecord("Launch\r255\r01/03/06\r0\r1\r0\r16777215\r40\rSales\r120.5\r98.75\r14\r");

}

class TestTimeLineStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The example of a stored step: twelve fields each closed by CR, "@@@"
    // and ESC for the missing note, and CR at the end of the stream.
    void launchStepByteForByte()
    {
        TJvTimeItems items;
        addLaunch(items);
        const QByteArray bytes = CampaignPlan::saveSteps(items, british());
        QCOMPARE(bytes, LaunchRecord + "@@@\x1b" + "\r");
        // Without a handler nothing follows the record.
        QCOMPARE(saveItems(items, british()), LaunchRecord + "\r");
    }

    void emptyCollection()
    {
        TJvTimeItems items;
        QCOMPARE(CampaignPlan::saveSteps(items, british()), QByteArray("\r"));
        for (const QByteArray &text : {QByteArray(), QByteArray("\r")}) {
            CampaignPlan::loadSteps(items, text, british());
            QCOMPARE(items.Count(), 0);
        }
    }

    // A step with a note of two lines and one without come back as they
    // were, and save again to the same bytes.
    void stepsRoundTrip()
    {
        TJvTimeItems items;
        TJvTimeItem *launch = addLaunch(items);
        CampaignPlan::setStepNote(*launch, QStringLiteral("Book the hall\r\nCall the press"));
        TJvTimeItem *mail = items.Add();
        mail->SetCaption(QStringLiteral("Mailshot café"));
        mail->SetDate(fromDate(QDate(2026, 11, 30)) + 0.6041666666666666);   // 14:30
        mail->SetLevel(3);
        mail->SetSelected(true);
        mail->SetImageIndex(-1);
        mail->SetTaskCost(money("1234567.8912"));
        const QByteArray bytes = CampaignPlan::saveSteps(items, british());
        QVERIFY(bytes.contains("Book the hall\r\nCall the press\x1b"));
        QVERIFY(bytes.contains("Mailshot caf\xe9\r"));
        QVERIFY(bytes.contains("\r30/11/26 14:30:00\r-1\r3\r1\r"));
        QVERIFY(bytes.endsWith("@@@\x1b\r"));

        TJvTimeItems back;
        CampaignPlan::loadSteps(back, bytes, british());
        QCOMPARE(back.Count(), 2);
        QCOMPARE(CampaignPlan::stepNote(*back[0]), QStringLiteral("Book the hall\r\nCall the press"));
        QVERIFY(!back[1]->Data.has_value());
        QCOMPARE(back[1]->Caption(), QStringLiteral("Mailshot café"));
        QCOMPARE(toDateTime(back[1]->Date()), QDateTime(QDate(2026, 11, 30), QTime(14, 30)));
        QVERIFY(back[1]->Selected());
        QCOMPARE(back[1]->TaskCost(), money("1234567.8912"));
        QCOMPARE(back[0]->Color(), QColor(255, 0, 0));
        QCOMPARE(back[0]->TextColor(), QColor(Qt::white));
        QCOMPARE(back[0]->Width(), 14);
        QCOMPARE(CampaignPlan::saveSteps(back, british()), bytes);
    }

    // "@@@" as a note is no note; an empty note is written as "@@@".
    void noNoteMarks()
    {
        TJvTimeItems items;
        TJvTimeItem *launch = addLaunch(items);
        CampaignPlan::setStepNote(*launch, QStringLiteral("@@@"));
        TJvTimeItems back;
        CampaignPlan::loadSteps(back, CampaignPlan::saveSteps(items, british()), british());
        QCOMPARE(back.Count(), 1);
        QVERIFY(!back[0]->Data.has_value());
        launch->Data = CampaignPlan::TItemData{QString()};
        QCOMPARE(CampaignPlan::saveSteps(items, british()), LaunchRecord + "@@@\x1b\r");
    }

    // A stream that ends inside a record stops at its end: the complete
    // records stay, the cut one is dropped.
    void truncatedStream_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("steps");
        // The first record carries the note "Hall", the second none.
        const int l = int(LaunchRecord.size());
        const int first = l + 5;
        QTest::newRow("inside the first caption") << 3 << 0;
        QTest::newRow("inside the first record's date") << 14 << 0;
        QTest::newRow("after the twelfth field, no note") << l << 0;
        QTest::newRow("inside the first note") << l + 2 << 0;
        QTest::newRow("note without its ESC") << l + 4 << 0;
        QTest::newRow("first record whole, no closing CR") << first << 1;
        QTest::newRow("inside the second record") << first + 9 << 1;
        QTest::newRow("second record's note mark without ESC") << first + l + 3 << 1;
        QTest::newRow("both whole, no closing CR") << first + l + 4 << 2;
    }
    void truncatedStream()
    {
        QFETCH(int, cut);
        QFETCH(int, steps);
        TJvTimeItems items;
        CampaignPlan::setStepNote(*addLaunch(items), QStringLiteral("Hall"));
        addLaunch(items);
        const QByteArray bytes = CampaignPlan::saveSteps(items, british());
        QCOMPARE(bytes.size(), 2 * LaunchRecord.size() + 10);
        TJvTimeItems back;
        CampaignPlan::loadSteps(back, bytes.left(cut), british());
        QCOMPARE(back.Count(), steps);
        for (int i = 0; i < back.Count(); ++i)
            QCOMPARE(back[i]->Caption(), QStringLiteral("Launch"));
        if (steps > 0)
            QCOMPARE(CampaignPlan::stepNote(*back[0]), QStringLiteral("Hall"));
    }

    // A field that does not convert stops the load with an error; the item
    // being read stays.
    void conversionError()
    {
        QByteArray text = LaunchRecord + "@@@\x1b" + "Next\r255\r01/03/06\r0\rabc\r";
        TJvTimeItems items;
        QVERIFY_THROWS_EXCEPTION(ConversionError, CampaignPlan::loadSteps(items, text, british()));
        QCOMPARE(items.Count(), 2);
        QCOMPARE(items[1]->Caption(), QStringLiteral("Next"));
    }

    // Loading appends to what is there.
    void loadingAppends()
    {
        TJvTimeItems items;
        addLaunch(items);
        const QByteArray bytes = CampaignPlan::saveSteps(items, british());
        CampaignPlan::loadSteps(items, bytes, british());
        QCOMPARE(items.Count(), 2);
    }

    // Dates and costs follow the machine's forms; a stream written under
    // another locale (ISO dates, other decimal separator) still reads.
    void otherLocales_data()
    {
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QByteArray>("cost");
        QTest::addColumn<QDateTime>("when");
        QTest::newRow("machine's own") << QByteArray("01.03.2006") << QByteArray("120,5")
                                       << QDateTime(QDate(2006, 3, 1), QTime(0, 0));
        QTest::newRow("ISO and point") << QByteArray("2006-03-01") << QByteArray("120.5")
                                       << QDateTime(QDate(2006, 3, 1), QTime(0, 0));
        QTest::newRow("ISO with time") << QByteArray("2006-03-01T09:15:00") << QByteArray("120.50")
                                       << QDateTime(QDate(2006, 3, 1), QTime(9, 15));
        QTest::newRow("slashes, two-digit year") << QByteArray("01/03/06") << QByteArray("120.5")
                                                 << QDateTime(QDate(2006, 3, 1), QTime(0, 0));
    }
    void otherLocales()
    {
        QFETCH(QByteArray, date);
        QFETCH(QByteArray, cost);
        QFETCH(QDateTime, when);
        const QByteArray text = "Launch\r255\r" + date + "\r0\r1\r0\r0\r40\rSales\r" + cost + "\r" + cost + "\r14\r@@@\x1b\r";
        TJvTimeItems items;
        CampaignPlan::loadSteps(items, text, german());
        QCOMPARE(items.Count(), 1);
        QCOMPARE(toDateTime(items[0]->Date()), when);
        QCOMPARE(items[0]->TaskCost(), money("120.5"));
        // Written again in the machine's own forms.
        QVERIFY(CampaignPlan::saveSteps(items, german()).contains("\r01.03.2006"));
        QVERIFY(CampaignPlan::saveSteps(items, german()).contains("\r120,5\r120,5\r"));
    }
};

VANTORELL_TEST(TestTimeLineStream)
#include "tst_TimeLineStream.moc"
