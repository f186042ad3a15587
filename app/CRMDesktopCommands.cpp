// The main window's commands: every menu item and navigation-bar button and
// the window it opens. Working windows are found or created as MDI children
// (one of each kind, brought to the front when open); dialogs are made for
// each use and shown modally. A command whose window is not part of the
// program yet exists, follows its right and opens nothing.
#include "admin/ImportMain.h"
#include "admin/BkupData.h"
#include "admin/DataRest.h"
#include "app/AboutBox.h"
#include "app/CRMDesktop.h"
#include "app/UserMaint.h"

#include "contacts/Campaigns.h"
#include "contacts/ContactsForm.h"
#include "contacts/Customers.h"
#include "contacts/EventEntry.h"
#include "contacts/EventHistory.h"
#include "contacts/NotesEntry.h"
#include "contacts/PhoneDialler.h"
#include "core/CRMData.h"
#include "core/CompanyDetails.h"
#include "core/NetSettings.h"
#include "core/SalesTaxSettings.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "core/UserRights.h"
#include "engine/Session.h"
#include "messaging/ChatForm.h"
#include "messaging/InstantMessage.h"
#include "engine/Table.h"
#include "messaging/MailEditor.h"
#include "messaging/EmailAccount.h"
#include "messaging/MailForm.h"
#include "planner/BackgroundAlerts.h"
#include "planner/Diary.h"
#include "planner/DiaryDialogs.h"
#include "planner/DiarySettings.h"
#include "planner/ToDoList.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "sales/BorvaneLink.h"
#include "sales/DefaultCurrency.h"
#include "sales/EuroRate.h"
#include "sales/Forecasts.h"
#include "sales/Funnel.h"
#include "sales/SInvoice.h"
#include "sales/SalePay.h"
#include "sales/InvoiceParams.h"
#include "sales/SalesTaxSelect.h"
#include "sales/SetBaseRate.h"
#include "sales/VATTable.h"
#include "widgets/OutlookBar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>

