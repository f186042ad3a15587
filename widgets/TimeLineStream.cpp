/*
 * Saves timeline items as text fields and loads them back. An item is twelve fields in
 * Windows-1252, each closed by a carriage return, followed by whatever the save handler adds; one
 * more carriage return ends the stream. The fields carry no names, so saveItems and the numbered
 * cases in loadItems must keep the same order. StreamFormats turns dates and costs into text and
 * back, trying the given formats first and common ones after them. A field that cannot be
 * converted raises ConversionError.
 */
#include "widgets/TimeLineStream.h"
#include "widgets/CsvReader.h"
#include "widgets/WinColor.h"

#include <QBuffer>
#include <QLocale>

#include <cmath>

namespace TimeLine {

namespace {

constexpr char CR = '\r';

// A time format without a zone (the stream keeps local times).
QString withoutZone(QString format)
{
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

bool twoDigitYear(const QString &format)
{
    // A four-digit pattern contains "yy" as well, hence the second test.
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

// A two-digit year read as the one within fifty years of this year.
QDate centuryWindow(QDate date, const QString &format)
{
    if (!date.isValid() || !twoDigitYear(format))
        return date;
    const int thisYear = QDate::currentDate().year();
    // Only the last two digits of the parsed year are used. In 2030, 80 stays 2080, while 85 gives
    // 2085, more than fifty years ahead, and becomes 1985. In 2060, 05 gives 2005, too far back,
    // and becomes 2105.
    int year = (thisYear / 100) * 100 + date.year() % 100;
    if (year > thisYear + 50)
        year -= 100;
    else if (year <= thisYear - 50)
        year += 100;
    return QDate(year, date.month(), date.day());
}

// Tries the date alone first, then the date with each time format after one blank. Returns nothing
// when no combination fits the whole text.
std::optional<TDateTime> readDateIn(const QString &text, const QString &dateFormat, const QStringList &timeFormats)
{
    const QString t = text.trimmed();
    const QDate date = centuryWindow(QDate::fromString(t, dateFormat), dateFormat);
    if (date.isValid())
        return fromDate(date);
    for (const QString &f : timeFormats) {
        const QDateTime moment = QDateTime::fromString(t, dateFormat + QLatin1Char(' ') + f);
        if (moment.isValid()) {
            const QDate day = centuryWindow(moment.date(), dateFormat);
            return fromDate(day) + moment.time().msecsSinceStartOfDay() / 86400000.0;
        }
    }
    return std::nullopt;
}

[[noreturn]] void notConverted(const QString &text, const char *what)
{
    throw ConversionError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)).toStdString());
}

int readInteger(const QString &text)
{
    bool ok = false;
    // toInt also refuses numbers outside the range of int, so these are reported like text that is
    // no number.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        notConverted(text, "integer value");
    return v;
}

void writeField(QIODevice &device, const QByteArray &bytes)
{
    // The terminator goes out in the same write as the text, and a short write counts as a
    // failure.
    QByteArray field = bytes;
    field.append(CR);
    if (device.write(field) != field.size())
        throw std::runtime_error(("The item stream could not be written: " + device.errorString()).toStdString());
}

QByteArray number(qint64 v)
{
    return QByteArray::number(v);
}

}

StreamFormats StreamFormats::system()
{
    const QLocale locale = QLocale::system();
    StreamFormats f;
    f.shortDate = locale.dateFormat(QLocale::ShortFormat);
    f.longTime = withoutZone(locale.timeFormat(QLocale::LongFormat));
    f.decimalPoint = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint().front();
    return f;
}

// Midnight is written as the date alone: 2.0 gives only 1 January 1900, 2.75 adds 18:00.
QString StreamFormats::dateText(TDateTime value) const
{
    // The day and the time of day apart: no time zone is asked.
    const double day = std::floor(value);
    const int ms = int(std::llround((value - day) * 86400000.0));
    QString text = toDate(day).toString(shortDate);
    // Rounding can reach 86400000, which is not a time of day QTime can hold.
    if (ms > 0 && ms < 86400000)
        text += QLatin1Char(' ') + QTime::fromMSecsSinceStartOfDay(ms).toString(longTime);
    return text;
}

QString StreamFormats::costText(engine::Currency value) const
{
    QString text = value.toString();
    text.replace(QLatin1Char('.'), decimalPoint);
    return text;
}

std::optional<TDateTime> StreamFormats::readDate(const QString &text) const
{
    // The times cover streams written under other regional settings, with or without seconds,
    // milliseconds or AM/PM.
    const QStringList times{longTime, QStringLiteral("H:mm:ss"), QStringLiteral("H:mm"), QStringLiteral("h:mm:ss AP"),
                            QStringLiteral("h:mm AP"), QStringLiteral("H:mm:ss.zzz")};
    if (auto v = readDateIn(text, shortDate, times))
        return v;
    // ISO, with a 'T' or a blank before the time.
    QString iso = text.trimmed();
    // The formats below join date and time with a blank. The size test also protects the access to
    // character 10.
    if (iso.size() > 10 && iso[10] == u'T')
        iso[10] = u' ';
    // The order settles ambiguous dates: if the short date format did not fit, 3/4/2020 is read as
    // 3 April, day first. 4/25/2020 has no month 25 and so falls through to the month-first
    // format.
    for (const char *f : {"yyyy-MM-dd", "d/M/yyyy", "d.M.yyyy", "M/d/yyyy", "d-M-yyyy", "d/M/yy", "d.M.yy", "M/d/yy"}) {
        if (auto v = readDateIn(iso, QString::fromLatin1(f), times))
            return v;
    }
    return std::nullopt;
}

