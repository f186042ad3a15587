#include "tests/support/TestMain.h"

#include <QApplication>
#include <QTest>
#include <memory>

namespace {
struct Entry { const char *name; TestRegistry::Factory factory; };
std::vector<Entry> &entries()
{
    static std::vector<Entry> list;
    return list;
}
}

bool TestRegistry::add(const char *name, Factory factory)
{
    entries().push_back(Entry{name, std::move(factory)});
    return true;
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // "-class Name" picks one class; the rest of the arguments go to Qt Test.
    QString only;
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("-class") && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[++i]);
        else
            args << QString::fromLocal8Bit(argv[i]);
    }
    int failed = 0;
    for (const Entry &e : entries()) {
        if (!only.isEmpty() && only != QLatin1String(e.name))
            continue;
        std::unique_ptr<QObject> test(e.factory());
        failed += QTest::qExec(test.get(), args) != 0 ? 1 : 0;
    }
    return failed == 0 ? 0 : 1;
}
