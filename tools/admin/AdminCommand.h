#pragma once
#include <QStringList>

class QTextStream;

// The commands of vantorell-admin: arguments as given after the program
// name; what it reports goes to `out`, failures to `err`. Returns the exit
// status (0 done, 1 refused or failed, 2 wrong use).
int runAdminCommand(const QStringList &arguments, QTextStream &out, QTextStream &err);
