#include "widgets/DbComboBox.h"

#include "engine/Field.h"
#include "platform/Guarded.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>

namespace {

bool changesSelection(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_F4:
        return true;
    default:
        return false;
    }
}

}

DbComboBox::DbComboBox(QWidget *parent) : QComboBox(parent), m_binding(this)
{
    m_binding.isEditKey = [](const QKeyEvent &key) { return DbBinding::defaultEditKey(key) || changesSelection(key); };
    m_binding.showValue = [this] {
        const engine::Field *f = m_binding.field();
        const QString text = f ? f->displayText() : QString();
        m_showing = true;
        if (QLineEdit *line = lineEdit()) {
            const bool sized = f && f->dataType() == engine::FieldType::String && f->size() > 0;
            const int length = sized ? f->size() : 32767;
            if (line->maxLength() != length)
                line->setMaxLength(length);
        }
        setCurrentIndex(findText(text, Qt::MatchExactly));
        if (isEditable() && currentText() != text)
            setEditText(text);
        m_showing = false;
    };
    m_binding.writeValue = [this](engine::Field &f) { f.setAsString(currentText()); };
    m_binding.showReadOnly = [this](bool on) {
        if (QLineEdit *line = lineEdit())
            line->setReadOnly(on);
    };
    connect(this, &QComboBox::activated, this, [this] {
        m_binding.userChanged();
        if (!guarded([this] { m_binding.updateRecord(); }))
            m_binding.reset();
    });
    connectLineEdit();
    m_binding.reset();
}

void DbComboBox::connectLineEdit()
{
    // An editable combo made later gets its line edit then.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (m_showing || !isEditable() || !lineEdit() || !lineEdit()->hasFocus())
            return;
        m_binding.userChanged();
    });
}

void DbComboBox::showPopup()
{
    if (!m_binding.edit())
        return;
    QComboBox::showPopup();
}

void DbComboBox::wheelEvent(QWheelEvent *event)
{
    if (!m_binding.edit()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
