#pragma once
#include "widgets/DbBinding.h"

#include <QLineEdit>

// A one-line edit bound to a field (the platform's DBEdit): shows the field's
// display text, takes at most the field's size in characters for a String
// field, and writes the typed text when it loses focus, on Enter or in the
// update-record step (see DbBinding).
class DbEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DbEdit(QWidget *parent = nullptr);

    DbBinding &binding() { return m_binding; }
    engine::DataSource *dataSource() const { return m_binding.dataSource(); }
    void setDataSource(engine::DataSource *source) { m_binding.setDataSource(source); }
    QString dataField() const { return m_binding.dataField(); }
    void setDataField(const QString &name) { m_binding.setDataField(name); }
    engine::Field *field() const { return m_binding.field(); }

private:
    DbBinding m_binding;
};
