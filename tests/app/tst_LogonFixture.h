#pragma once
// The program started on a local connection with one folder company made by
// the program's own schema code and opened as Open Company leaves it (the
// company database, the accounting side, the re-pointed data module), before
// anyone has logged on; and users with their rights.
#include "app/CRMDesktop.h"
#include "app/ProgramEntry.h"
#include "core/CRMData.h"
#include "core/CompanySchema.h"
#include "core/PasswordDlg.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StartupIni.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <memory>
#include <optional>

// The 28 rights, in the order of the access-flags table.
inline const QStringList AllRights{"Backup",   "Restore",  "Delete",    "Diary",   "Todo",     "Campaign",
                                   "Forecast", "Funnel",   "Company",   "Personnel", "Customer", "Contact",
                                   "History",  "Event",    "Notes",     "Invoice", "Payment",  "Phone",
                                   "Email",    "Chat",     "InstMess",  "Network", "Link",     "Import",
                                   "Currency", "Tax",      "EmailAccount", "ShowMoney"};

class LogonProgram
{
public:
    static inline const QString Stub = QStringLiteral("CRMData1");

    LogonProgram()
    {
        fixture.writeIni(SettingsFiles::tolvaIni(), StartupIni::taxStored() + StartupIni::local());
        entry = std::make_unique<ProgramEntry>();
        folder = fixture.folders().programDir() + QStringLiteral("/") + Stub;
        QDir().mkpath(folder);
        engine::Database &db = *CRMDataModule->CRMDB;
        db.close();
        db.setDirectory(folder);
        db.open();
        CompanySchema::CompanyDetails details;
        details.name = QStringLiteral("Logon Test Ltd");
        CompanySchema::createCompanyTables(db, Stub, Stub, details);
        TolvaVars::CompanyDatabase = folder;
        TolvaVars::CompanyName = details.name;
        TolvaVars::CurrentFileStub = Stub;
        TolvaVars::AccountsLinkActive = false;
        CRMDataModule->CopyMainToAccounts();
        CRMDataModule->RepointCompany(Stub, TolvaVars::AccountsFileCore, false);
        window().Logon1->setVisible(true);
    }
    ~LogonProgram() { entry.reset(); }
    LogonProgram(const LogonProgram &) = delete;
    LogonProgram &operator=(const LogonProgram &) = delete;

    TForm1 &window() const { return *entry->mainWindow(); }
    engine::Database &db() const { return *CRMDataModule->CRMDB; }

    void insert(const QString &table, const std::vector<std::pair<QString, QVariant>> &values) const
    {
        engine::Table t(db(), table);
        t.open();
        t.append();
        for (const auto &[name, value] : values)
            t.fieldByName(name).setValue(value);
        t.post();
    }

    // A user with log-on name and password `user`, a resource row, and an
    // access-flags row granting exactly `rights` (none without `rights`).
    void addUser(const QString &user, int resource, const std::optional<QSet<QString>> &rights) const
    {
        insert(QStringLiteral("Staff"), {{"User", user}, {"Password", user}, {"Access", resource}});
        insert(Stub + QStringLiteral("VR"), {{"ResourceID", resource}, {"Description", user}});
        if (rights)
            setRights(resource, *rights);
    }

    // Replaces (or adds) the user's access-flags row.
    void setRights(int resource, const QSet<QString> &rights) const
    {
        engine::Table flags(db(), Stub + QStringLiteral("UD"));
        flags.open();
        if (flags.locate(QStringLiteral("ResourceID"), resource))
            flags.edit();
        else
            flags.append();
        flags.fieldByName(QStringLiteral("ResourceID")).setAsInteger(resource);
        for (const QString &right : AllRights)
            flags.fieldByName(right).setAsBoolean(rights.contains(right));
        flags.post();
    }

    // The number of access-flags rows of a user.
    int flagRows(int resource) const
    {
        engine::Table flags(db(), Stub + QStringLiteral("UD"));
        flags.setFilter(QStringLiteral("ResourceID = %1").arg(resource));
        flags.setFiltered(true);
        flags.open();
        return int(flags.recordCount());
    }

    // Answers the next log-on dialog by typing user and password and
    // pressing OK (for a refused check, script the warning after this).
    static void answerLogon(ScriptedDialogs &dialogs, const QString &user, const QString &password)
    {
        dialogs.modal<TPasswordDlg>([user, password](TPasswordDlg &d) {
                   QTest::keyClicks(d.UserID, user);
                   QTest::keyClicks(d.Password, password);
                   d.OKBtn->click();
                   return d.result() == mrOk ? mrNone : mrCancel;
               })
            .caption(QStringLiteral("User Logon"));
    }

    // File > Log-on as `user` (password the same).
    void logOn(const QString &user) const
    {
        ScriptedDialogs dialogs;
        answerLogon(dialogs, user, user);
        window().Logon1Click();
    }

    AppFixture fixture;
    std::unique_ptr<ProgramEntry> entry;
    QString folder;
};
