#pragma once
#include "engine/Dataset.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <map>

// The data a report reads: a cursor over records whose fields are asked by
// name. Pipelines over engine datasets (all records, or only the current
// one) and over a callback source ("just in time": the caller answers for a
// row index).
namespace reports {

class Pipeline
{
public:
    explicit Pipeline(const QString &name) : m_name(name) {}
    virtual ~Pipeline() = default;

    QString name() const { return m_name; }

    // Prepares a traversal (the report calls it before first()) and ends it.
    virtual void open() {}
    virtual void close() {}
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    // A field's value; an unknown field gives an invalid value.
    virtual QVariant value(const QString &field) const = 0;
    // A field as text, as the source shows it.
    virtual QString text(const QString &field) const { return value(field).toString(); }

private:
    QString m_name;
};

// Over an engine dataset. AllRecords walks it from its first record (and
// puts the cursor back where it was when closed); CurrentRecord gives the
// current record once without moving. Extra fields computed by the caller
// can be added; they hide dataset fields of the same name.
class DatasetPipeline : public Pipeline
{
public:
    enum Range { AllRecords, CurrentRecord };

    DatasetPipeline(const QString &name, engine::Dataset *dataset, Range range);
    ~DatasetPipeline() override;

    engine::Dataset *dataset() const { return m_dataset; }
    void addField(const QString &name, std::function<QVariant()> value);

    void open() override;
    void close() override;
    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString &field) const override;
    QString text(const QString &field) const override;

private:
    bool usable() const;

    engine::Dataset *m_dataset;
    Range m_range;
    bool m_done = false;            // CurrentRecord: the one record has been read
    engine::Bookmark m_start;       // AllRecords: where the cursor was
    std::map<QString, std::function<QVariant()>> m_extra;   // lower-case names
};

// Over rows the caller holds: the position is an index into them, from 0
// (start of data) to the row count (end of data). Any field the callback
// does not know gives an invalid value.
class JitPipeline : public Pipeline
{
public:
    JitPipeline(const QString &name, std::function<int()> recordCount,
                std::function<QVariant(int row, const QString &field)> valueAt);

    int position() const { return m_position; }
    int recordCount() const { return m_recordCount ? m_recordCount() : 0; }
    // Moves by n rows (negative: back), as far as the ends.
    void moveBy(int n);
    void last();
    int bookmark() const { return m_position; }
    void gotoBookmark(int bookmark) { m_position = bookmark; }
    bool bof() const { return m_position <= 0; }

    void open() override { m_position = 0; }
    void first() override { m_position = 0; }
    void next() override { moveBy(1); }
    bool eof() const override { return m_position >= recordCount(); }
    QVariant value(const QString &field) const override;

private:
    std::function<int()> m_recordCount;
    std::function<QVariant(int, const QString &)> m_valueAt;
    int m_position = 0;
};

}
