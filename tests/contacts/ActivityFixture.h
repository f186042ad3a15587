#pragma once
#include "engine/Table.h"
#include "tests/contacts/ContactsFixture.h"

#include <QComboBox>
#include <initializer_list>
#include <utility>

// Activities, users and the window helpers of the activity, notes and
// history tests.
namespace ActivityTest {

inline const QString Resources = QStringLiteral("CRMData1VR");

// A user (planner resource) with the given number.
inline void addUser(CRMDataFixture &fx, int resourceId, const QString &name)
{
    fx.insert(Resources, {{"ResourceID", resourceId}, {"Description", name}});
}

// An activity written by another user; gives its EventID.
inline int addActivity(CRMDataFixture &fx, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    engine::Table t(fx.db(), ContactsTest::Events);
    t.open();
    t.append();
    for (const auto &[name, value] : values)
        t.fieldByName(QString::fromLatin1(name)).setValue(value);
    t.post();
    const int id = t.fieldByName(QStringLiteral("EventID")).asInteger();
    t.close();
    return id;
}

// One stored field of an activity, read afresh.
inline QVariant activityValue(CRMDataFixture &fx, int eventId, const char *name)
{
    engine::Table t(fx.db(), ContactsTest::Events);
    t.open();
    const QVariant v = t.lookup(QStringLiteral("EventID"), eventId, QString::fromLatin1(name));
    t.close();
    return v;
}

inline int lastEventId(CRMDataFixture &fx)
{
    engine::Table t(fx.db(), ContactsTest::Events);
    t.setIndexFieldNames(QStringLiteral("EventID"));
    t.open();
    t.last();
    const int id = t.isEmpty() ? 0 : t.fieldByName(QStringLiteral("EventID")).asInteger();
    t.close();
    return id;
}

// Chooses the item of a list whose text starts with `start` as the user
// does (the list's activated signal follows); false when there is none.
inline bool choose(QComboBox *box, const QString &start)
{
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(start)) {
            box->setCurrentIndex(i);
            Q_EMIT box->activated(i);
            return true;
        }
    }
    return false;
}

inline QStringList items(const QComboBox *box)
{
    QStringList l;
    for (int i = 0; i < box->count(); ++i)
        l << box->itemText(i);
    return l;
}

}
