// The main window's creation: the steps from the help files to the
// background-alerts window, the connection-failure path and the
// administration probe.
#include "app/CRMDesktop.h"

#include "app/Logging.h"
#include "app/StartupRules.h"
#include "core/CRMData.h"
#include "core/CRMPrjConst.h"
#include "core/CurrencySettings.h"
#include "core/DiaryStore.h"
#include "core/NetSettings.h"
#include "core/SalesTaxSettings.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "core/UserRights.h"
#include "engine/EngineError.h"
#include "engine/Logging.h"
#include "engine/ServerAdmin.h"
#include "engine/Session.h"
#include "contacts/ActivityHooks.h"
#include "contacts/PhoneDialler.h"
#include "messaging/InstantMessage.h"
#include "messaging/MailEditor.h"
#include "messaging/MailTransfer.h"
#include "planner/BackgroundAlerts.h"
#include "platform/DialogService.h"
#include "platform/HelpRouter.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "sales/SalesTaxSelect.h"
#include "widgets/OutlookBar.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <optional>

namespace {

// The message composer opens as a working window, from any window, and keeps
// the background checking off while it exists.
void connectComposer(TForm1 *mainWindow)
{
    const QPointer<TForm1> window(mainWindow);
    EditorHooks.showWindow = [window](QWidget *editor) {
        if (window)
            window->AddWorkingWindow(editor);
        else
            editor->show();
    };
    EditorHooks.setChecking = [](bool on) {
        if (BackgroundAlerts)
            BackgroundAlerts->SetChecking(on);
    };
    mailComposeHook() = [](const MailComposeRequest &request) { OpenEditorForm(request); };
    // The mail window's transfers hold the alert timer while they run.
    mailtransfer::background().setChecking = [](bool on) {
        if (BackgroundAlerts)
            BackgroundAlerts->SetChecking(on);
    };
    EventHistoryHooks.composeMail = [](const QString &address) { OpenEditorForm({address}); };
}

// The history window's dial button: a new dialler with the contact and its
// number filled in.
void connectDialler(TForm1 *mainWindow)
{
    const QPointer<TForm1> window(mainWindow);
    EventHistoryHooks.dialContact = [window](const QString &contactName, const QString &number, int contactId) {
        if (!UserRights::mayStart(QStringLiteral("Phone")))
            return;
        auto *dialler = new TPhoneDialler;
        dialler->ContactName = contactName;
        dialler->NumberToCall = number;
        dialler->ContactID = contactId;
        if (window)
            window->AddWorkingWindow(dialler);
        else
            dialler->show();
        dialler->SetNumberToCall();
        dialler->SelectContact();
    };
}

}

void TForm1::FormCreate()
{
    using namespace TolvaVars;
    // A. Help files.
    HelpRouter::setHelpFile(StartupRules::helpFile(StartupDir));
    HelpRouter::setPopupHelpFile(StartupRules::popupHelpFile(StartupDir));
    // B. The navigation bar's custom drawing.
    JvOutlookBar1->OnCustomDraw = [this](OutlookBarDrawItem &item) { DoCustomDraw(item); };
    // C, D. The look.
    decideLook();
    // E. Size.
    sizeToScreen();
    // F. The settings file, held until the end of the creation.
    auto ini = std::make_unique<IniFile>(SettingsFiles::tolvaIni());
    // G. Sales tax, H. currency.
    readSalesTax(*ini);
    readCurrencySettings(*ini);
    // I. Network settings.
    showStartupNetDialog(*ini);
    // J. Main session.
    if (!openMainSession(*ini))
        connectionFailed(ini);
    // K. Administration probe.
    if (!m_endRequested)
        probeAdministration();
    // L. The background-alerts window; then the settings file goes.
    BackgroundAlerts = new TBackgroundAlerts(this);
    BackgroundAlerts->OnReadMail = [this] {
        if (UserRights::mayStart(QStringLiteral("Email")))
            JvOutlookBar1Pages4Buttons1Click(nullptr);
    };
    // A note alert's Reply: the message-note dialog addressed to the sender.
    BackgroundAlerts->OnReplyToNote = &TInstantMessage::ReplyTo;
    connectComposer(this);
    connectDialler(this);
    if (CRMDataModule)
        BackgroundAlerts->SetDiaryStore(std::make_unique<DiaryStore>(*CRMDataModule->CRMDB));
    ini.reset();
}

