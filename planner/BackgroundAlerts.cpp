#include "planner/BackgroundAlerts.h"

#include "core/SettingsFiles.h"
#include "platform/IniFile.h"

#include <QTimer>
#include <algorithm>
#include <limits>

TBackgroundAlerts *BackgroundAlerts = nullptr;

namespace {
constexpr int defaultIntervalSeconds = 60;
constexpr int longestIntervalSeconds = std::numeric_limits<int>::max() / 1000;
}

TBackgroundAlerts::TBackgroundAlerts(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("BackgroundAlerts"));
    setAttribute(Qt::WA_DontShowOnScreen);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(60000);
    FormCreate();
}

TBackgroundAlerts::~TBackgroundAlerts()
{
    if (BackgroundAlerts == this)
        BackgroundAlerts = nullptr;
}

void TBackgroundAlerts::FormCreate()
{
    LoadSettings();
}

void TBackgroundAlerts::LoadSettings()
{
    const IniFile ini(SettingsFiles::tolvaIni());
    int seconds = ini.readInteger(QStringLiteral("ALERTCHECK"), QStringLiteral("Interval"), defaultIntervalSeconds);
    if (seconds < 1)
        seconds = defaultIntervalSeconds;
    seconds = std::min(seconds, longestIntervalSeconds);
    Timer1->setInterval(seconds * 1000);
}

void TBackgroundAlerts::SetChecking(bool value)
{
    // Switching on a running timer leaves its tick where it is.
    if (value && !Timer1->isActive())
        Timer1->start();
    else if (!value)
        Timer1->stop();
}
