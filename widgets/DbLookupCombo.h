#pragma once
#include "widgets/DbBoundCombo.h"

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
class DbLookupCombo : public DbBoundCombo
{
    Q_OBJECT

public:
    explicit DbLookupCombo(QWidget *parent = nullptr);

    engine::DataSource *listSource() const;
    void setListSource(engine::DataSource *source);
    QString keyField() const { return m_keyField; }
    void setKeyField(const QString &name);
    QString listField() const { return m_listField; }
    void setListField(const QString &name);

    // The key of the item shown; invalid when none.
    QVariant keyValue() const;
    void reloadList();

private:
    void showKey();

    QPointer<engine::DataSource> m_listSource;
    QMetaObject::Connection m_listState;
    QString m_keyField;
    QString m_listField;
    bool m_listPending = false;
};
