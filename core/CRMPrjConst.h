#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>

// The program's message table: the texts of its messages and of the few
// captions set at run time, each named by an identifier. Windows fetch a text
// with text(Id) when they show it; multi-line messages join several texts
// with the line break their window uses (joinLines).
namespace CRMPrjConst {

enum Id : int {
    // Start-up: the main session could not be opened.
    LogonFailedLine1,          // "Failed to logon to the database server."
    LogonFailedLine2,          // "Please review/modify the network logon"
    LogonFailedLine3,          // "settings and start Vantorell again"
    LogonFailedLine4,          // "If your network settings appear to be"
    LogonFailedLine5,          // "correct, contact your System Administrator."
    // Start-up: the administration probe failed with an unexpected engine error.
    UnknownOrUnexpected,       // "Unknown or unexpected "
    DatabaseEngineErrorNo,     // "database engine error # "

    // The sales-tax model: default names and abbreviations.
    VAT,                       // tax 1 name
    ST1,                       // tax 2 name offered by the selection dialog
    ST2,                       // tax 2 name stored when none is given
    Tax1AbbrevDefault,         // "%1"
    Tax2AbbrevDefault,         // "%2"
    // The sales-tax selection dialog's instruction, row captions and examples.
    SingleTaxInstruction,
    SingleTaxAbbrevCaption,
    SingleTaxExample,
    DualTaxInstruction,
    DualTax1AbbrevCaption,
    DualTaxExample,

    // Opening a company.
    LinkedCompanyOpenFailed,   // "Failed to open the linked Borvane company"
    CompaniesUnreadable,       // "These company databases could not be read and are not listed:"
    AskAdministrator,          // "Please check with your System Administrator"

    // Record locks and record maintenance.
    RecordLockedLine1,         // "This record is being edited by another"
    RecordLockedEditLine2,     // "user and cannot be edited at this time."
    RecordLockedDeleteLine2,   // "user and cannot be deleted at this time."
    CannotLockForEdit,
    CannotLockForDelete,
    EditInProgressCancelEdit,  // "Edit in Progress!  Cancel Edit?"
    AddEditInProgress,         // "Add or edit in progress!"
    CancelAddEdit,             // "Cancel add/edit?"
    EditInProgress,            // "Edit in progress!"
    CancelEdit,                // "Cancel edit?"
    PaymentInProgressCancelEdit,

    // Customers.
    SalesInvoicesFileBusy,
    CompanyNameRequired,
    ContactDetailsRequired,
    ChangesNotSaved,
    NoRightToDeleteCustomers,

    // Invoices.
    InvoiceNotSaved,
    InvoiceNotDeleted,

    // Customer payments changed by two users.
    PaymentChangedSinceChosen, // "This payment has been changed by another user since it was chosen."
    PaymentAlreadyReversed,    // "THIS PAYMENT HAS ALREADY BEEN REVERSED!"

    IdCount
};

// Line breaks the windows join their messages with.
inline constexpr QStringView CR = u"\r";
inline constexpr QStringView CRLF = u"\r\n";

// The text of id; empty for an identifier outside the table.
QString text(Id id);

// Joins lines with lineBreak; an empty line gives an empty line in the message.
QString joinLines(const QStringList &lines, QStringView lineBreak);
// Joins the texts of ids with lineBreak.
QString joinLines(std::initializer_list<Id> ids, QStringView lineBreak);

// The start-up error when the main session cannot be opened: the five lines
// joined by single carriage returns, with an empty line before the fourth.
QString connectionFailureMessage();

// "Unknown or unexpected database engine error # " + code in decimal.
QString unexpectedEngineErrorMessage(int code);
// The company list's error box for databases this user may not read: the
// first line, the names one a line, and the advice, joined by CR.
QString companiesUnreadableMessage(const QStringList &names);

}
