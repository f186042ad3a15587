// The ledger-format tables of a company: the table formats of the Borvane
// accounting product, so a company without an accounts link keeps its own
// ledger in the same shape a linked Borvane company has.
#include "core/CompanySchemaFields.h"

namespace CompanySchema {

using namespace build;
using enum engine::FieldType;

namespace {

CompanyTable taxCodes(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("VAT")), {}};
    t.definition.description = QStringLiteral("VAT Rate Table");
    add(t.definition, {{"Code", String, 1}, {"Description", String, 30}, {"VAT Rate", String, 3}});
    struct TaxCode {
        const char *code;
        const char *description;
        const char *rate;   // tenths of a percent, three digits
    };
    const TaxCode codes[] = {
        {"A", "Tax Exempt", "000"},       {"B", "Zero Rated", "000"},    {"C", "Service Std.", "135"},
        {"D", "Goods Std.", "210"},       {"E", "Service Imp/Exp", "000"}, {"F", "Goods Imp/Exp", "000"},
        {"G", "Federal Tax", "050"},      {"H", "State Tax", "015"},     {"R", "Consumed Service", "135"},
        {"S", "Consumed Goods", "210"},
    };
    // The not-taxable code N gets no row: the sales screens add it themselves.
    for (const TaxCode &c : codes)
        t.seedRows.push_back(seedRow(t.definition,
                                     {{"Code", c.code}, {"Description", c.description}, {"VAT Rate", c.rate}}));
    return t;
}

CompanyTable currencies(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("EU")), {}};
    add(t.definition, {{"Code", String, 3}, {"Symbol", String, 1}, {"Currency", String, 30},
                       {"Conversion Rate", Float}, {"Reverse Rate", Float}});
    setPrimary(t.definition, primaryIndex("Code", false, FullCompression));
    // The reverse rates are kept as the accounting product ships them, not recomputed.
    const QString euro(QChar(0x20AC));
    const QString pound(QChar(0x00A3));
    t.seedRows = {
        seedRow(t.definition, {{"Code", "EUR"}, {"Symbol", euro}, {"Currency", "Euro"},
                               {"Conversion Rate", 1.0}, {"Reverse Rate", 1.0}}),
        seedRow(t.definition, {{"Code", "USD"}, {"Symbol", "$"}, {"Currency", "US Dollar"},
                               {"Conversion Rate", 1.2}, {"Reverse Rate", 0.83333}}),
        seedRow(t.definition, {{"Code", "GBP"}, {"Symbol", pound}, {"Currency", "Pound Sterling"},
                               {"Conversion Rate", 0.6}, {"Reverse Rate", 1.66667}}),
    };
    return t;
}

CompanyTable ledgerCustomers(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("RA")), {}};
    add(t.definition, {
        {"Customer", String, 6},
        {"Name", String, 30},
        {"Company", String, 30},
        {"Status", Float},
        {"Address", String, 30},
        {"City", String, 18},
        {"State", String, 3},
        {"Zip Code", String, 10},
        {"Country", String, 20},
        {"Shipping Address1", String, 30},
        {"Shipping Address2", String, 30},
        {"Shipping Address3", String, 30},
        {"Phone", String, 12},
        {"Due Days", Float},
        {"Discount Days", Float},
        {"Discount Percent", Float},
        {"Tax Percent", Float},
        {"Default Account", Float},
        {"Comments", String, 30},
        {"Credit Limit", Float},
        {"Interstate Rate", Float},
        {"Beginning Balance", Float},
        {"Active", String, 1},
        {"Title", String, 4},
        {"FName", String, 9},
        {"SName", String, 15},
        {"Currency", String, 3},
        {"EuroBalance", Float},
        {"BaseBalance", Float},
        {"EuroLimit", Float},
        {"BaseLimit", Float},
        {"Fax", String, 12},
        {"Email", String, 60},
        {"T1", Boolean},
        {"T2", Boolean},
        {"BaseRate", Float},
        {"ThisRate", Float},
    });
    setPrimary(t.definition, primaryIndex("Customer", false, FullCompression));
    // Activities name their customer by its Status (the customer's number
    // among the CRM's records): the funnel's and the activity lists' customer
    // columns find it by this index, not by reading every customer.
    t.definition.indexes.push_back(secondaryIndex("Status", "Status"));
    return t;
}

