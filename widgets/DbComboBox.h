#pragma once
#include "widgets/DbBinding.h"

#include <QComboBox>

// A combo box bound to a text field (the platform's DBComboBox): the field
// holds the text of the item. Editable (a drop-down with a typed text) or
// pick-only (a drop-down list, which shows no item when the field's text is
// none of its items). A pick from the list is written at once; a typed text
// when the control loses focus, on Enter or in the update-record step. A
// typed text is limited to the field's size.
class DbComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit DbComboBox(QWidget *parent = nullptr);

    DbBinding &binding() { return m_binding; }
    engine::DataSource *dataSource() const { return m_binding.dataSource(); }
    void setDataSource(engine::DataSource *source) { m_binding.setDataSource(source); }
    QString dataField() const { return m_binding.dataField(); }
    void setDataField(const QString &name) { m_binding.setDataField(name); }
    engine::Field *field() const { return m_binding.field(); }

    void showPopup() override;

protected:
    void wheelEvent(QWheelEvent *event) override;

private:
    void connectLineEdit();

    DbBinding m_binding;
    bool m_showing = false;
};
