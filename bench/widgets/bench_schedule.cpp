// The scheduling views:
//   BM_DayViewPaint/<appts>       lay out and paint a busy day: the appointments
//                                 over three users' columns side by side, 1024x768
//   BM_MonthViewPaint/<appts>     the same for a month page holding them
//   BM_WeekViewPages/<pg>/<appts> a diary of 1,000 and of 100,000 appointments
//                                 (20 a day) in the company tables: a fresh
//                                 schedule manager and week view open on a week
//                                 in the middle of the diary and page on four
//                                 weeks, each read from the tables and painted.
//   BM_DiaryLongest/<pg>/<appts>  what the store pays once per company opening
//                                 (and every few minutes): reading the longest
//                                 appointment's length, which bounds how far a
//                                 batch looks back on the start-date index.
// The week view should cost the same over both diaries (goal: 100k / 1k <= 3);
// report the ratio of one run.
#include "bench/support/BenchWindowMain.h"
#include "bench/support/BenchPg.h"
#include "core/CompanySchema.h"
#include "core/DiaryStore.h"
#include "engine/Connection.h"
#include "engine/Database.h"
#include "engine/Logging.h"
#include "engine/ServerAdmin.h"
#include "engine/SqlTranslate.h"
#include "engine/Session.h"
#include "widgets/DayView.h"
#include "widgets/GlanceView.h"
#include "widgets/ScheduleManager.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace engine;

