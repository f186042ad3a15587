#include "app/ProgramEntry.h"

#include "app/CRMDesktop.h"
#include "app/CRMSplash.h"
#include "app/Logging.h"
#include "app/ProductEmblem.h"
#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/Logging.h"
#include "platform/Paths.h"
#include "reports/ShippedLayouts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>

ProgramEntry::ProgramEntry()
{
    TolvaVars::StartupDir = Paths::withoutTrailingSeparator(Paths::startupDir());
    // The report layouts that come with the program, where it loads them
    // (a firm's own changes to them are kept).
    try {
        reports::installMissingLayouts(TolvaVars::StartupDir);
    } catch (...) {
        engine::logCaughtFailure(lcApp(), "Installing the report layouts in the start-up folder");
    }
    // The title of the program's boxes. Set as the application's name, not its
    // display name, which the desktop would add to every window's caption.
    QCoreApplication::setApplicationName(QStringLiteral("Vantorell"));
    // Every window, working windows in their frames too, shows the product's
    // emblem as its icon.
    QIcon icon;
    for (const int size : {16, 24, 32, 48})
        icon.addPixmap(productEmblem(size));
    QApplication::setWindowIcon(icon);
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