void TForm1::decideLook()
{
    Registry registry;
    TolvaVars::ThemesDisabled = StartupRules::themesDisabled(registry, QCoreApplication::applicationFilePath());
    TolvaVars::GradientStartColor = StartupRules::standardHeaderStartColor();
    TolvaVars::GradientEndColor = StartupRules::standardHeaderEndColor();
}

void TForm1::sizeToScreen()
{
    const QScreen *s = screen();
    if (!s)
        return;
    resize(StartupRules::mainWindowSize(s->geometry().size(), size()));
}

void TForm1::readSalesTax(IniFile &ini)
{
    readSalesTaxAtStartup(ini, [this](const SalesTaxChoice &prefill) -> std::optional<SalesTaxChoice> {
        TSalesTaxSelect dialog(this);
        dialog.setChoice(prefill);
        if (Dialogs::showModal(dialog) != mrOk)
            return std::nullopt;
        return dialog.choice();
    });
}

void TForm1::showStartupNetDialog(IniFile &ini)
{
    const ClientSettings settings = readClientSettings(ini);
    if (!settings.showNetLogon)
        return;
    // Kept until the main session is open: the session takes its password.
    m_startupNetDialog = std::make_unique<TNetLogOn>(this);
    m_startupNetDialog->fill(settings);
    m_startupNetDialog->CheckBox2->setChecked(true);
    if (Dialogs::showModal(*m_startupNetDialog) == mrOk)
        m_startupNetDialog->write(ini);
}

bool TForm1::openMainSession(IniFile &ini)
{
    std::optional<QString> typedPassword;
    if (m_startupNetDialog)
        typedPassword = m_startupNetDialog->Edit3->text();
    bool opened = true;
    try {
        CRMDataModule->OpenMainSessionAtStartup(readClientSettings(ini), *DBISAMSession2, typedPassword);
    } catch (...) {
        engine::logCaughtFailure(lcApp(), "Opening the main session");
        opened = false;
    }
    m_startupNetDialog.reset();
    return opened;
}

void TForm1::connectionFailed(std::unique_ptr<IniFile> &ini)
{
    Dialogs::messageDlg(CRMPrjConst::connectionFailureMessage(), mtError, mbOK);
    ini.reset();
    m_startupNetDialog.reset();
    JvOutlookBar1Pages5Buttons0Click(nullptr);
    requestApplicationEnd();
    QCoreApplication::processEvents();
}

void TForm1::probeAdministration()
{
    try {
        if (DBISAMSession2->sessionType() == engine::SessionType::Local) {
            DBISAMSession2->open();
        } else {
            // On the server, administration is a connection of its own on the
            // administration port, as the user this run logged on as; it is
            // refused (11289) to a user without the right.
            try {
                engine::ServerAdmin admin(DBISAMSession2->remoteSettings());
            } catch (const EDBISAMEngineError &e) {
                // A probe that cannot log on (no server on the administration
                // port, a password the server refuses) finds no administrator.
                if (e.ErrorCode != engine::ConnectionFailed)
                    throw;
                engine::logCaughtFailure(lcApp(), "Logging on for administration");
                engine::raise(engine::AdminRefused, QStringLiteral("The administration session could not log on"));
            }
        }
        for (QAction *a : {CreateCompany1, DeleteCompany1, BackupDataFiles1, RestoreDataFiles1})
            a->setVisible(true);
        AdministrationOpened = true;
    } catch (const EDBISAMEngineError &e) {
        // Without the administration session Backup, Restore and Delete
        // Company stay hidden for every user (AdministrationOpened).
        engine::logCaughtFailure(lcApp(), "Probing the right to administer");
        if (e.ErrorCode == engine::AdminRefused) {
            AdministrationRefused();
        } else {
            Dialogs::showMessage(CRMPrjConst::unexpectedEngineErrorMessage(e.ErrorCode));
        }
    } catch (...) {
        // Other failures of the probe leave the window as it is.
        engine::logCaughtFailure(lcApp(), "Probing the right to administer");
    }
    DBISAMSession2->close();
}
