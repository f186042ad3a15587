/*
 * Holds the fixed catalogue of the ten import kinds and turns it into the forms the rest of the
 * import needs. Each kind pairs a list of staging fields with its captions, target file names,
 * notes and optional key field; buildKinds assembles them once and kindInfo hands out references
 * to that single copy. From an entry, stagingDefinition produces the database table and csvColumns
 * the matching rules for reading the source file. Both walk the same field list in the same order,
 * so column n of one is field n of the other. An edit to a list therefore changes both sides
 * together.
 */
#include "admin/ImportKinds.h"

#include <limits>
#include <stdexcept>

namespace Import {

namespace {

using engine::FieldType;

// ImportCurrency
const StagingField kind1Fields[] = {
    {"Code", FieldType::String, 3, "", "Code=Alpha[3] Must be unique", Role::User, false, ""},
    {"Symbol", FieldType::String, 4, "", "Symbol=Alpha[4] - Free format", Role::User, false, ""},
    {"Currency", FieldType::String, 30, "Description", "Description=Alphanumeric[30] - Free format", Role::User, false, ""},
    {"Conversion Rate", FieldType::Float, 0, "Base Rate", "Base Rate=Number - Rate vs. Reference Currency", Role::User, false, ""},
    {"Reverse Rate", FieldType::Float, 0, "Inverse Rate", "Inverse Rate=System-generated", Role::System, false, ""},
};
// ImportTax
const StagingField kind2Fields[] = {
    {"Code", FieldType::String, 1, "", "Code=Alpha[1] - Must be A to H, R, or S", Role::User, false, ""},
    {"Description", FieldType::String, 30, "", "Description=Alpha[30] - Free format", Role::User, false, ""},
    {"VAT Rate", FieldType::String, 3, "Rate", "Rate=Numeric[3] - e.g. 13.5% = 135", Role::User, false, ""},
};
// ImportCOY
const StagingField kind3Fields[] = {
    {"CoName", FieldType::String, 100, "Company Name", "Company Name=Alpha[100] - Name of your company", Role::User, false, ""},
    {"Address1", FieldType::String, 100, "Address 1", "Address 1=Alpha[100] - Mailing Address", Role::User, false, ""},
    {"Address2", FieldType::String, 100, "Address 2", "Address 2=Alpha[100] - Mailing Address", Role::User, false, ""},
    {"Address3", FieldType::String, 100, "Address 3", "Address 3=Alpha[100] - Mailing Address", Role::User, false, ""},
    {"Address4", FieldType::String, 100, "Address 4", "Address 4=Alpha[100] - Mailing Address", Role::User, false, ""},
    {"VatNum", FieldType::String, 20, "Tax Registration No.", "Tax Registration No.=Alpha[20] - Sales Tax Number", Role::User, false, ""},
    {"eMailStub", FieldType::String, 100, "E-mail URL", "E-mail URL=Alpha[100] - The bit after the @ character", Role::User, false, ""},
    {"eMailFull", FieldType::String, 100, "E-mail Full", "E-mail Full=Alpha[100] - The complete e-mail address", Role::User, false, ""},
    {"CommsServer", FieldType::String, 100, "Server Name", "Server Name=Alpha[100] - Used for client/server installations", Role::User, false, ""},
    {"FileStub", FieldType::String, 10, "Reserved", "Reserved=Alpha[10] - System-generated", Role::System, false, ""},
};
// ImportUsers
const StagingField kind4Fields[] = {
    {"User", FieldType::String, 40, "", "User=Alpha[40] - Must be unique", Role::User, false, ""},
    {"Password", FieldType::String, 10, "", "Password=Alpha[10] - Free format", Role::User, false, ""},
    {"Access", FieldType::Smallint, 0, "", "Access=Number - System-generated", Role::System, false, ""},
    {"DOB", FieldType::Date, 0, "", "DOB=Date - Date of Birth", Role::User, false, "0"},
    {"Mail User Name", FieldType::String, 100, "", "Mail User Name=Alpha[100] - Logon name for e-mail", Role::User, true, ""},
    {"Mail Password", FieldType::String, 30, "", "Mail Password=Alpha[30] - E-mail password", Role::User, false, ""},
    {"POP Server", FieldType::String, 100, "", "POP Server=Alpha[100] - Incoming mail server", Role::User, false, ""},
    {"POP Port", FieldType::Integer, 0, "", "POP Port=Number - Incoming mail port (Default=110)", Role::User, false, ""},
    {"POP User Name", FieldType::String, 100, "", "POP User Name=Alpha[100] - Incoming mail account name", Role::User, false, ""},
    {"POP Password", FieldType::String, 100, "", "POP Password=Alpha[100] - Incoming mail password", Role::User, false, ""},
    {"SMTP Server", FieldType::String, 100, "", "SMTP Server=Alpha[100] - Outgoing mail server", Role::User, false, ""},
    {"SMTP Port", FieldType::Integer, 0, "", "SMTP Port=Number - Outgoing mail port (Default=25)", Role::User, false, ""},
    {"SMTP User Name", FieldType::String, 100, "", "SMTP User Name=Alpha[100] - Outgoing mail account name", Role::User, false, ""},
    {"SMTP Password", FieldType::String, 100, "", "SMTP Password=Alpha[100] - Outgoing mail password", Role::User, false, ""},
    {"SMTP Authentication", FieldType::Boolean, 0, "", "SMTP Authentication=[True/False] - Auth. required for outgoing mail", Role::User, false, ""},
    {"Reply Address", FieldType::String, 100, "", "Reply Address=Alpha[100] - Outgoing mail reply address", Role::User, false, ""},
};
// ImportCustomers
const StagingField kind5Fields[] = {
    {"Customer", FieldType::String, 6, "Customer Code", "Customer Code=Alpha[6] - Must be unique", Role::User, false, ""},
    {"Name", FieldType::String, 40, "Contact Name", "Contact Name=Alpha[40] - Free format", Role::User, false, ""},
    {"Company", FieldType::String, 40, "Company Name", "Company Name=Alpha[40] - Free format", Role::User, false, ""},
    {"Status", FieldType::Float, 0, "", "Status=System-generated", Role::System, false, ""},
    {"Address", FieldType::String, 30, "Address1", "Address1=Alpha[30] - Free format", Role::User, false, ""},
    {"City", FieldType::String, 30, "Address2", "Address2=Alpha[30] - Free format", Role::User, false, ""},
    {"State", FieldType::String, 3, "Customer Type", "Customer Type=Alphanumeric[1] - B=Business, P=Personal", Role::User, false, ""},
    {"Zip Code", FieldType::String, 10, "Post Code", "Post Code=Alphanumeric[10] - Post Code or Zip Code", Role::User, false, ""},
    {"Country", FieldType::String, 30, "", "Country=Alphanumeric[30] - Final address line", Role::User, false, ""},
    {"Shipping Address1", FieldType::String, 30, "", "Shipping Address1=Alpha[30] - Free format", Role::User, false, ""},
    {"Shipping Address2", FieldType::String, 30, "", "Shipping Address2=Alpha[30] - Free format", Role::User, false, ""},
    {"Shipping Address3", FieldType::String, 30, "", "Shipping Address3=Alpha[30] - Free format", Role::User, false, ""},
    {"Phone", FieldType::String, 15, "", "Phone=Alphanumeric[15] - Free format", Role::User, false, ""},
    {"Due Days", FieldType::Float, 0, "", "Due Days=Number - Credit allowed in days", Role::User, false, ""},
    {"Discount Days", FieldType::Float, 0, "Reserved1", "Reserved1=Number - Future use", Role::Reserved, false, ""},
    {"Discount Percent", FieldType::Float, 0, "Reserved2", "Reserved2=Number - Future use", Role::Reserved, false, ""},
    {"Tax Percent", FieldType::Float, 0, "Reserved3", "Reserved3=Number - Future use", Role::Reserved, false, ""},
    {"Default Account", FieldType::Float, 0, "N/L Account", "N/L Account=Number - Default N/L Sales A/c", Role::User, false, ""},
    {"Comments", FieldType::String, 50, "", "Comments=Alphanumeric[50] - Free format", Role::User, false, ""},
    {"Credit Limit", FieldType::Float, 0, "", "Credit Limit=Number - Credit allowed in customer currency", Role::User, false, ""},
    {"Interstate Rate", FieldType::Float, 0, "Reserved4", "Reserved4=Number - Future use", Role::Reserved, false, ""},
    {"Beginning Balance", FieldType::Float, 0, "", "Beginning Balance=Number - Opening balance in customer currency", Role::User, false, ""},
    {"Active", FieldType::String, 1, "Reserved5", "Reserved5=Alpha[1] - Future use", Role::Reserved, false, ""},
    {"Title", FieldType::String, 4, "Contact Title", "Contact Title=Alpha[4] - Free format", Role::User, false, ""},
    {"FName", FieldType::String, 14, "Contact First Name", "Contact First Name=Alpha[14] - Free format", Role::User, false, ""},
    {"SName", FieldType::String, 20, "Contact Last Name", "Contact Last Name=Alpha[20] - Free format", Role::User, false, ""},
    {"Currency", FieldType::String, 3, "", "Currency=Alphanumeric[3] - Currency Code as in Currency Table", Role::User, false, ""},
    {"EuroBalance", FieldType::Float, 0, "Balance Ref.", "Balance Ref.=Number - Opening balance in Reference currency", Role::Derived, false, ""},
    {"BaseBalance", FieldType::Float, 0, "Balance Base", "Balance Base=Number - Opening balance in Local(Base) currency", Role::Derived, false, ""},
    {"EuroLimit", FieldType::Float, 0, "Credit Limit Ref.", "Credit Limit Ref.=Number - Credit allowed in Reference currency", Role::Derived, false, ""},
    {"BaseLimit", FieldType::Float, 0, "Credit Limit Base", "Credit Limit Base=Number - Credit allowed in Local(Base) currency", Role::Derived, false, ""},
    {"Fax", FieldType::String, 15, "", "Fax=Alphanumeric[15] - Free format", Role::User, false, ""},
    {"Email", FieldType::String, 60, "", "Email=Alphanumeric[60] - Free format", Role::User, false, ""},
    {"T1", FieldType::Boolean, 0, "Tax1", "Tax1=Boolean[True/False] - Charge Tax1 on sales", Role::User, false, ""},
    {"T2", FieldType::Boolean, 0, "Tax2", "Tax2=Boolean[True/False] - Charge Tax2 on sales", Role::User, false, ""},
    {"BaseRate", FieldType::Float, 0, "Exchange Rate1", "Exchange Rate1=Number - Customer Currency -> Local Base Currency", Role::Derived, false, ""},
    {"ThisRate", FieldType::Float, 0, "Exchange Rate2", "Exchange Rate2=Number - Customer Currency -> Reference Currency", Role::Derived, false, ""},
};
// ImportContacts
const StagingField kind6Fields[] = {
    {"Contact ID", FieldType::Integer, 0, "", "Contact ID=Number - System-generated", Role::System, false, ""},
    {"Owner ID", FieldType::Integer, 0, "", "Owner ID=Number - System-generated", Role::System, false, ""},
    {"First Name", FieldType::String, 50, "", "First Name=Alpha[50] - First name of this contact", Role::User, false, ""},
    {"Last Name", FieldType::String, 50, "", "Last Name=Alpha[50] - Surname of this contact", Role::User, false, ""},
    {"Date of Birth", FieldType::Date, 0, "", "Date of Birth=Date", Role::User, false, ""},
    {"Anniversary", FieldType::Date, 0, "", "Anniversary=Date", Role::User, false, ""},
    {"Title", FieldType::String, 50, "", "Title=Alpha[50] - e.g. Mr., Professor, etc", Role::User, false, ""},
    {"Company", FieldType::String, 50, "", "Company=Alpha[50] - Employer of this contact", Role::User, false, ""},
    {"Job Position", FieldType::String, 30, "", "Job Position=Alpha[30] - Job title", Role::User, false, ""},
    {"Address", FieldType::String, 100, "", "Address=Alpha[100] - Mail address", Role::User, false, ""},
    {"City", FieldType::String, 50, "", "City=Alpha[50] - Mail address", Role::User, false, ""},
    {"State", FieldType::String, 25, "", "State=Alpha[25] - Mail address - State or county", Role::User, false, ""},
    {"Post Code", FieldType::String, 10, "", "Post Code=Alpha[10] - Mail address - Post or Zip code", Role::User, false, ""},
    {"Country", FieldType::String, 25, "", "Country=Alpha[25] - Mail address", Role::User, false, ""},
    {"Notes", FieldType::String, 255, "", "Notes=Alpha[255] - General notes", Role::User, false, ""},
    {"Phone 1", FieldType::String, 25, "", "Phone 1=Alpha[25] - Primary phone number", Role::User, false, ""},
    {"Phone 2", FieldType::String, 25, "", "Phone 2=Alpha[25] - Alternate phone number", Role::User, false, ""},
    {"Phone 3", FieldType::String, 25, "", "Phone 3=Alpha[25] - Alternate phone number", Role::User, false, ""},
    {"Phone 4", FieldType::String, 25, "", "Phone 4=Alpha[25] - Alternate phone number", Role::User, false, ""},
    {"Phone 5", FieldType::String, 25, "", "Phone 5=Alpha[25] - Alternate phone number", Role::User, false, ""},
    {"Phone Type 1", FieldType::Integer, 0, "", "Phone Type 1=Number - See notes", Role::User, false, ""},
    {"Phone Type 2", FieldType::Integer, 0, "", "Phone Type 2=Number - See notes", Role::User, false, ""},
    {"Phone Type 3", FieldType::Integer, 0, "", "Phone Type 3=Number - See notes", Role::User, false, ""},
    {"Phone Type 4", FieldType::Integer, 0, "", "Phone Type 4=Number - See notes", Role::User, false, ""},
    {"Phone Type 5", FieldType::Integer, 0, "", "Phone Type 5=Number - See notes", Role::User, false, ""},
    {"Category", FieldType::Integer, 0, "", "Category=Number - 0=Business, 1=Client, 2=Family 3=Other 4=Personal", Role::User, false, ""},
    {"E-mail", FieldType::String, 100, "", "E-mail=Alpha[100]", Role::User, false, ""},
    {"Reserved1", FieldType::String, 100, "", "Reserved1=Alpha[100] - Used internally by system", Role::Reserved, false, ""},
    {"Reserved2", FieldType::String, 100, "", "Reserved2=Alpha[100] - Used internally by system", Role::Reserved, false, ""},
    {"Reserved3", FieldType::String, 100, "", "Reserved3=Alpha[100] - Used internally by system", Role::Reserved, false, ""},
    {"Reserved4", FieldType::String, 100, "", "Reserved4=Alpha[100] - Used internally by system", Role::Reserved, false, ""},
    {"User Field 1", FieldType::String, 100, "", "User Field 1=Alpha[100] - User defined field", Role::User, false, ""},
    {"User Field 2", FieldType::String, 100, "", "User Field 2=Alpha[100] - User defined field", Role::User, false, ""},
    {"User Field 3", FieldType::String, 100, "", "User Field 3=Alpha[100] - User defined field", Role::User, false, ""},
    {"User Field 4", FieldType::String, 100, "", "User Field 4=Alpha[100] - User defined field", Role::User, false, ""},
    {"User Field 5", FieldType::String, 100, "", "User Field 5=Alpha[100] - User defined field", Role::User, false, ""},
    {"User Field 6", FieldType::String, 100, "", "User Field 6=Alpha[100] - User defined field", Role::User, false, ""},
    {"User Field 7", FieldType::String, 100, "", "User Field 7=Alpha[100] - User defined field", Role::User, false, ""},
    {"User Field 8", FieldType::String, 100, "", "User Field 8=Alpha[100] - User defined field", Role::User, false, ""},
    {"User Field 9", FieldType::String, 100, "", "User Field 9=Alpha[100] - User defined field", Role::User, false, ""},
    {"User Field 10", FieldType::String, 100, "", "User Field 10=Alpha[100] - User defined field", Role::User, false, ""},
    {"Owner", FieldType::String, 40, "", "Owner=Alpha[40] - Internal \"owner\" of this contact", Role::User, false, ""},
};
// ImportEvents
const StagingField kind7Fields[] = {
    {"Customer", FieldType::String, 6, "", "Customer=Alpha[6] - ID Code of Customer", Role::User, false, ""},
    {"Contact", FieldType::String, 40, "", "Contact=Alpha[40] - Last name of customer contact", Role::User, false, ""},
    {"Owner", FieldType::String, 40, "", "Owner=Alpha[40] - Internal \"owner\" of this event", Role::User, false, ""},
    {"Event Type", FieldType::Integer, 0, "", "Event Type=Number - See notes", Role::User, false, ""},
    {"Date", FieldType::Date, 0, "", "Date=Date", Role::User, false, ""},
    {"Time", FieldType::Time, 0, "", "Time=Time", Role::User, false, ""},
    {"Description", FieldType::String, 40, "", "Description=Alpha[30] - Free-format short description", Role::User, false, ""},
    {"Product", FieldType::String, 15, "", "Product=Alpha[15] - Product code, if applicable", Role::User, false, ""},
    {"Follow-up", FieldType::Memo, 0, "", "Follow-up=Memo - Action required, etc.", Role::User, false, ""},
    {"Probability", FieldType::Integer, 0, "", "Probability=Number - Likelyhood of a sale as a percentage ", Role::User, false, ""},
    {"Value", FieldType::Float, 0, "", "Value=Number - Value of sale or possible sale", Role::User, false, ""},
    {"Contact Stage", FieldType::Integer, 0, "", "Contact Stage=Number - See notes", Role::User, false, ""},
    {"Referrer", FieldType::String, 50, "", "Referrer=Alpha[50] - Name of third party referrer", Role::User, false, ""},
    {"Sales Person", FieldType::String, 30, "", "Sales Person=Alpha[30] - Name of sales person", Role::User, false, ""},
    {"Invoice", FieldType::String, 10, "", "Invoice=Alpha[10] - Invoice number, if applicable", Role::User, false, ""},
};
// ImportEvents
const StagingField kind8Fields[] = {
    {"Customer", FieldType::String, 6, "", "Customer=Alpha[6] - ID Code of Customer", Role::User, false, ""},
    {"Owner", FieldType::String, 40, "", "Owner=Alpha[40] - Internal \"owner\" of this event", Role::User, false, ""},
    {"Date", FieldType::Date, 0, "", "Date=Date", Role::User, false, ""},
    {"Time", FieldType::Time, 0, "", "Time=Time", Role::User, false, ""},
    {"Note", FieldType::Memo, 0, "", "Note=Memo - Action required, etc.", Role::User, false, ""},
    {"Contact Stage", FieldType::Integer, 0, "", "Contact Stage=Number - See notes", Role::User, false, ""},
};
// ImportSales
const StagingField kind9Fields[] = {
    {"Date", FieldType::Date, 0, "", "Date=Date - Invoice Date", Role::User, false, ""},
    {"Customer Code", FieldType::String, 6, "", "Customer Code=Alphanumeric[6] - A valid code in Customer Records", Role::User, false, ""},
    {"Invoice No.", FieldType::String, 10, "", "Invoice No.=Alpha[10] - Must be unique by Customer", Role::User, false, ""},
    {"Status", FieldType::Float, 0, "", "Status=Number - System-generated", Role::User, false, ""},
    {"Transaction Type", FieldType::String, 1, "", "Transaction Type=Alpha[1] - System-generated", Role::User, false, ""},
    {"Due Date", FieldType::Date, 0, "", "Due Date=Date - Date when payment is due", Role::User, false, ""},
    {"Sales Person", FieldType::String, 4, "", "Sales Person=Alphanumeric[4] - Free format", Role::User, false, ""},
    {"Currency", FieldType::String, 3, "", "Currency=Alpha[3] - Currency Code as in Currency Table", Role::User, false, ""},
    {"Ship Via", FieldType::String, 10, "", "Ship Via=Alpha[10] - Shipment method", Role::User, false, ""},
    {"FOB Point", FieldType::String, 8, "", "FOB Point=Alpha[8] - Free On Board location", Role::User, false, ""},
    {"Terms", FieldType::String, 8, "", "Terms=Alpha[8] - Credit terms", Role::User, false, ""},
    {"Order No.", FieldType::String, 10, "", "Order No.=Alpha[10] - Customer reference", Role::User, false, ""},
    {"Total Invoice Value", FieldType::Float, 0, "", "Total Invoice Value=Numeric - Total value (inc. tax) in invoice currency", Role::User, false, ""},
    {"Tax1 Amount", FieldType::Float, 0, "", "Tax1 Amount=Numeric - Tax1 amount in invoice currency", Role::User, false, ""},
    {"Base Invoice Value", FieldType::Float, 0, "", "Base Invoice Value=Numeric - Total value (inc. tax) in Local(Base) currency", Role::User, false, ""},
    {"Base Tax1 Amount", FieldType::Float, 0, "", "Base Tax1 Amount=Numeric - Tax1 amount in Local(Base) currency", Role::User, false, "0"},
    {"Ref. Invoice Value", FieldType::Float, 0, "", "Ref. Invoice Value=Numeric - Total value (inc. tax) in Reference currency", Role::User, false, "0"},
    {"Ref. Tax1 Amount", FieldType::Float, 0, "", "Ref. Tax1 Amount=Numeric - Tax1 amount in Reference currency", Role::User, false, "0"},
    {"Tax2 Amount", FieldType::Float, 0, "", "Tax2 Amount=Numeric - Tax2 amount in invoice currency", Role::User, false, "0"},
    {"Base Tax2 Amount", FieldType::Float, 0, "", "Base Tax2 Amount=Numeric - Tax2 amount in Local(Base) currency", Role::User, false, "0"},
    {"Ref. Tax2 Amount", FieldType::Float, 0, "", "Ref. Tax2 Amount=Numeric - Tax2 amount in Reference currency", Role::User, false, "0"},
    {"Exchange Rate1", FieldType::Float, 0, "", "Exchange Rate1=Number - Invoice Currency -> Local Base Currency", Role::User, false, ""},
    {"Exchange Rate2", FieldType::Float, 0, "", "Exchange Rate2=Number - Invoice Currency -> Reference Currency", Role::User, false, ""},
    {"N/L Debtors Account", FieldType::Float, 0, "", "N/L Debtors Account=Number Nominal Ledger A/c for Debtors ", Role::User, false, ""},
    {"N/L Tax1 Account", FieldType::Float, 0, "", "N/L Tax1 Account=Number Nominal Ledger A/c for Tax1", Role::User, false, ""},
    {"N/L Tax2 Account", FieldType::Float, 0, "", "N/L Tax2 Account=Number Nominal Ledger A/c for Tax2", Role::User, false, ""},
    {"N/L Sales Income A/c", FieldType::Float, 0, "", "N/L Sales Income A/c=Number Nominal Ledger A/c for Sales", Role::User, false, ""},
    {"Line", FieldType::Smallint, 0, "", "Line=Number - 0 = Header, 1 to 99 = Detail lines", Role::User, false, ""},
    {"Description", FieldType::String, 56, "", "Description=Alphanumeric[56] - Free format, see Help file", Role::User, false, ""},
    {"Quantity", FieldType::Float, 0, "", "Quantity=Number - Quantity invoiced", Role::User, false, ""},
    {"Tax Code1", FieldType::String, 1, "", "Tax Code 1=Alpha[1] - A valid code as in the sales tax table", Role::User, false, ""},
    {"Unit Cost", FieldType::Float, 0, "", "Unit Cost=Number - Cost per unit in the invoice currency", Role::User, false, ""},
    {"Total Cost", FieldType::Float, 0, "", "Total Cost=Number - Line total in the invoice currency", Role::User, false, ""},
    {"Base Unit Cost", FieldType::Float, 0, "", "Base Unit Cost=Number - Cost per unit in the Local(Base) currency", Role::User, false, "0"},
    {"Base Total Cost", FieldType::Float, 0, "", "Base Total Cost=Number - Line total in the Local(Base) currency", Role::User, false, "0"},
    {"Ref. Unit Cost", FieldType::Float, 0, "", "Ref. Unit Cost=Number - Cost per unit in the Reference currency", Role::User, false, "0"},
    {"Ref. Total Cost", FieldType::Float, 0, "", "Ref. Total Cost=Number - Line total in the Reference currency", Role::User, false, "0"},
    {"Tax Code2", FieldType::String, 1, "", "Tax Code2=Alpha[1] - A valid code as in the sales tax table", Role::User, false, ""},
};
// ImportSalesPayments
const StagingField kind10Fields[] = {
    {"Date", FieldType::Date, 0, "", "Date=Date - Date paid", Role::User, false, ""},
    {"Customer Code", FieldType::String, 6, "", "Customer Code=Alphanumeric[6] - A valid code in Customer Records", Role::User, false, ""},
    {"Invoice No.", FieldType::String, 10, "", "Invoice No.=Alpha[10] - Must be unique", Role::User, false, ""},
    {"Status", FieldType::Float, 0, "", "Status=Number - System-generated", Role::User, false, ""},
    {"Transaction Type", FieldType::String, 1, "", "Transaction Type=Alpha[1] - System-generated", Role::User, false, ""},
    {"Payment Type", FieldType::String, 10, "", "Payment Type=Alpha[10] - See notes", Role::User, false, ""},
    {"Currency", FieldType::String, 3, "", "Currency=Alpha[3] - Currency Code of the payment", Role::User, false, ""},
    {"Amount Paid", FieldType::Float, 0, "", "Amount Paid=Numeric - Amount paid in payment currency", Role::User, false, ""},
    {"Base Amount Paid", FieldType::Float, 0, "", "Base Amount Paid=Numeric - Amount paid in Local(Base) currency", Role::User, false, ""},
    {"Ref. Amount Paid", FieldType::Float, 0, "", "Ref. Amount Paid=Numeric - Amount paid in Reference currency", Role::User, false, "0"},
    {"Exchange Rate1", FieldType::Float, 0, "", "Exchange Rate1=Number - Payment Currency -> Local Base Currency", Role::User, false, ""},
    {"Exchange Rate2", FieldType::Float, 0, "", "Exchange Rate2=Number - Payment Currency -> Reference Currency", Role::User, false, ""},
    {"N/L Debtors Account", FieldType::Float, 0, "", "N/L Debtors Account=Number Nominal Ledger A/c to credit", Role::User, false, ""},
    {"N/L Bank/Cash A/c", FieldType::Float, 0, "", "N/L Bank/Cash A/c=Number Nominal Ledger A/c to debit", Role::User, false, ""},
};

// Initialised at program start, while buildKinds reads it on the first kindInfo call. That call
// must therefore come after static initialisation, not from the constructor of another global
// object.
const QString Payments2 = QStringLiteral(
    "Payment Type should be \"Cash\", \"Cheq\",\"CCrd\", \"DCrd\", \"Vouc\", or \"EFT\" to allow editing of the payment in Borvane.");

// Takes the array by reference so that N is deduced from its declaration; passed as a pointer it
// would lose its length. A row added to one of the lists above is thus picked up without a count
// to update here, though the figure strings in buildKinds do need changing by hand.
template <size_t N>
std::vector<StagingField> list(const StagingField (&fields)[N])
{
    // The range is half open: kind1Fields has five rows, so it runs from fields to fields + 5 and
    // copies rows 0 to 4. The entries' texts are string literals, which live as long as the
    // program.
    return std::vector<StagingField>(fields, fields + N);
}

// Builds the entries in ascending kind number, because kindInfo finds an entry by position and not
// by the number stored in it. An entry inserted in the middle or moved would shift its successors
// to the wrong kind. The first of the four quoted figures in an entry equals the length of its
// field list, and the next two add up to it: for kind 1, 1 + 4 = 5. They are typed text, not
// calculated from the list or its roles, so a new field means correcting them too.
std::vector<KindInfo> buildKinds()
{
    // Shared by kinds 5, 9 and 10, whose lists contain exchange rate fields, so that the wording
    // stays the same in all three.
    const QString derived = QStringLiteral("Exchange Rates will be calculated by the system if left blank");
    std::vector<KindInfo> kinds;
    // "Code" makes this one of the two kinds with a primary index, so two staging rows cannot
    // carry the same currency code. The "%1" in the file name is a placeholder that
    // destinationText fills with the company's prefix: with "TST" it becomes "TSTEU.DAT".
    kinds.push_back({1, Bar::System, "Import Currency Table", "ImportCurrency", {QStringLiteral("%1EU.DAT")},
                     "5", "1", "4", "N/A", {QStringLiteral("Existing records will be overwritten.")}, "Code",
                     list(kind1Fields)});
    // The empty string before the field list means no key, so stagingDefinition adds no index to
    // this staging table. The figures are text because they also have to hold words such as "None"
    // and "N/A". The rate is a three-character string counted in tenths of a percent: 13.5% is
    // written "135", which fits, while "13.5" would take four characters.
    kinds.push_back({2, Bar::System, "Import VAT Table", "ImportTax", {QStringLiteral("%1VAT.DAT")}, "3", "None", "3",
                     "10", {QStringLiteral("The existing records will be overwritten by the imported data.")}, "",
                     list(kind2Fields)});
    // The file name has no "%1", so it is the same whatever company prefix destinationText
    // receives. The final "1" among the figures is display text like the others; neither
    // stagingDefinition nor csvColumns reads it, so it limits nothing in the tables or columns
    // they build.
    kinds.push_back({3, Bar::Entities, "Import Company Details", "ImportCOY", {QStringLiteral("Company.DAT")}, "10", "1",
                     "9", "1",
                     {QStringLiteral("The address information will be used on invoices if this feature is used. The "
                                     "invoice template is only capable of displaying about 40 characters per address "
                                     "line.")},
                     "", list(kind3Fields)});
    // Like kind 3, this uses a fixed file name without the company prefix. Its field list contains
    // the only field in the catalogue marked as required, "Mail User Name"; that flag reaches both
    // the staging table and the CSV column. "DOB" carries the default "0", which stagingDefinition
    // passes on as text although the field is a date.
    kinds.push_back({4, Bar::Entities, "Import Personnel Records", "ImportUsers", {QStringLiteral("Staff.DAT")}, "16",
                     "1", "15", "N/A",
                     {QStringLiteral("All users will have full access to the system. You should manually configure "
                                     "access rights on completion of the import.")},
                     "", list(kind4Fields)});
    // Separators are part of the file names because destinationText joins the names without adding
    // any of its own. The key is given as "Customer", the field's name in the staging table, and
    // not as "Customer Code", its displayed title: the index is built over names, and a title
    // would match no field.
    kinds.push_back({5, Bar::Entities, "Import Customer Records", "ImportCustomers",
                     {QStringLiteral("%1RA.DAT, "), QStringLiteral("%1CO.DAT,")}, "37", "11", "26", "N/A",
                     {QStringLiteral("All reserved fields should be left blank."),
                      QStringLiteral("Balances and Credit Limits in the Local(Base) and Reference Currencies will be "
                                     "calculated by the system if left blank."),
                      derived},
                     "Customer", list(kind5Fields)});
    // Points at the same "%1CO.DAT" that kind 5 lists second, so both kinds name that file as a
    // destination. Six of the 42 fields are not for the user: the two system-generated IDs and the
    // four reserved texts, which leaves the 36 shown.
    kinds.push_back({6, Bar::Entities, "Import Contact Details", "ImportContacts", {QStringLiteral("%1CO.DAT")}, "42",
                     "6", "36", "N/A", {QStringLiteral("All reserved fields should be left blank.")}, "",
                     list(kind6Fields)});
    // Shares the staging table name "ImportEvents" with kind 8, but with 15 fields against 6. The
    // two definitions describe different layouts under one name, so a table created for one kind
    // does not suit the other.
    kinds.push_back({7, Bar::Events, "Import Event History", "ImportEvents", {QStringLiteral("%1EV.DAT")}, "15", "0",
                     "15", "N/A",
                     {QStringLiteral("Event Types: 0=Phone, 1=Mail, 2=Meeting, 3=Note, 4=Sale, 5=Payment")}, "",
                     list(kind7Fields)});
    // The list has no "Event Type" field, unlike kind 7, so the explanation of the type numbers is
    // left out and the notes are empty. Code that shows the notes has to cope with an empty list.
    kinds.push_back({8, Bar::Events, "Import Notes", "ImportEvents", {QStringLiteral("%1EV.DAT")}, "6", "0", "6",
                     "N/A", {}, "", list(kind8Fields)});
    // Header and detail rows share one layout, told apart by field 28, "Line": 0 is the header and
    // 1 to 99 are details. That gives 1 + 99 = 100 records at most per invoice, the figure quoted
    // here. The notes depend on field positions, with the first 28 ending at "Line" and the last
    // 10 starting at "Description", so adding or moving a field makes their wording wrong.
    kinds.push_back({9, Bar::Events, "Import Sales Invoices", "ImportSales",
                     {QStringLiteral("%1RT.DAT; "), QStringLiteral("%1ST.DAT; "), QStringLiteral("%1SI.DAT")}, "38",
                     "14", "24", "100 Records per Invoice",
                     {QStringLiteral("The last 10 fields should be left blank for line 0 (Header) of the invoice."),
                      QStringLiteral("All of the first 28 fields, except the Invoice No. and the Currency, can be left "
                                     "blank for the detail lines of the invoice, i.e. lines 1-99"),
                      QStringLiteral("All values in the Local(Base) and Reference Currencies will be calculated by the "
                                     "system if left blank."),
                      derived},
                     "", list(kind9Fields)});
    // Names "%1RT.DAT", which is also the first destination of kind 9. The four notes are kept as
    // separate strings, two written here and two taken from Payments2 and the shared exchange rate
    // text, so their order in this list is the order in which a reader of the entry meets them.
    kinds.push_back({10, Bar::Events, "Import Customer Payments", "ImportSalesPayments", {QStringLiteral("%1RT.DAT")},
                     "14", "2", "12", "N/A",
                     {QStringLiteral("Only one currency can be specified per payment. Multi-currency payments must be "
                                     "split into separate records."),
                      Payments2,
                      QStringLiteral("The values in the Local(Base) and Reference Currencies will be calculated by the "
                                     "system if left blank."),
                      derived},
                     "", list(kind10Fields)});
    return kinds;
}

// Maps a database field type to the way its text is read from the CSV file. Several types fall
// together here, so the result alone does not say how large a value may be; csvColumns adds the
// length and range limits from the original field type.
csv::ColumnKind columnKind(FieldType type)
{
    switch (type) {
    // Short strings and memos are both plain text. The difference lies in the length: csvColumns
    // passes a size for String and 0 for Memo, so a "Follow-up" memo is given no field size while
    // a "Customer" code is given 6.
    case FieldType::String:
    case FieldType::Memo:
        return csv::ColumnKind::Text;
    case FieldType::Date:
        return csv::ColumnKind::Date;
    case FieldType::Time:
        return csv::ColumnKind::Time;
    case FieldType::Boolean:
        return csv::ColumnKind::Boolean;
    // Both widths become the same kind, which loses the difference between 16 and 32 bits.
    // csvColumns restores it with a minimum and maximum, so a further integer type added here
    // needs a range there as well.
    case FieldType::Smallint:
    case FieldType::Integer:
        return csv::ColumnKind::Integer;
    case FieldType::Currency:
        return csv::ColumnKind::Money;
    // Float arrives here, and so would a type added to FieldType later: it would be read as a
    // number without a compiler warning about a missing case. A new type that is not numeric needs
    // its own case above.
    default:
        return csv::ColumnKind::Number;
    }
}

}

// Gives the text shown for a field: the title if there is one, otherwise the name. In kind 5 the
// field "Zip Code" has the title "Post Code" and is labelled so, while "Country" has an empty
// title and keeps its name. Use it for display only; the staging table and its index know the
// field by name.
QString StagingField::label() const
{
    // Reading the first character is a test for an empty string, since an empty literal begins
    // with its terminator. The title must therefore point at a string, never be null; the lists
    // write "" where there is no separate title.
    return *title ? QString::fromUtf8(title) : QString::fromUtf8(name);
}

// Gives access to one entry by its number, counted from 1. The reference stays valid until the
// program ends, because the catalogue is not changed after it has been built, so callers may keep
// it instead of copying the field list. A number outside 1 to KindCount raises std::out_of_range.
const KindInfo &kindInfo(int kind)
{
    // Built on the first call and kept from then on; C++ guarantees that the initialisation of a
    // local static runs once even if several threads arrive together. It also runs before the
    // range check below, so even a call with a bad number builds the catalogue.
    static const std::vector<KindInfo> kinds = buildKinds();
    // KindCount has to agree with the number of entries pushed in buildKinds. If it were larger, a
    // number could pass this test and index past the end of the vector, which operator[] does not
    // check.
    if (kind < 1 || kind > KindCount)
        throw std::out_of_range("import kind out of range");
    // Kinds count from 1 and the vector from 0, so kind 5 is at index 4. The test above has to
    // come first: for kind 0 the subtraction gives -1, which as a size_t is an enormous index.
    return kinds[size_t(kind - 1)];
}

// Adds the kind's own name to a window caption. With the base "Data" and kind 7, the item "Import
// Event History" gives "Data - Event History". An invalid number raises std::out_of_range through
// kindInfo.
QString kindCaption(const QString &baseCaption, int kind)
{
    // Position 7 is just after "Import ", six letters and a space, so every item text must start
    // with exactly that or its own first letters are lost. At most 25 characters are kept; the
    // longest remainder now, such as "Personnel Records", has 17, and a shorter one is returned
    // whole.
    return baseCaption + QStringLiteral(" - ") + QString::fromUtf8(kindInfo(kind).item).mid(7, 25);
}

// Builds the text that tells the user where the rows go: the full path of each target file of the
// kind, one after the other. For kind 5 with "/data" and "TST" it is "/data/TSTRA.DAT,
// /data/TSTCO.DAT,". An empty directory yields names directly under "/". The result is for
// display; its separators make it unsuitable as a path to open.
QString destinationText(int kind, const QString &directory, const QString &fileStub)
{
    // A text starting with "*" is not a folder, so it is returned as it stands, without file
    // names. The kind is not looked up on this path, so an invalid number raises no exception
    // here.
    if (directory.startsWith(QLatin1Char('*')))
        return directory;
    // Paths on this system use "/" throughout; a folder given with its own
    // closing "/" does not get a second one.
    const QString folder = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    QString text;
    // Iterating over a member of the call's result is sound because kindInfo returns a reference
    // to the static catalogue. If it returned an entry by value, the temporary could be gone
    // before the first pass. The test for "%1" keeps arg() away from fixed names such as
    // "Company.DAT", where Qt would print a warning about a missing argument.
    for (const QString &name : kindInfo(kind).fileNames)
        text += folder + (name.contains(QLatin1String("%1")) ? name.arg(fileStub) : name);
    return text;
}

// Describes the staging table of a kind as a definition only; nothing is created here. Fields come
// out in catalogue order under their names, not their titles, which is how code reading the table
// has to address them. Kinds 7 and 8 give definitions with the same table name but different
// fields.
engine::TableDef stagingDefinition(int kind)
{
    const KindInfo &info = kindInfo(kind);
    engine::TableDef def;
    def.name = QString::fromUtf8(info.stagingTable);
    for (const StagingField &f : info.fields) {
        engine::FieldDef field;
        field.name = QString::fromUtf8(f.name);
        field.type = f.type;
        field.size = f.size;
        field.required = f.required;
        // An empty text in the catalogue means no default, so the field keeps what a new FieldDef
        // holds instead of being given an empty string. In kind 9, "Base Tax1 Amount" receives "0"
        // while "Tax1 Amount" is left alone.
        if (*f.defaultValue)
            field.defaultValue = QString::fromUtf8(f.defaultValue);
        def.fields.push_back(field);
    }
    // Only kinds 1 and 5 name a key field, so the other eight tables are defined without an index
    // and accept repeated rows. The name must be one of the field names added above.
    if (*info.primaryIndexField) {
        engine::IndexDef index;
        index.fields = QString::fromUtf8(info.primaryIndexField);
        index.primary = true;
        index.unique = true;
        def.indexes.push_back(index);
    }
    return def;
}

// Produces the rules for reading a kind's source file, one column per staging field and in the
// same order, so values can be stored by position. System-generated, reserved and derived fields
// are included as well: the file for kind 1 is described with five columns, although the user
// fills in only four.
std::vector<csv::Column> csvColumns(int kind)
{
    std::vector<csv::Column> columns;
    for (const StagingField &f : kindInfo(kind).fields) {
        // The size is passed on for String alone and is 0 for the other types. The label is used
        // here, not the name, so the column carries the wording the user sees: "Base Rate" for the
        // field "Conversion Rate".
        csv::Column column{columnKind(f.type), f.label(), f.type == FieldType::String ? f.size : 0, f.required};
        // Whole numbers must fit their field, or the row would fail only
        // when it is stored.
        if (f.type == FieldType::Smallint) {
            // 16 bits hold -32768 to 32767. A value of 40000 in the "Line" field of kind 9 is a
            // valid whole number, and only these limits mark it as too large for the field.
            column.minimum = std::numeric_limits<qint16>::min();
            column.maximum = std::numeric_limits<qint16>::max();
        } else if (f.type == FieldType::Integer) {
            // 32 bits reach 2147483647. Columns of other types get no limits here and keep those
            // of a new csv::Column.
            column.minimum = std::numeric_limits<qint32>::min();
            column.maximum = std::numeric_limits<qint32>::max();
        }
        columns.push_back(column);
    }
    return columns;
}

// Takes no kind, so one set of reading options applies to all ten. It is the place to change an
// option for the whole import.
csv::Settings csvSettings()
{
    // The empty braces leave each option at the default that csv::Settings declares, so a change
    // to those defaults also changes how import files are read.
    return csv::Settings{};
}

}
