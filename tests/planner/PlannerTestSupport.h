/*
 * Supplies the planner tests with files on disk and with appointments held in memory. A test
 * builds entries with appointment, puts them into a MemoryStore with add, hands the store to the
 * alarm, and afterwards reads asked to see which schedules and days were queried. The file writers
 * check their open with QVERIFY, which on failure returns from the helper alone, so the calling
 * test runs on.
 */
#pragma once
#include "planner/AppointmentAlarm.h"

#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTest>

// Helpers shared by the planner tests.
namespace PlannerTest {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A short, valid 8 kHz mono 16-bit wave file.
inline void writeWave(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // QDataStream writes big-endian unless told otherwise, while the numbers in a RIFF file are
    // little-endian.
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 samples = 800;
    const quint32 dataBytes = samples * 2;
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36, so 1636 with 1600 bytes of samples.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (quint32 i = 0; i < samples; ++i)
        out << qint16((i % 16) < 8 ? 3000 : -3000);
}

// A diary store held in memory: appointments by schedule name. It records
// every question the alarm asks.
class MemoryStore : public AppointmentAlarmStore
{
public:
    QList<AlarmAppointment> AlarmAppointments(const QString &schedule, const QDate &day) override
    {
        asked.append({schedule, day});
        QList<AlarmAppointment> result;
        // Keys are upper-cased here and in add, so "anna" finds what was added for "ANNA"; an
        // unknown schedule gives an empty list.
        for (const AlarmAppointment &appt : schedules.value(schedule.toUpper())) {
            if (appt.StartDate == day)
                result.append(appt);
        }
        return result;
    }

    void add(const QString &schedule, const AlarmAppointment &appt) { schedules[schedule.toUpper()].append(appt); }

    QHash<QString, QList<AlarmAppointment>> schedules;
    QList<QPair<QString, QDate>> asked;
};

// An appointment with its alarm on.
inline AlarmAppointment appointment(const QString &id, const QDateTime &start, int advance = 0,
                                    const QString &description = QStringLiteral("Meeting"))
{
    AlarmAppointment appt;
    appt.ApptID = id;
    appt.StartDate = start.date();
    appt.StartTime = start.time();
    appt.EndDate = start.date();
    appt.EndTime = start.time().addSecs(3600);
    appt.Description = description;
    appt.AlarmEnabled = true;
    appt.AlarmAdvance = advance;
    return appt;
}

}
