#pragma once
#include "widgets/DbGridModel.h"

#include <QTableView>

// A grid over the dataset of a data source (the platform's DBGrid): one row
// per record, read on demand (DbGridModel), whole-row selection, the record
// indicator in the row header. The selected row is the dataset's current
// record: moving the dataset moves the selection (scrolling it into view),
// and choosing a row moves the dataset (posting an edit in progress, as the
// platform does). Cells can be edited in place unless the grid is read-only.
class DbGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DbGrid(QWidget *parent = nullptr);

    DbGridModel *gridModel() const { return m_model; }
    engine::DataSource *dataSource() const { return m_model->dataSource(); }
    void setDataSource(engine::DataSource *source) { m_model->setDataSource(source); }
    void setColumns(const QList<DbGridColumn> &columns) { m_model->setColumns(columns); }
    bool readOnly() const { return m_model->readOnly(); }
    void setReadOnly(bool on);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void followDataset(int row);
    void applyWidths();

    DbGridModel *m_model;
    bool m_following = false;
};
