#pragma once
#include <QStringList>

// The names a task's priority and category numbers stand for: the lines of
// [Task Priorities] and [Task Categories] in "Tolva.Ini" (the diary's colour
// keys), in file order. Without priorities of its own the file gives Low,
// Normal and High; without categories, none.
struct TaskKeyNames
{
    QStringList priorities;
    QStringList categories;

    static TaskKeyNames read();
    // The name of a number, or the number itself when the list has no such line.
    static QString nameOf(const QStringList &names, int index);
};
