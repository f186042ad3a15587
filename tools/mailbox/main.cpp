// vantorell-mailbox DIR: makes the table MailBox in the start-up directory DIR
// when it is missing; a table already there is left as it is.
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Session.h"
#include "messaging/MailBoxTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        err << "usage: vantorell-mailbox STARTUP_DIR\n";
        return 2;
    }
    const QString dir = QDir(args.first()).absolutePath();
    try {
        engine::Database db(engine::Session::defaultSession(), QStringLiteral("MailBoxSetup"));
        db.setDirectory(dir);
        if (mailbox::createMailBoxIfMissing(db))
            out << "Made the mailbox in " << dir << ".\n";
        else
            out << "The mailbox in " << dir << " is there already.\n";
    } catch (const EDBISAMEngineError &e) {
        err << "vantorell-mailbox: " << e.Message << " (" << e.ErrorCode << ")\n";
        return 1;
    }
    return 0;
}
