#pragma once
#include "contacts/Customers.h"
#include "core/PickLists.h"
#include "engine/Table.h"
#include "tests/contacts/ContactsFixture.h"
#include "widgets/DbCheckBox.h"
#include "widgets/DbEdit.h"
#include "widgets/RecordButtonBar.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <memory>

// The customers window over the fixture's company, shown and active so that
// focus moves as it does for a user.
inline std::unique_ptr<TCustomerEntry> openCustomerWindow()
{
    auto w = std::make_unique<TCustomerEntry>();
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the customers window did not become active");
    return w;
}

// Types into a box as the user does (replacing what it shows).
inline void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}

inline QString currentCode()
{
    return CRMDataModule->CustRecs->fieldByName(QStringLiteral("Customer")).asString();
}

inline QVariant customerValue(const char *field)
{
    return CRMDataModule->CustRecs->fieldByName(QString::fromLatin1(field)).value();
}

inline QStringList pickItems(const TCustomerEntry &w)
{
    QStringList items;
    for (int i = 0; i < w.EditCust->count(); ++i)
        items << w.EditCust->itemText(i);
    return items;
}

// A ledger transaction of a customer, written by another user.
inline void addTransaction(CRMDataFixture &fx, const QString &code)
{
    static double entry = 0;
    entry += 1;
    fx.insert(ContactsTest::Transactions, {{"Date", 154863.0}, {"Transaction", entry * 100 + 1}, {"Customer", code},
                                           {"Transaction Type", QStringLiteral("I")}});
}
