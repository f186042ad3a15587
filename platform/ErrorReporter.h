#pragma once
#include <QString>
#include <exception>
#include <functional>

// Exceptions that reach an event handler end here (see platform/Guarded.h).
// By default the central reporter shows the error box: an error icon, OK, the
// application's title as caption and the exception's message as text
// (what() of a std::exception, read as UTF-8; the database engine's error
// class puts its message there). A window may put its own reporter in place of
// the central one while it lives (ScopedErrorReporter); the one installed last
// wins, and the previous one is back when it goes.
using ErrorHandler = std::function<void(std::exception_ptr error)>;

// Hands the exception to the reporter in force. Never throws: a reporter that
// fails is logged and ignored.
void reportException(std::exception_ptr error) noexcept;

// The text the error box shows for an exception.
QString exceptionMessage(std::exception_ptr error);

// The central reporter's error box.
void showErrorBox(const QString &message);

class ScopedErrorReporter
{
public:
    explicit ScopedErrorReporter(ErrorHandler handler);
    ~ScopedErrorReporter();
    ScopedErrorReporter(const ScopedErrorReporter &) = delete;
    ScopedErrorReporter &operator=(const ScopedErrorReporter &) = delete;

private:
    unsigned long long m_id;
};
