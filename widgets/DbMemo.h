#pragma once
#include "widgets/DbBinding.h"

#include <QPlainTextEdit>

// A multi-line text bound to a field, usually a Memo (the platform's DBMemo).
// Enter makes a new line, Tab and Shift+Tab move to the next and the previous
// control (setTabChangesFocus(false) lets it take tabs); the text is written when the control loses focus
// or in the update-record step (see DbBinding). Bound to a String field, it
// takes no more characters than the field's size.
class DbMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DbMemo(QWidget *parent = nullptr);

    DbBinding &binding() { return m_binding; }
    engine::DataSource *dataSource() const { return m_binding.dataSource(); }
    void setDataSource(engine::DataSource *source) { m_binding.setDataSource(source); }
    QString dataField() const { return m_binding.dataField(); }
    void setDataField(const QString &name) { m_binding.setDataField(name); }
    engine::Field *field() const { return m_binding.field(); }

private:
    void keepWithinSize();

    DbBinding m_binding;
    bool m_showing = false;
};
