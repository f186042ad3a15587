#pragma once
#include "engine/FieldDefs.h"

#include <QStringList>
#include <QVariantList>

namespace engine {
class Database;
class Dataset;
}

// Small tables the engine tests share.
namespace testtables {

// "People": ID Integer (primary), Name String 12, City String 10, Score Float,
// Active Boolean, Born Date; secondary indexes "ByName" (Name, without case)
// and "ByCityName" (City;Name).
engine::TableDef people();
struct Person {
    int id;
    QVariant name;
    QVariant city;
    QVariant score = QVariant();
    QVariant active = QVariant();
};
void addPeople(engine::Database &db, const std::vector<Person> &rows);

// The values of one field over the whole dataset, first to last.
QStringList column(engine::Dataset &d, const QString &field);
// The same walked from the last row back to the first.
QStringList columnBackwards(engine::Dataset &d, const QString &field);
// Creates a table from a definition.
void create(engine::Database &db, const engine::TableDef &def);
// The engine error code a call raises (0 when none).
int errorCode(const std::function<void()> &f);

}
