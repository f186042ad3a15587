/*
 * Copies the rows of a staging table into the company's tables, with one copy function for each
 * import kind and one transaction around the whole import. copyStaging builds a Run, which carries
 * the staging rows, the settings, the progress callback and the row counts, and passes it to the
 * function for the kind. Most copy functions walk the rows twice, first to check them and collect
 * rates, then to write them. Amounts go through RateBook and Money. StagingRows remembers the row
 * being worked on, so an error raised anywhere in a walk can still be reported with its file row.
 */
#include "admin/ImportCopy.h"

#include "admin/ImportKinds.h"
#include "engine/BulkWrite.h"
#include "engine/Currency.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "sales/LedgerCounters.h"
#include "sales/LedgerDates.h"
#include "sales/LedgerMoney.h"
#include "sales/LedgerNumbers.h"
#include "sales/LedgerRateLookup.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Import {

namespace {

using engine::Currency;
using engine::Table;

// A staging table walked row by row, with the file row of each for messages.
class StagingRows
{
public:
    // `keyed`: the staging table is walked in the order of its key, not in
    // the order its rows were stored.
    StagingRows(Table &staging, const std::vector<int> &fileRows, bool keyed)
        : m_t(staging), m_fileRows(fileRows), m_keyed(keyed)
    {
    }

    // Calls f once for each row with its index in this walk. Two walks over an unchanged staging
    // table give the same index to the same row, which lets the copy functions collect values in
    // one walk and look them up by index in the next.
    template <typename F>
    void each(F f)
    {
        // The record ids are gathered once, on the first walk, and kept for later ones. A keyed
        // walk visits rows in key order, so sorting the ids is what recovers the order in which
        // they were stored.
        if (m_keyed && m_stored.empty()) {
            for (m_t.first(); !m_t.eof(); m_t.next())
                m_stored.push_back(m_t.bookmark().recordId);
            std::sort(m_stored.begin(), m_stored.end());
        }
        int index = 0;
        for (m_t.first(); !m_t.eof(); m_t.next(), ++index) {
            m_index = index;
            m_position = m_keyed ? storedPosition() : index;
            f(index);
        }
        // Reached only when f did not throw. After an exception m_index keeps the failing row, and
        // copyStaging relies on that when it puts where() in front of the engine's message.
        m_index = -1;
    }
    // The staging table's fields read without its dataset, for each() below.
    engine::RowReader reader(const QStringList &fields)
    {
        return engine::RowReader(*m_t.database(), m_t.tableName(), fields);
    }
    // Each row of the reader, with its values, counted as each() counts them.
    template <typename F>
    void each(engine::RowReader &reader, F f)
    {
        // The place in the reader is taken directly as the stored position, without the id lookup
        // of the other walk, so the file rows in messages are right as long as the reader delivers
        // rows as they were stored.
        for (int index = 0; reader.next(); ++index) {
            m_index = index;
            m_position = index;
            f(index, reader.values());
        }
        m_index = -1;
    }
    // "Row n: " while a row is being worked on, else nothing.
    QString where() const { return m_index < 0 ? QString() : QStringLiteral("Row %1: ").arg(fileRow()); }
    // The file row of the current row, from its place among the rows as
    // they were stored.
    int fileRow() const
    {
        // A position beyond the given file rows falls back to counting from 2: the first staging
        // row is then reported as row 2, the next as row 3.
        return m_position < int(m_fileRows.size()) ? m_fileRows[size_t(m_position)] : m_position + 2;
    }
    // Needs a current position, so it must not be called before the first walk has begun, when
    // m_position is still -1. Unlike where(), it does not test for that.
    [[noreturn]] void fail(const QString &why) const
    {
        throw ImportFailed(QStringLiteral("Row %1: %2").arg(fileRow()).arg(why));
    }

    engine::Field &field(const char *name) { return m_t.fieldByName(QString::fromUtf8(name)); }
    QString text(const char *name) { return field(name).asString(); }
    bool blank(const char *name)
    {
        // Spaces alone make a text blank, but a number is blank only when it is NULL; a given 0 is
        // not blank.
        const engine::Field &f = field(name);
        return f.isNull() || (f.dataType() == engine::FieldType::String && f.asString().trimmed().isEmpty());
    }
    // An amount, exact to the ten-thousandth the file gave it in (the nearest
    // one of the stored double); blank counts as 0.
    Currency money(const char *name)
    {
        if (blank(name))
            return Currency();
        // The conversion yields no value for a double outside Currency's range, and the row is
        // then failed with the field's name instead of being stored with a wrong amount.
        const auto amount = Currency::fromDouble(field(name).asFloat());
        if (!amount)
            fail(QStringLiteral("%1 is out of range.").arg(QString::fromUtf8(name)));
        return *amount;
    }
    // Blank becomes 0, so callers that test the result against 0 catch a blank field and a given
    // zero alike.
    double number(const char *name) { return blank(name) ? 0.0 : field(name).asFloat(); }
    // A value that must be given.
    Currency requiredMoney(const char *name)
    {
        // Only blank is refused here; an amount of 0 that the file states passes. The check walks
        // call this just for the exception and drop the result.
        if (blank(name))
            fail(QStringLiteral("%1 must not be blank.").arg(QString::fromUtf8(name)));
        return money(name);
    }
    QVariant value(const char *name) { return field(name).value(); }
    int count() { return int(m_t.recordCount()); }

private:
    int storedPosition() const
    {
        // The rank of the current record id among the sorted ids is its stored position. With ids
        // 4, 7 and 9, the row with id 7 has position 1, wherever the key order puts it.
        const qint64 id = m_t.bookmark().recordId;
        return int(std::lower_bound(m_stored.begin(), m_stored.end(), id) - m_stored.begin());
    }

    // Table and file rows are held by reference, so both must outlive this object.
    Table &m_t;
    const std::vector<int> &m_fileRows;
    const bool m_keyed;
    std::vector<qint64> m_stored;   // a keyed table's row numbers, in the order they were stored
    // -1 means that no row is being worked on. m_position is not reset after a walk and keeps the
    // last row's place.
    int m_index = -1;
    int m_position = -1;
};

// Has a twin below that takes NewRows, so copy functions fill a dataset row and a row without a
// dataset in the same way.
void set(Table &t, const QString &name, const QVariant &value)
{
    t.fieldByName(name).setValue(value);
}

// New rows of a company table whose rows need no dataset (no events, not
// read back): each built field by field as a dataset's append(), set() and
// post() build it, and appended without a dataset (engine::RowAppender).
class NewRows
{
public:
    // m_values is sized from m_rows, which works because m_rows is declared before it and is
    // therefore constructed first.
    NewRows(engine::Database &db, const QString &table) : m_rows(db, table), m_values(size_t(m_rows.fieldCount())) {}

