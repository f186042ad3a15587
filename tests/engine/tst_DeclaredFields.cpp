#include "engine/EngineError.h"
#include "engine/Table.h"
#include "tests/engine/EngineFixture.h"
#include "tests/engine/TestTables.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace engine;
using namespace testtables;

// A table opened with a declared list of fields: the dataset shows those, in
// that order, and positional access follows it (an import copies rows into a
// table by position, leaving out the fields the target does not have).
class TestDeclaredFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fieldsFollowTheDeclaredList_data() { EngineFixture::addBackendRows(); }
    void fieldsFollowTheDeclaredList()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), people());
        addPeople(fx->db(), {{2, QStringLiteral("Bert"), QStringLiteral("Rome"), 1.5},
                             {1, QStringLiteral("adam"), QStringLiteral("Oslo"), 2.5}});
        Table t(fx->db(), QStringLiteral("People"));
        t.setFieldNames({QStringLiteral("City"), QStringLiteral("name"), QStringLiteral("ID")});
        t.setIndexName(QStringLiteral("ByCityName"));   // a key on a field not shown first
        t.open();
        QCOMPARE(t.fieldCount(), 3);
        QCOMPARE(t.field(0).fieldName(), QStringLiteral("City"));
        QCOMPARE(t.field(1).fieldName(), QStringLiteral("Name"));
        QCOMPARE(t.field(2).dataType(), FieldType::Integer);
        QVERIFY(!t.findField(QStringLiteral("Score")));
        QCOMPARE(t.field(0).asString(), QStringLiteral("Oslo"));
        QCOMPARE(t.field(2).asInteger(), 1);

        // Writing by position, as an import does.
        t.append();
        const QVariantList row{QStringLiteral("Bern"), QStringLiteral("Cleo"), 3};
        for (int i = 0; i < t.fieldCount(); ++i)
            t.field(i).setValue(row.at(i));
        t.post();
        QCOMPARE(t.field(1).asString(), QStringLiteral("Cleo"));
        QCOMPARE(column(t, QStringLiteral("City")), (QStringList{"Bern", "Oslo", "Rome"}));
        QVERIFY(t.findKey({QStringLiteral("Rome"), QStringLiteral("Bert")}));
        QCOMPARE(t.field(2).asInteger(), 2);
        t.edit();
        t.field(1).setAsString(QStringLiteral("Berta"));
        t.post();
        t.close();

        // The fields left out were not touched; all of them again with an empty list.
        t.setFieldNames({});
        t.setIndexName(QString());
        t.open();
        QCOMPARE(t.fieldCount(), 6);
        QCOMPARE(column(t, QStringLiteral("Name")), (QStringList{"adam", "Berta", "Cleo"}));
        QCOMPARE(column(t, QStringLiteral("Score")), (QStringList{"2.5", "1.5", ""}));
    }

    void keyOnAFieldNotShownStillOrdersAndSearches_data() { EngineFixture::addBackendRows(); }
    void keyOnAFieldNotShownStillOrdersAndSearches()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), people());
        addPeople(fx->db(), {{3, QStringLiteral("c"), QStringLiteral("X")}, {1, QStringLiteral("a"), QStringLiteral("Y")},
                             {2, QStringLiteral("b"), QStringLiteral("Z")}});
        Table t(fx->db(), QStringLiteral("People"));
        t.setFieldNames({QStringLiteral("City")});   // the primary index is on ID, not shown
        t.open();
        QCOMPARE(column(t, QStringLiteral("City")), (QStringList{"Y", "Z", "X"}));
        QCOMPARE(columnBackwards(t, QStringLiteral("City")), (QStringList{"Y", "Z", "X"}));
        QVERIFY(t.findKey({2}));
        QCOMPARE(t.field(0).asString(), QStringLiteral("Z"));
        t.append();
        t.field(0).setAsString(QStringLiteral("W"));
        t.post();   // ID left NULL: the smallest key, first in order
        QCOMPARE(column(t, QStringLiteral("City")), (QStringList{"W", "Y", "Z", "X"}));
    }

    void unknownOrLateDeclarationRaises_data() { EngineFixture::addBackendRows(); }
    void unknownOrLateDeclarationRaises()
    {
        ENGINE_FIXTURE(fx);
        create(fx->db(), people());
        Table t(fx->db(), QStringLiteral("People"));
        t.setFieldNames({QStringLiteral("City"), QStringLiteral("EValue")});
        QCOMPARE(errorCode([&] { t.open(); }), int(InvalidOperation));
        QVERIFY(!t.isActive());
        t.setFieldNames({QStringLiteral("City")});
        t.open();
        QCOMPARE(errorCode([&] { t.setFieldNames({QStringLiteral("Name")}); }), int(InvalidOperation));
    }
};

VANTORELL_TEST(TestDeclaredFields)
#include "tst_DeclaredFields.moc"
