/*
 * Runs one administration command from the program's arguments and exits with the status it
 * returns.
 */
#include "tools/admin/AdminCommand.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runAdminCommand(app.arguments().mid(1), out, err);
}
