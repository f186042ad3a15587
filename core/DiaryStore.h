#pragma once
#include "widgets/ScheduleManager.h"

#include <QElapsedTimer>
#include <optional>

namespace engine {
class Database;
class Dataset;
}

// The diary's appointments in the company database: `GroupAppt`, one row per
// appointment, and `GroupLink`, one row per appointment and schedule. The
// schedule manager reads and writes through it.
//
// A batch holds every appointment of the schedule that takes up any of its
// days, also one that began before them or ends after them. It is read
// through the index on the start date: appointments that start from the
// longest appointment's length before the range up to its end. The stored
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
    void Forget() override { m_longestDays.reset(); }

    // The SQL of the batch load: the appointments that start from :D0 to :D2
    // and end on :D1 or later (the range is :D1 to :D2, :D0 lies the longest
    // appointment's length before :D1), once per schedule they are in.
    static QStringList LoadBatchSql();

    // The longest appointment in days (end date less start date) that a
    // batch looks back for. Read from the table when first needed, after
    // Forget() and when it was read longer ago than LongestRereadSeconds
    // (appointments written by other users); raised by every appointment
    // that passes through this store.
    int LongestDays();
    int LongestRereadSeconds = 300;

private:
    static ScheduleApptData readAppt(engine::Dataset &row);
    void noteLength(const ScheduleApptData &appt);

    engine::Database &m_db;
    std::optional<int> m_longestDays;
    QElapsedTimer m_longestRead;
};
