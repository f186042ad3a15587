#pragma once
#include <QString>

// "Tolva.Ini" texts for start-up cases.
namespace StartupIni {

// [SalesTax] with a stored tax name, so start-up asks nothing about tax.
inline QString taxStored()
{
    return QStringLiteral("[SalesTax]\n3T1=VAT\n2T1=%1\n3T2=ST2\n2T2=%2\nDualTax=0\n");
}

// [Client Settings] with the given connection, server and ports. An empty
// showNetLogon leaves the key out (its default is true).
inline QString client(int connection, const QString &host, int mainPort, int adminPort, const QString &user,
                      const QString &showNetLogon)
{
    QString text = QStringLiteral("[Client Settings]\nConnection=%1\nRemote Host=%2\nRemote Address=%2\n"
                                  "Main Port=%3\nAdmin Port=%4\nRemote User=%5\n")
                       .arg(connection)
                       .arg(host)
                       .arg(mainPort)
                       .arg(adminPort)
                       .arg(user);
    if (!showNetLogon.isEmpty())
        text += QStringLiteral("Show Net Logon=%1\n").arg(showNetLogon);
    return text;
}

// A local connection without the start-up network dialog.
inline QString local()
{
    return client(0, QString(), 12005, 12006, QString(), QStringLiteral("0"));
}

}
