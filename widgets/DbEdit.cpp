#include "widgets/DbEdit.h"

#include "engine/Field.h"

namespace {
constexpr int unlimitedLength = 32767;   // QLineEdit's own default
}

DbEdit::DbEdit(QWidget *parent) : QLineEdit(parent), m_binding(this)
{
    m_binding.showValue = [this] {
        const engine::Field *f = m_binding.field();
        // Setting the length sets the text again (losing the selection):
        // only when it changes.
        const bool sized = f && f->dataType() == engine::FieldType::String && f->size() > 0;
        const int length = sized ? f->size() : unlimitedLength;
        if (length != maxLength())
            setMaxLength(length);
        if (!f) {
            clear();
            return;
        }
        // An unchanged text keeps the cursor and the selection: the dataset
        // going into edit on the first key must not move them.
        const QString shown = f->displayText();
        if (shown != text()) {
            setText(shown);
            setCursorPosition(0);
        }
    };
    m_binding.writeValue = [this](engine::Field &f) { f.setAsString(text()); };
    m_binding.showReadOnly = [this](bool on) { setReadOnly(on); };
    connect(this, &QLineEdit::textEdited, &m_binding, &DbBinding::userChanged);
    m_binding.reset();
}
