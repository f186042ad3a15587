#pragma once
#include <memory>

class TCRMDataModule;
class TCRMSplash;
class TForm1;

// The program's start before the message loop, in order: the start-up
// directory (StartupDir), the application title "Vantorell", the data module,
// then the main window (whose creation reads the settings and connects the
// main session); later the splash. main() and the tests start the program
// through it. Everything it made goes, in reverse order, with it.
class ProgramEntry
{
public:
    ProgramEntry();
    ~ProgramEntry();
    ProgramEntry(const ProgramEntry &) = delete;
    ProgramEntry &operator=(const ProgramEntry &) = delete;

    // The main window asked the application to end while it was created (the
    // main session could not be opened): the program ends without the splash.
    bool endRequested() const;

    void showMainWindow();
    // Creates the splash, shows it and paints it at once.
    void showSplash();

    TCRMDataModule *dataModule() const { return m_dataModule.get(); }
    TForm1 *mainWindow() const { return m_mainWindow.get(); }
    TCRMSplash *splash() const { return m_splash.get(); }

private:
    std::unique_ptr<TCRMDataModule> m_dataModule;
    std::unique_ptr<TForm1> m_mainWindow;
    std::unique_ptr<TCRMSplash> m_splash;
};
