#pragma once
#include <QProcess>
#include <QStringList>

// Another user in a process of its own (the table_holder program): holds a
// table open, or edits one of its rows, until the end of the scope.
// `backend` is "sqlite" (location: the folder) or "postgres" (location: the
// server database); `what` is {"hold", table} or {"lock", table, field, value}.
class OtherUserProcess
{
public:
    OtherUserProcess(const QString &backend, const QString &location, const QStringList &what)
    {
        m_process.setProgram(QStringLiteral(VANTORELL_TABLE_HOLDER));
        m_process.setArguments(QStringList{backend, location} + what);
        m_process.start();
    }
    ~OtherUserProcess()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    OtherUserProcess(const OtherUserProcess &) = delete;
    OtherUserProcess &operator=(const OtherUserProcess &) = delete;

    // Waits for the other process to hold what it was asked to.
    bool holding()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(20000))
                return false;
        }
        return m_process.readLine().trimmed() == "held";
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    QProcess m_process;
};
