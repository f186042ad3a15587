#pragma once
#include "widgets/DbBinding.h"

#include <QComboBox>
#include <QPointer>

// A pick-only combo whose list comes from another dataset (the platform's
// DBLookupComboBox): every row of the list source's dataset gives one item,
// the text of listField, carrying the value of keyField; the bound data field
// stores that key. The item whose key equals the field's value is shown (none
// when no row has it). A pick is written at once.
//
// The list is read when the list source is set or opened and whenever its
// dataset changes state (a post or a cancel there); reloadList() reads it
// again on demand. Reading walks the list dataset without moving it for
// anyone else (DbDatasetWalk); while that dataset is being edited the list is
// read as soon as it browses again.
class DbLookupCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit DbLookupCombo(QWidget *parent = nullptr);

    DbBinding &binding() { return m_binding; }
    engine::DataSource *dataSource() const { return m_binding.dataSource(); }
    void setDataSource(engine::DataSource *source) { m_binding.setDataSource(source); }
    QString dataField() const { return m_binding.dataField(); }
    void setDataField(const QString &name) { m_binding.setDataField(name); }
    engine::Field *field() const { return m_binding.field(); }

    engine::DataSource *listSource() const;
    void setListSource(engine::DataSource *source);
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString &name);
    QString listField() const { return m_listField; }
    void setListField(const QString &name);

    // The key of the item shown; invalid when none.
    QVariant keyValue() const;
    void reloadList();

    void showPopup() override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void showKey();

    DbBinding m_binding;
    QPointer<engine::DataSource> m_listSource;
    QMetaObject::Connection m_listState;
    QString m_keyField;
    QString m_listField;
    bool m_listPending = false;
    bool m_showing = false;
};