    // An invalid QVariant marks a field nobody has set. Clearing them all for each row keeps a
    // value from the previous row out of a field that this row skips, such as the sales person of
    // an event that has none.
    void append() { std::fill(m_values.begin(), m_values.end(), QVariant()); }
    // A NULL given is set as a dataset sets it (over the field's default).
    void set(const QString &name, const QVariant &value) { m_values[index(name)] = value.isValid() ? value : noValue; }
    qint64 post() { return m_rows.append(m_values); }
    void reserveNumbers(qint64 count) { m_rows.reserveNumbers(count); }

private:
    size_t index(const QString &name)
    {
        // Field positions are looked up by name once and then served from the hash, since the same
        // names recur for each row.
        const auto it = m_index.constFind(name);
        if (it != m_index.cend())
            return *it;
        const auto i = size_t(m_rows.fieldIndex(name));
        m_index.insert(name, i);
        return i;
    }
    // A value given that converts to NULL.
    inline static const QVariant noValue = QVariant(QString());
    engine::RowAppender m_rows;
    std::vector<QVariant> m_values;
    QHash<QString, size_t> m_index;
};

void set(NewRows &t, const QString &name, const QVariant &value)
{
    t.set(name, value);
}

// The ledger form of a calendar day; a blank date stays blank.
QVariant ledgerDate(const QVariant &date)
{
    // The result for a blank date is an invalid QVariant, which NewRows stores as NULL and which
    // callers can test with isNull(), as the due date of an invoice does.
    if (date.isNull() || !date.toDate().isValid())
        return QVariant();
    return Ledger::dayNumber(date.toDate());
}

// The conversions of an amount x of the row's currency (r units per
// reference unit; `home` home units per reference unit), each rounded to
// a whole number with halves to the even neighbour.
struct Money {
    // r divides in the conversions below, so it must be finite and above 0; RateBook refuses other
    // rates before a Money is built from them.
    double r = 1;
    double home = 1;

    // For x = 100.00 with r = 2 and home = 1.5: C gives 10000, R gives 10000 / 2 = 5000 and H
    // gives 5000 * 1.5 = 7500. The U forms work in thousandths: U gives 100000, RU 50000 and HU
    // 75000. Rounding comes last, so no intermediate result is rounded.
    double C(Currency x) const { return Ledger::round(x.scaled(2)); }
    double U(Currency x) const { return Ledger::round(x.scaled(3)); }
    double H(Currency x) const { return Ledger::round(x.scaled(2) / r * home); }
    double R(Currency x) const { return Ledger::round(x.scaled(2) / r); }
    double HU(Currency x) const { return Ledger::round(x.scaled(3) / r * home); }
    double RU(Currency x) const { return Ledger::round(x.scaled(3) / r); }
};

// The rate of a currency code: 1 for the reference currency or a code the
// currency table lacks, else its `Conversion Rate`, which must be able to
// divide.
class RateBook
{
public:
    RateBook(engine::Database &db, const QString &table, const QString &core)
        : m_currencies(db, table), m_core(core)
    {
        m_currencies.open();
    }
    // Takes the rows only to name the current one when the rate is unusable, so it has to be
    // called from within a walk.
    double rate(const QString &code, const StagingRows &rows)
    {
        if (code == m_core)
            return 1.0;
        const auto cached = m_rates.constFind(code);
        // Cached rates are checked again on each use, so an unusable one cannot slip through as a
        // cache hit.
        if (cached != m_rates.constEnd())
            return check(*cached, code, rows);
        const QVariant found = m_currencies.lookup(QStringLiteral("Code"), code, QStringLiteral("Conversion Rate"));
        double rate = 1.0;
        // An invalid result can mean a missing code or a rate that is NULL, so the code itself is
        // looked up to tell them apart. A missing code keeps the rate 1; an existing currency with
        // a NULL rate becomes 0 and fails the check.
        if (found.isValid() || !m_currencies.lookup(QStringLiteral("Code"), code, QStringLiteral("Code")).isNull())
            rate = found.isNull() ? 0.0 : found.toDouble();
        m_rates.insert(code, rate);
        return check(rate, code, rows);
    }

private:
    static double check(double rate, const QString &code, const StagingRows &rows)
    {
        // Written as a negated condition so that NaN, which fails every comparison, is refused
        // together with infinity, zero and negative rates.
        if (!(std::isfinite(rate) && rate > 0))
            rows.fail(QStringLiteral("the currency %1 has no usable conversion rate.").arg(code));
        return rate;
    }
    Table m_currencies;
    QString m_core;
    QHash<QString, double> m_rates;
};

// Deletes every row of a company table, inside the caller's transaction.
void deleteAllRows(engine::Database &db, const QString &table)
{
    engine::Query q(db);
    q.setSql({QStringLiteral("DELETE FROM \"%1\"").arg(table)});
    q.execSQL();
}

// Texts of the staging fields that the destination table holds under the
// same name must fit its fields: a longer text fails its row rather than
// being cut.
void checkTextsFit(StagingRows &rows, Table &dest, int kind)
{
    // Collects only the fields that can overflow: texts on both sides whose destination is
    // narrower than the staging field. The others cannot hold a text that is too long, so they are
    // not read for each row.
    std::vector<std::pair<const char *, int>> limits;
    for (const StagingField &f : kindInfo(kind).fields) {
        const engine::Field *to = dest.findField(QString::fromUtf8(f.name));
        if (f.type == engine::FieldType::String && to && to->dataType() == engine::FieldType::String
            && to->size() < f.size)
            limits.emplace_back(f.name, to->size());
    }
    rows.each([&](int) {
        for (const auto &[name, size] : limits) {
            const QString text = rows.text(name);
            if (text.size() > size)
                rows.fail(QStringLiteral("%1 %2 is longer than %3 characters.")
                              .arg(QString::fromUtf8(name), csv::quoteValue(text))
                              .arg(size));
        }
    });
}

// What one import carries from function to function. The database, the settings and the progress
// callback are references to copyStaging's arguments, so a Run must not outlive that call.
class Run
{
public:
    Run(Table &staging, bool keyed, engine::Database &dest, const CopySettings &s, const std::vector<int> &fileRows,
        const Progress &progress)
        : rows(staging, fileRows, keyed), db(dest), settings(s), m_progress(progress)
    {
    }

    QString table(const char *suffix) const { return settings.fileStub + QString::fromUtf8(suffix); }

    // Called after each row written.
    void done(int index)
    {
        // The index counts from 0 and the callback gets the number of rows finished, so the first
        // row reports 1. A callback that returns false ends the import by exception, which keeps
        // copyStaging from reaching its commit. Without a callback nothing is reported and nothing
        // can cancel.
        if (m_progress && !m_progress(index + 1, m_total))
            throw ImportCancelled();
    }
    // Must run before the first done(), which would otherwise report a total of 0.
    void start() { m_total = rows.count(); }
    // The rows a table received.
    void received(const QString &tableName, int count) { counts.push_back({tableName, count}); }

