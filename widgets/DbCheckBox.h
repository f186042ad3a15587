#pragma once
#include "widgets/DbBinding.h"

#include <QCheckBox>

// A check box bound to a field (the platform's DBCheckBox). A Boolean field
// is ticked when true (a field never set reads false); a field of another
// type is ticked when its text equals valueChecked (case-blind), and a click
// stores valueChecked or valueUnchecked. A click is a complete choice: it is
// written to the field at once.
class DbCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit DbCheckBox(QWidget *parent = nullptr);
    explicit DbCheckBox(const QString &text, QWidget *parent = nullptr);

    DbBinding &binding() { return m_binding; }
    engine::DataSource *dataSource() const { return m_binding.dataSource(); }
    void setDataSource(engine::DataSource *source) { m_binding.setDataSource(source); }
    QString dataField() const { return m_binding.dataField(); }
    void setDataField(const QString &name) { m_binding.setDataField(name); }
    engine::Field *field() const { return m_binding.field(); }

    QString valueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString &value);
    QString valueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString &value);

protected:
    void nextCheckState() override;

private:
    DbBinding m_binding;
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
};
