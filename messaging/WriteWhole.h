#pragma once
#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <stdexcept>

namespace mime {

// Writes data into a file whole, or raises naming the file and the cause;
// the file is replaced only once everything was written.
inline void writeWhole(const QString &fileName, const QByteArray &data)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Unable to write to %1: %2").arg(fileName, file.errorString()).toStdString());
}

}
