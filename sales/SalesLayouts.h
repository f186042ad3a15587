#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

// The forecast summary and funnel layouts built into the program
// (reports/layouts/sales); a firm's own copy in the start-up folder wins.
inline QByteArray builtInLayout(const QString &name)
{
    QFile f(QStringLiteral(":/vantorell/sales-layouts/") + name + QStringLiteral(".vrl"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
