#pragma once
#include "widgets/TimeLineItems.h"

#include <QByteArray>
#include <QIODevice>

#include <functional>
#include <optional>
#include <stdexcept>

// The timeline's item stream: single-byte characters (Windows-1252), no
// header, one record of twelve fields per item, each field followed by CR:
// Caption, Color (0x00BBGGRR, decimal), Date (the machine's short date, plus
// a blank and its long time when the time of day is not zero), ImageIndex,
// Level, Selected (1/0), TextColor, Complete, TaskOwner, TaskCost and
// TaskCostE (shortest decimal form, the machine's decimal separator), Width.
// Each record is followed by what the item handler writes; the stream ends
// with one more CR.
namespace TimeLine {

// The regional forms dates and costs are written in (the machine's, unless
// a caller chooses).
struct StreamFormats
{
    QString shortDate;    // Qt date format, e.g. "dd/MM/yy"
    QString longTime;     // Qt time format, e.g. "HH:mm:ss"
    QChar decimalPoint = u'.';

    static StreamFormats system();

    QString dateText(TDateTime value) const;
    QString costText(engine::Currency value) const;
    // The machine's form first; then ISO dates and other common day, month
    // and year orders, so a stream written under another locale still reads.
    std::optional<TDateTime> readDate(const QString &text) const;
    // The machine's decimal separator first, then "." and ",".
    std::optional<engine::Currency> readCost(const QString &text) const;
};

// A field that does not convert (the item read so far stays in the
// collection).
class ConversionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Bytes being read, with the position the item handlers read on from.
class StreamReader
{
public:
    explicit StreamReader(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    qsizetype position() const { return m_pos; }
    // The bytes up to the next `stop` (consumed, not kept); nullopt when the
    // end comes first (the rest is then consumed).
    std::optional<QByteArray> readUntil(char stop);

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
};

// Writes the trailing data of an item.
using SaveItemHandler = std::function<void(TJvTimeItem &, QIODevice &)>;
// Reads exactly what the save handler wrote; false when the stream ended
// inside it (the record is then dropped).
using LoadItemHandler = std::function<bool(TJvTimeItem &, StreamReader &)>;

// Writes the items from the device's current position. Write errors raise
// std::runtime_error.
void saveItems(const TJvTimeItems &items, QIODevice &device, const StreamFormats &formats,
               const SaveItemHandler &onSaveItem = {});
QByteArray saveItems(const TJvTimeItems &items, const StreamFormats &formats,
                     const SaveItemHandler &onSaveItem = {});

// Reads records from the current position to the end and appends them. A
// record the stream ends inside is dropped; a field that does not convert
// raises ConversionError.
void loadItems(TJvTimeItems &items, QIODevice &device, const StreamFormats &formats,
               const LoadItemHandler &onLoadItem = {});
void loadItems(TJvTimeItems &items, StreamReader &reader, const StreamFormats &formats,
               const LoadItemHandler &onLoadItem = {});

// The text of a field in the stream's code page, and back.
QByteArray encodeText(const QString &text);
QString decodeText(const QByteArray &bytes);

}
