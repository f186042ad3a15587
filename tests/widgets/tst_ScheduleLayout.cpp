/*
 * Checks the date arithmetic and text behind a schedule display: side-by-side lanes for
 * overlapping appointments, month steps, month pages, short captions and new identifiers.
 * Appointments are made from short span strings by a helper and belong to 10 March 2026, the day
 * the layout tests ask about. Each test builds its own manager, so no appointment carries over
 * from one to the next.
 */
#include "tests/support/TestMain.h"
#include "widgets/ScheduleLayout.h"
#include "widgets/ScheduleManager.h"

#include <QTest>

namespace {
// "HH:mm-HH:mm" on 10 March 2026, or "-1 HH:mm-HH:mm" reaching back a day,
// "HH:mm-+1 HH:mm" on into the next.
TJvTFAppt *appt(TJvTFScheduleManager &m, const QString &span)
{
    const QDate day(2026, 3, 10);
    // The hyphen separates the two ends, so the day shift is a single leading character: "~" for
    // the day before, "+" for the day after. "~22:00-09:30" runs from 22:00 on 9 March to 09:30 on
    // 10 March.
    const QStringList ends = span.split(u'-');
    auto at = [&](QString s) {
        QDate d = day;
        if (s.startsWith(u'+') || s.startsWith(u'~')) {
            d = d.addDays(s.startsWith(u'+') ? 1 : -1);
            s = s.mid(1);
        }
        return QDateTime(d, QTime::fromString(s, QStringLiteral("HH:mm")));
    };
    TJvTFAppt *a = m.NewAppt();
    a->SetDescription(span);
    a->SetStartEnd(at(ends.at(0)), at(ends.at(1)));
    return a;
}
}

class TestScheduleLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Times are minutes from midnight, so 09:00 is 540. Lanes count from 0, and the last number is
    // how many lanes the whole overlapping group shares. An appointment starting exactly when
    // another ends does not overlap it, which is why "apart" has one lane each.
    void lanes_data()
    {
        QTest::addColumn<QStringList>("spans");
        // Per appointment in the order given: "start end lane lanes".
        QTest::addColumn<QStringList>("placed");
        QTest::newRow("apart") << QStringList{"09:00-10:00", "10:00-11:00"}
                               << QStringList{"540 600 0 1", "600 660 0 1"};
        QTest::newRow("overlapping pair") << QStringList{"09:00-10:30", "10:00-11:00"}
                                          << QStringList{"540 630 0 2", "600 660 1 2"};
        // The third fits under the first again: two lanes for all three.
        QTest::newRow("lane reused") << QStringList{"09:00-10:00", "09:30-11:00", "10:00-10:30"}
                                     << QStringList{"540 600 0 2", "570 660 1 2", "600 630 0 2"};
        // A long one keeps the cluster open over later ones.
        QTest::newRow("long cluster") << QStringList{"08:00-12:00", "09:00-09:30", "11:00-11:30", "12:00-13:00"}
                                      << QStringList{"480 720 0 2", "540 570 1 2", "660 690 1 2", "720 780 0 1"};
        // Both are cut to the day shown: the first starts at minute 0 and the second stops at
        // 1440.
        QTest::newRow("from yesterday, into tomorrow")
            << QStringList{"~22:00-01:00", "23:00-+02:00"} << QStringList{"0 60 0 1", "1380 1440 0 1"};
        // The least length is the 15 passed to LayoutDay, so 540 to 540 becomes 540 to 555.
        QTest::newRow("no length gets the least") << QStringList{"09:00-09:00"} << QStringList{"540 555 0 1"};
    }
    void lanes()
    {
        QFETCH(QStringList, spans);
        QFETCH(QStringList, placed);
        TJvTFScheduleManager m;
        QList<TJvTFAppt *> appts;
        for (const QString &s : spans)
            appts << appt(m, s);
        const QList<ScheduleLayout::DayItem> items = ScheduleLayout::LayoutDay(appts, QDate(2026, 3, 10), 15);
        QCOMPARE(items.size(), appts.size());
        for (qsizetype i = 0; i < appts.size(); ++i) {
            // Looks each appointment up by pointer, so the test does not depend on the order of
            // the result. The size check before it rules out lost or extra items.
            const auto it = std::find_if(items.begin(), items.end(), [&](const auto &d) { return d.appt == appts[i]; });
            QVERIFY(it != items.end());
            QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(it->startMinute).arg(it->endMinute).arg(it->lane).arg(it->lanes),
                     placed.at(i));
        }
    }

    // Appointments ending at midnight do not reach into the next day.
    void endingAtMidnight()
    {
        TJvTFScheduleManager m;
        // The end belongs to 11 March at 00:00 but counts as exclusive, so that day neither
        // overlaps nor gets an item.
        TJvTFAppt *a = appt(m, "22:00-+00:00");
        QVERIFY(a->Overlaps(QDate(2026, 3, 10)));
        QVERIFY(!a->Overlaps(QDate(2026, 3, 11)));
        QVERIFY(ScheduleLayout::LayoutDay({a}, QDate(2026, 3, 11)).isEmpty());
    }

    void stepMonths_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("months");
        QTest::addColumn<QDate>("to");
        QTest::newRow("31 Jan to Feb") << QDate(2026, 1, 31) << 1 << QDate(2026, 2, 28);
        // February counts as 28 days even in a leap year, so the 29th is not kept.
        // QDate::addMonths would give 29 February here, so it is no drop-in replacement.
        QTest::newRow("29 Jan to Feb of a leap year") << QDate(2028, 1, 29) << 1 << QDate(2028, 2, 28);
        QTest::newRow("31 Mar to Apr") << QDate(2026, 3, 31) << 1 << QDate(2026, 4, 30);
        QTest::newRow("1 Jan back") << QDate(2026, 1, 1) << -1 << QDate(2025, 12, 1);
        QTest::newRow("Dec on") << QDate(2025, 12, 15) << 1 << QDate(2026, 1, 15);
        QTest::newRow("31 May back to Apr") << QDate(2026, 5, 31) << -1 << QDate(2026, 4, 30);
        QTest::newRow("a year back") << QDate(2026, 3, 31) << -12 << QDate(2025, 3, 31);
    }
    void stepMonths()
    {
        QFETCH(QDate, from);
        QFETCH(int, months);
        QFETCH(QDate, to);
        QCOMPARE(ScheduleLayout::StepMonths(from, months), to);
    }

    void monthPage()
    {
        // March 2026 begins on a Sunday: the page starts on Monday 23 February.
        const QList<QDate> days = ScheduleLayout::MonthPageDays(QDate(2026, 3, 17), Qt::Monday);
        // The page always has six full weeks: 6 days of February, 31 of March and 5 of April make
        // 42.
        QCOMPARE(days.size(), 42);
        QCOMPARE(days.first(), QDate(2026, 2, 23));
        QCOMPARE(days.last(), QDate(2026, 4, 5));
        // A Monday is its own week start, and Sunday the 15th still belongs to the week of the
        // 9th.
        QCOMPARE(ScheduleLayout::WeekStart(QDate(2026, 3, 9), Qt::Monday), QDate(2026, 3, 9));
        QCOMPARE(ScheduleLayout::WeekStart(QDate(2026, 3, 15), Qt::Monday), QDate(2026, 3, 9));
    }

    void glanceText()
    {
        TJvTFScheduleManager m;
        // Crosses midnight, so on each of its two days the end that lies outside that day is
        // replaced by dots.
        TJvTFAppt *a = appt(m, "~22:00-09:30");
        const QDate day(2026, 3, 10);
        QCOMPARE(ScheduleLayout::GlanceText(*a, "Night shift", day, true, true), QString("...-09:30 Night shift"));
        QCOMPARE(ScheduleLayout::GlanceText(*a, "Night shift", day.addDays(-1), true, true),
                 QString("22:00-... Night shift"));
        QCOMPARE(ScheduleLayout::GlanceText(*a, "Night shift", day, false, true), QString("Night shift"));
    }

    // New identifiers: the day number as text, then five capitals A to Y;
    // at most 25 characters and different each time.
    void newIdentifiers()
    {
        const QDateTime at(QDate(2026, 3, 10), QTime(12, 0));
        const QString id = TJvTFScheduleManager::NewApptID(at);
        QVERIFY2(id.size() <= 25, qPrintable(id));
        // The day number counts from 30 December 1899, and noon adds half a day, which gives
        // 46091.5.
        QVERIFY2(id.startsWith(QStringLiteral("46091.5")), qPrintable(id));
        for (const QChar c : id.right(5))
            QVERIFY(c >= u'A' && c <= u'Y');
        // Both calls pass the same time, so the time cannot be what makes the identifiers differ.
        QVERIFY(TJvTFScheduleManager::NewApptID(at) != id);
    }
};

VANTORELL_TEST(TestScheduleLayout)
#include "tst_ScheduleLayout.moc"
