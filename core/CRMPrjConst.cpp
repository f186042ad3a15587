/*
 * Holds the message texts in a compile-time table indexed directly by Id, and composes the longer
 * messages from them. Every lookup goes through text(), which checks the range before indexing,
 * and the multi-line messages pass through joinLines. The order of the table is proved during
 * compilation, so a lookup needs no search and no check that it found the right entry.
 */
#include "core/CRMPrjConst.h"

#include <array>

namespace CRMPrjConst {

namespace {

// The text is a view of a string literal, which lives as long as the program, so an entry owns
// nothing and can be constexpr.
struct Entry {
    Id id;
    QStringView text;
};

// Kept in the order of Id; the static_assert below keeps the two in step.
constexpr std::array<Entry, IdCount> table{{
    {LogonFailedLine1, u"Failed to logon to the database server."},
    {LogonFailedLine2, u"Please review/modify the network logon"},
    {LogonFailedLine3, u"settings and start Vantorell again"},
    {LogonFailedLine4, u"If your network settings appear to be"},
    {LogonFailedLine5, u"correct, contact your System Administrator."},
    {UnknownOrUnexpected, u"Unknown or unexpected "},
    {DatabaseEngineErrorNo, u"database engine error # "},

    {VAT, u"VAT"},
    {ST1, u"ST1"},
    {ST2, u"ST2"},
    {Tax1AbbrevDefault, u"%1"},
    {Tax2AbbrevDefault, u"%2"},
    {SingleTaxInstruction,
     u"Please confirm the three-character abbreviation that will be used for sales tax, or change it, "
     u"if necessary:"},
    {SingleTaxAbbrevCaption, u"Sales Tax Abbreviation:"},
    {SingleTaxExample, u"(e.g. VAT, GST, TVA, Tax, etc.)"},
    {DualTaxInstruction,
     u"Please confirm, or change, the two and three character abbreviations that will be used for sales "
     u"taxes:"},
    {DualTax1AbbrevCaption, u"Sales Tax 1 Abbreviation:"},
    // A doubled ampersand shows as one in captions that take mnemonics.
    {DualTaxExample, u"(e.g. %1 && TX1, %2 && TX2, or T1 && ST1, T2 && ST2, etc.)"},

    {LinkedCompanyOpenFailed, u"Failed to open the linked Borvane company"},
    {CompaniesUnreadable, u"These company databases could not be read and are not listed:"},
    {AskAdministrator, u"Please check with your System Administrator"},

    {RecordLockedLine1, u"This record is being edited by another"},
    {RecordLockedEditLine2, u"user and cannot be edited at this time."},
    {RecordLockedDeleteLine2, u"user and cannot be deleted at this time."},
    {CannotLockForEdit, u"Cannot lock record for editing"},
    {CannotLockForDelete, u"Cannot lock record for deleting"},
    {EditInProgressCancelEdit, u"Edit in Progress!  Cancel Edit?"},
    {AddEditInProgress, u"Add or edit in progress!"},
    {CancelAddEdit, u"Cancel add/edit?"},
    {EditInProgress, u"Edit in progress!"},
    {CancelEdit, u"Cancel edit?"},
    {PaymentInProgressCancelEdit, u"Payment in Progress!  Cancel Edit?"},

    {SalesInvoicesFileBusy, u"The Sales Invoices File is busy, try again later."},
    {CompanyNameRequired, u"Company name must be entered for business customers"},
    {ContactDetailsRequired, u"Contact details must be entered for personal customers"},
    {ChangesNotSaved, u"Your changes have not been saved!"},
    {NoRightToDeleteCustomers, u"You do not have authorisation to delete Customer records."},

    {InvoiceNotSaved, u"This invoice has not been saved!"},
    {InvoiceNotDeleted, u"This invoice has not been deleted!"},

    {PaymentChangedSinceChosen, u"This payment has been changed by another user since it was chosen."},
    {PaymentAlreadyReversed, u"THIS PAYMENT HAS ALREADY BEEN REVERSED!"},
}};

// An Id added to the enum without a row leaves a value-initialised entry at the end of the array,
// with id 0 and an empty text. The loop finds it and the build stops.
constexpr bool inIdOrder()
{
    for (int i = 0; i < IdCount; ++i)
        if (table[i].id != i || table[i].text.isEmpty())
            return false;
    return true;
}
static_assert(inIdOrder(), "the message table must list every Id once, in order, with a text");

}

// Returns a copy of the stored text as it stands: markers such as %1 and %2 in DualTaxExample are
// left for the caller to fill in.
QString text(Id id)
{
    if (id < 0 || id >= IdCount)
        return QString();
    return table[id].text.toString();
}

// Breaks go only between lines: three lines get two breaks, with none at the end, and an empty
// list gives an empty string.
QString joinLines(const QStringList &lines, QStringView lineBreak)
{
    return lines.join(lineBreak);
}

// An identifier outside the table becomes an empty line here, since text() returns an empty string
// for it.
QString joinLines(std::initializer_list<Id> ids, QStringView lineBreak)
{
    QStringList lines;
    for (Id id : ids)
        lines << text(id);
    return joinLines(lines, lineBreak);
}

QString connectionFailureMessage()
{
    // The empty string between the third and fourth lines produces two carriage returns in a row,
    // which show as the blank line.
    return joinLines({text(LogonFailedLine1), text(LogonFailedLine2), text(LogonFailedLine3), QString(),
                      text(LogonFailedLine4), text(LogonFailedLine5)},
                     CR);
}

// The spaces at the ends of both table texts are the only separators, so code 42 ends the message
// with "error # 42". Trimming those texts would run the words together.
QString unexpectedEngineErrorMessage(int code)
{
    return text(UnknownOrUnexpected) + text(DatabaseEngineErrorNo) + QString::number(code);
}

QString companiesUnreadableMessage(const QStringList &names)
{
    // The heading and the advice are added whatever names holds; with no names they simply follow
    // each other.
    return joinLines(QStringList{text(CompaniesUnreadable)} + names + QStringList{text(AskAdministrator)}, CR);
}

}
