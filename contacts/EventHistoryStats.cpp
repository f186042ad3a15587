/*
 * Fills a page of labels with one customer's figures, read from two statistics queries and the
 * customer table of the data module. The constructor builds three groups of labels and ties row
 * and state changes of those three datasets to refresh, which rewrites the texts from whatever is
 * open at that moment. A query that is closed or has no row leaves its labels blank, except that
 * the monthly average can read N/A. The home flag and the money symbol are kept between refreshes
 * and decide which fields are read and how amounts look.
 */
#include "contacts/EventHistoryStats.h"

#include "core/ActivityFigures.h"
#include "core/CRMData.h"
#include "core/MoneyText.h"
#include "engine/DataSource.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "platform/Guarded.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>

namespace {

// The data module and its queries have to exist before the page is built, as the constructor
// already reads them through this reference.
engine::Query &salesStats()
{
    return *CRMDataModule->SalesStatsQry;
}

engine::Query &contactStats()
{
    return *CRMDataModule->ContactStatsQry;
}

// count, date and amount read a field only after this test, so a closed query and a query without
// a row both show as blank text.
bool hasRow(const engine::Query &q)
{
    return q.isActive() && !q.isEmpty();
}

// A stored zero still shows as 0; blank text means there was no row to read.
QString count(const engine::Query &q, const char *name)
{
    return hasRow(q) ? QString::number(q.fieldByName(QString::fromLatin1(name)).asLargeInt()) : QString();
}

QString date(const engine::Query &q, const char *name)
{
    if (!hasRow(q))
        return QString();
    // An invalid date in an existing row also ends as blank text.
    const QDate d = q.fieldByName(QString::fromLatin1(name)).asDate();
    return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString();
}

}

TEventHistoryStats::TEventHistoryStats(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StatisticsPage"));
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setMinimumWidth(56);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    // The labels have to be made first: each row takes an existing label and moves it from the
    // page into its group box.
    auto group = [this](const char *title, std::initializer_list<std::pair<const char *, QLabel *>> rows) {
        auto *g = new QGroupBox(QString::fromLatin1(title), this);
        auto *form = new QFormLayout(g);
        form->setContentsMargins(6, 4, 6, 4);
        form->setHorizontalSpacing(4);
        for (const auto &[text, value] : rows) {
            value->setParent(g);
            form->addRow(QString::fromLatin1(text), value);
        }
        // The hand placing below relies on this width: 5 + 216 + 5 gives 226, and 226 + 216 + 5
        // gives 447.
        g->setFixedWidth(216);
        return g;
    };
    OpeningBalance = label("OpeningBalance");
    CurrentBalance = label("CurrentBalance");
    TotalSales = label("TotalSales");
    NumberOfSales = label("NumberOfSales");
    AverageInvoice = label("AverageInvoice");
    AveragePerMonth = label("AveragePerMonth");
    NoOfContacts = label("NoOfContacts");
    ByPhone = label("ByPhone");
    ByEmail = label("ByEmail");
    Meetings = label("Meetings");
    FirstContact = label("FirstContact");
    LastContact = label("LastContact");
    ContactInterval = label("ContactInterval");
    NoOfOpportunities = label("NoOfOpportunities");
    ProbableValue = label("ProbableValue");
    Converted = label("Converted");
    LostToCompetitor = label("LostToCompetitor");
    WinRate = label("WinRate");

    Financial = group("Financial", {{"Opening A/c Balance:", OpeningBalance},
                                    {"Current A/c Balance:", CurrentBalance},
                                    {"Total Sales:", TotalSales},
                                    {"Number of Sales:", NumberOfSales},
                                    {"Average Invoice Value:", AverageInvoice},
                                    {"Average Sale/Month:", AveragePerMonth}});
    ContactsGroup = group("Contacts", {{"No. of Contacts:", NoOfContacts},
                                       {"By Phone:", ByPhone},
                                       {"By E-mail:", ByEmail},
                                       {"Meetings:", Meetings},
                                       {"First Contact:", FirstContact},
                                       {"Last Contact:", LastContact},
                                       {"Contact Interval:", ContactInterval}});
    OpportunitiesGroup = group("Opportunities", {{"No. of Opportunities:", NoOfOpportunities},
                                                 {"Probable Value:", ProbableValue},
                                                 {"Converted to Sales:", Converted},
                                                 {"Lost to Competitor:", LostToCompetitor},
                                                 {"Win Rate:", WinRate}});
    // Placed by hand, as designed: 5, 226 and 447 pixels from the left.
    Financial->move(5, 5);
    ContactsGroup->move(226, 5);
    OpportunitiesGroup->move(447, 5);
    // No layout manages the three boxes, so each takes its size here, once its rows are in.
    for (QGroupBox *g : {Financial, ContactsGroup, OpportunitiesGroup})
        g->adjustSize();

    // Every new row of either query (another customer, the query opened) and
    // every move of the customer shows the figures again.
    for (engine::Dataset *d : std::initializer_list<engine::Dataset *>{&salesStats(), &contactStats(),
                                                                       CRMDataModule->CustRecs.get()}) {
        auto *source = new engine::DataSource(d, this);
        // A signal that carries a field is passed over; one with a null field rewrites all the
        // figures.
        connect(source, &engine::DataSource::dataChanged, this, guard([this](engine::Field *f) {
                    if (!f)
                        refresh();
                }));
        connect(source, &engine::DataSource::stateChanged, this, guard([this] { refresh(); }));
    }
}

