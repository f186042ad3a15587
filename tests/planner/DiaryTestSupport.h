#pragma once
#include "core/CRMData.h"
#include "core/DiaryStore.h"
#include "engine/Query.h"
#include "tests/core/CRMDataFixture.h"

#include <QStringList>

// A company "CRMData1" opened in the data module, with the diary tables read
// and written through the program's own store.
namespace DiaryTest {

inline const QString Stub = QStringLiteral("CRMData1");

inline void openDiaryCompany(CRMDataFixture &fx)
{
    fx.createCompany(Stub);
    fx.openCompany(Stub);
    CRMDataModule = fx.dm.get();
}

// An appointment written straight into the tables, as another program
// would: its row and one link per schedule.
inline void insertAppt(engine::Database &db, const QString &id, const QDateTime &start, const QDateTime &end,
                       const QStringList &schedules, const QString &description = QString(), bool personal = false,
                       int category = 0)
{
    CRMDataFixture::insert(db, QStringLiteral("GroupAppt"),
                           {{"ApptID", id}, {"StartDate", start.date()}, {"StartTime", start.time()},
                            {"EndDate", end.date()}, {"EndTime", end.time()},
                            {"Description", description.isEmpty() ? id : description}, {"AlarmEnabled", true},
                            {"AlarmAdvance", 15}, {"Private", personal}, {"Category", category}, {"Priority", 1}});
    for (const QString &s : schedules)
        CRMDataFixture::insert(db, QStringLiteral("GroupLink"), {{"SchedName", s}, {"ApptID", id}});
}

// The link rows of an appointment, "SCHED" each, sorted.
inline QStringList links(engine::Database &db, const QString &id)
{
    engine::Query q(db);
    q.setSql({QStringLiteral("Select SchedName From GroupLink Where ApptID = :ApptID")});
    q.params().setValue(QStringLiteral("ApptID"), id);
    q.open();
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.fieldByName(QStringLiteral("SchedName")).asString();
    names.sort();
    return names;
}

// A field of an appointment's row; invalid when there is no row.
inline QVariant apptField(engine::Database &db, const QString &id, const QString &name)
{
    engine::Query q(db);
    q.setSql({QStringLiteral("Select * From GroupAppt Where ApptID = :ApptID")});
    q.params().setValue(QStringLiteral("ApptID"), id);
    q.open();
    if (q.eof())
        return QVariant();
    return q.fieldByName(name).value();
}

inline QStringList ids(const QList<TJvTFAppt *> &appts)
{
    QStringList list;
    for (const TJvTFAppt *a : appts)
        list << a->ID();
    list.sort();
    return list;
}

}

#define DIARY_FIXTURE(fx)                                                                        \
    CRMDATA_FIXTURE(fx);                                                                         \
    CRMDATA_GUARD(DiaryTest::openDiaryCompany(*fx))
