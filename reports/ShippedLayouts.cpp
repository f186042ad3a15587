/*
 * Lists and reads the layout files built into the program's Qt resources, and copies to a folder
 * the ones it lacks. installMissingLayouts takes its names from shippedLayoutNames, so a layout
 * added to the resource folder is picked up with no change here.
 */
#include "reports/ShippedLayouts.h"
#include "reports/ReportModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace reports {

namespace {
const QString Root = QStringLiteral(":/vantorell/layouts");
const QString Extension = QStringLiteral(".vrl");
}

QStringList shippedLayoutNames()
{
    QStringList names;
    for (const QString &file : QDir(Root).entryList({QLatin1Char('*') + Extension}, QDir::Files, QDir::Name))
        names << QFileInfo(file).completeBaseName();
    return names;
}

QByteArray shippedLayout(const QString &name)
{
    QFile f(Root + QLatin1Char('/') + name + Extension);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList installMissingLayouts(const QString &folder)
{
    QStringList written;
    const QDir dir(folder);
    const QStringList present = dir.entryList(QDir::Files);
    for (const QString &name : shippedLayoutNames()) {
        const QString file = name + Extension;
        // Letter case is ignored: a present "qzsinvf.VRL" keeps QZSINVF from being written.
        const bool there = std::any_of(present.begin(), present.end(), [&](const QString &p) {
            return p.compare(file, Qt::CaseInsensitive) == 0;
        });
        if (there)
            continue;
        // The target name is taken only at commit, so a failed write leaves no partial layout;
        // layouts written earlier in the loop stay.
        QSaveFile out(dir.filePath(file));
        if (!out.open(QIODevice::WriteOnly) || out.write(shippedLayout(name)) < 0 || !out.commit())
            throw ReportError(QStringLiteral("Cannot write %1: %2").arg(dir.filePath(file), out.errorString()));
        written << name;
    }
    return written;
}

}
