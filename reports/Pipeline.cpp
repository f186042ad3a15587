/*
 * Implements record cursors over an engine dataset and over rows held by the caller. A traversal
 * runs open(), first(), then value() or text() and next() until eof(), and last close(). With
 * AllRecords the dataset's own cursor moves, so open() saves its place and close() restores it;
 * CurrentRecord only sets m_done.
 */
#include "reports/Pipeline.h"

#include "engine/Dataset.h"
#include "engine/Field.h"

namespace reports {

DatasetPipeline::DatasetPipeline(const QString &name, engine::Dataset *dataset, Range range)
    : Pipeline(name), m_dataset(dataset), m_range(range)
{
}

DatasetPipeline::~DatasetPipeline() = default;

void DatasetPipeline::addField(const QString &name, std::function<QVariant()> value)
{
    m_extra[name.toLower()] = std::move(value);
}

bool DatasetPipeline::usable() const
{
    return m_dataset && m_dataset->isActive() && !m_dataset->isEmpty();
}

void DatasetPipeline::open()
{
    m_done = false;
    m_start = {};
    if (m_range == AllRecords && usable())
        m_start = m_dataset->bookmark();
}

void DatasetPipeline::close()
{
    if (m_range == AllRecords && usable() && m_start.isValid())
        m_dataset->gotoBookmark(m_start);
    m_start = {};
}

void DatasetPipeline::first()
{
    m_done = false;
    if (m_range == AllRecords && usable())
        m_dataset->first();
}

void DatasetPipeline::next()
{
    if (m_range == CurrentRecord)
        m_done = true;
    else if (usable())
        m_dataset->next();
}

bool DatasetPipeline::eof() const
{
    // Tested first so that a null, inactive or empty dataset ends a loop at once, whatever the
    // range.
    if (!usable())
        return true;
    return m_range == CurrentRecord ? m_done : m_dataset->eof();
}

QVariant DatasetPipeline::value(const QString &field) const
{
    // Extra fields are looked up before the dataset is tested, so they answer even when it is null
    // or inactive.
    if (auto it = m_extra.find(field.toLower()); it != m_extra.end())
        return it->second();
    if (!usable())
        return {};
    const engine::Field *f = m_dataset->findField(field);
    if (!f || f->isNull())
        return {};
    switch (f->dataType()) {
    case engine::FieldType::Currency:
    case engine::FieldType::Float:
        return f->asFloat();
    default:
        return f->asVariant();
    }
}

QString DatasetPipeline::text(const QString &field) const
{
    if (auto it = m_extra.find(field.toLower()); it != m_extra.end())
        return it->second().toString();
    if (!usable())
        return {};
    const engine::Field *f = m_dataset->findField(field);
    // A field that is null still goes through displayText() here, while value() gives an invalid
    // QVariant for it.
    return f ? f->displayText() : QString();
}

JitPipeline::JitPipeline(const QString &name, std::function<int()> recordCount,
                         std::function<QVariant(int, const QString &)> valueAt)
    : Pipeline(name), m_recordCount(std::move(recordCount)), m_valueAt(std::move(valueAt))
{
}

void JitPipeline::moveBy(int n)
{
    // The upper bound is the row count, not the last index, because eof() tests for that position:
    // with 3 rows, next() from 2 gives 3.
    m_position = std::clamp(m_position + n, 0, recordCount());
}

void JitPipeline::last()
{
    // With no rows this gives 0, where eof() already holds.
    m_position = std::max(0, recordCount() - 1);
}

QVariant JitPipeline::value(const QString &field) const
{
    if (eof() || !m_valueAt)
        return {};
    return m_valueAt(m_position, field);
}

}
