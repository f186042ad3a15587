#pragma once
// A linked accounting company for sales tests, built with the engine on a
// test database (CompanyTestDb): every ledger-format table under the prefix
// "BVX", the accounting company's own tables, and five cash and bank
// accounts. Also writes the product's company registry files. Header only.
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "sales/AccountsCompany.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace AccountingCompany {

inline const QString core = QStringLiteral("BVX");

struct Account {
    const char *accountNo;
    const char *group;
    const char *currency;
    double nlAccount;
};

// In table order (the primary index is the account number).
inline const Account accounts[] = {
    {"BANK-EUR", "B", "EUR", 1250},
    {"BANK-USD", "B", "USD", 1260},
    {"CASH-EUR", "C", "EUR", 1200},
    {"CASH-GBP", "C", "GBP", 1220},
    {"Petty Cash", "C", "EUR", 1210},
};

inline void addAccount(engine::Database &db, const Account &a)
{
    engine::Table ca(db, core + QStringLiteral("CA"));
    ca.open();
    ca.append();
    ca.fieldByName(QStringLiteral("Account No.")).setValue(QString::fromLatin1(a.accountNo));
    ca.fieldByName(QStringLiteral("Account Group")).setValue(QString::fromLatin1(a.group));
    ca.fieldByName(QStringLiteral("Currency")).setValue(QString::fromLatin1(a.currency));
    ca.fieldByName(QStringLiteral("N/L Account")).setValue(a.nlAccount);
    ca.post();
}

// Makes `db` the accounting company with its accounts.
inline void build(engine::Database &db)
{
    AccountsCompany::createAccountingCompany(db, core);
    // Petty cash first, so that a default account has to pass over it.
    addAccount(db, accounts[4]);
    for (int i = 0; i < 4; ++i)
        addAccount(db, accounts[i]);
}

// "Data" + n + ".con" in `root` with the given lines (joined by CR LF, as the
// product writes them).
inline bool writeRegistryFile(const QString &root, int n, const QStringList &lines)
{
    QFile f(QDir(root).filePath(QStringLiteral("Data%1.con").arg(n)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    return true;
}

}
