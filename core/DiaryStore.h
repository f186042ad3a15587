#pragma once
#include "widgets/ScheduleManager.h"

namespace engine {
class Database;
class Dataset;
}

// The diary's appointments in the company database: `GroupAppt`, one row per
// appointment, and `GroupLink`, one row per appointment and schedule. The
// schedule manager reads and writes through it.
//
// A batch holds every appointment of the schedule that takes up any of its
// days, also one that began before them or ends after them. The stored
// description is always the true one: hiding a private appointment from
// other users is left to whoever draws it. An appointment and its schedules
// are written, and deleted, in one transaction.
class DiaryStore : public ScheduleStore
{
public:
    // The database is the company's (the data module's CRMDB); it is only
    // referred to, and may be pointed at another company meanwhile.
    explicit DiaryStore(engine::Database &db) : m_db(db) {}

    QList<ScheduleApptData> LoadBatch(const QString &schedule, const QDate &from, const QDate &to) override;
    std::optional<ScheduleApptData> RefreshAppt(const QString &apptID) override;
    void PostAppt(const ScheduleApptData &appt) override;
    void DeleteAppt(const QString &apptID) override;

    // The SQL of the batch load (one schedule, :SchedName, over :D1 to :D2).
    static QStringList LoadBatchSql();

private:
    static ScheduleApptData readAppt(engine::Dataset &row);

    engine::Database &m_db;
};