    StagingRows rows;
    RunCounts counts;
    engine::Database &db;
    const CopySettings &settings;

private:
    const Progress &m_progress;
    int m_total = 0;
};

// Kind 1: currencies replace the currency table; the inverse rate is
// 1 / the rate where the rate is not 0.
void copyCurrencies(Run &run)
{
    auto &rows = run.rows;
    // Blank codes are refused in a walk of their own, before the old currencies are deleted.
    rows.each([&](int) {
        if (rows.blank("Code"))
            rows.fail(QStringLiteral("Code must not be blank."));
    });
    Table eu(run.db, run.table("EU"));
    eu.open();
    checkTextsFit(rows, eu, 1);
    deleteAllRows(run.db, run.table("EU"));
    // The table was already open for the length check when a separate query emptied it, so it has
    // to be read again before rows are appended.
    eu.refresh();
    rows.each([&](int i) {
        eu.append();
        for (const char *f : {"Code", "Symbol", "Currency", "Conversion Rate", "Reverse Rate"})
            set(eu, QString::fromUtf8(f), rows.value(f));
        // Overrides the Reverse Rate copied just above: a Conversion Rate of 1.6 stores 0.625. A
        // blank or zero rate leaves the file's own Reverse Rate in place and avoids dividing by 0.
        const double rate = rows.number("Conversion Rate");
        if (rate != 0)
            set(eu, QStringLiteral("Reverse Rate"), 1.0 / rate);
        eu.post();
        run.done(i);
    });
    run.received(run.table("EU"), rows.count());
}

// Kind 2: sales-tax codes replace the tax table.
void copyTaxCodes(Run &run)
{
    auto &rows = run.rows;
    // Emptied before it is opened, so no refresh is needed here as it is for the currencies.
    deleteAllRows(run.db, run.table("VAT"));
    Table vat(run.db, run.table("VAT"));
    vat.open();
    rows.each([&](int i) {
        vat.append();
        for (const char *f : {"Code", "Description", "VAT Rate"})
            set(vat, QString::fromUtf8(f), rows.value(f));
        vat.post();
        run.done(i);
    });
    run.received(run.table("VAT"), rows.count());
}

// Kind 3: the company's one row takes the file's row; its phone and fax
// numbers stay.
void copyCompany(Run &run)
{
    auto &rows = run.rows;
    const int count = rows.count();
    // A second row would overwrite the first, as each row is written to the table's first record.
    // A file without rows passes and leaves the company as it is.
    if (count > 1)
        throw ImportFailed(QStringLiteral("The file holds %1 company rows; a company has one.").arg(count));
    Table company(run.db, QStringLiteral("Company"));
    company.open();
    rows.each([&](int i) {
        // Edits the existing record, or creates it when the table is still empty. Fields that are
        // not listed below keep their values on an edit.
        company.first();
        if (company.isEmpty())
            company.append();
        else
            company.edit();
        for (const char *f : {"CoName", "Address1", "Address2", "Address3", "Address4", "VatNum", "eMailStub",
                              "eMailFull", "CommsServer"})
            set(company, QString::fromUtf8(f), rows.value(f));
        set(company, QStringLiteral("FileStub"), run.settings.fileStub);
        company.post();
        run.done(i);
    });
    run.received(QStringLiteral("Company"), count);
}

// Kind 4: per user a resource row (its number from the engine), the log-on
// row, every right and the mail settings.
void copyUsers(Run &run)
{
    auto &rows = run.rows;
    Table staff(run.db, QStringLiteral("Staff"));
    staff.open();
    QSet<QString> seen;
    // Log-on names are compared without regard to case. The set starts with the existing users and
    // grows with the file's, so a name that occurs twice in the file is refused with the same
    // message as one already in the table.
    for (staff.first(); !staff.eof(); staff.next())
        seen.insert(staff.fieldByName(QStringLiteral("User")).asString().toCaseFolded());
    rows.each([&](int) {
        const QString user = rows.text("User").trimmed();
        if (user.isEmpty())
            rows.fail(QStringLiteral("User must not be blank."));
        if (seen.contains(user.toCaseFolded()))
            rows.fail(QStringLiteral("the user %1 exists already.").arg(user));
        seen.insert(user.toCaseFolded());
        for (const char *f : {"POP Port", "SMTP Port", "SMTP Authentication"})
            if (rows.blank(f))
                rows.fail(QStringLiteral("%1 must not be blank.").arg(QString::fromUtf8(f)));
    });
    Table resources(run.db, run.table("VR"));
    Table rights(run.db, run.table("UD"));
    Table mail(run.db, run.table("MU"));
    resources.open();
    rights.open();
    mail.open();
    rows.each([&](int i) {
        resources.append();
        set(resources, QStringLiteral("Description"), rows.text("User"));
        resources.post();
        // The number can be read only after the post, because the engine assigns it. It links the
        // other three rows to this resource: as Access in the log-on row and as ResourceID in the
        // rights and mail rows.
        const int id = resources.fieldByName(QStringLiteral("ResourceID")).asInteger();

        staff.append();
        set(staff, QStringLiteral("User"), rows.text("User"));
        set(staff, QStringLiteral("Password"), rows.text("Password"));
        set(staff, QStringLiteral("Access"), id);
        set(staff, QStringLiteral("DOB"), rows.blank("DOB") ? QVariant(QDate(1899, 12, 30)) : rows.value("DOB"));
        staff.post();

        rights.append();
        set(rights, QStringLiteral("ResourceID"), id);
        // Starts at 1 to leave the first field alone, so ResourceID must stay the first field of
        // the rights table. Every later field is set to true, including any right added to the
        // table afterwards.
        for (int f = 1; f < rights.fieldCount(); ++f)
            rights.field(f).setValue(true);
        rights.post();

        mail.append();
        // A new mail-settings row allows relaying, as the mail settings'
        // own new rows do.
        set(mail, QStringLiteral("AllowRelay"), true);
        set(mail, QStringLiteral("ResourceID"), id);
        const std::pair<const char *, const char *> pairs[] = {
            {"UserName", "Mail User Name"}, {"Password", "Mail Password"}, {"POPServer", "POP Server"},
            {"POPPort", "POP Port"}, {"POPUserName", "POP User Name"}, {"POPPassword", "POP Password"},
            {"SMTPServer", "SMTP Server"}, {"SMTPPort", "SMTP Port"}, {"SMTPUserName", "SMTP User Name"},
            {"SMTPPassword", "SMTP Password"}, {"SMTPAuth", "SMTP Authentication"}, {"ReplyAdd", "Reply Address"}};
        for (const auto &[to, from] : pairs)
            set(mail, QString::fromUtf8(to), rows.value(from));
        mail.post();
        run.done(i);
    });
    for (const QString &table : {run.table("VR"), QStringLiteral("Staff"), run.table("UD"), run.table("MU")})
        run.received(table, rows.count());
}

// Kind 5: each customer gets a contact row, whose number becomes its
// identity; money in hundredths with the reference and home amounts and
// rates derived where left blank or 0; the rows replace the customer table.
void copyCustomers(Run &run)
{
    auto &rows = run.rows;
    RateBook rates(run.db, run.table("EU"), run.settings.coreCurrency);
    // One rate for each row, in walk order, so the writing walk finds its own by index. Collecting
    // them first also makes an unusable currency fail before the customer table is emptied.
    std::vector<double> rowRates;
    rows.each([&](int) {
        if (rows.blank("Customer"))
            rows.fail(QStringLiteral("Customer Code must not be blank."));
        rowRates.push_back(rates.rate(rows.text("Currency"), rows));
    });
    Table contacts(run.db, run.table("CO"));
    Table customers(run.db, run.table("RA"));
    contacts.open();
    customers.open();
    checkTextsFit(rows, customers, 5);
    deleteAllRows(run.db, run.table("RA"));
    // The length check opened the table's rows before they were deleted, so the dataset is brought
    // up to date first.
    customers.refresh();
    const Import::KindInfo &info = kindInfo(5);
    rows.each([&](int i) {
        const Money m{rowRates[size_t(i)], run.settings.currencyRate};
        // The contact is written before the customer because the customer's Status needs its
        // number. Only the customer table was emptied; the contacts already present stay and these
        // are added to them.
        contacts.append();
        set(contacts, QStringLiteral("ResourceID"), run.settings.userResourceId);
        const std::pair<const char *, const char *> pairs[] = {
            {"FirstName", "FName"}, {"LastName", "SName"}, {"Title", "Title"},     {"Company", "Company"},
            {"Address", "Address"}, {"City", "City"},      {"State", "Country"},   {"Zip", "Zip Code"},
            {"Country", "Country"}, {"Phone1", "Phone"},   {"Phone2", "Fax"},      {"Email", "Email"}};
        for (const auto &[to, from] : pairs)
            set(contacts, QString::fromUtf8(to), rows.value(from));
        set(contacts, QStringLiteral("PhoneType1"), 15);
        set(contacts, QStringLiteral("PhoneType2"), 16);
        set(contacts, QStringLiteral("Category"), 0);
        contacts.post();
        // Known only after the post. Lookups later reads it back from Status when activities are
        // tied to their customers.
        const int contactId = contacts.fieldByName(QStringLiteral("ContactID")).asInteger();

        customers.append();
        // Copies the staging fields under their own names and skips NULLs, which leaves those
        // fields as append() set them up. It has to come before the amounts below, which replace
        // some of the copied values with converted ones.
        for (const StagingField &f : info.fields) {
            const QVariant v = rows.value(f.name);
            if (v.isNull())
                continue;
            set(customers, QString::fromUtf8(f.name), v);
        }
        // Amounts: the derived ones where blank or 0, then the amount itself
        // in hundredths.
        const auto amounts = [&](const char *amount, const char *reference, const char *home) {
            // With a Credit Limit of 100.00, a rate of 2 and a home rate of 1.5, blank EuroLimit
            // and BaseLimit become 5000 and 7500, and the limit itself is stored as 10000. A zero
            // amount derives nothing.
            const Currency x = rows.money(amount);
            if (x == Currency())
                return;
            if (rows.money(reference) == Currency())
                set(customers, QString::fromUtf8(reference), m.R(x));
            if (rows.money(home) == Currency())
                set(customers, QString::fromUtf8(home), m.H(x));
            set(customers, QString::fromUtf8(amount), m.C(x));
        };
        amounts("Credit Limit", "EuroLimit", "BaseLimit");
        amounts("Beginning Balance", "EuroBalance", "BaseBalance");
        // A rate that is blank or 0 is filled in: BaseRate from the settings, ThisRate from the
        // row's currency.
        if (rows.number("BaseRate") == 0)
            set(customers, QStringLiteral("BaseRate"), run.settings.currencyRate);
        if (rows.number("ThisRate") == 0)
            set(customers, QStringLiteral("ThisRate"), m.r);
        set(customers, QStringLiteral("Status"), double(contactId));
        customers.post();
        run.done(i);
    });
    run.received(run.table("CO"), rows.count());
    run.received(run.table("RA"), rows.count());
}

// The owner of an imported row: the user whose log-on name is exactly the
// given text, else the importing user.
class Owners
{
public:
    Owners(engine::Database &db)
    {
        Table staff(db, QStringLiteral("Staff"));
        staff.open();
        for (staff.first(); !staff.eof(); staff.next())
            m_ids.insert(staff.fieldByName(QStringLiteral("User")).asString(),
                         staff.fieldByName(QStringLiteral("Access")).asInteger());
    }
    // The match is exact, including case and spaces. An unknown or empty name falls back to the
    // importer, so an imported row is never left without an owner.
    int owner(const QString &user, int importer) const { return m_ids.value(user, importer); }

private:
    QHash<QString, int> m_ids;
};

// Kind 6: contacts appended, each with its owner. Contacts need no dataset
// events: the rows are read and appended without datasets.
void copyContacts(Run &run)
{
    auto &rows = run.rows;
    const Owners owners(run.db);
    // The staging fields 3 to 41 pair with these contact fields in order.
    QStringList to = {QStringLiteral("FirstName"), QStringLiteral("LastName"), QStringLiteral("BirthDate"),
                      QStringLiteral("Anniversary"), QStringLiteral("Title"), QStringLiteral("Company"),
                      QStringLiteral("Job_Position"), QStringLiteral("Address"), QStringLiteral("City"),
                      QStringLiteral("State"), QStringLiteral("Zip"), QStringLiteral("Country"),
                      QStringLiteral("Note")};
    // The order of the whole list matters, not just its names: it is paired by position with the
    // staging fields. Adding, removing or moving a name here shifts each later field unless the
    // kind's field list changes with it.
    for (int k = 1; k <= 5; ++k)
        to << QStringLiteral("Phone%1").arg(k);
    for (int k = 1; k <= 5; ++k)
        to << QStringLiteral("PhoneType%1").arg(k);
    to << QStringLiteral("Category") << QStringLiteral("Email");
    for (int k = 1; k <= 4; ++k)
        to << QStringLiteral("Custom%1").arg(k);
    for (int k = 0; k <= 9; ++k)
        to << QStringLiteral("UserField%1").arg(k);
    const auto &fields = kindInfo(6).fields;
    QStringList from;
    // The first two staging fields are left out, so entry k of the list pairs with field k + 2:
    // FirstName at 0 takes the third staging field.
    for (qsizetype k = 0; k < to.size(); ++k)
        from << QString::fromUtf8(fields[size_t(k + 2)].name);
    // Added last, so that the values before it keep the same index as the contact fields in `to`,
    // and the owner is found at the end of the row.
    from << QStringLiteral("Owner");
    engine::RowReader staging = rows.reader(from);
    engine::RowAppender contacts(run.db, run.table("CO"));
    const int owner = contacts.fieldIndex(QStringLiteral("ResourceID"));
    std::vector<int> dest;
    for (const QString &name : to)
        dest.push_back(contacts.fieldIndex(name));
    contacts.reserveNumbers(rows.count());
    // One buffer serves all rows without being cleared. That works because each row overwrites the
    // same set of fields, the owner and all of `dest`; the remaining fields are never set.
    engine::RowValues values(size_t(contacts.fieldCount()));
    const int ownerIndex = staging.fieldCount() - 1;
    // A contact without a category is a business contact, as an imported
    // customer's contact is: the Contacts window lists categories 0 to 4 only.
    const auto category = size_t(to.indexOf(QStringLiteral("Category")));
    rows.each(staging, [&](int i, const engine::RowValues &given) {
        values[size_t(owner)] =
            engine::RowValue::ofInteger(owners.owner(staging.value(ownerIndex).toString(), run.settings.userResourceId));
        for (size_t k = 0; k < dest.size(); ++k)
            values[size_t(dest[k])] = given[k];
        // Must follow the copying loop, which has just put the missing or NULL category into the
        // row.
        if (!given[category].given() || given[category].toVariant().isNull())
            values[size_t(dest[category])] = engine::RowValue::ofInteger(0);
        contacts.append(values);
        run.done(i);
    });
    run.received(run.table("CO"), rows.count());
}

// Identities of customers by code and contacts by last name, looked up once
// per text.
class Lookups
{
public:
    // Customers may come from another database or table when the settings name one; otherwise they
    // are the company's own. Contacts are looked up in the destination in either case.
    Lookups(Run &run)
        : m_customers(run.settings.customersDb ? *run.settings.customersDb : run.db,
                      run.settings.customersTable.isEmpty() ? run.table("RA") : run.settings.customersTable),
          m_contacts(run.db, run.table("CO"))
    {
        m_customers.open();
        m_contacts.open();
    }
    // The identity is the Status field, where copyCustomers puts the number of the customer's
    // contact, not a record number.
    int customer(const QString &code)
    {
        return cached(m_customerIds, m_customers, QStringLiteral("Customer"), QStringLiteral("Status"), code);
    }
    int contact(const QString &lastName)
    {
        return cached(m_contactIds, m_contacts, QStringLiteral("LastName"), QStringLiteral("ContactID"), lastName);
    }

private:
    static int cached(QHash<QString, int> &cache, Table &t, const QString &key, const QString &result,
                      const QString &value)
    {
        // Misses are cached as 0 as well, so an unknown name that recurs costs one search only.
        const auto it = cache.constFind(value);
        if (it != cache.constEnd())
            return *it;
        // An empty text is not searched for, as it could match a record whose key field is empty;
        // it gives 0 like an unknown one.
        const QVariant found = value.isEmpty() ? QVariant() : t.lookup(key, value, result);
        // Customer Status holds the number as a double, so it is rounded to the nearest whole
        // number rather than cut off.
        const int id = found.isNull() ? 0 : int(std::llround(found.toDouble()));
        cache.insert(value, id);
        return id;
    }
    Table m_customers;
    Table m_contacts;
    QHash<QString, int> m_customerIds;
    QHash<QString, int> m_contactIds;
};

// A whole number written as text (the sales person of an event).
std::optional<int> wholeNumber(const QString &text)
{
    // Surrounding spaces are allowed, so " 12 " gives 12. Empty text, "12a" and numbers too large
    // for an int give no value.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Kinds 7 and 8: an activity per row, tied to its customer, owner and
// (kind 7) contact.
void copyEvents(Run &run, bool notes)
{
    auto &rows = run.rows;
    if (!notes) {
        // Done for all rows before the first event is written. It is also what allows the value to
        // be taken without a test further down.
        rows.each([&](int) {
            if (!rows.blank("Sales Person") && !wholeNumber(rows.text("Sales Person")))
                rows.fail(QStringLiteral("Sales Person %1 is not a whole number.")
                              .arg(csv::quoteValue(rows.text("Sales Person"))));
        });
    }
    const Owners owners(run.db);
    Lookups lookups(run);
    NewRows events(run.db, run.table("EV"));
    events.reserveNumbers(rows.count());
    rows.each([&](int i) {
        events.append();
        set(events, QStringLiteral("CustomerID"), lookups.customer(rows.text("Customer")));
        set(events, QStringLiteral("ResourceID"), owners.owner(rows.text("Owner"), run.settings.userResourceId));
        // Notes get a fixed date and midnight where theirs are blank, and a stage of 0. Activities
        // of kind 7 pass blank dates and times on as NULL and are the only ones tied to a contact.
        if (notes) {
            set(events, QStringLiteral("Date"), rows.blank("Date") ? QVariant(QDate(1899, 12, 30)) : rows.value("Date"));
            set(events, QStringLiteral("Time"), rows.blank("Time") ? QVariant(QTime(0, 0)) : rows.value("Time"));
            set(events, QStringLiteral("Note"), rows.value("Note"));
            set(events, QStringLiteral("Status"), rows.blank("Contact Stage") ? 0 : rows.value("Contact Stage").toInt());
        } else {
            set(events, QStringLiteral("ContactID"), lookups.contact(rows.text("Contact")));
            const std::pair<const char *, const char *> pairs[] = {
                {"EventType", "Event Type"}, {"Date", "Date"},         {"Time", "Time"},
                {"Product", "Product"},      {"Followup", "Follow-up"}, {"Probability", "Probability"},
                {"Value", "Value"},          {"Status", "Contact Stage"}, {"Referrer", "Referrer"},
                {"Invoice", "Invoice"}};
            for (const auto &[to, from] : pairs)
                set(events, QString::fromUtf8(to), rows.value(from));
            set(events, QStringLiteral("Description"), rows.text("Description").left(30));
            // Left unset when blank. The dereference relies on the check walk, which has refused
            // each text here that is not a whole number.
            if (!rows.blank("Sales Person"))
                set(events, QStringLiteral("Sales Person"), *wholeNumber(rows.text("Sales Person")));
        }
        events.post();
        run.done(i);
    });
    run.received(run.table("EV"), rows.count());
}

// A counter of the ledger, as every writer reads it: an empty counter table
// counts from 0 and gets its row when the counter is stored.
qint64 readCounter(Table &counters, int row)
{
    // The table stays open after this, and the same Table is used to store the counter once all
    // rows are written.
    counters.open();
    return Ledger::readCounter(counters, row);
}

// The header fields every RT record of an entry repeats.
void entryHeader(NewRows &rt, StagingRows &rows, const QVariant &date, const QVariant &dueDate, const char *type,
                 const QString &reference, const char *voidPosted, double baseRate, double thisRate)
{
    // Reads customer, invoice number and currency from the current staging row, so it has to be
    // called inside the walk and after rt.append(). The discount date is the entry's own date.
    const QString customer = rows.text("Customer Code");
    const QString invoice = rows.text("Invoice No.");
    set(rt, QStringLiteral("Date"), date);
    set(rt, QStringLiteral("Customer"), customer);
    set(rt, QStringLiteral("Customer/Invoice"), Ledger::customerInvoiceKey(customer, invoice));
    set(rt, QStringLiteral("Invoice"), invoice);
    set(rt, QStringLiteral("Status"), 0.0);
    set(rt, QStringLiteral("Transaction Type"), QString::fromUtf8(type));
    set(rt, QStringLiteral("Due Date"), dueDate);
    set(rt, QStringLiteral("Discount Percent"), 0.0);
    set(rt, QStringLiteral("Discount Date"), date);
    set(rt, QStringLiteral("Reference"), reference);
    set(rt, QStringLiteral("Void Posted"), QString::fromUtf8(voidPosted));
    set(rt, QStringLiteral("Posted or Freq"), QStringLiteral("N"));
    set(rt, QStringLiteral("Currency"), rows.text("Currency"));
    set(rt, QStringLiteral("BaseRate"), baseRate);
    set(rt, QStringLiteral("ThisRate"), thisRate);
}

// Fills slot k, from 1 to 3, of the current RT record. Callers clear an unused slot by passing
// empty texts and zeros, so that each record has all three slots set.
void journalLine(NewRows &rt, int k, const QString &description, double account, const char *dc, double amount,
                 double home, double reference)
{
    set(rt, QStringLiteral("Description%1").arg(k), description);
    set(rt, QStringLiteral("GL Account%1").arg(k), account);
    set(rt, QStringLiteral("Debit or Credit%1").arg(k), QString::fromUtf8(dc));
    set(rt, QStringLiteral("Amount%1").arg(k), amount);
    set(rt, QStringLiteral("BaseAmount%1").arg(k), home);
    set(rt, QStringLiteral("EurAmount%1").arg(k), reference);
}

// The given home or reference amount in hundredths, else (when the amount
// is not 0 and the given one blank or 0) the derived one.
double givenOr(const Money &m, Currency amount, Currency given, double derived)
{
    // With an amount of 100.00 and a rate of 2, a blank reference amount gives the derived 5000,
    // while a given 49.99 wins and gives 4999. If the amount is 0, the given value is used
    // whatever it is, so both 0 gives 0.
    if (amount != Currency() && given == Currency())
        return derived;
    return m.C(given);
}

// The exchange rates copied into BaseRate and ThisRate: the given ones, else
// CurrencyRate and r.
std::pair<double, double> documentRates(StagingRows &rows, const Money &m)
{
    const double rate1 = rows.number("Exchange Rate1");
    const double rate2 = rows.number("Exchange Rate2");
    // The home rate comes first, the currency's rate second. Callers unpack the pair by position
    // into baseRate and thisRate.
    return {rate1 != 0 ? rate1 : m.home, rate2 != 0 ? rate2 : m.r};
}

// Kind 9: posted sales invoices (header, lines, the receivable entry and
// the two counters).
void copyInvoices(Run &run)
{
    auto &rows = run.rows;
    RateBook rates(run.db, run.table("EU"), run.settings.coreCurrency);
    std::vector<double> rowRates;
    bool headerSeen = false;
    QString invoice;
    QSet<int> linesSeen;   // the detail lines of the invoice so far: each number once
    rows.each([&](int) {
        if (rows.blank("Line"))
            rows.fail(QStringLiteral("Line must not be blank."));
        const int line = rows.field("Line").asInteger();
        // The line number becomes part of the line's transaction number, which has room for values
        // up to MaxSequence.
        if (line < 0 || line > Ledger::MaxSequence)
            rows.fail(QStringLiteral("Line %1 is outside 0 to %2.").arg(line).arg(Ledger::MaxSequence));
        if (line != 0 && headerSeen) {
            if (linesSeen.contains(line))
                rows.fail(QStringLiteral("Line %1 appears twice in invoice %2.").arg(line).arg(invoice));
            linesSeen.insert(line);
        }
        if (line == 0) {
            headerSeen = true;
            invoice = rows.text("Invoice No.");
            linesSeen.clear();
            rows.requiredMoney("Total Invoice Value");
            rows.requiredMoney("Tax1 Amount");
            if (rows.blank("N/L Sales Income A/c"))
                rows.fail(QStringLiteral("N/L Sales Income A/c must not be blank."));
        } else {
            // Without a header there is neither an invoice number to attach the line to nor an
            // income account for it to use.
            if (!headerSeen)
                rows.fail(QStringLiteral("a detail line comes before any invoice header (line 0)."));
            rows.requiredMoney("Unit Cost");
            rows.requiredMoney("Total Cost");
        }
        // Runs for headers and details alike, so that the index of a rate equals the index of its
        // row in the writing walk.
        rowRates.push_back(rates.rate(rows.text("Currency"), rows));
    });

    NewRows rt(run.db, run.table("RT"));
    NewRows st(run.db, run.table("ST"));
    NewRows si(run.db, run.table("SI"));
    Table sf(run.db, run.table("SF"));
    Table rf(run.db, run.table("RF"));
    // Both counters hold the last number used and are raised before each use. With a sales counter
    // of 120, two invoices get 121 and 122, and 122 is stored at the end.
    qint64 n = readCounter(sf, Ledger::SalesCounterRow);
    qint64 m = readCounter(rf, Ledger::ReceivablesCounterRow);
    int headers = 0;
    int lines = 0;
    int entries = 0;
    // Kept outside the walk because the detail lines take the account from their header, not from
    // their own row.
    double incomeAccount = 0;
    rows.each([&](int i) {
        const Money money{rowRates[size_t(i)], run.settings.currencyRate};
        const int line = rows.field("Line").asInteger();
        if (line == 0) {
            const Currency total = rows.money("Total Invoice Value");
            const Currency tax1 = rows.money("Tax1 Amount");
            const Currency tax2 = rows.money("Tax2 Amount");
            const Currency baseTotal = rows.money("Base Invoice Value");
            const Currency baseTax1 = rows.money("Base Tax1 Amount");
            const Currency baseTax2 = rows.money("Base Tax2 Amount");
            const Currency refTotal = rows.money("Ref. Invoice Value");
            const Currency refTax1 = rows.money("Ref. Tax1 Amount");
            const Currency refTax2 = rows.money("Ref. Tax2 Amount");
            const QVariant date = ledgerDate(rows.value("Date"));
            const auto [baseRate, thisRate] = documentRates(rows, money);
            // The same derived or given amounts go into the invoice header and the receivable
            // entry below, so the two agree.
            const double refTotalC = givenOr(money, total, refTotal, money.R(total));
            const double refTax1C = givenOr(money, tax1, refTax1, money.R(tax1));
            const double baseTotalC = givenOr(money, total, baseTotal, money.H(total));
            const double baseTax1C = givenOr(money, tax1, baseTax1, money.H(tax1));

            ++n;
            // The file's Tax1 amounts go into the fields named CR Amount Tax2, and its Tax2
            // amounts into the T2 Amount fields. The total is both the invoice total and the
            // amount debited to receivables.
            st.append();
            set(st, QStringLiteral("Date"), date);
            set(st, QStringLiteral("Transaction"), double(Ledger::invoiceHeaderTransaction(n)));
            set(st, QStringLiteral("Invoice"), rows.text("Invoice No."));
            set(st, QStringLiteral("Posted"), QStringLiteral("Y"));
            set(st, QStringLiteral("Void Posted"), QStringLiteral("N"));
            set(st, QStringLiteral("Invoice Type"), QStringLiteral("P"));
            set(st, QStringLiteral("Status"), 0.0);
            set(st, QStringLiteral("Sales Person"), rows.text("Sales Person"));
            set(st, QStringLiteral("Customer Number"), rows.text("Customer Code"));
            set(st, QStringLiteral("Date Shipped"), date);
            set(st, QStringLiteral("Shipped Via"), rows.text("Ship Via"));
            set(st, QStringLiteral("FOB Point"), rows.text("FOB Point"));
            set(st, QStringLiteral("Terms"), rows.text("Terms"));
            set(st, QStringLiteral("Reference"), rows.text("Order No."));
            set(st, QStringLiteral("Invoice Total"), money.C(total));
            set(st, QStringLiteral("DR Amount AR"), money.C(total));
            set(st, QStringLiteral("CR Amount Tax2"), money.C(tax1));
            set(st, QStringLiteral("Currency"), rows.text("Currency"));
            set(st, QStringLiteral("Euro Invoice Total"), refTotalC);
            set(st, QStringLiteral("DR Amount AR Euro"), refTotalC);
            set(st, QStringLiteral("CR Amount Tax2 Euro"), refTax1C);
            set(st, QStringLiteral("Base Invoice Total"), baseTotalC);
            set(st, QStringLiteral("DR Amount AR Base"), baseTotalC);
            set(st, QStringLiteral("CR Amount Tax2 Base"), baseTax1C);
            set(st, QStringLiteral("T2 Amount"), money.C(tax2));
            set(st, QStringLiteral("Euro T2 Amount"), givenOr(money, tax2, refTax2, money.R(tax2)));
            set(st, QStringLiteral("Base T2 Amount"), givenOr(money, tax2, baseTax2, money.H(tax2)));
            set(st, QStringLiteral("BaseRate"), baseRate);
            set(st, QStringLiteral("ThisRate"), thisRate);
            st.post();
            ++headers;

            ++m;
            incomeAccount = rows.number("N/L Sales Income A/c");
            const QString invoice = rows.text("Invoice No.");
            // A missing due date becomes the invoice date plus 30. This works by plain addition
            // because ledger dates are day numbers. If the invoice date is missing too, the due
            // date stays NULL.
            const QVariant due = rows.blank("Due Date") ? (date.isNull() ? QVariant() : QVariant(date.toDouble() + 30))
                                                        : ledgerDate(rows.value("Due Date"));
            rt.append();
            set(rt, QStringLiteral("Transaction"), double(Ledger::entryTransaction(m, 1)));
            entryHeader(rt, rows, date, due, "I", invoice, "S", baseRate, thisRate);
            // The debit of the total is balanced by the credits that follow. A total of 120.00
            // with Tax1 20.00 and no Tax2 gives a debit of 12000 and credits of 2000 and 10000.
            journalLine(rt, 1, QStringLiteral("Inv: ") + invoice, rows.number("N/L Debtors Account"), "D",
                        money.C(total), baseTotalC, refTotalC);
            journalLine(rt, 2, QStringLiteral("Tax1 on Inv: ") + invoice, rows.number("N/L Tax1 Account"), "C",
                        money.C(tax1), baseTax1C, refTax1C);
            const QString imported = QStringLiteral("Imported Sales Invoice");
            // A record has three slots, so the income fits in the first one only without a second
            // tax. Otherwise Tax2 takes the slot and the income moves to a second record.
            if (tax2 == Currency()) {
                journalLine(rt, 3, imported, incomeAccount, "C", money.C(total - tax1),
                            baseTotal == Currency() ? money.H(total - tax1) : money.C(baseTotal - baseTax1),
                            refTotal == Currency() ? money.R(total - tax1) : money.C(refTotal - refTax1));
            } else {
                journalLine(rt, 3, QStringLiteral("Tax2 on Inv: ") + invoice, rows.number("N/L Tax2 Account"), "C",
                            money.C(tax2), baseTax2 == Currency() ? money.H(tax2) : money.C(baseTax2),
                            refTax2 == Currency() ? money.R(tax2) : money.C(refTax2));
            }
            rt.post();
            ++entries;
            // The second record carries the same entry number m with sequence 2. For a total of
            // 125.00 with taxes of 20.00 and 5.00, the first record holds 12500, 2000 and 500, and
            // this one credits the remaining 10000.
            if (tax2 != Currency()) {
                rt.append();
                set(rt, QStringLiteral("Transaction"), double(Ledger::entryTransaction(m, 2)));
                entryHeader(rt, rows, date, due, "I", invoice, "S", baseRate, thisRate);
                const Currency income = total - tax1 - tax2;
                journalLine(rt, 1, imported, incomeAccount, "C", money.C(income),
                            baseTotal == Currency() ? money.H(income) : money.C(baseTotal - baseTax1 - baseTax2),
                            refTotal == Currency() ? money.R(income) : money.C(refTotal - refTax1 - refTax2));
                journalLine(rt, 2, QString(), 0, "", 0, 0, 0);
                journalLine(rt, 3, QString(), 0, "", 0, 0, 0);
                rt.post();
                ++entries;
            }
        } else {
            // Unit prices are stored in thousandths and line totals in hundredths: a unit cost of
            // 1.25 becomes 1250, a total cost of 1.25 becomes 125.
            const Currency unit = rows.money("Unit Cost");
            const Currency totalCost = rows.money("Total Cost");
            si.append();
            set(si, QStringLiteral("Transaction"), double(Ledger::invoiceLineTransaction(n, line)));
            set(si, QStringLiteral("Quantity"), rows.value("Quantity"));
            set(si, QStringLiteral("Description"), rows.text("Description").left(50));
            set(si, QStringLiteral("VAT Code"), rows.text("Tax Code1"));
            set(si, QStringLiteral("Unit Price"), money.U(unit));
            set(si, QStringLiteral("Income Account"), incomeAccount);
            set(si, QStringLiteral("Total Income"), money.C(totalCost));
            set(si, QStringLiteral("Invoice"), rows.text("Invoice No."));
            // The unit prices follow the same rule as givenOr() but are written out, because
            // givenOr() returns hundredths and these need thousandths.
            const Currency baseUnit = rows.money("Base Unit Cost");
            const Currency refUnit = rows.money("Ref. Unit Cost");
            set(si, QStringLiteral("Base Unit Price"),
                unit != Currency() && baseUnit == Currency() ? money.HU(unit) : money.U(baseUnit));
            set(si, QStringLiteral("Euro Unit Price"),
                unit != Currency() && refUnit == Currency() ? money.RU(unit) : money.U(refUnit));
            set(si, QStringLiteral("Base Total Income"),
                givenOr(money, totalCost, rows.money("Base Total Cost"), money.H(totalCost)));
            set(si, QStringLiteral("Euro Total Income"),
                givenOr(money, totalCost, rows.money("Ref. Total Cost"), money.R(totalCost)));
            set(si, QStringLiteral("T2"), rows.text("Tax Code2"));
            si.post();
            ++lines;
        }
        run.done(i);
    });
    // Stored once, after all rows, in the same transaction as the rows that use the numbers. Rows
    // and counters are therefore committed together, and a failed import does not commit raised
    // counters.
    Ledger::storeCounter(sf, Ledger::SalesCounterRow, n);
    Ledger::storeCounter(rf, Ledger::ReceivablesCounterRow, m);
    run.received(run.table("ST"), headers);
    run.received(run.table("SI"), lines);
    run.received(run.table("RT"), entries);
}

// Kind 10: one payment record per row, and the ledger counter.
void copyPayments(Run &run)
{
    auto &rows = run.rows;
    RateBook rates(run.db, run.table("EU"), run.settings.coreCurrency);
    std::vector<double> rowRates;
    rows.each([&](int) {
        // Checks the amount and the currency of each row before the first payment is written. A
        // stated amount of 0 is accepted.
        rows.requiredMoney("Amount Paid");
        rowRates.push_back(rates.rate(rows.text("Currency"), rows));
    });
    NewRows rt(run.db, run.table("RT"));
    Table rf(run.db, run.table("RF"));
    // The same counter that numbers the invoice entries, so payments and invoices share one run of
    // entry numbers.
    qint64 m = readCounter(rf, Ledger::ReceivablesCounterRow);
    rows.each([&](int i) {
        const Money money{rowRates[size_t(i)], run.settings.currencyRate};
        const Currency paid = rows.money("Amount Paid");
        const double home = givenOr(money, paid, rows.money("Base Amount Paid"), money.H(paid));
        const double reference = givenOr(money, paid, rows.money("Ref. Amount Paid"), money.R(paid));
        const QVariant date = ledgerDate(rows.value("Date"));
        const auto [baseRate, thisRate] = documentRates(rows, money);
        ++m;
        rt.append();
        set(rt, QStringLiteral("Transaction"), double(Ledger::entryTransaction(m, 1)));
        // A payment is due on its own date, and the payment type takes the place of the reference,
        // where an invoice has its number.
        entryHeader(rt, rows, date, date, "P", rows.text("Payment Type"), "N", baseRate, thisRate);
        // The reverse of an invoice: the debtors account is credited and the bank or cash account
        // debited with the same three amounts, which keeps the record balanced. The second slot
        // stays empty.
        journalLine(rt, 1, QStringLiteral("Payment: ") + rows.text("Invoice No."), rows.number("N/L Debtors Account"),
                    "C", money.C(paid), home, reference);
        journalLine(rt, 2, QString(), 0, "", 0, 0, 0);
        journalLine(rt, 3, QStringLiteral("Imported Customer Payment"), rows.number("N/L Bank/Cash A/c"), "D",
                    money.C(paid), home, reference);
        rt.post();
        run.done(i);
    });
    // Every row took one number, so the counter has grown by the number of rows.
    Ledger::storeCounter(rf, Ledger::ReceivablesCounterRow, m);
    run.received(run.table("RT"), rows.count());
}

}

RunCounts copyStaging(int kind, engine::Table &staging, engine::Database &dest, const CopySettings &settings,
                      const std::vector<int> &fileRows, const Progress &progress)
{
    // Looked up before the transaction starts. As an unknown kind has already raised here, the
    // switch below has no default branch.
    const KindInfo &info = kindInfo(kind);   // raises for an unknown kind
    const bool keyed = info.primaryIndexField && *info.primaryIndexField;
    Run run(staging, keyed, dest, settings, fileRows, progress);
    run.start();
    // Covers everything that follows, including the deletes of the kinds that replace a table. The
    // commit comes after the copy function has returned, so an exception leaves without it.
    engine::TransactionGuard transaction(dest, true);
    // Declared after the guard and therefore destroyed before it when the function is left,
    // whether normally or by an exception.
    const engine::BulkWrite bulk(dest);
    try {
        switch (kind) {
        case 1: copyCurrencies(run); break;
        case 2: copyTaxCodes(run); break;
        case 3: copyCompany(run); break;
        case 4: copyUsers(run); break;
        case 5: copyCustomers(run); break;
        case 6: copyContacts(run); break;
        case 7: copyEvents(run, false); break;
        case 8: copyEvents(run, true); break;
        case 9: copyInvoices(run); break;
        case 10: copyPayments(run); break;
        }
    } catch (const EDBISAMEngineError &e) {
        // The walk leaves its row set when an exception passes through it, so where() gives the
        // row that failed. An error outside a walk, such as one from opening a table, gets no row
        // prefix.
        throw ImportFailed(run.rows.where() + e.Message);
    } catch (const std::logic_error &e) {
        throw ImportFailed(run.rows.where() + QString::fromUtf8(e.what()));
    }
    // Reached only when all rows have been written and any counters stored.
    transaction.commit();
    return run.counts;
}

QString finishedMessage(const RunCounts &counts)
{
    // One line for each table in the order the copy function recorded them, for example four for a
    // user import. The wording follows the count: 1 row, but 0 rows and 2 rows.
    QStringList lines{QStringLiteral("The import has finished.")};
    for (const TableRows &t : counts)
        lines << QStringLiteral("%1 received %2 %3.")
                     .arg(t.table)
                     .arg(t.rows)
                     .arg(t.rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
    return lines.join(QStringLiteral("\r\n"));
}

QString failureMessage(const QString &cause)
{
    // The cause is put on a line of its own, so a row number at its start stands out.
    return QStringLiteral("Import failed with the following error:\n\r") + cause +
           QStringLiteral("\n\rPlease check the source file for errors");
}

int existingCustomerCount(engine::Database &dest, const QString &fileStub)
{
    // Counts the rows of the table that an import of kind 5 deletes and replaces, so a caller can
    // tell beforehand how many customers would go.
    Table customers(dest, fileStub + QStringLiteral("RA"));
    customers.open();
    return int(customers.recordCount());
}

}
