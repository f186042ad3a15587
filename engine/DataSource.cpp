/*
 * Keeps at most one dataset attached and passes its notifications on as signals while enabled; a
 * new dataset or a re-enabling emits both signals, state first, so that listeners catch up.
 */
#include "engine/DataSource.h"
#include "engine/Dataset.h"

namespace engine {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::DataSource(Dataset *dataset, QObject *parent) : QObject(parent) { setDataset(dataset); }

DataSource::~DataSource()
{
    if (m_dataset)
        m_dataset->detachSource(this);
}

void DataSource::setDataset(Dataset *dataset)
{
    if (dataset == m_dataset)
        return;
    if (m_dataset)
        m_dataset->detachSource(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->attachSource(this);
    if (m_enabled) {
        Q_EMIT stateChanged();
        Q_EMIT dataChanged(nullptr);
    }
}

void DataSource::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    if (on) {
        Q_EMIT stateChanged();
        Q_EMIT dataChanged(nullptr);
    }
}

void DataSource::notifyDataChanged(Field *field)
{
    if (m_enabled)
        Q_EMIT dataChanged(field);
}

void DataSource::notifyStateChanged()
{
    if (m_enabled)
        Q_EMIT stateChanged();
}

void DataSource::datasetDestroyed()
{
    // Cleared before the signals, so a listener that asks for dataset() gets null and not an
    // object being destroyed.
    m_dataset = nullptr;
    if (m_enabled) {
        Q_EMIT stateChanged();
        Q_EMIT dataChanged(nullptr);
    }
}

}
