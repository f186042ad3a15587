/*
 * Shows the field's text as an item or as typed text and writes back the current text; m_showing
 * keeps the control's own updates from being taken for typing.
 */
#include "widgets/DbComboBox.h"

#include "engine/Field.h"

#include <QLineEdit>
#include <QScopedValueRollback>

DbComboBox::DbComboBox(QWidget *parent) : DbBoundCombo(parent)
{
    m_binding.showValue = [this] {
        const engine::Field *f = m_binding.field();
        const QString text = f ? f->displayText() : QString();
        const QScopedValueRollback<bool> showing(m_showing, true);
        if (QLineEdit *line = lineEdit()) {
            // A String field of size 10 takes 10 characters; other fields get QLineEdit's default
            // limit. It is set before the text, which a smaller limit left from another field
            // would cut.
            const bool sized = f && f->dataType() == engine::FieldType::String && f->size() > 0;
            const int length = sized ? f->size() : 32767;
            if (line->maxLength() != length)
                line->setMaxLength(length);
        }
        // No match gives index -1, so no item is selected; an editable combo then gets the text
        // itself.
        setCurrentIndex(findText(text, Qt::MatchExactly));
        if (isEditable() && currentText() != text)
            setEditText(text);
    };
    m_binding.writeValue = [this](engine::Field &f) { f.setAsString(currentText()); };
    m_binding.showReadOnly = [this](bool on) {
        if (QLineEdit *line = lineEdit())
            line->setReadOnly(on);
    };
    connectLineEdit();
    m_binding.reset();
}

void DbComboBox::connectLineEdit()
{
    // An editable combo made later gets its line edit then.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        // Without focus the text was changed by code, not by typing.
        if (m_showing || !isEditable() || !lineEdit() || !lineEdit()->hasFocus())
            return;
        m_binding.userChanged();
    });
}
