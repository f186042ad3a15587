/*
 * Builds the text of parameterised SQL statements as lists of lines; nothing here runs a query.
 * The ledger and contact statistics are put together from small helpers that produce IF, Count and
 * scaling expressions, and the table line comes from the same functions that re-pointing code can
 * use to make a replacement line. An element's position in the list is therefore part of the
 * contract with the line constants in the header. Parameters such as :Customer stay in the text
 * for the caller to bind.
 */
#include "core/CRMDataSql.h"

#include "engine/Catalog.h"

namespace CRMDataSql {

namespace {

// The journal line's side: 'D' debit, 'C' credit, in either letter case.
const QString Debit = QStringLiteral("Upper(\"Debit or Credit1\") = 'D'");
const QString Credit = QStringLiteral("Upper(\"Debit or Credit1\") = 'C'");

// The three texts are filled in by one arg call, so a percent sign inside a condition or amount is
// not taken for a further placeholder.
QString when(const QString &condition, const QString &then, const QString &otherwise)
{
    return QStringLiteral("IF(%1 THEN %2 ELSE %3)").arg(condition, then, otherwise);
}

// Hundredths as currency units.
QString units(const QString &amount)
{
    // The divisor is appended without brackets, so amount has to be a single operand such as a
    // column name; in a sum only the last term would be divided.
    return amount + QStringLiteral("/100");
}

// A debit adds to the balance, anything else takes from it.
QString signedUnits(const QString &amount)
{
    // With an amount of 1250, a debit gives 1250/100 = 12.50 and a credit 1250/-100 = -12.50.
    return when(Debit, units(amount), amount + QStringLiteral("/-100"));
}

// SQL's Count skips NULL but counts 0, so rows that fail the condition must yield NULL. Pass last
// for the final column of a select list, which must not end in a comma.
QString countWhere(const QString &condition, const QString &alias, bool last = false)
{
    return QStringLiteral("Count(%1) as %2%3")
        .arg(when(condition, QStringLiteral("1"), QStringLiteral("NULL")), alias,
             last ? QString() : QStringLiteral(","));
}

}

// Gives the whole line, keyword included, so that it can replace a FROM line in a finished
// statement without touching its neighbours.
QString fromLine(const QString &table)
{
    return QStringLiteral("From ") + engine::quoteIdentifier(table);
}

QString selectAllLine(const QString &table)
{
    return QStringLiteral("Select * from ") + engine::quoteIdentifier(table);
}

// The first three lines and the nine from the loop put the Customer column at 12 and the FROM line
// at 15, where SalesHistoryFromLine expects it. The where line keeps transaction numbers ending in
// 01: 1201 mod 100 is 1 and passes, 1202 gives 2 and is left out.
QStringList salesHistory(const QString &core)
{
    QStringList l;
    l << QStringLiteral("Select")                                  // 0
      << QStringLiteral("History.\"Date\",")                       // 1
      << QStringLiteral("History.\"Description1\",");              // 2
    // 3-5 in the transaction currency, 6-8 reference (E), 9-11 home (B).
    const struct { const char *amount; const char *prefix; } sides[] = {
        {"Amount1", ""}, {"EurAmount1", "E"}, {"BaseAmount1", "B"}};
    // Each pass must add exactly three lines, or the lines after the loop move away from their
    // numbers. The prefix also keeps the column names apart: Credit, ECredit and BCredit.
    for (const auto &side : sides) {
        const QString amount = QLatin1String(side.amount);
        const QString prefix = QLatin1String(side.prefix);
        l << when(Credit, units(amount), QStringLiteral("0")) + QStringLiteral(" as ") + prefix + QStringLiteral("Credit,")
          << when(Debit, units(amount), QStringLiteral("0")) + QStringLiteral(" as ") + prefix + QStringLiteral("Debit,")
          << QStringLiteral("Runsum(") + signedUnits(amount) + QStringLiteral(") as ") + prefix + QStringLiteral("Balance,");
    }
    l << QStringLiteral("History.\"Customer\",")                   // 12
      << QStringLiteral("History.\"Transaction\",")                // 13
      << QStringLiteral("History.\"Currency\"")                    // 14
      << fromLine(core + QStringLiteral("RT"))                     // 15
      << QStringLiteral("as History")                              // 16
      << QStringLiteral("where (Cast(Transaction as Integer) mod 100 = 1)  and (Customer =:Customer)")
      << QStringLiteral("Group by Transaction")                    // 18
      << QStringLiteral("Order by Date");                          // 19
    return l;
}

QStringList salesStats(const QString &core)
{
    QStringList l;
    l << QStringLiteral("Select")                                                                  // 0
      << countWhere(Debit, QStringLiteral("SalesTrans"))                                           // 1
      << QStringLiteral("Sum(%1) as SalesTotal,").arg(when(Debit, units(QStringLiteral("BaseAmount1")), QStringLiteral("0")))
      << QStringLiteral("Avg(%1) as AverageSale,").arg(when(Debit, units(QStringLiteral("BaseAmount1")), QStringLiteral("NULL")))
      << QStringLiteral("Runsum(%1) as Balance,").arg(signedUnits(QStringLiteral("BaseAmount1")))  // 4
      << QStringLiteral("Sum(%1) as ESalesTotal,").arg(when(Debit, units(QStringLiteral("EurAmount1")), QStringLiteral("0")))
      << QStringLiteral("Avg(%1) as EAverageSale,").arg(when(Debit, units(QStringLiteral("EurAmount1")), QStringLiteral("NULL")))
      << QStringLiteral("Runsum(%1) as EBalance,").arg(signedUnits(QStringLiteral("EurAmount1")))  // 7
      << QStringLiteral("MAX(\"Date\") as LastDay,")                                              // 8
      << QStringLiteral("MIN(\"Date\") as FirstDay,")                                             // 9
      << QStringLiteral("History.\"Customer\"")                                                   // 10
      << fromLine(core + QStringLiteral("RT"))                                                    // 11
      << QStringLiteral("as History")                                                             // 12
      << QStringLiteral("where (Cast(Transaction as Integer) mod 100 = 1) and (Customer =:Customer)")
      << QStringLiteral("Group by Customer");                                                     // 14
    return l;
}

QStringList contactStats(const QString &stub)
{
    // Probable: the open opportunities' values weighted by their probability in percent.
    const QString weighted = QStringLiteral("Sum(IF(\"Status\" < 5 THEN %1/100*Probability ELSE 0)) as %2,");
    // A Value of 2000 at a Probability of 25 adds 2000/100*25 = 500 to Probable. Status 5 falls
    // between the tests, so such a row counts neither as an opportunity nor as won or lost. The
    // customer's id is bound to :Status here, not to :Customer as in the sales queries.
    QStringList l;
    l << QStringLiteral("Select")                                                       // 0
      << QStringLiteral("CustomerID,")                                                  // 1
      << QStringLiteral("Min(\"Date\") as FirstDate,")                                  // 2
      << QStringLiteral("Max(\"Date\") as LastDate,")                                   // 3
      << countWhere(QStringLiteral("\"EventType\" < 3"), QStringLiteral("AllContacts"))  // 4
      << countWhere(QStringLiteral("\"EventType\" = 0"), QStringLiteral("PhoneContacts"))
      << countWhere(QStringLiteral("\"EventType\" = 1"), QStringLiteral("MailContacts"))
      << countWhere(QStringLiteral("\"EventType\" = 2"), QStringLiteral("Meetings"))     // 7
      << countWhere(QStringLiteral("\"Status\" < 5"), QStringLiteral("Opportunities"))   // 8
      << weighted.arg(QStringLiteral("Value"), QStringLiteral("Probable"))              // 9
      << weighted.arg(QStringLiteral("EValue"), QStringLiteral("EProbable"))            // 10
      << countWhere(QStringLiteral("\"Status\" = 6"), QStringLiteral("Won"))             // 11
      << countWhere(QStringLiteral("\"Status\" = 7"), QStringLiteral("Lost"), true)      // 12
      << fromLine(stub + QStringLiteral("EV"))                                          // 13
      << QStringLiteral("where CustomerID =:Status")                                    // 14
      << QStringLiteral("Group by CustomerID");                                         // 15
    return l;
}

// The select line stays first, at SelectAllLine, so another company's table can be put in without
// disturbing the filter.
QStringList eventsQuery(const QString &stub)
{
    return {selectAllLine(stub + QStringLiteral("EV")), QStringLiteral("where (CustomerID =:CustCo)")};
}

QStringList eventsContacts(const QString &stub)
{
    return {selectAllLine(stub + QStringLiteral("CO")), QStringLiteral("where Company =:CustCo")};
}

// There is no where line, so this returns the contacts of every company in the table, while
// eventsContacts narrows the same table to one.
QStringList contactsQuery(const QString &stub)
{
    return {selectAllLine(stub + QStringLiteral("CO"))};
}

// An appointment must lie wholly within :D1 to :D2: for 1 to 7 March, one running from 28 February
// to 2 March is not returned. The ApptID comparison joins the two tables; without it each link
// would pair with every appointment in the range.
QStringList needAppts()
{
    return {QStringLiteral("Select * From GroupLink, GroupAppt"),
            QStringLiteral("  Where (SchedName = :SchedName)"),
            QStringLiteral("    And (GroupLink.ApptID = GroupAppt.ApptID)"),
            QStringLiteral("    And ((StartDate >= :D1) and (EndDate <= :D2))")};
}

QStringList getAppt()
{
    return {QStringLiteral("Select * From GroupAppt"), QStringLiteral("  Where ApptID = :ApptID")};
}

QStringList apptSchedules()
{
    return {QStringLiteral("Select * From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")};
}

// Removes only the appointment row. Its schedule links are in GroupLink and need deleteApptLink
// with the same ApptID.
QStringList deleteAppt()
{
    return {QStringLiteral("Delete From GroupAppt"), QStringLiteral("  Where ApptID = :ApptID")};
}

QStringList deleteApptLink()
{
    return {QStringLiteral("Delete From GroupLink"), QStringLiteral("  Where ApptID = :ApptID")};
}

}
