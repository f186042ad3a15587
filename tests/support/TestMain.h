#pragma once
#include <QObject>
#include <functional>
#include <vector>

// One test executable per area holds several Qt Test classes: each source
// file registers its class with VANTORELL_TEST(Class), and the shared main()
// of test_support runs them all under one QApplication (offscreen), failing
// when any of them fails. Arguments are passed to every class, so
// "test_x -functions" and "test_x someFunction" work as usual.
namespace TestRegistry {
using Factory = std::function<QObject *()>;
bool add(const char *name, Factory factory);
}

#define VANTORELL_TEST(Class) \
    static const bool vantorellRegistered_##Class = TestRegistry::add(#Class, [] { return new Class; });
