/*
 * Keeps a registry of test classes, filled during static initialization, and runs the chosen ones
 * one after another in a single process. main() sorts the command line into its own options, Qt
 * Test options, result files and function selectors, then picks the entries that match. Each
 * chosen class gets a fresh object and its own argument list. The exit code is 1 when a class
 * fails or when none matches, except that listing returns 0.
 */
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QMetaMethod>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {
struct Entry { const char *name; const QMetaObject *meta; TestRegistry::Factory factory; };
std::vector<Entry> &entries()
{
    // Built on first use, because registrations run from static initializers in other source
    // files, whose order between files is not fixed.
    static std::vector<Entry> list;
    return list;
}

// Qt Test options followed by a value; every other word that does not start
// with '-' names a test function ("name" or "name:tag").
bool takesValue(const QString &option)
{
    // Without its entry here, the 5 in "-maxwarnings 5" would be taken for a function name and no
    // class would match.
    static const QStringList options = {
        QStringLiteral("-o"), QStringLiteral("-maxwarnings"), QStringLiteral("-eventdelay"),
        QStringLiteral("-keydelay"), QStringLiteral("-mousedelay"), QStringLiteral("-iterations"),
        QStringLiteral("-median"), QStringLiteral("-minimumvalue"), QStringLiteral("-minimumtotal"),
        QStringLiteral("-callgrind"), QStringLiteral("-repeat"), QStringLiteral("-seed"),
        QStringLiteral("-platform")};
    return options.contains(option);
}

bool hasTestFunction(const QMetaObject *meta, const QString &selector)
{
    // The meta-object looks methods up by signature, so "reads:plain" is cut at the colon and
    // becomes "reads()". Only private slots count, as Qt Test runs no others.
    const QByteArray name = selector.section(QLatin1Char(':'), 0, 0).toUtf8() + "()";
    const int index = meta->indexOfMethod(name.constData());
    return index >= 0 && meta->method(index).methodType() == QMetaMethod::Slot
        && meta->method(index).access() == QMetaMethod::Private;
}

// "-o file,format" for one class of several: "%c" in the file name becomes
// the class name; without it the class name goes before the extension, so
// the classes do not overwrite each other's results.
QString outputFor(const QString &spec, const char *className, bool several)
{
    // The format keeps its comma: "out.xml,junitxml" splits into "out.xml" and ",junitxml", ready
    // to be joined again.
    const int comma = spec.lastIndexOf(QLatin1Char(','));
    QString file = comma < 0 ? spec : spec.left(comma);
    const QString format = comma < 0 ? QString() : spec.mid(comma);
    const QString name = QString::fromLatin1(className);
    if (file.contains(QLatin1String("%c"))) {
        file.replace(QLatin1String("%c"), name);
    } else if (several && file != QLatin1String("-")) {
        const QFileInfo info(file);
        // QFileInfo gives "." as the path of a bare file name; the directory is then left empty so
        // the name stays bare.
        const QString dir = info.path() == QLatin1String(".") && !file.startsWith(QLatin1String("./"))
            ? QString() : info.path() + QLatin1Char('/');
        const QString suffix = info.completeSuffix();
        // The base name ends at the first dot, so "r.junit.xml" becomes "r.TestDateBox.junit.xml".
        file = dir + info.baseName() + QLatin1Char('.') + name + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    return file + format;
}
}

bool TestRegistry::add(const char *name, const QMetaObject *meta, Factory factory)
{
    entries().push_back(Entry{name, meta, std::move(factory)});
    // The result only gives the macro's static constant something to be initialized with.
    return true;
}

int main(int argc, char *argv[])
{
    // Must come before QApplication is constructed, which loads the platform plugin. A value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // "-class Name" picks one class, "-classes" lists them; the other
    // arguments go to Qt Test. Function names pick the classes that have them.
    QString only;
    QStringList options, functions, outputs;
    bool list = false;
    QStringList args; // what QApplication left of argv
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // As the last word, "-class" has no value and falls through to the Qt Test options.
        if (a == QLatin1String("-class") && i + 1 < args.size()) {
            only = args.at(++i);
        } else if (a == QLatin1String("-classes")) {
            list = true;
        } else if (a == QLatin1String("-o") && i + 1 < args.size()) {
            outputs << args.at(++i);
        } else if (takesValue(a) && i + 1 < args.size()) {
            options << a << args.at(++i);
        } else if (a.startsWith(QLatin1Char('-'))) {
            options << a;
        } else {
            functions << a;
        }
    }

    // These point into the registry, so nothing may be registered while they are in use.
    std::vector<const Entry *> chosen;
    for (const Entry &e : entries()) {
        if (!only.isEmpty() && only != QLatin1String(e.name))
            continue;
        if (!functions.isEmpty()) {
            bool any = false;
            for (const QString &f : functions)
                any = any || hasTestFunction(e.meta, f);
            if (!any)
                continue;
        }
        chosen.push_back(&e);
    }
    if (list) {
        for (const Entry *e : chosen)
            std::printf("%s\n", e->name);
        return 0;
    }
    if (chosen.empty()) {
        QString what = only.isEmpty() ? QStringLiteral("no test class") : QStringLiteral("no test class ") + only;
        if (!functions.isEmpty())
            what += QStringLiteral(" with the function ") + functions.join(QLatin1Char(' '));
        std::fprintf(stderr, "%s: %s\n", qPrintable(args.value(0)), qPrintable(what));
        return 1;
    }

    int failed = 0;
    for (const Entry *e : chosen) {
        std::unique_ptr<QObject> test(e->factory());
        QStringList classArgs{args.value(0)};
        classArgs << options;
        for (const QString &o : outputs)
            classArgs << QStringLiteral("-o") << outputFor(o, e->name, chosen.size() > 1);
        // Qt Test fails a class that is given a function it does not have, so each class gets only
        // its own.
        for (const QString &f : functions)
            if (hasTestFunction(e->meta, f))
                classArgs << f;
        // qExec() can return a count of failures; counting classes and returning 0 or 1 keeps a
        // large count from wrapping to 0 in an 8-bit exit status.
        failed += QTest::qExec(test.get(), classArgs) != 0 ? 1 : 0;
    }
    return failed == 0 ? 0 : 1;
}
