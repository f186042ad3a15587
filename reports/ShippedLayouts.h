#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The layouts that come with the program (reports/layouts/*.vrl, built in).
// The program loads layouts from the start-up folder; an installation puts
// the shipped ones there, leaving any the firm has changed.
namespace reports {

QStringList shippedLayoutNames();            // "QZSINVF", ... without the extension
QByteArray shippedLayout(const QString &name);   // empty when there is none of that name

// Writes each shipped layout that `folder` lacks as <name>.vrl; returns the
// names written. Raises ReportError when a file cannot be written.
QStringList installMissingLayouts(const QString &folder);

}
