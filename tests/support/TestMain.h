#pragma once
#include <QObject>
#include <functional>
#include <vector>

// One test executable per area holds several Qt Test classes: each source
// file registers its class with VANTORELL_TEST(Class), and the shared main()
// of test_support runs them under one QApplication (offscreen), failing when
// any of them fails. Besides Qt Test's own arguments:
//   test_x someFunction[:tag]   runs that function in the classes that have it
//   test_x -class Name ...      runs one class (one ctest entry per class)
//   test_x -classes             lists the classes
//   test_x -o file,format       one result file per class: "%c" in the file
//                               name is the class name, else it goes before
//                               the extension when several classes run
namespace TestRegistry {
using Factory = std::function<QObject *()>;
bool add(const char *name, const QMetaObject *meta, Factory factory);
}

#define VANTORELL_TEST(Class)                                                                      \
    static const bool vantorellRegistered_##Class =                                                \
        TestRegistry::add(#Class, &Class::staticMetaObject, [] { return new Class; });
