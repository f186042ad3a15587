#pragma once
#include "core/CRMData.h"
#include "core/TolvaVars.h"
#include "engine/Table.h"
#include "tests/core/CRMDataFixture.h"
#include "tests/support/OtherUserProcess.h"

#include <QCoreApplication>
#include <QProcess>

// One company "CRMData1" made by the program's own schema code and opened in
// the data module (the program's global CRMDataModule), with a logged-on
// user of resource number 7, home currency GBP and reference currency EUR.
inline void openContactsCompany(CRMDataFixture &fx)
{
    fx.createCompany(QStringLiteral("CRMData1"));
    fx.openCompany(QStringLiteral("CRMData1"));
    CRMDataModule = fx.dm.get();
    TolvaVars::UserResourceID = 7;
    TolvaVars::BaseCurrency = QStringLiteral("GBP");
    TolvaVars::CoreCurrency = QStringLiteral("EUR");
    TolvaVars::UseHomeCurrency = true;
    TolvaVars::UseDualTax = false;
    TolvaVars::Tax1Name = QStringLiteral("GST");
    TolvaVars::Tax2Name = QStringLiteral("PST");
}

// A company of the row's back end, opened as above: `fx`.
#define CONTACTS_FIXTURE(fx)                                                                     \
    CRMDATA_FIXTURE(fx);                                                                         \
    CRMDATA_GUARD(openContactsCompany(*fx))

namespace ContactsTest {

inline const QString Customers = QStringLiteral("CRMData1RA");
inline const QString Transactions = QStringLiteral("CRMData1RT");
inline const QString Contacts = QStringLiteral("CRMData1CO");
inline const QString Events = QStringLiteral("CRMData1EV");

// A ledger customer row written by another user.
inline void addCustomer(CRMDataFixture &fx, const QString &code, const QString &company, double identity,
                        double balance = 0)
{
    fx.insert(Customers, {{"Customer", code}, {"Company", company}, {"Name", company}, {"Status", identity},
                          {"State", QStringLiteral("B")}, {"Currency", QStringLiteral("GBP")},
                          {"Beginning Balance", balance}});
}

// A contact row; gives its ContactID.
inline int addContact(CRMDataFixture &fx, const QString &first, const QString &last, const QString &company,
                      const QString &email = QString())
{
    engine::Table t(fx.db(), Contacts);
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("FirstName")).setValue(first);
    t.fieldByName(QStringLiteral("LastName")).setValue(last);
    t.fieldByName(QStringLiteral("Company")).setValue(company);
    if (!email.isEmpty())
        t.fieldByName(QStringLiteral("Email")).setValue(email);
    t.post();
    const int id = t.fieldByName(QStringLiteral("ContactID")).asInteger();
    t.close();
    return id;
}

inline qint64 rowCount(CRMDataFixture &fx, const QString &table)
{
    engine::Table t(fx.db(), table);
    t.open();
    const qint64 n = t.recordCount();
    t.close();
    return n;
}

// Another user in a process of its own: holds a table open, or edits one of
// its rows, until the end of the scope.
class OtherUser : public OtherUserProcess
{
public:
    OtherUser(CRMDataFixture &fx, const QStringList &what)
        : OtherUserProcess(fx.database().backend(), fx.database().location(), what)
    {
    }
};

}
