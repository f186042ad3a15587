#pragma once
#include <QString>
#include <QStringList>

// The SQL of the data module's queries, by line. Re-pointing a company
// replaces single lines by number, so each statement keeps its lines exactly
// in this layout.
namespace CRMDataSql {

// Lines that name a per-company table.
inline constexpr int SalesHistoryFromLine = 15;   // "From " + core + "RT"
inline constexpr int SalesStatsFromLine = 11;     // "From " + core + "RT"
inline constexpr int ContactStatsFromLine = 13;   // "From " + stub + "EV"
inline constexpr int SelectAllLine = 0;           // "Select * from " + prefix + suffix

QString fromLine(const QString &table);        // "From " + table
QString selectAllLine(const QString &table);   // "Select * from " + table

// One customer's ledger history: the main records of its transactions in
// date order with credits, debits and running balances in the transaction
// currency, the reference currency (E) and the home currency (B).
QStringList salesHistory(const QString &core);
// One customer's sales totals and balances (home and reference currency).
QStringList salesStats(const QString &core);
// One customer's activity counts and weighted open opportunities.
QStringList contactStats(const QString &stub);

QStringList eventsQuery(const QString &stub);
QStringList eventsContacts(const QString &stub);
QStringList contactsQuery(const QString &stub);

QStringList needAppts();
QStringList getAppt();
QStringList apptSchedules();
QStringList deleteAppt();
QStringList deleteApptLink();

}
