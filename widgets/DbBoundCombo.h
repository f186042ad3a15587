#pragma once
#include "widgets/DbBinding.h"

#include <QComboBox>

// What the bound combo boxes share: the link to their field, a pick from the
// list written at once, and the list's keys (arrows, paging, F4) and the
// mouse wheel counting as changes, so a browsing dataset without auto-edit
// or a read-only field keeps the list closed and the item unchanged.
class DbBoundCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit DbBoundCombo(QWidget *parent = nullptr);

    DbBinding &binding() { return m_binding; }
    engine::DataSource *dataSource() const { return m_binding.dataSource(); }
    void setDataSource(engine::DataSource *source) { m_binding.setDataSource(source); }
    QString dataField() const { return m_binding.dataField(); }
    void setDataField(const QString &name) { m_binding.setDataField(name); }
    engine::Field *field() const { return m_binding.field(); }

    void showPopup() override;

protected:
    void wheelEvent(QWheelEvent *event) override;

    DbBinding m_binding;
    bool m_showing = false;   // the control itself is showing the field
};
