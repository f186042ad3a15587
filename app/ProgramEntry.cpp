#include "app/ProgramEntry.h"

#include "app/CRMDesktop.h"
#include "app/CRMSplash.h"
#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "platform/Paths.h"

#include <QCoreApplication>

ProgramEntry::ProgramEntry()
{
    TolvaVars::StartupDir = Paths::withoutTrailingSeparator(Paths::startupDir());
    // The title of the program's boxes. Set as the application's name, not its
    // display name, which the desktop would add to every window's caption.
    QCoreApplication::setApplicationName(QStringLiteral("Vantorell"));
    m_dataModule = std::make_unique<TCRMDataModule>();
    CRMDataModule = m_dataModule.get();
    m_mainWindow = std::make_unique<TForm1>();
    Form1 = m_mainWindow.get();
}

ProgramEntry::~ProgramEntry()
{
    m_splash.reset();
    m_mainWindow.reset();
    m_dataModule.reset();
}

bool ProgramEntry::endRequested() const
{
    return m_mainWindow->applicationEndRequested();
}

void ProgramEntry::showMainWindow()
{
    m_mainWindow->show();
}

void ProgramEntry::showSplash()
{
    m_splash = std::make_unique<TCRMSplash>(m_mainWindow.get());
    CRMSplash = m_splash.get();
    m_splash->show();
    m_splash->repaint();
}