CompanyTable ledgerTransactions(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("RT")), {}};
    add(t.definition, {
        {"Date", Float},
        {"Transaction", Float},
        {"Customer", String, 6},
        {"Customer/Invoice", String, 16},
        {"Invoice", String, 10},
        {"Status", Float},
        {"Transaction Type", String, 1},
        {"Due Date", Float},
        {"Discount Percent", Float},
        {"Discount Date", Float},
        {"Reference", String, 10},
        {"Void Posted", String, 1},
        {"Posted or Freq", String, 1},
    });
    // Three journal lines of five fields each.
    for (int line = 1; line <= 3; ++line) {
        const QString n = QString::number(line);
        add(t.definition, QStringLiteral("Department") + n, String, 4);
        add(t.definition, QStringLiteral("Description") + n, String, 30);
        add(t.definition, QStringLiteral("GL Account") + n, Float);
        add(t.definition, QStringLiteral("Debit or Credit") + n, String, 1);
        add(t.definition, QStringLiteral("Amount") + n, Float);
    }
    add(t.definition, {{"Currency", String, 3}});
    addNumbered(t.definition, "BaseAmount", 1, 3, Float);
    addNumbered(t.definition, "EurAmount", 1, 3, Float);
    add(t.definition, {{"T2Posted", Boolean}, {"BaseRate", Float}, {"ThisRate", Float}});

    setPrimary(t.definition, primaryIndex("Date;Transaction", false, FullCompression));
    t.definition.indexes.push_back(
        secondaryIndex("Customer/Invoice", "Customer/Invoice", false, FullCompression));
    t.definition.indexes.push_back(secondaryIndex("Customer", "Customer", false, FullCompression));
    t.definition.indexes.push_back(secondaryIndex("CustInvoice", "Customer;Customer/Invoice"));
    // The invoice window reads the open sales invoices (Status 0, Void
    // Posted "S", Transaction Type "I") in Date and Transaction order: with
    // this index the first of them come without reading, or sorting, the
    // whole table, however many transactions the company has.
    t.definition.indexes.push_back(
        secondaryIndex("OpenByDate", "Status;Void Posted;Transaction Type;Date;Transaction"));
    // The same window sorted by customer or by invoice number: rows with the
    // same customer or number come in Date and Transaction order, so these
    // serve the whole order and a search for one customer or number.
    t.definition.indexes.push_back(
        secondaryIndex("OpenByCustomer", "Status;Void Posted;Transaction Type;Customer;Date;Transaction"));
    t.definition.indexes.push_back(
        secondaryIndex("OpenByInvoice", "Status;Void Posted;Transaction Type;Invoice;Date;Transaction"));
    return t;
}

// RF (receivables) and SF (sales) share one layout; "High Tran Number" holds
// the transaction counters.
CompanyTable counters(const QString &name)
{
    CompanyTable t{table(name), {}};
    t.definition.userVersion = 0;
    add(t.definition, {
        {"Name", String, 3},
        {"High Tran Number", Float},
        {"Module PW", String, 8},
        {"Report PW", String, 8},
        {"Cheque Number", String, 7},
        {"Company Name 1", String, 30},
        {"Company Name 2", String, 30},
        {"Calc Begin Date", Float},
        {"Calc End Date", Float},
        {"Calculated", String, 1},
        {"High Invoice", String, 10},
    });
    return t;
}

CompanyTable invoiceLines(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("SI")), {}};
    add(t.definition, {
        {"Transaction", Float},
        {"Quantity", Float},
        {"Description", String, 50},
        {"VAT Code", String, 1},
        {"Unit Price", Float},
        {"Income Account", Float},
        {"Total Income", Float},
        {"Invoice", String, 10},
        {"Base Unit Price", Float},
        {"Euro Unit Price", Float},
        {"Base Total Income", Float},
        {"Euro Total Income", Float},
        {"Serial", String, 20},
        {"Shipped", Float},
        {"T2", String, 1},
    });
    // An invoice's lines are read by their transaction numbers (b x 100 + 1
    // .. + 99): without this index every read of them scans all lines.
    t.definition.indexes.push_back(secondaryIndex("Transaction", "Transaction"));
    return t;
}

