#pragma once
#include <QList>
#include <QString>

// The diary's colour keys in "Tolva.Ini": [Task Categories] and
// [Task Priorities], one line each, name=colour, the colour a decimal
// 0x00BBGGRR number. The index of a line is what appointments store.
struct DiaryColourKey
{
    QString name;
    quint32 colour = 0;
};

struct DiaryColourKeys
{
    QList<DiaryColourKey> categories;
    QList<DiaryColourKey> priorities;

    static QString CategoriesSection() { return QStringLiteral("Task Categories"); }
    static QString PrioritiesSection() { return QStringLiteral("Task Priorities"); }

    // Both sections in file order. A colour that is not a whole number
    // raises std::runtime_error ("'x' is not a valid integer value").
    static DiaryColourKeys read(const QString &iniName);
};
