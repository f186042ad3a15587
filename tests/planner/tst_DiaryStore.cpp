#include "core/CompanySchema.h"
#include "core/DiaryStore.h"
#include "engine/Table.h"
#include "tests/planner/DiaryTestSupport.h"
#include "tests/support/TestMain.h"
#include "widgets/GlanceView.h"

#include <QTest>

using namespace DiaryTest;

namespace {
QDateTime dt(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute));
}
}

class TestDiaryStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadWeek_data() { CompanyTestDb::addBackendRows(); }
    // The week of Monday 9 to Sunday 15 March holds what takes up any of its
    // days: also the appointments that reach into it from either side, not
    // the one ending at midnight as the week starts, nor other diaries'.
    void loadWeek()
    {
        DIARY_FIXTURE(fx);
        CRMDATA_GUARD({
            insertAppt(fx->db(), "INSIDE", dt(10, 9), dt(10, 10), {"ANN"});
            insertAppt(fx->db(), "FROMBEFORE", dt(8, 22), dt(9, 1), {"ANN"});
            insertAppt(fx->db(), "PASTEND", dt(15, 23), dt(16, 2), {"ANN", "BOB"});
            insertAppt(fx->db(), "SPANNING", dt(1, 0), dt(31, 0), {"ANN"});
            insertAppt(fx->db(), "BEFORE", dt(7, 9), dt(7, 10), {"ANN"});
            insertAppt(fx->db(), "AFTER", dt(16, 9), dt(16, 10), {"ANN"});
            insertAppt(fx->db(), "BOBS", dt(10, 9), dt(10, 10), {"BOB"});
        });
        DiaryStore store(*fx->dm->CRMDB);
        TJvTFScheduleManager manager;
        manager.SetStore(&store);
        QList<TJvTFAppt *> week;
        CRMDATA_GUARD(week = manager.Appointments("ann", QDate(2026, 3, 9), QDate(2026, 3, 15)));
        QCOMPARE(ids(week), (QStringList{"FROMBEFORE", "INSIDE", "PASTEND", "SPANNING"}));
        const TJvTFAppt *shared = manager.FindAppt("PASTEND");
        QCOMPARE(shared->Schedules().size(), 2);
        QCOMPARE(shared->Start(), dt(15, 23));
        QCOMPARE(shared->End(), dt(16, 2));
        QCOMPARE(shared->AlarmAdvance(), 15);
        QVERIFY(shared->AlarmEnabled());

        // Bob's week: the shared appointment is the object already held, and
        // a day already read is not read again.
        const int batches = manager.BatchCount();
        CRMDATA_GUARD(week = manager.Appointments("BOB", QDate(2026, 3, 9), QDate(2026, 3, 16)));
        QCOMPARE(ids(week), (QStringList{"BOBS", "PASTEND"}));
        QVERIFY(week.contains(shared));
        CRMDATA_GUARD(manager.Appointments("ANN", QDate(2026, 3, 12), QDate(2026, 3, 17)));
        QCOMPARE(manager.BatchCount(), batches + 2);   // Bob's week, then Ann's 16th and 17th only
        QCOMPARE(ids(manager.HeldAppointments("ANN", QDate(2026, 3, 16), QDate(2026, 3, 16))),
                 (QStringList{"AFTER", "PASTEND", "SPANNING"}));

        // Another user moves one in; a reload lets go of what was read, and a
        // view on the week reads it again.
        CRMDATA_GUARD(insertAppt(fx->db(), "LATE", dt(11, 9), dt(11, 10), {"ANN"}));
        TJvTFWeeks view;
        view.SetManager(&manager);
        view.SetSchedules({"ANN"});
        view.SetDisplayDate(QDate(2026, 3, 11));
        QVERIFY(!view.CellAppointments(QDate(2026, 3, 11)).contains(manager.FindAppt("LATE")));
        CRMDATA_GUARD(manager.Reload());
        QVERIFY(manager.FindAppt("LATE"));
        QVERIFY(view.CellAppointments(QDate(2026, 3, 11)).contains(manager.FindAppt("LATE")));
    }

    void lookBack_data() { CompanyTestDb::addBackendRows(); }
    // A batch looks back as far as the longest appointment: one written
    // through the store widens the look-back at once; one another user wrote
    // is found once the length is read again (a reload of the manager, or
    // the length's time running out).
    void lookBack()
    {
        DIARY_FIXTURE(fx);
        CRMDATA_GUARD(insertAppt(fx->db(), "SHORT", dt(2, 9), dt(2, 10), {"ANN"}));
        DiaryStore store(*fx->dm->CRMDB);
        store.LongestRereadSeconds = 3600;
        TJvTFScheduleManager manager;
        manager.SetStore(&store);
        CRMDATA_GUARD(QCOMPARE(store.LongestDays(), 0));

        // Through the store: ten days from the 3rd; a later day of it is
        // loaded with it by another manager on the same store.
        TJvTFAppt *own = manager.NewAppt();
        CRMDATA_GUARD({
            own->BeginUpdate();
            own->SetStartEnd(dt(3, 9), dt(13, 17));
            own->AddSchedule("ANN");
            own->EndUpdate();
        });
        QCOMPARE(store.LongestDays(), 10);
        TJvTFScheduleManager other;
        other.SetStore(&store);
        QList<TJvTFAppt *> day;
        CRMDATA_GUARD(day = other.Appointments("ANN", QDate(2026, 3, 13), QDate(2026, 3, 13)));
        QCOMPARE(ids(day), QStringList{own->ID()});

        // Another user: three weeks from the 1st, in Ann's and Bob's diaries;
        // found after a reload.
        CRMDATA_GUARD(insertAppt(fx->db(), "LONG", dt(1, 8), dt(22, 18), {"ANN", "BOB"}));
        CRMDATA_GUARD(manager.Reload());
        CRMDATA_GUARD(day = manager.Appointments("BOB", QDate(2026, 3, 22), QDate(2026, 3, 22)));
        QCOMPARE(ids(day), QStringList{"LONG"});
        QCOMPARE(store.LongestDays(), 21);
        // And one from February, found once the length is read again.
        CRMDATA_GUARD(insertAppt(fx->db(), "LONGER", QDateTime(QDate(2026, 2, 1), QTime(8, 0)), dt(24, 18), {"BOB"}));
        store.LongestRereadSeconds = 0;
        CRMDATA_GUARD(day = manager.Appointments("BOB", QDate(2026, 3, 24), QDate(2026, 3, 24)));
        QCOMPARE(ids(day), QStringList{"LONGER"});
        // Ending the day before the range: not loaded however long.
        CRMDATA_GUARD(day = manager.Appointments("ANN", QDate(2026, 3, 23), QDate(2026, 3, 29)));
        QVERIFY(day.isEmpty());
    }

    void olderCompanyGetsDateIndex_data() { CompanyTestDb::addBackendRows(); }
    // A company made before the appointments had their start-date index gets
    // it when it is opened; its appointments are still there and load.
    void olderCompanyGetsDateIndex()
    {
        CRMDATA_FIXTURE(fx);
        const QString appts = QStringLiteral("GroupAppt");
        const auto hasIndex = [&] {
            return fx->db().table(appts).info.index(QStringLiteral("StartDate")) != nullptr;
        };
        CRMDATA_GUARD({
            fx->createCompany(Stub);
            QVERIFY(hasIndex());
            engine::Table t(fx->db(), appts);
            engine::TableDef older;
            for (const CompanySchema::CompanyTable &entry : CompanySchema::crmTables(Stub, {}))
                if (entry.definition.name == appts)
                    older = entry.definition;
            older.indexes.resize(1);   // the primary index only
            t.deleteTable();
            t.definition() = older;
            t.createTable();
            insertAppt(fx->db(), "OLD", dt(10, 9), dt(11, 10), {"ANN"});
        });
        QVERIFY(!hasIndex());
        CRMDATA_GUARD(fx->openCompany(Stub));
        QVERIFY(hasIndex());
        DiaryStore store(*fx->dm->CRMDB);
        TJvTFScheduleManager manager;
        manager.SetStore(&store);
        QList<TJvTFAppt *> day;
        CRMDATA_GUARD(day = manager.Appointments("ANN", QDate(2026, 3, 11), QDate(2026, 3, 11)));
        QCOMPARE(ids(day), QStringList{"OLD"});
    }

    void writeAndShare_data() { CompanyTestDb::addBackendRows(); }
    // Written by one user's manager, read by another's: the row is an upsert
    // and the links are replaced whole at each write.
    void writeAndShare()
    {
        DIARY_FIXTURE(fx);
        DiaryStore store(*fx->dm->CRMDB);
        TJvTFScheduleManager ann;
        ann.SetStore(&store);
        ann.Viewer = "ANN";
        TJvTFAppt *appt = ann.NewAppt();
        const QString id = appt->ID();
        QVERIFY(id.size() <= 25);
        CRMDATA_GUARD({
            appt->BeginUpdate();
            appt->SetStartEnd(dt(10, 9), dt(10, 10, 30));
            appt->SetDescription("Budget & plans");
            appt->SetAlarmEnabled(true);
            appt->SetAlarmAdvance(15);
            appt->SetCategory(2);
            appt->EndUpdate();
        });
        // Held in memory while it is in no diary.
        QVERIFY(!apptField(fx->db(), id, "ApptID").isValid());
        CRMDATA_GUARD(appt->AddSchedule("ann"));
        CRMDATA_GUARD(appt->AddSchedule("BOB"));
        QCOMPARE(links(fx->db(), id), (QStringList{"ANN", "BOB"}));
        QCOMPARE(apptField(fx->db(), id, "Description").toString(), QString("Budget & plans"));
        QCOMPARE(apptField(fx->db(), id, "Category").toInt(), 2);

        // Moving it rewrites the row and keeps both links.
        CRMDATA_GUARD(appt->SetStartEnd(dt(11, 14), dt(11, 15)));
        QCOMPARE(apptField(fx->db(), id, "StartDate").toDate(), QDate(2026, 3, 11));
        QCOMPARE(apptField(fx->db(), id, "StartTime").toTime(), QTime(14, 0));
        QCOMPARE(links(fx->db(), id), (QStringList{"ANN", "BOB"}));

        // Bob's own manager (another session of the program) sees it in his week.
        DiaryStore bobStore(fx->db());
        TJvTFScheduleManager bob;
        bob.SetStore(&bobStore);
        QList<TJvTFAppt *> week;
        CRMDATA_GUARD(week = bob.Appointments("BOB", QDate(2026, 3, 9), QDate(2026, 3, 15)));
        QCOMPARE(ids(week), QStringList{id});
        QCOMPARE(week.first()->Description(), QString("Budget & plans"));

        // Bob leaves it: one link stays; Ann refreshes and sees that.
        CRMDATA_GUARD(week.first()->RemoveSchedule("bob"));
        QCOMPARE(links(fx->db(), id), QStringList{"ANN"});
        CRMDATA_GUARD(ann.RefreshAppt(appt));
        QCOMPARE(appt->Schedules(), QStringList{"ANN"});

        // Deleting removes its row and every link.
        CRMDATA_GUARD(appt->AddSchedule("CAROL"));
        CRMDATA_GUARD(ann.DeleteAppt(appt));
        QVERIFY(!apptField(fx->db(), id, "ApptID").isValid());
        QVERIFY(links(fx->db(), id).isEmpty());
        QVERIFY(!ann.FindAppt(id));
    }

    void privateStaysInTable_data() { CompanyTestDb::addBackendRows(); }
    // Another user's private appointment reads "Not available" to a viewer
    // who is not in it, whichever diary loaded it first; writing it (after a
    // move) keeps the true description in the table.
    void privateStaysInTable()
    {
        DIARY_FIXTURE(fx);
        CRMDATA_GUARD(insertAppt(fx->db(), "P1", dt(10, 9), dt(10, 10), {"ANN", "BOB"}, "Doctor", true));
        DiaryStore store(*fx->dm->CRMDB);
        for (const QString &viewer : {QStringLiteral("CAROL"), QStringLiteral("BOB")}) {
            TJvTFScheduleManager manager;
            manager.SetStore(&store);
            manager.Viewer = viewer;
            QList<TJvTFAppt *> seen;
            // Bob's column first, then Ann's: the same object, the same text.
            CRMDATA_GUARD(seen = manager.Appointments("BOB", QDate(2026, 3, 10), QDate(2026, 3, 10)));
            CRMDATA_GUARD(seen += manager.Appointments("ANN", QDate(2026, 3, 10), QDate(2026, 3, 10)));
            QCOMPARE(seen.size(), 2);
            QCOMPARE(seen.at(0), seen.at(1));
            const QString shown = viewer == "CAROL" ? QStringLiteral("Not available") : QStringLiteral("Doctor");
            QCOMPARE(manager.DisplayText(*seen.first()), shown);
            QCOMPARE(seen.first()->Description(), QString("Doctor"));
            CRMDATA_GUARD(seen.first()->SetStartEnd(dt(10, 11), dt(10, 12)));
            CRMDATA_GUARD(manager.PostAppointments());
            QCOMPARE(apptField(fx->db(), "P1", "Description").toString(), QString("Doctor"));
            QCOMPARE(apptField(fx->db(), "P1", "StartTime").toTime(), QTime(11, 0));
        }
    }

    void failedWriteLeavesRows_data() { CompanyTestDb::addBackendRows(); }
    // A write that fails on its links leaves the appointment as it was: a new
    // one is not there at all, an old one keeps its row and its links.
    void failedWriteLeavesRows()
    {
        DIARY_FIXTURE(fx);
        CRMDATA_GUARD(insertAppt(fx->db(), "OLD", dt(10, 9), dt(10, 10), {"ANN", "BOB"}, "Before"));
        DiaryStore store(*fx->dm->CRMDB);
        ScheduleApptData twice;
        twice.Start = dt(12, 9);
        twice.End = dt(12, 10);
        twice.Description = "After";
        twice.Schedules = {"CAROL", "CAROL"};   // the second link breaks the link table's key
        for (const QString &id : {QStringLiteral("NEW"), QStringLiteral("OLD")}) {
            twice.ApptID = id;
            bool failed = false;
            try {
                store.PostAppt(twice);
            } catch (const EDBISAMEngineError &) {
                failed = true;
            }
            QVERIFY2(failed, qPrintable(id));
        }
        QVERIFY(!apptField(fx->db(), "NEW", "ApptID").isValid());
        QVERIFY(links(fx->db(), "NEW").isEmpty());
        QCOMPARE(apptField(fx->db(), "OLD", "Description").toString(), QString("Before"));
        QCOMPARE(links(fx->db(), "OLD"), (QStringList{"ANN", "BOB"}));
        // The program's connection is usable afterwards.
        ScheduleApptData good = twice;
        good.Schedules = {"CAROL"};
        CRMDATA_GUARD(store.PostAppt(good));
        QCOMPARE(links(fx->db(), "OLD"), QStringList{"CAROL"});
    }

    void colors_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("color");
        const QStringList three{"255", "65280", "16711680"};
        QTest::newRow("red") << three << 0 << QColor(255, 0, 0);
        QTest::newRow("blue") << three << 2 << QColor(0, 0, 255);
        QTest::newRow("beyond the list") << three << 3 << QColor(Qt::white);
        QTest::newRow("not a number") << QStringList{"clRed"} << 0 << QColor(Qt::white);
        QTest::newRow("negative index") << three << -1 << QColor(Qt::white);
    }
    void colors()
    {
        QFETCH(QStringList, list);
        QFETCH(int, index);
        QFETCH(QColor, color);
        QCOMPARE(TJvTFScheduleManager::ListColor(list, index), color);
    }
};

VANTORELL_TEST(TestDiaryStore)
#include "tst_DiaryStore.moc"
