#include "sales/ForecastTable.h"

#include "engine/Catalog.h"
#include "engine/Database.h"
#include "engine/EngineError.h"
#include "engine/Field.h"
#include "engine/Query.h"
#include "engine/Table.h"
#include "sales/LedgerDates.h"
#include "sales/Logging.h"
#include "widgets/CsvReader.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <cmath>
#include <map>

#include <xlsxwriter.h>

using engine::FieldType;
using Forecast::Cell;

namespace ForecastTable {

namespace {

engine::FieldDef fieldDef(const QString &name, FieldType type)
{
    engine::FieldDef f;
    f.name = name;
    f.type = type;
    return f;
}

void dropIfExists(engine::Database &memory, const QString &name)
{
    engine::Table t(memory, name);
    if (t.exists())
        t.deleteTable();
}

// The calendar day of a history date: a ledger day number (invoices) or a
// plain day number from 30 December 1899 (orders).
QDate dayOf(double day, bool ledgerDays)
{
    return ledgerDays ? Ledger::dateOf(day) : QDate(1899, 12, 30).addDays(qint64(day));
}

}

engine::TableDef workTableDef()
{
    engine::TableDef def;
    def.name = WorkTable;
    for (const auto &[name, type] : std::initializer_list<std::pair<QString, FieldType>>{
             {QStringLiteral("Date"), FieldType::Date},
             {QStringLiteral("Period"), FieldType::Integer},
             {QStringLiteral("Yr0"), FieldType::Float},
             {QStringLiteral("NormY0"), FieldType::Float},
             {QStringLiteral("Yr1"), FieldType::Float},
             {QStringLiteral("NormY1"), FieldType::Float},
             {SeasonalIndex, FieldType::Float},
             {Deseasonalised, FieldType::Float},
             {Detrended, FieldType::Float},
             {QStringLiteral("Forecast"), FieldType::Float},
             {QStringLiteral("Error"), FieldType::Float}})
        def.fields.push_back(fieldDef(name, type));
    return def;
}

void recreate(engine::Database &memory)
{
    dropIfExists(memory, WorkTable);
    engine::Table t(memory, WorkTable);
    t.definition() = workTableDef();
    t.createTable();
}

QStringList historySql(LedgerSource source, LedgerAmounts amounts, const QString &core)
{
    const bool local = amounts == LedgerAmounts::Local;
    // Only what the periods are made of: the date and the amount of each
    // main record (Transaction m x 100 + 1) or order.
    if (source == LedgerSource::SalesInvoices) {
        return {QStringLiteral("Select"),
                QStringLiteral("Date,"),
                local ? QStringLiteral("Sum(BaseAmount1/100) as Sales") : QStringLiteral("Sum(EurAmount1/100) as Sales"),
                QStringLiteral("from ") + core + QStringLiteral("RT"),
                QStringLiteral("where (([Transaction Type] = 'I') and ([Date] >= :From) and ([Date] <= :To))"),
                QStringLiteral("Group by Transaction"),
                QStringLiteral("having Transaction-Trunc(Transaction/10)*10 = 1")};
    }
    return {QStringLiteral("Select"),
            QStringLiteral("ODate as Date,"),
            local ? QStringLiteral("Sum(CstNetBase) as Sales") : QStringLiteral("Sum(CstNetEuro) as Sales"),
            QStringLiteral("from ") + core + QStringLiteral("SH"),
            QStringLiteral("where ((ODate >= :From) and ([ODate] <= :To))"),
            QStringLiteral("Group by \"Order No.\""),
            QStringLiteral("Order by ODate")};
}

void importLedgerHistory(engine::Database &ledger, engine::Database &memory, const QString &core,
                         LedgerSource source, LedgerAmounts amounts, Forecast::Grouping grouping,
                         const QDate &from, const QDate &to)
{
    recreate(memory);
    const bool invoices = source == LedgerSource::SalesInvoices;
    engine::Query sales(ledger);
    sales.setSql(historySql(source, amounts, core));
    sales.params().setValue(QStringLiteral("From"), invoices ? Ledger::dayNumber(from) : QDate(1899, 12, 30).daysTo(from));
    sales.params().setValue(QStringLiteral("To"), invoices ? Ledger::dayNumber(to) : QDate(1899, 12, 30).daysTo(to));
    sales.open();
    // One pass over the sales as the query gives them: each is summed into
    // the period of its calendar day (a date may carry a time of day), and a
    // period is dated by its first sale. Periods in ascending order.
    struct Period {
        double firstDay;
        double total;
    };
    std::map<int, Period> periods;
    const engine::Field &date = sales.fieldByName(QStringLiteral("Date"));
    const engine::Field &amount = sales.fieldByName(QStringLiteral("Sales"));
    qint64 count = 0;
    double lastDay = std::nan("");
    int lastPeriod = 0;
    for (sales.first(); !sales.eof(); sales.next(), ++count) {
        const double day = date.asFloat();
        const double calendarDay = std::floor(day);
        if (calendarDay != lastDay) {
            lastDay = calendarDay;
            lastPeriod = Forecast::periodOf(dayOf(calendarDay, invoices), grouping);
        }
        periods.try_emplace(lastPeriod, Period{day, 0.0}).first->second.total += amount.asFloat();
    }
    sales.close();
    if (count < 2)
        throw InsufficientData();
    engine::Table work(memory, WorkTable);
    work.setExclusive(true);
    work.open();
    for (const auto &[period, p] : periods) {
        work.append();
        work.fieldByName(QStringLiteral("Period")).setAsInteger(period);
        work.fieldByName(QStringLiteral("Date")).setAsDate(dayOf(p.firstDay, invoices));
        work.fieldByName(QStringLiteral("Yr1")).setAsFloat(p.total);
        work.post();
    }
}

Forecast::Grouping importFile(engine::Database &memory, const QString &fileName, const QLocale &locale)
{
    recreate(memory);
    csv::Settings settings;
    settings.decimalSeparator = locale.decimalPoint().at(0);
    settings.thousandSeparator = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().at(0);
    settings.separator = settings.decimalSeparator == QLatin1Char(',') ? ';' : ',';
    settings.dateFormat = locale.dateFormat(QLocale::ShortFormat);
    // Years in full: a two-digit year would land in the 1900s.
    if (!settings.dateFormat.contains(QLatin1String("yyyy")))
        settings.dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    settings.currencySymbol = locale.currencySymbol();
    const std::vector<csv::Column> columns = {{csv::ColumnKind::Date, QStringLiteral("Date"), 0, true},
                                              {csv::ColumnKind::Number, QStringLiteral("Yr1"), 0, false},
                                              {csv::ColumnKind::Number, QStringLiteral("Yr0"), 0, false}};
    int rows = 0;
    auto read = [&](int firstRow) {
        recreate(memory);
        rows = 0;
        settings.firstRow = firstRow;
        engine::Table work(memory, WorkTable);
        work.setExclusive(true);
        work.open();
        return csv::Reader(columns, settings).readFile(fileName, [&](const csv::Row &values, int) {
            work.append();
            work.fieldByName(QStringLiteral("Date")).setAsDate(values[0].toDate());
            work.fieldByName(QStringLiteral("Yr1")).setValue(values[1]);
            work.fieldByName(QStringLiteral("Yr0")).setValue(values[2]);
            work.post();
            ++rows;
            return true;
        });
    };
    csv::Error error = read(1);
    // A title row: the file's data starts on row 2.
    if (error && error.row == 1 && error.reason != csv::Error::Reason::CannotOpen)
        error = read(2);
    if (error) {
        recreate(memory);
        throw std::runtime_error(error.text().toStdString());
    }
    if (rows == 0)
        throw std::runtime_error("The file holds no sales.");
    const Forecast::Grouping grouping = Forecast::groupingForRows(rows);
    assignPeriods(memory, grouping);
    return grouping;
}

void assignPeriods(engine::Database &memory, Forecast::Grouping grouping)
{
    engine::Table work(memory, WorkTable);
    work.setExclusive(true);
    work.open();
    for (work.first(); !work.eof(); work.next()) {
        engine::Field &period = work.fieldByName(QStringLiteral("Period"));
        if (!period.isNull())
            continue;
        const QDate d = work.fieldByName(QStringLiteral("Date")).asDate();
        work.edit();
        period.setAsInteger(Forecast::periodOf(d, grouping));
        work.post();
    }
}

History prepare(engine::Database &memory)
{
    History h;
    {
        // A saved forecast has its primary index already.
        engine::Table t(memory, WorkTable);
        t.open();
        const engine::IndexDef *present = t.tableInfo()->primaryIndex();
        const bool indexed = present && present->fields.compare(QLatin1String("Period"), Qt::CaseInsensitive) == 0;
        t.close();
        if (!indexed) {
            engine::IndexDef primary;
            primary.fields = QStringLiteral("Period");
            primary.primary = true;
            primary.unique = true;
            t.addIndex(primary);
        }
    }
    engine::Table work(memory, WorkTable);
    work.setExclusive(true);
    work.open();
    work.first();
    if (!work.eof())
        h.firstDate = work.fieldByName(QStringLiteral("Date")).asString();
    QSet<int> present;
    int last = 0;
    for (work.first(); !work.eof(); work.next()) {
        const int p = work.fieldByName(QStringLiteral("Period")).asInteger();
        present.insert(p);
        last = std::max(last, p);
        if (!work.fieldByName(QStringLiteral("Yr0")).isNull())
            h.twoYear = true;
    }
    for (int p = 1; p < last; ++p) {
        if (present.contains(p))
            continue;
        work.append();
        work.fieldByName(QStringLiteral("Period")).setAsInteger(p);
        work.fieldByName(QStringLiteral("Yr1")).setAsFloat(0);
        if (h.twoYear)
            work.fieldByName(QStringLiteral("Yr0")).setAsFloat(0);
        work.post();
    }
    for (work.first(); !work.eof(); work.next()) {
        const double y1 = work.fieldByName(QStringLiteral("Yr1")).asFloat();
        const double y0 = work.fieldByName(QStringLiteral("Yr0")).asFloat();
        h.raw1.push_back(y1);
        h.raw0.push_back(y0);
        work.edit();
        work.fieldByName(QStringLiteral("NormY1")).setAsFloat(y1);
        if (h.twoYear) {
            // Every row, also those before the first previous-year value.
            if (work.fieldByName(QStringLiteral("Yr0")).isNull())
                work.fieldByName(QStringLiteral("Yr0")).setAsFloat(0);
            work.fieldByName(QStringLiteral("NormY0")).setAsFloat(y0);
        }
        work.post();
        h.lastDate = work.fieldByName(QStringLiteral("Date")).asString();
    }
    h.n = int(h.raw1.size());
    return h;
}

std::vector<Cell> readCells(engine::Database &memory, const QString &field)
{
    std::vector<Cell> out;
    engine::Table work(memory, WorkTable);
    work.open();
    for (work.first(); !work.eof(); work.next()) {
        const engine::Field &f = work.fieldByName(field);
        out.push_back(f.isNull() ? Cell() : Cell(f.asFloat()));
    }
    return out;
}

std::vector<double> readColumn(engine::Database &memory, const QString &field)
{
    std::vector<double> out;
    for (const Cell &c : readCells(memory, field))
        out.push_back(c.value_or(0));
    return out;
}

void writeColumn(engine::Database &memory, const QString &field, const std::vector<Cell> &values)
{
    engine::Table work(memory, WorkTable);
    work.open();
    size_t i = 0;
    for (work.first(); !work.eof() && i < values.size(); work.next(), ++i) {
        work.edit();
        if (values[i])
            work.fieldByName(field).setAsFloat(*values[i]);
        else
            work.fieldByName(field).clear();
        work.post();
    }
}

void save(engine::Database &memory, const QString &fileName)
{
    engine::Table work(memory, WorkTable);
    work.saveToFile(fileName);
    if (!QFileInfo(fileName).isFile() || QFileInfo(fileName).size() == 0)
        throw std::runtime_error("The forecast file was not written.");
}

void reopen(engine::Database &memory, const QString &fileName)
{
    if (!QFileInfo(fileName).isFile())
        throw std::runtime_error("No such file.");
    engine::Table work(memory, WorkTable);
    if (!work.exists())
        recreate(memory);
    try {
        work.loadFromFile(fileName);
        // Every field of a forecast must be there, whatever else the table holds.
        engine::Table check(memory, WorkTable);
        check.setFieldNames([] {
            QStringList names;
            for (const engine::FieldDef &f : workTableDef().fields)
                names << f.name;
            return names;
        }());
        check.open();
    } catch (const EDBISAMEngineError &e) {
        qCWarning(lcSales) << "A saved forecast could not be read:" << fileName << e.ErrorCode << e.Message;
        recreate(memory);
        throw std::runtime_error("The file holds no saved forecast.");
    }
}

namespace {

// The table's rows as texts (labels first), for the exports.
struct Sheet {
    QStringList labels;
    std::vector<std::vector<QVariant>> rows;
};

Sheet sheetOf(engine::Database &memory)
{
    Sheet s;
    engine::Table work(memory, WorkTable);
    work.open();
    for (int i = 0; i < work.fieldCount(); ++i)
        s.labels << work.field(i).fieldName();
    for (work.first(); !work.eof(); work.next()) {
        std::vector<QVariant> row;
        for (int i = 0; i < work.fieldCount(); ++i)
            row.push_back(work.field(i).value());
        s.rows.push_back(std::move(row));
    }
    return s;
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

void checkWritten(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile() || info.size() == 0)
        throw std::runtime_error(("The file " + fileName + " was not written.").toStdString());
}

}

void exportCsv(engine::Database &memory, const QString &fileName)
{
    const Sheet s = sheetOf(memory);
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        throw std::runtime_error(("The file " + fileName + " cannot be written: " + f.errorString()).toStdString());
    QTextStream out(&f);
    QStringList header;
    for (const QString &l : s.labels)
        header << csvField(l);
    out << header.join(QLatin1Char(',')) << '\n';
    for (const auto &row : s.rows) {
        QStringList line;
        for (const QVariant &v : row)
            line << csvField(csvValue(v));
        out << line.join(QLatin1Char(',')) << '\n';
    }
    out.flush();
    if (out.status() != QTextStream::Ok || !f.commit())
        throw std::runtime_error(("The file " + fileName + " was not written: " + f.errorString()).toStdString());
    checkWritten(fileName);
}

void exportXlsx(engine::Database &memory, const QString &fileName)
{
    const Sheet s = sheetOf(memory);
    const QByteArray path = QFile::encodeName(fileName);
    QFile::remove(fileName);
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        throw std::runtime_error(("The file " + fileName + " cannot be written.").toStdString());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "Forecast");
    lxw_format *dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format *numberFormat = workbook_add_format(book);
    format_set_num_format(numberFormat, "##0.00");
    for (int c = 0; c < s.labels.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), s.labels[c].toUtf8().constData(), nullptr);
    for (size_t r = 0; r < s.rows.size(); ++r) {
        for (size_t c = 0; c < s.rows[r].size(); ++c) {
            const QVariant &v = s.rows[r][c];
            const auto row = lxw_row_t(r + 1);
            const auto col = lxw_col_t(c);
            if (!v.isValid() || v.isNull())
                continue;
            if (v.typeId() == QMetaType::QDate) {
                const QDate d = v.toDate();
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                worksheet_write_datetime(sheet, row, col, &dt, dateFormat);
            } else if (v.typeId() == QMetaType::Int) {
                worksheet_write_number(sheet, row, col, v.toInt(), nullptr);
            } else {
                worksheet_write_number(sheet, row, col, v.toDouble(),
                                       s.labels[int(c)] == QLatin1String("Error") ? nullptr : numberFormat);
            }
        }
    }
    const lxw_error error = workbook_close(book);
    if (error != LXW_NO_ERROR)
        throw std::runtime_error(("The file " + fileName + " was not written: " + lxw_strerror(error)).toStdString());
    checkWritten(fileName);
}

}
