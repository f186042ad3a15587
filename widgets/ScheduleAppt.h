#pragma once
#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

class TJvTFScheduleManager;

// What is stored of an appointment: the diary's table row and its schedules.
// A schedule is one user's diary, named by the user's log-on ID.
struct ScheduleApptData
{
    QString ApptID;
    QDateTime Start;
    QDateTime End;
    QString Description;
    bool AlarmEnabled = false;
    int AlarmAdvance = 0;   // minutes before the start
    bool Personal = false;
    int Category = 0;
    int Priority = 0;
    QStringList Schedules;

    bool operator==(const ScheduleApptData &) const = default;
};

// An appointment held by the schedule manager. It keeps its true
// description; what a viewer is shown is the manager's affair
// (TJvTFScheduleManager::DisplayText). Every change goes through the setters:
// outside an edit bracket (BeginUpdate/EndUpdate) the manager writes the
// appointment at once, inside one when the bracket closes.
class TJvTFAppt
{
public:
    const ScheduleApptData &Data() const { return m_data; }
    QString ID() const { return m_data.ApptID; }
    QDateTime Start() const { return m_data.Start; }
    QDateTime End() const { return m_data.End; }
    QString Description() const { return m_data.Description; }
    bool AlarmEnabled() const { return m_data.AlarmEnabled; }
    int AlarmAdvance() const { return m_data.AlarmAdvance; }
    bool Personal() const { return m_data.Personal; }
    int Category() const { return m_data.Category; }
    int Priority() const { return m_data.Priority; }
    QStringList Schedules() const { return m_data.Schedules; }
    bool Shared() const { return m_data.Schedules.size() > 1; }
    bool InSchedule(const QString &name) const { return m_data.Schedules.contains(name, Qt::CaseInsensitive); }
    // Whether it takes up part of the day.
    bool Overlaps(const QDate &day) const;
    bool OverlapsRange(const QDate &from, const QDate &to) const;

    // Set from the category and priority colour lists when loaded.
    QColor Color;
    QColor BarColor;

    void SetStartEnd(const QDateTime &start, const QDateTime &end);
    void SetDescription(const QString &text);
    void SetAlarmEnabled(bool on);
    void SetAlarmAdvance(int minutes);
    void SetPersonal(bool on);
    void SetCategory(int index);
    void SetPriority(int index);
    // Schedule names are kept upper case, once each.
    void AddSchedule(const QString &name);
    void RemoveSchedule(const QString &name);

    void BeginUpdate();
    // Closes the bracket; the outermost one writes a changed appointment.
    void EndUpdate();
    bool Updating() const { return m_updates > 0; }
    bool Modified() const { return m_modified; }

private:
    friend class TJvTFScheduleManager;
    TJvTFAppt(TJvTFScheduleManager *manager, ScheduleApptData data) : m_manager(manager), m_data(std::move(data)) {}
    void changed();

    TJvTFScheduleManager *m_manager;
    ScheduleApptData m_data;
    int m_updates = 0;
    bool m_modified = false;
    bool m_new = false;   // made here and never written
};