std::optional<engine::Currency> StreamFormats::readCost(const QString &text) const
{
    const QString t = text.trimmed();
    // The given decimal sign is tried first, then point and comma, so that costs written under
    // other settings can be read too.
    for (QChar point : {decimalPoint, QChar(u'.'), QChar(u',')}) {
        QString plain = t;
        if (point != u'.') {
            // A text that has a point already is not read with another decimal sign, since
            // replacing that sign could leave two points.
            if (plain.contains(u'.'))
                continue;
            plain.replace(point, QLatin1Char('.'));
        }
        if (auto v = engine::Currency::parse(plain); v && plain.size() == t.size())
            return v;
        // More decimals than a Currency keeps: the nearest ten-thousandth.
        bool ok = false;
        const double d = plain.toDouble(&ok);
        if (ok && std::isfinite(d))
            if (auto v = engine::Currency::fromDouble(d))
                return v;
    }
    return std::nullopt;
}

// Returns the bytes before the stop character and moves past it, so the next read starts behind
// it. When there is none, the rest is skipped and nothing is returned, which callers must tell
// apart from an empty field.
std::optional<QByteArray> StreamReader::readUntil(char stop)
{
    const qsizetype at = m_bytes.indexOf(stop, m_pos);
    if (at < 0) {
        m_pos = m_bytes.size();
        return std::nullopt;
    }
    QByteArray text = m_bytes.mid(m_pos, at - m_pos);
    m_pos = at + 1;
    return text;
}

QByteArray encodeText(const QString &text)
{
    return csv::encodeWindows1252(text);
}

QString decodeText(const QByteArray &bytes)
{
    return csv::decode(bytes, csv::Encoding::Windows1252);
}

void saveItems(const TJvTimeItems &items, QIODevice &device, const StreamFormats &formats,
               const SaveItemHandler &onSaveItem)
{
    for (int i = 0; i < items.Count(); ++i) {
        TJvTimeItem &item = *items[i];
        writeField(device, encodeText(item.Caption()));
        // Colours are stored as decimal numbers; loading reads them as int and converts them to
        // quint32.
        writeField(device, number(WinColor::fromQColor(item.Color())));
        writeField(device, encodeText(formats.dateText(item.Date())));
        writeField(device, number(item.ImageIndex()));
        writeField(device, number(item.Level()));
        writeField(device, item.Selected() ? "1" : "0");
        writeField(device, number(WinColor::fromQColor(item.TextColor())));
        writeField(device, number(item.Complete()));
        writeField(device, encodeText(item.TaskOwner()));
        writeField(device, encodeText(formats.costText(item.TaskCost())));
        writeField(device, encodeText(formats.costText(item.TaskCostE())));
        writeField(device, number(item.Width()));
        // The handler's bytes come right after the width. A load handler has to read exactly
        // these, because the next byte is taken as the start of the next caption.
        if (onSaveItem)
            onSaveItem(item, device);
    }
    // This closing return reads back as the empty caption of a further item, which loadItems then
    // removes.
    if (!device.putChar(CR))
        throw std::runtime_error(("The item stream could not be written: " + device.errorString()).toStdString());
}

QByteArray saveItems(const TJvTimeItems &items, const StreamFormats &formats, const SaveItemHandler &onSaveItem)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    saveItems(items, buffer, formats, onSaveItem);
    return bytes;
}

void loadItems(TJvTimeItems &items, QIODevice &device, const StreamFormats &formats, const LoadItemHandler &onLoadItem)
{
    // Takes everything left in the device, so nothing after the items can be read from it later.
    StreamReader reader(device.readAll());
    loadItems(items, reader, formats, onLoadItem);
}

void loadItems(TJvTimeItems &items, StreamReader &reader, const StreamFormats &formats,
               const LoadItemHandler &onLoadItem)
{
    // An item is opened ahead of each record and filled as the fields arrive. Loaded items are
    // added behind those already in the collection, which is not cleared. Each setter may call the
    // owner's update, so a caller can put the load inside BeginUpdate and EndUpdate.
    TJvTimeItem *item = items.Add();
    int field = 1;
    while (!reader.atEnd()) {
        const std::optional<QByteArray> bytes = reader.readUntil(CR);
        if (!bytes)
            break;   // the stream ends inside a field: the record is dropped below
        const QString text = decodeText(*bytes);
        switch (field) {
        case 1: item->SetCaption(text); break;
        case 2: item->SetColor(WinColor::toQColor(quint32(readInteger(text)))); break;
        case 3: {
            const std::optional<TDateTime> d = formats.readDate(text);
            if (!d)
                notConverted(text, "date and time");
            item->SetDate(*d);
            break;
        }
        case 4: item->SetImageIndex(readInteger(text)); break;
        case 5: item->SetLevel(readInteger(text)); break;
        // Any number other than 1 counts as not selected.
        case 6: item->SetSelected(readInteger(text) == 1); break;
        case 7: item->SetTextColor(WinColor::toQColor(quint32(readInteger(text)))); break;
        case 8: item->SetComplete(readInteger(text)); break;
        case 9: item->SetTaskOwner(text); break;
        case 10:
        case 11: {
            const std::optional<engine::Currency> c = formats.readCost(text);
            if (!c)
                notConverted(text, "floating point value");
            field == 10 ? item->SetTaskCost(*c) : item->SetTaskCostE(*c);
            break;
        }
        case 12:
            item->SetWidth(readInteger(text));
            // When the handler returns false, field moves on to 13. No case matches from there on,
            // so whatever remains is read without effect and the item is removed at the end.
            if (onLoadItem && !onLoadItem(*item, reader))
                break;   // its trailing data was cut off: dropped below
            item = items.Add();
            field = 1;
            // Skips the increment below, so the next record starts at field 1.
            continue;
        }
        ++field;
    }
    // The item opened for a record that did not come (or came in part).
    items.Remove(item);
}

}
