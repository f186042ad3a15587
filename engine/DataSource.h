#pragma once
#include <QObject>

// Connects a dataset to whatever shows or follows it: data-aware controls and
// detail datasets (index ranges or query parameters taken from the master's
// current row) listen to its signals.
namespace engine {

class Dataset;
class Field;

class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr);
    explicit DataSource(Dataset *dataset, QObject *parent = nullptr);
    ~DataSource() override;

    Dataset *dataset() const { return m_dataset; }
    void setDataset(Dataset *dataset);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);

    // Called by the dataset.
    void notifyDataChanged(Field *field);
    void notifyStateChanged();
    void datasetDestroyed();

Q_SIGNALS:
    // field == nullptr: the current record changed (moved, opened, closed,
    // refreshed, posted); else that field's value changed.
    void dataChanged(engine::Field *field);
    void stateChanged();

private:
    Dataset *m_dataset = nullptr;
    bool m_enabled = true;
};

}