CompanyTable invoiceHeaders(const QString &core)
{
    CompanyTable t{table(core + QStringLiteral("ST")), {}};
    add(t.definition, {
        {"Date", Float},
        {"Transaction", Float},
        {"Invoice", String, 10},
        {"Posted", String, 1},
        {"Void Posted", String, 1},
        {"Invoice Type", String, 1},
        {"Status", Float},
        {"A/R Link State", String, 1},
        {"Sales Person", String, 4},
        {"Customer Number", String, 6},
        {"Date Shipped", Float},
        {"Shipped Via", String, 10},
        {"FOB Point", String, 8},
        {"Terms", String, 8},
        {"Reference", String, 10},
        {"DR Cash Account", Float},
        {"DR Amount Cash", Float},
        {"DR Amount Cash Base", Float},
        {"DR Amount Cash Euro", Float},
        {"CR Amount Tax2 Base", Float},
        {"CR Amount Tax2 Euro", Float},
        {"CR Tax2 Account", Float},
        {"CR Amount Tax2", Float},
        {"DR AR Account", Float},
        {"DR Amount AR", Float},
        {"Payment Method", String, 4},
        {"Card Number", String, 20},
        {"Expiration", String, 5},
        {"Authorization", String, 10},
        {"Invoice Total", Float},
        {"Flag", String, 1},
        {"Currency", String, 3},
        {"DR Amount AR Base", Float},
        {"DR Amount AR Euro", Float},
        {"Base Invoice Total", Float},
        {"Euro Invoice Total", Float},
        {"SONumber", String, 10},
        {"T2 Amount", Float},
        {"Base T2 Amount", Float},
        {"Euro T2 Amount", Float},
        {"T2Posted", Boolean},
        {"BaseRate", Float},
        {"ThisRate", Float},
    });
    setPrimary(t.definition, primaryIndex("Date;Transaction"));
    t.definition.indexes.push_back(secondaryIndex("Invoice", "Invoice"));
    return t;
}

CompanyTable documentNumbers()
{
    CompanyTable t{table(QStringLiteral("DocNums")), {}};
    t.definition.userVersion = 0;
    add(t.definition, {{"Prefix", String, 1}, {"Number", String, 9}, {"Hitran", Float},
                       {"Document Type", String, 15}});
    // The invoice screens read the second row.
    t.seedRows = {
        seedRow(t.definition, {{"Prefix", "Q"}, {"Number", "000000001"}, {"Hitran", 0.0},
                               {"Document Type", "Sales Quotation"}}),
        seedRow(t.definition, {{"Prefix", "I"}, {"Number", "000000001"}, {"Hitran", 0.0},
                               {"Document Type", "Sales Invoice"}}),
    };
    return t;
}

CompanyTable invoiceMessages()
{
    CompanyTable t{table(QStringLiteral("Dunning")), {}};
    add(t.definition, {{"Document", String, 30}, {"Colour", Integer}, {"Message", Memo}, {"Lines", Smallint}});
    t.gaugeSteps = 3;
    return t;
}

}

std::vector<CompanyTable> ledgerTables(const QString &core)
{
    std::vector<CompanyTable> tables;
    tables.push_back(taxCodes(core));
    tables.push_back(currencies(core));
    tables.push_back(ledgerCustomers(core));
    tables.push_back(ledgerTransactions(core));
    tables.push_back(counters(core + QStringLiteral("RF")));
    tables.push_back(invoiceLines(core));
    tables.push_back(invoiceHeaders(core));
    tables.push_back(counters(core + QStringLiteral("SF")));
    tables.push_back(documentNumbers());
    tables.push_back(invoiceMessages());
    return tables;
}

}