namespace {

const QDate FirstDay(2015, 1, 5);
constexpr int PerDay = 20;

// `n` appointments of Ann's, Bob's and Carol's on one day (or spread over
// the days of a month), of one to three hours, overlapping.
void fillMemory(TJvTFScheduleManager &m, int n, int days)
{
    const QStringList users{"ANN", "BOB", "CAROL"};
    for (int i = 0; i < n; ++i) {
        TJvTFAppt *a = m.NewAppt();
        const QDateTime start(FirstDay.addDays(i % days), QTime(7 + (i * 7) % 12, (i % 4) * 15));
        a->SetStartEnd(start, start.addSecs(3600 * (1 + i % 3)));
        a->SetDescription(QStringLiteral("Appointment %1 with a longer description").arg(i));
        a->AddSchedule(users.at(i % 3));
        a->Color = QColor::fromHsv((i * 37) % 360, 60, 255);
    }
}

void BM_DayViewPaint(benchmark::State &state)
{
    TJvTFScheduleManager m;
    m.Viewer = "ANN";
    fillMemory(m, int(state.range(0)), 1);
    TJvTFDays days;
    days.SetManager(&m);
    days.SetComparative({"ANN", "BOB", "CAROL"}, FirstDay);
    days.resize(1024, 768);
    days.RowHeight = 10;
    QImage image(days.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        days.SetGranularity(30);   // drops the laid-out columns
        days.render(&image);
    }
    state.counters["appts"] = double(state.range(0));
}

void BM_MonthViewPaint(benchmark::State &state)
{
    TJvTFScheduleManager m;
    m.Viewer = "ANN";
    fillMemory(m, int(state.range(0)), 28);
    TJvTFMonths month;
    month.SetManager(&m);
    month.SetSchedules({"ANN", "BOB", "CAROL"});
    month.SetDisplayDate(FirstDay.addDays(14));
    month.resize(1024, 768);
    QImage image(month.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        month.render(&image);
    state.counters["appts"] = double(state.range(0));
}

// The diary tables filled by one statement each: appointment i on day i / 20
// from FirstDay, Ann's, every tenth shared with Bob; every 500th lasts into
// the fourth day.
void fillDiary(Database &db, int appts)
{
    CompanySchema::CompanyDetails details;
    details.name = QStringLiteral("Bench");
    CompanySchema::createCompanyTables(db, QStringLiteral("CRMData1"), QStringLiteral("CRMData1"), details);
    const bool pg = db.connection().kind() == BackendKind::Postgres;
    const QString series = QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < %1) ")
                               .arg(appts - 1);
    const QString day = pg ? QStringLiteral("(DATE '%1' + (i / %2))")
                           : QStringLiteral("date(julianday('%1') + (i / %2))");
    // The clock times of the day's appointments, half an hour apart from 7:00.
    const QString slot = QStringLiteral("(i % ") + QString::number(PerDay) + u')';
    const QString time = pg ? QStringLiteral("(TIME '07:00' + ") + slot + QStringLiteral(" * INTERVAL '30 minutes')")
                            : QStringLiteral("time('07:00', '+' || (") + slot + QStringLiteral(" * 30) || ' minutes') || '.000'");
    const QString endTime = pg ? QStringLiteral("(TIME '08:00' + ") + slot + QStringLiteral(" * INTERVAL '30 minutes')")
                               : QStringLiteral("time('08:00', '+' || (") + slot + QStringLiteral(" * 30) || ' minutes') || '.000'");
    const QString first = FirstDay.toString(Qt::ISODate);
    // Every 500th appointment goes on for three more days.
    const QString endDay = pg ? QStringLiteral("(DATE '%1' + (i / %2) + (CASE WHEN i % 500 = 0 THEN 3 ELSE 0 END))")
                              : QStringLiteral("date(julianday('%1') + (i / %2) + (CASE WHEN i % 500 = 0 THEN 3 ELSE 0 END))");
    db.connection().exec(
        series
        + QStringLiteral("INSERT INTO groupappt (apptid, startdate, starttime, enddate, endtime, description, "
                         "alarmenabled, alarmadvance, private, category, priority) "
                         "SELECT 'A' || i, %1, %2, %4, %3, 'Appointment ' || i, (i % 2 = 0), 15, (i % 9 = 0), i % 4, i % 3 "
                         "FROM s")
              .arg(day.arg(first).arg(PerDay), time, endTime, endDay.arg(first).arg(PerDay)));
    db.connection().exec(series + QStringLiteral("INSERT INTO grouplink (schedname, apptid) SELECT 'ANN', 'A' || i FROM s"));
    db.connection().exec(series + QStringLiteral("INSERT INTO grouplink (schedname, apptid) SELECT 'BOB', 'A' || i FROM s "
                                                 "WHERE i % 10 = 0"));
    if (pg)
        db.connection().exec(QStringLiteral("ANALYZE"));
}

struct Place {
    std::unique_ptr<QTemporaryDir> dir;
    QString server;
    std::unique_ptr<Session> session;
    std::unique_ptr<Database> db;
    ~Place()
    {
        db.reset();
        session.reset();
        if (!server.isEmpty()) {
            try {
                ServerAdmin(bench::server()).removeDatabase(server, true);
            } catch (...) {
                engine::logCaughtFailure(engine::lcEngine(), "Removing the benchmark's server database");
            }
        }
    }
};

std::map<std::pair<int, int>, std::unique_ptr<Place>> places;

Database *diary(int backend, int appts)
{
    std::unique_ptr<Place> &slot = places[{backend, appts}];
    if (!slot) {
        slot = std::make_unique<Place>();
        Place &p = *slot;
        const QString name = QStringLiteral("BenchDiary%1_%2").arg(backend).arg(appts);
        p.session = std::make_unique<Session>(name);
        p.db = std::make_unique<Database>(*p.session, name + QStringLiteral("Db"));
        if (backend == 0) {
            p.dir = std::make_unique<QTemporaryDir>();
            p.db->setDirectory(p.dir->path());
        } else {
            p.server = QStringLiteral("bench_diary_%1_%2").arg(QCoreApplication::applicationPid()).arg(appts);
            ServerAdmin(bench::server()).addDatabase(p.server, QStringLiteral("benchmark"), QStringLiteral("/bench/") + p.server);
            p.session->setSessionType(SessionType::Remote);
            p.session->setRemoteSettings(bench::server());
            p.db->setRemoteDatabase(p.server);
        }
        fillDiary(*p.db, appts);
        if (qEnvironmentVariableIsSet("BENCH_SHOW_SQL")) {   // the batch load as the back end runs it
            engine::TranslateOptions o;
            o.backend = p.db->connection().kind();
            o.lookup = p.db->tableLookup();
            const QString sql = engine::translateSql(DiaryStore::LoadBatchSql().join(u'\n'), o).sql;
            qInfo("%s", qPrintable(sql));
            // How the back end reads a week in the middle of the diary.
            const QDate week = FirstDay.addDays(appts / PerDay / 2);
            const bool pg = o.backend == BackendKind::Postgres;
            auto plan = p.db->connection().select((pg ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql,
                                                  {week.addDays(-3), week.addDays(6), week});
            while (plan->next())
                qInfo("  %s", qPrintable(plan->value(plan->columnCount() - 1).toString()));
        }
    }
    return slot->db.get();
}

void BM_WeekViewPages(benchmark::State &state)
{
    const int appts = int(state.range(1));
    Database *db = diary(int(state.range(0)), appts);
    DiaryStore store(*db);
    // A week near the end of the diary (the present, in a diary that grows by
    // its history) or in its middle; then four weeks on.
    const bool present = state.range(2) != 0;
    const QDate middle = FirstDay.addDays(present ? appts / PerDay - 35 : appts / PerDay / 2 - 14);
    TJvTFWeeks week;
    week.resize(1024, 600);
    QImage image(week.size(), QImage::Format_ARGB32_Premultiplied);
    int held = 0;
    for (auto _ : state) {
        TJvTFScheduleManager m;
        m.SetStore(&store);
        m.Viewer = "ANN";
        week.SetManager(&m);
        week.SetDisplayDate(middle);
        week.SetSchedules({"ANN"});
        for (int w = 0; w < 5; ++w) {
            week.SetDisplayDate(middle.addDays(7 * w));
            week.render(&image);
        }
        held = m.HeldCount();
        if (qEnvironmentVariableIsSet("BENCH_SHOW_SQL")) {
            const QList<TJvTFAppt *> all = m.HeldAppointments("ANN", QDate(2000, 1, 1), QDate(2100, 1, 1));
            if (!all.isEmpty())
                qInfo("held %lld from %s to %s, pages from %s", qlonglong(all.size()),
                      qPrintable(all.first()->Start().toString(Qt::ISODate)),
                      qPrintable(all.last()->Start().toString(Qt::ISODate)), qPrintable(middle.toString(Qt::ISODate)));
        }
        week.SetManager(nullptr);
    }
    state.counters["held"] = held;
}

void BM_DiaryLongest(benchmark::State &state)
{
    Database *db = diary(int(state.range(0)), int(state.range(1)));
    int longest = 0;
    for (auto _ : state) {
        DiaryStore store(*db);
        longest = store.LongestDays();
    }
    state.counters["days"] = longest;
}

void storeSizes(benchmark::internal::Benchmark *b)
{
    const bool pg = !qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT");
    for (int backend = 0; backend <= (pg ? 1 : 0); ++backend)
        for (int appts : {1000, 100000})
            b->Args({backend, appts});
    b->ArgNames({"pg", "appts"})->Unit(benchmark::kMillisecond);
}

void weekSizes(benchmark::internal::Benchmark *b)
{
    const bool pg = !qEnvironmentVariableIsEmpty("VANTORELL_PG_PORT");
    for (int backend = 0; backend <= (pg ? 1 : 0); ++backend)
        for (int appts : {1000, 100000})
            for (int present : {1, 0})
                b->Args({backend, appts, present});
    b->ArgNames({"pg", "appts", "present"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_DayViewPaint)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonthViewPaint)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeekViewPages)->Apply(weekSizes);
BENCHMARK(BM_DiaryLongest)->Apply(storeSizes);

}

int main(int argc, char **argv)
{
    return bench::runWindowBenchmarks(argc, argv, [] { places.clear(); });
}
