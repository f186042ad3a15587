#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// An error class of another layer, as the database engine's: the message is in what().
class LayerError : public std::runtime_error
{
public:
    LayerError(int code, const QString &message) : std::runtime_error(message.toStdString()), code(code) {}
    int code;
};

enum Thrown { RuntimeError, LogicError, DerivedError, EmptyMessage, NotAnException };

[[noreturn]] void throwOne(int kind)
{
    switch (Thrown(kind)) {
    case RuntimeError: throw std::runtime_error("Cannot open file \"T\xC3\xB6lva.Ini\"");
    case LogicError: throw std::logic_error("Index out of range");
    case DerivedError: throw LayerError(10258, QStringLiteral("Record locked by another user"));
    case EmptyMessage: throw std::runtime_error("");
    case NotAnException: throw 42;
    }
    throw 0;
}

QString messageOf(std::exception_ptr error)
{
    return exceptionMessage(std::move(error));
}

}

class TestErrorReporter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An exception thrown in a guarded slot run by the event loop reaches the
    // central error box; the event loop goes on with the next event.
    void guardedSlotReachesTheErrorBox_data()
    {
        QTest::addColumn<int>("thrown");
        QTest::addColumn<QString>("message");
        QTest::newRow("runtime error, UTF-8 text") << int(RuntimeError) << QString::fromUtf8("Cannot open file \"T\xC3\xB6lva.Ini\"");
        QTest::newRow("logic error") << int(LogicError) << "Index out of range";
        QTest::newRow("another layer's error class") << int(DerivedError) << "Record locked by another user";
        QTest::newRow("empty message") << int(EmptyMessage) << "An unexpected error occurred.";
        QTest::newRow("not a std::exception") << int(NotAnException) << "An unexpected error occurred.";
    }
    void guardedSlotReachesTheErrorBox()
    {
        QFETCH(int, thrown);
        QFETCH(QString, message);
        QApplication::setApplicationDisplayName(QStringLiteral("Vantorell"));
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrOk).text(message).caption(QStringLiteral("Vantorell")).buttons(mbOK);
        bool later = false;
        QTimer::singleShot(0, qApp, guard([thrown] { throwOne(thrown); }));
        QTimer::singleShot(0, qApp, [&later] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(dialogs.shown().size(), 1);
    }

    // guard() passes on as many of the signal's arguments as the slot takes.
    void guardTakesTheSignalsArguments()
    {
        ScopedErrorReporter reporter([](std::exception_ptr) {});
        QLineEdit edit;
        QString seen;
        int calls = 0;
        connect(&edit, &QLineEdit::textChanged, this, guard([&](const QString &text) { seen = text; }));
        connect(&edit, &QLineEdit::textChanged, this, guard([&] { ++calls; }));
        edit.setText(QStringLiteral("abc"));
        QCOMPARE(seen, QStringLiteral("abc"));
        QCOMPARE(calls, 1);
    }

    void guardedTellsWhetherItThrew()
    {
        std::exception_ptr caught;
        ScopedErrorReporter reporter([&](std::exception_ptr e) { caught = e; });
        int runs = 0;
        QVERIFY(guarded([&] { ++runs; }));
        QVERIFY(!caught);
        QVERIFY(!guarded([&] {
            ++runs;
            throwOne(DerivedError);
        }));
        QCOMPARE(runs, 2);
        QVERIFY(caught);
    }

    // A window's own reporter replaces the central one while it is installed;
    // the last installed wins, whatever order they go in.
    void windowReporterTakesPrecedence()
    {
        ScriptedDialogs dialogs; // any error box now would be unexpected
        QStringList outerSeen, innerSeen;
        auto outer = std::make_unique<ScopedErrorReporter>(
            [&](std::exception_ptr e) { outerSeen << messageOf(e); });
        guarded([] { throw std::runtime_error("one"); });
        {
            // As the chat window does: only one error class is reported, the rest ignored.
            ScopedErrorReporter inner([&](std::exception_ptr e) {
                try {
                    std::rethrow_exception(e);
                } catch (const LayerError &error) {
                    innerSeen << QString::number(error.code);
                } catch (...) {
                }
            });
            guarded([] { throwOne(DerivedError); });
            guarded([] { throwOne(LogicError); });
            outer.reset();
            guarded([] { throwOne(DerivedError); });
        }
        QCOMPARE(outerSeen, QStringList{QStringLiteral("one")});
        QCOMPARE(innerSeen, QStringList({QStringLiteral("10258"), QStringLiteral("10258")}));
        QVERIFY(dialogs.takeFailures().isEmpty());

        // Both gone: the central error box again.
        dialogs.message(mtError, mrOk).text(QStringLiteral("two"));
        guarded([] { throw std::runtime_error("two"); });
    }

    // A reporter that throws does not let the exception out.
    void failingReporterIsContained()
    {
        ScopedErrorReporter reporter([](std::exception_ptr) { throw std::runtime_error("reporter failed"); });
        QTest::ignoreMessage(QtCriticalMsg, "The error reporter failed: reporter failed");
        bool later = false;
        QTimer::singleShot(0, qApp, guard([] { throw std::runtime_error("first"); }));
        QTimer::singleShot(0, qApp, [&later] { later = true; });
        QTRY_VERIFY(later);
    }
};

VANTORELL_TEST(TestErrorReporter)
#include "tst_ErrorReporter.moc"
