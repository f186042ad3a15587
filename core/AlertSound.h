#pragma once
#include <QObject>
#include <QString>
#include <functional>

class QSoundEffect;

// The alert sound that precedes the program's pop-ups: a wave file, by
// default "notify.wav" in the start-up directory (found without regard to
// letter case). Playing never fails the caller: a missing file, or a machine
// without an audio output, plays nothing.
class AlertSound : public QObject
{
    Q_OBJECT

public:
    explicit AlertSound(QObject *parent = nullptr);
    ~AlertSound() override;

    static QString DefaultFileName();   // "notify.wav"

    // The file played; empty means the default file of the start-up
    // directory as it is at the time of playing.
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    // The file that Play would use now.
    QString ResolvedFileName() const;

    // Starts playing the sound once and returns at once: true when it was
    // started, false when there was nothing to play or nothing to play it on.
    bool Play();
    // How many plays were started.
    int PlayCount() const { return m_playCount; }

    // The question "is there an audio output?" (by default the multimedia
    // devices are asked). Returns the previous one; an empty function
    // restores the default.
    using OutputCheck = std::function<bool()>;
    static OutputCheck SetOutputCheck(OutputCheck check);

private:
    QString m_fileName;
    QSoundEffect *m_effect = nullptr;   // made at the first play
    int m_playCount = 0;
};