// Only stores the choice. The figures follow at the next refresh, such as the one that ends
// setMoneySymbol or open.
void TEventHistoryStats::setValuesInHome(bool home)
{
    m_home = home;
}

// Refreshes at once, since the symbol is part of the texts already shown.
void TEventHistoryStats::setMoneySymbol(const QString &symbol)
{
    m_symbol = symbol;
    refresh();
}

// The caption of the probable value is a separate label made by the form layout, so it is looked
// up and hidden along with the value. refresh goes on writing to the hidden labels without showing
// them.
void TEventHistoryStats::hideMoney()
{
    m_showMoney = false;
    Financial->hide();
    ProbableValue->hide();
    if (auto *form = qobject_cast<QFormLayout *>(OpportunitiesGroup->layout()))
        if (QWidget *l = form->labelForField(ProbableValue))
            l->hide();
    ContactsGroup->move(5, 5);
    OpportunitiesGroup->move(226, 5);
}

// The closing refresh runs after both queries were opened; one set off by the first open alone
// could still find the contact figures blank.
void TEventHistoryStats::open()
{
    salesStats().open();
    contactStats().open();
    refresh();
}

void TEventHistoryStats::closeQueries()
{
    salesStats().close();
    contactStats().close();
}

QString TEventHistoryStats::money(double units) const
{
    return moneyText(units, m_symbol);
}

// Keeps no figures of its own, so it can be called in any state of the queries.
void TEventHistoryStats::refresh()
{
    const engine::Query &s = salesStats();
    const engine::Query &c = contactStats();
    // Money fields come in pairs: with the home flag off, the name with E in front is read, so
    // SalesTotal becomes ESalesTotal.
    const char *balance = m_home ? "Balance" : "EBalance";
    auto amount = [&](const char *name) {
        return hasRow(s) ? money(s.fieldByName(QString::fromLatin1(name)).asFloat()) : QString();
    };

    const engine::Table &customer = *CRMDataModule->CustRecs;
    // The opening balance comes from the customer's own record, the current one from the sales
    // query under the same field name, so one can be blank while the other shows.
    OpeningBalance->setText(customer.isActive() && !customer.isEmpty()
                                ? money(customer.fieldByName(QString::fromLatin1(balance)).asFloat())
                                : QString());
    CurrentBalance->setText(amount(balance));
    TotalSales->setText(amount(m_home ? "SalesTotal" : "ESalesTotal"));
    NumberOfSales->setText(count(s, "SalesTrans"));
    AverageInvoice->setText(amount(m_home ? "AverageSale" : "EAverageSale"));
    // Blank while the query is closed, N/A when it is open without a row or no average can be
    // worked out, else the amount.
    if (!s.isActive()) {
        AveragePerMonth->clear();
    } else {
        std::optional<long double> perMonth;
        if (!s.isEmpty())
            perMonth = ActivityFigures::averageSalePerMonth(
                s.fieldByName(QStringLiteral("SalesTrans")).asLargeInt(),
                s.fieldByName(m_home ? QStringLiteral("AverageSale") : QStringLiteral("EAverageSale")).asFloat(),
                s.fieldByName(QStringLiteral("FirstDay")).asFloat(), s.fieldByName(QStringLiteral("LastDay")).asFloat());
        AveragePerMonth->setText(perMonth ? money(double(*perMonth)) : QStringLiteral("N/A"));
    }

    NoOfContacts->setText(count(c, "AllContacts"));
    ByPhone->setText(count(c, "PhoneContacts"));
    ByEmail->setText(count(c, "MailContacts"));
    Meetings->setText(count(c, "Meetings"));
    FirstContact->setText(date(c, "FirstDate"));
    LastContact->setText(date(c, "LastDate"));
    NoOfOpportunities->setText(count(c, "Opportunities"));
    // Written without the money symbol: 1250.5 reads 1,250.50 in a US English locale.
    ProbableValue->setText(hasRow(c) ? QLocale().toString(c.fieldByName(m_home ? QStringLiteral("Probable")
                                                                                : QStringLiteral("EProbable"))
                                                              .asFloat(),
                                                          'f', 2)
                                     : QString());
    Converted->setText(count(c, "Won"));
    LostToCompetitor->setText(count(c, "Lost"));
    // The last two figures are worked out from several fields of one row, so without a row they
    // are cleared together.
    if (!hasRow(c)) {
        ContactInterval->clear();
        WinRate->clear();
        return;
    }
    ContactInterval->setText(ActivityFigures::contactInterval(c.fieldByName(QStringLiteral("FirstDate")).asDate(),
                                                              c.fieldByName(QStringLiteral("LastDate")).asDate(),
                                                              c.fieldByName(QStringLiteral("AllContacts")).asLargeInt()));
    WinRate->setText(ActivityFigures::winRate(c.fieldByName(QStringLiteral("Won")).asLargeInt(),
                                              c.fieldByName(QStringLiteral("Lost")).asLargeInt()));
}