namespace {

// The first control of the window that the Tab key stops at.
QWidget *firstControl(QWidget *window)
{
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (window->isAncestorOf(w) && w->isVisibleTo(window) && w->isEnabled() && !w->focusProxy()
            && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
    return nullptr;
}

// A working window that comes up takes the focus, so that its keys work
// without a click: in the control it chose itself or had last, else in its
// first control.
void takeFocus(QMdiArea &area, QMdiSubWindow &frame)
{
    QWidget *window = frame.widget();
    if (!window || !frame.isVisible())
        return;
    if (area.activeSubWindow() != &frame)
        area.setActiveSubWindow(&frame);
    QWidget *focus = window->focusWidget();
    if (focus && window->isAncestorOf(focus) && focus->isVisibleTo(window) && focus->isEnabled()) {
        if (QApplication::focusWidget() != focus)
            focus->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *first = firstControl(window))
        first->setFocus(Qt::TabFocusReason);
}

// Disables a navigation-bar button while its command runs and enables it
// again at the end; any other sender (a menu item, nothing) is left alone.
class BarButtonBusy
{
public:
    explicit BarButtonBusy(QObject *sender) : m_button(qobject_cast<TJvOutlookBarButton *>(sender))
    {
        if (m_button)
            m_button->SetEnabled(false);
    }
    ~BarButtonBusy()
    {
        if (m_button)
            m_button->SetEnabled(true);
    }
    BarButtonBusy(const BarButtonBusy &) = delete;
    BarButtonBusy &operator=(const BarButtonBusy &) = delete;

private:
    QPointer<TJvOutlookBarButton> m_button;
};

void restoreDefaultCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// The hourglass from now until the default cursor is put back, at the
// latest at the end of the scope (also when a step raised).
class Hourglass
{
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { restoreDefaultCursor(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

// A modal command: hourglass, the dialog made for this use (its creation
// puts the cursor back), shown modally and freed. A command whose dialog is
// not part of the program yet gives nothing to show.
ModalResult runModal(const std::function<std::unique_ptr<QDialog>()> &create)
{
    std::unique_ptr<QDialog> dialog;
    {
        const Hourglass hourglass;
        if (create)
            dialog = create();
    }
    if (!dialog)
        return mrNone;
    return Dialogs::showModal(*dialog);
}

bool remoteMainSession()
{
    return CRMDataModule->CRMSession->sessionType() == engine::SessionType::Remote;
}

// A menu item and the bar button of one command.
struct CommandWiring {
    const char *menuItem;   // object name; nullptr: none
    const char *barButton;  // identity; nullptr: none
    void (TForm1::*handler)(QObject *sender);
};

const CommandWiring commandWiring[] = {
    {"CampaignsProjects1", "Pages0Buttons0", &TForm1::JvOutlookBar1Pages0Buttons0Click},
    {"SalesForecasting1", "Pages0Buttons1", &TForm1::JvOutlookBar1Pages0Buttons1Click},
    {"SalesFunnel1", "Pages0Buttons2", &TForm1::JvOutlookBar1Pages0Buttons2Click},
    {"Company1", "Pages1Buttons0", &TForm1::JvOutlookBar1Pages1Buttons0Click},
    {"Personnel1", "Pages1Buttons1", &TForm1::JvOutlookBar1Pages1Buttons1Click},
    {"Customers1", "Pages1Buttons2", &TForm1::JvOutlookBar1Pages1Buttons2Click},
    {"Contacts1", "Pages1Buttons3", &TForm1::JvOutlookBar1Pages3Buttons2Click},
    {nullptr, "Pages3Buttons2", &TForm1::JvOutlookBar1Pages3Buttons2Click},
    {"EventHistory1", "Pages2Buttons0", &TForm1::JvOutlookBar1Pages2Buttons0Click},
    {"EventEntry1", "Pages2Buttons1", &TForm1::JvOutlookBar1Pages2Buttons1Click},
    {"NotesEntry1", "Pages2Buttons2", &TForm1::JvOutlookBar1Pages2Buttons2Click},
    {"InvoiceEntry1", "Pages2Buttons3", &TForm1::JvOutlookBar1Pages2Buttons3Click},
    {"PaymentEntry1", "Pages2Buttons4", &TForm1::JvOutlookBar1Pages2Buttons4Click},
    {"Diary1", "Pages3Buttons0", &TForm1::JvOutlookBar1Pages3Buttons0Click},
    {"ToDoList1", "Pages3Buttons1", &TForm1::JvOutlookBar1Pages3Buttons1Click},
    {"Phone1", "Pages4Buttons0", &TForm1::JvOutlookBar1Pages4Buttons0Click},
    {"Email1", "Pages4Buttons1", &TForm1::JvOutlookBar1Pages4Buttons1Click},
    {"MessageNotes1", "Pages4Buttons2", &TForm1::JvOutlookBar1Pages4Buttons2Click},
    {"Chat1", "Pages4Buttons3", &TForm1::JvOutlookBar1Pages4Buttons3Click},
    // The Network Settings menu item is connected with the File menu.
    {nullptr, "Pages5Buttons0", &TForm1::JvOutlookBar1Pages5Buttons0Click},
    {"AccountsLink1", "Pages5Buttons1", &TForm1::JvOutlookBar1Pages5Buttons1Click},
    {"DataImport1", "Pages5Buttons2", &TForm1::JvOutlookBar1Pages5Buttons2Click},
    {"BackupDataFiles1", "Pages5Buttons3", &TForm1::JvOutlookBar1Pages5Buttons3Click},
    {"RestoreDataFiles1", "Pages5Buttons4", &TForm1::JvOutlookBar1Pages5Buttons4Click},
    {"InvoiceSettings1", "Pages5Buttons5", &TForm1::JvOutlookBar1Pages5Buttons5Click},
};

// Menu items whose handlers take no sender.
struct PlainWiring {
    const char *menuItem;
    void (TForm1::*handler)();
};

const PlainWiring plainWiring[] = {
    {"Logon1", &TForm1::Logon1Click},
    {"Logoff1", &TForm1::Logoff1Click},
    {"DeleteCompany1", &TForm1::DeleteCompany1Click},
    {"EmailSettings1", &TForm1::EmailSettings1Click},
    {"DiarySettings1", &TForm1::DiarySettings1Click},
    {"SalesTaxSetup1", &TForm1::SalesTaxSetup1Click},
    {"MaintainVATTable1", &TForm1::MaintainVATTable1Click},
    {"MaintainCurrencyTable1", &TForm1::MaintainCurrencyTable1Click},
    {"SetBaseCurrencies1", &TForm1::SetBaseCurrencies1Click},
    {"SetWorkingCurrency1", &TForm1::SetWorkingCurrency1Click},
    {"About1", &TForm1::About1Click},
};

}

void TForm1::connectCommands()
{
    // A command checks the user's right where it starts, not only through
    // the menus and the bar that show it.
    for (const CommandWiring &c : commandWiring) {
        const auto handler = c.handler;
        const QString right = RightOf(QString::fromLatin1(c.menuItem ? c.menuItem : c.barButton));
        if (c.menuItem) {
            QAction *item = findChild<QAction *>(QString::fromLatin1(c.menuItem));
            Q_ASSERT_X(item, "TForm1::connectCommands", c.menuItem);
            connect(item, &QAction::triggered, this, guard([this, handler, item, right] {
                if (right.isEmpty() || UserRights::mayStart(right))
                    (this->*handler)(item);
            }));
        }
        if (TJvOutlookBarButton *button = BarButton(c.barButton))
            connect(button, &TJvOutlookBarButton::clicked, this, guard([this, handler, button, right] {
                if (right.isEmpty() || UserRights::mayStart(right))
                    (this->*handler)(button);
            }));
    }
    for (const PlainWiring &c : plainWiring) {
        const auto handler = c.handler;
        const QString right = RightOf(QString::fromLatin1(c.menuItem));
        QAction *item = findChild<QAction *>(QString::fromLatin1(c.menuItem));
        Q_ASSERT_X(item, "TForm1::connectCommands", c.menuItem);
        connect(item, &QAction::triggered, this, guard([this, handler, right] {
            if (right.isEmpty() || UserRights::mayStart(right))
                (this->*handler)();
        }));
    }

    // F1 starts the what's-this mode: the next click shows a control's topic.
    WhatsThis1 = new QAction(QStringLiteral("What's this?"), this);
    WhatsThis1->setObjectName(QStringLiteral("WhatsThis1"));
    WhatsThis1->setShortcut(Qt::Key_F1);
    WhatsThis1->setShortcutContext(Qt::WindowShortcut);
    addAction(WhatsThis1);
    connect(WhatsThis1, &QAction::triggered, this, guard([] { Help::enterWhatsThisMode(); }));
}

// Working windows --------------------------------------------------------

QWidget *TForm1::FindOrCreate(QObject *sender, const char *className, const std::function<QWidget *()> &create)
{
    const BarButtonBusy busy(sender);
    const Hourglass hourglass;
    QWidget *window = nullptr;
    // The topmost window of the class comes first.
    QList<QMdiSubWindow *> children = MdiArea->subWindowList(QMdiArea::StackingOrder);
    std::reverse(children.begin(), children.end());
    for (QMdiSubWindow *child : children) {
        if (child->widget() && child->widget()->inherits(className)) {
            if (child->isMinimized())
                child->showNormal();
            MdiArea->setActiveSubWindow(child);
            child->raise();
            takeFocus(*MdiArea, *child);
            window = child->widget();
            break;
        }
    }
    if (!window && create)
        window = create();
    return window;
}

QWidget *TForm1::AddWorkingWindow(QWidget *window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *child = MdiArea->addSubWindow(window);
    child->setAttribute(Qt::WA_DeleteOnClose);
    // A window that closes itself takes its frame along (queued: when the
    // frame went first, the event dies with it).
    connect(window, &QObject::destroyed, child, &QWidget::close, Qt::QueuedConnection);
    child->show();
    // Inside the area with a margin free to its right and below: no larger
    // than the area leaves room for, moved in from an edge it would reach.
    constexpr int margin = 8;
    const QSize area = MdiArea->viewport()->size();
    QRect frame = child->geometry();
    frame.setSize(frame.size().boundedTo(area - QSize(2 * margin, 2 * margin)).expandedTo(child->minimumSize()));
    frame.moveLeft(std::max(0, std::min(frame.left(), area.width() - margin - frame.width())));
    frame.moveTop(std::max(0, std::min(frame.top(), area.height() - margin - frame.height())));
    child->setGeometry(frame);
    takeFocus(*MdiArea, *child);
    return window;
}

void TForm1::JvOutlookBar1Pages0Buttons0Click(QObject *sender)
{
    FindOrCreate(sender, "TCampaignForm", [this]() -> QWidget * { return AddWorkingWindow(new TCampaignForm); });
}

void TForm1::JvOutlookBar1Pages0Buttons1Click(QObject *sender)
{
    FindOrCreate(sender, "TForecasting", [this]() -> QWidget * { return AddWorkingWindow(new TForecasting); });
}

void TForm1::JvOutlookBar1Pages0Buttons2Click(QObject *sender)
{
    FindOrCreate(sender, "TSalesFunnel", [this]() -> QWidget * {
        auto *window = new TSalesFunnel;
        SalesFunnel = window;
        return AddWorkingWindow(window);
    });
}

void TForm1::JvOutlookBar1Pages1Buttons2Click(QObject *sender)
{
    FindOrCreate(sender, "TCustomerEntry", [this]() -> QWidget * {
        auto *window = new TCustomerEntry;
        if (window->failedToOpen()) {   // it has told the user why
            delete window;
            return nullptr;
        }
        CustomerEntry = window;
        return AddWorkingWindow(window);
    });
}

void TForm1::JvOutlookBar1Pages3Buttons2Click(QObject *sender)
{
    FindOrCreate(sender, "TContactsForm", [this]() -> QWidget * { return AddWorkingWindow(new TContactsForm); });
}

void TForm1::JvOutlookBar1Pages2Buttons0Click(QObject *sender)
{
    FindOrCreate(sender, "TEventHistory", [this]() -> QWidget * {
        auto *window = new TEventHistory;
        EventHistory = window;
        return AddWorkingWindow(window);
    });
}

void TForm1::JvOutlookBar1Pages2Buttons1Click(QObject *sender)
{
    // A new event entry gets EventID 0 and opens itself (OpenEvent).
    FindOrCreate(sender, "TEventEntry", [this]() -> QWidget * {
        auto *window = new TEventEntry;
        EventEntry = window;
        AddWorkingWindow(window);
        window->EventID = 0;
        window->OpenEvent();
        return window;
    });
}

void TForm1::JvOutlookBar1Pages2Buttons2Click(QObject *sender)
{
    // A new notes entry gets NoteID 0 and opens itself (OpenNote).
    FindOrCreate(sender, "TNotesEntry", [this]() -> QWidget * {
        auto *window = new TNotesEntry;
        NotesEntry = window;
        AddWorkingWindow(window);
        window->NoteID = 0;
        window->OpenNote();
        return window;
    });
}

void TForm1::JvOutlookBar1Pages2Buttons3Click(QObject *sender)
{
    FindOrCreate(sender, "TSalesInvoice", [this]() -> QWidget * {
        auto *window = new TSalesInvoice;
        if (window->failedToOpen()) {   // it has told the user why
            delete window;
            return nullptr;
        }
        return AddWorkingWindow(window);
    });
}

void TForm1::JvOutlookBar1Pages2Buttons4Click(QObject *sender)
{
    FindOrCreate(sender, "TSalePayWin", [this]() -> QWidget * {
        auto *window = new TSalePayWin;
        if (window->failedToOpen()) {   // it has told the user why
            delete window;
            return nullptr;
        }
        return AddWorkingWindow(window);
    });
}

void TForm1::JvOutlookBar1Pages3Buttons0Click(QObject *sender)
{
    FindOrCreate(sender, "TDeskDiary", [this]() -> QWidget * {
        auto *diary = new TDeskDiary;
        connectDiaryDialogs(diary);
        return AddWorkingWindow(diary);
    });
}

void TForm1::JvOutlookBar1Pages3Buttons1Click(QObject *sender)
{
    FindOrCreate(sender, "TToDoList", [this]() -> QWidget * {
        auto *window = new TToDoList;
        if (window->failedToOpen()) {   // it has told the user why
            delete window;
            return nullptr;
        }
        return AddWorkingWindow(window);
    });
}

void TForm1::JvOutlookBar1Pages4Buttons0Click(QObject *)
{
    // The phone dialler is made anew on every use, as a working window of
    // its own, and shown.
    guarded([this] { AddWorkingWindow(new TPhoneDialler); });
}

void TForm1::JvOutlookBar1Pages4Buttons1Click(QObject *sender)
{
    // Also run with no sender by the new-mail alert's Read button. The only
    // place that makes the mail window, so at most one exists.
    FindOrCreate(sender, "TMainMailForm", [this]() -> QWidget * {
        const QAction *settings = findChild<QAction *>(QStringLiteral("EmailSettings1"));
        MainMailForm = new TMainMailForm(nullptr, settings && settings->isVisible());
        MainMailForm->ComposeTo = [](const QString &to) { OpenEditorForm({to}); };
        MainMailForm->ShowViewer = [this](QWidget *viewer) { AddWorkingWindow(viewer); };
        return AddWorkingWindow(MainMailForm);
    });
}

void TForm1::JvOutlookBar1Pages4Buttons3Click(QObject *sender)
{
    FindOrCreate(sender, "TChatForm", [this]() -> QWidget * { return AddWorkingWindow(new TChatForm); });
}

// Dialogs ------------------------------------------------------------------

void TForm1::JvOutlookBar1Pages1Buttons0Click(QObject *sender)
{
    const BarButtonBusy busy(sender);
    runModal([this] { return std::make_unique<TCompanyMaintain>(this); });
}

void TForm1::JvOutlookBar1Pages1Buttons1Click(QObject *sender)
{
    // User maintenance with the alert timer held off.
    const BarButtonBusy busy(sender);
    const TBackgroundAlerts::PauseChecking pause(BackgroundAlerts);
    runModal([this] { return std::make_unique<TUserMaintenance>(this); });
}

void TForm1::JvOutlookBar1Pages4Buttons2Click(QObject *sender)
{
    // The message-note dialog (TInstantMessage), freed after.
    const BarButtonBusy busy(sender);
    runModal([this] { return std::make_unique<TInstantMessage>(this); });
}

void TForm1::JvOutlookBar1Pages5Buttons0Click(QObject *sender)
{
    const BarButtonBusy busy(sender);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    IniFile ini(SettingsFiles::tolvaIni());
    TNetLogOn dialog(this);   // its creation puts the cursor back
    // "Show this dialog on startup" keeps the form's unchecked state, so OK
    // turns the start-up dialog off unless the user checks it.
    dialog.fill(readClientSettings(ini));
    if (Dialogs::showModal(dialog) == mrOk) {
        dialog.write(ini);
        Dialogs::messageDlg(QStringLiteral("The revised network settings will take effect the next time you start "
                                           "Vantorell"),
                            mtInformation, mbOK);
    } else {
        Dialogs::messageDlg(QStringLiteral("The network settings have not been changed"), mtWarning, mbOK);
    }
}

void TForm1::JvOutlookBar1Pages5Buttons1Click(QObject *sender)
{
    const BarButtonBusy busy(sender);
    if (TolvaVars::AccountsLinkActive
        && Dialogs::messageDlg(QStringLiteral("An accounts link is already active!\r\nChanging the link may cause "
                                              "file corruption.\r\n\r\nAre you sure you want to continue?"),
                               mtWarning, mbYesNo)
               != mrYes)
        return;
    runModal([this] { return std::make_unique<TBorvaneLink>(this); });
}

void TForm1::JvOutlookBar1Pages5Buttons2Click(QObject *sender)
{
    // The import dialog (TImportForm) on the open company; the importing
    // user owns what it adds.
    const BarButtonBusy busy(sender);
    runModal([this] {
        using namespace TolvaVars;
        ImportContext context;
        context.session = CRMDataModule->CRMSession.get();
        context.companyDatabase = CompanyDatabase;
        context.fileStub = CurrentFileStub;
        context.userResourceId = UserResourceID;
        // The ledger customers, where the data module finds them (the linked
        // accounting company under an accounts link).
        engine::Table &customers = *CRMDataModule->CustRecs;
        context.customersDb = customers.database();
        if (!context.customersDb) {
            engine::Session *session = customers.sessionName().isEmpty() ? &engine::Session::defaultSession()
                                                                         : engine::Session::find(customers.sessionName());
            if (session)
                context.customersDb = &session->database(customers.databaseName());
        }
        context.customersTable = customers.tableName();
        context.gradientStart = GradientStartColor;
        context.gradientEnd = GradientEndColor;
        context.themesDisabled = ThemesDisabled;
        context.coreCurrency = CoreCurrency;
        context.currencyRate = CurrencyRate;
        return std::make_unique<TImportForm>(context, this);
    });
}

QString TForm1::BackupArchiveName(const QString &companyName)
{
    QString name = companyName;
    name.replace(u' ', u'_').replace(u'.', u'_');
    if (name.endsWith(u'_'))
        name.chop(1);
    return name;
}

void TForm1::JvOutlookBar1Pages5Buttons3Click(QObject *sender)
{
    const BarButtonBusy busy(sender);
    if (remoteMainSession()) {
        Dialogs::messageDlg(QStringLiteral("This company is hosted on a remote server and cannot be backed-up by "
                                           "Vantorell.\r\nPlease use the Backup function in the Database System "
                                           "Utility to do backups"),
                            mtInformation, mbOK);
        restoreDefaultCursor();
        return;
    }
    // The backup dialog (TBackup, owned by the application): its Destination
    // box gets BackupArchiveName(CompanyName) + ".BCK" after its own text.
    runModal([] {
        auto dialog = std::make_unique<TBackup>();
        dialog->Destination->setText(dialog->Destination->text() + BackupArchiveName(TolvaVars::CompanyName)
                                     + QStringLiteral(".BCK"));
        return dialog;
    });
    restoreDefaultCursor();
}

void TForm1::JvOutlookBar1Pages5Buttons4Click(QObject *sender)
{
    const BarButtonBusy busy(sender);
    if (remoteMainSession()) {
        Dialogs::messageDlg(QStringLiteral("This company is hosted on a remote server and cannot be restored by "
                                           "Vantorell.\r\nPlease use the Restore function in the Database System "
                                           "Utility to do restores"),
                            mtInformation, mbOK);
    } else {
        // The restore dialog (TRestoreDlg, owned by the application).
        runModal([] { return std::make_unique<TRestoreDlg>(); });
    }
    restoreDefaultCursor();
}

void TForm1::JvOutlookBar1Pages5Buttons5Click(QObject *sender)
{
    // The invoice settings (TInvoiceParams).
    const BarButtonBusy busy(sender);
    runModal([this] { return std::make_unique<TInvoiceParams>(this); });
}

void TForm1::EmailSettings1Click()
{
    // The mail-account dialog (TEmailAccount) with the alert timer held off.
    const TBackgroundAlerts::PauseChecking pause(BackgroundAlerts);
    runModal([this] { return std::make_unique<TEmailAccount>(this); });
}

void TForm1::DiarySettings1Click()
{
    runModal([] { return std::make_unique<TDiarySettings>(); });
}

void TForm1::SalesTaxSetup1Click()
{
    TSalesTaxSelect dialog(this);
    dialog.setChoice(salesTaxPrefill(SalesTaxChoiceUse::Setup));
    if (Dialogs::showModal(dialog) != mrOk)
        return;
    IniFile ini(salesTaxSetupFileName());
    storeSalesTaxChoice(dialog.choice(), ini);
}

void TForm1::MaintainVATTable1Click()
{
    runModal([this] { return std::make_unique<TVATTable>(this); });
}

void TForm1::MaintainCurrencyTable1Click()
{
    runModal([this] { return std::make_unique<TEuroRate>(this); });
}

void TForm1::SetBaseCurrencies1Click()
{
    runModal([this] { return std::make_unique<TSetBaseRate>(this); });
}

void TForm1::SetWorkingCurrency1Click()
{
    runModal([this] { return std::make_unique<TDefaultCurrency>(this); });
}

void TForm1::About1Click()
{
    TAboutBox box(this);
    Dialogs::showModal(box);
}
