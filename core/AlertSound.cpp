/*
 * Starts a wave file without waiting for its end and reports by a bool whether a play was started.
 * Play works out the file anew on each call, checks that it exists and that there is an output,
 * and only then makes or reuses its one effect object.
 */
#include "core/AlertSound.h"

#include "platform/Paths.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

bool defaultOutputCheck()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

AlertSound::OutputCheck &outputCheck()
{
    // One function shared by all AlertSound objects, built at first use so that it does not depend
    // on the order in which statics are initialised.
    static AlertSound::OutputCheck check;
    return check;
}

}

AlertSound::AlertSound(QObject *parent) : QObject(parent) {}

AlertSound::~AlertSound() = default;

QString AlertSound::DefaultFileName()
{
    return QStringLiteral("notify.wav");
}

QString AlertSound::ResolvedFileName() const
{
    if (!m_fileName.isEmpty())
        return Paths::matchFileCase(m_fileName);
    return Paths::matchFileCase(Paths::startupDir() + QLatin1Char('/') + DefaultFileName());
}

AlertSound::OutputCheck AlertSound::SetOutputCheck(OutputCheck check)
{
    OutputCheck previous = outputCheck();
    outputCheck() = std::move(check);
    return previous;
}

bool AlertSound::Play()
{
    const QString file = ResolvedFileName();
    if (!QFileInfo(file).isFile())
        return false;
    const OutputCheck &check = outputCheck();
    if (!(check ? check() : defaultOutputCheck()))
        return false;
    if (!m_effect)
        m_effect = new QSoundEffect(this);
    const QUrl source = QUrl::fromLocalFile(file);
    // An unchanged source is not set again, so repeated plays do not reload the wave.
    if (m_effect->source() != source)
        m_effect->setSource(source);
    // A file that is no wave, or a device that goes away, ends in the
    // effect's error state: nothing is heard and nothing fails.
    m_effect->play();
    ++m_playCount;
    return true;
}
