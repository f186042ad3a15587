/*
 * Shows the field through the binding's hooks and takes the user's clicks in nextCheckState(),
 * which asks for edit, toggles and writes in one go.
 */
#include "widgets/DbCheckBox.h"

#include "engine/Field.h"
#include "platform/Guarded.h"

DbCheckBox::DbCheckBox(QWidget *parent) : DbCheckBox(QString(), parent) {}

DbCheckBox::DbCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent), m_binding(this)
{
    // Space toggles through nextCheckState(), which asks the binding first.
    m_binding.isEditKey = nullptr;
    // setChecked() does not pass through nextCheckState(), so showing a value never counts as a
    // user's change.
    m_binding.showValue = [this] {
        const engine::Field *f = m_binding.field();
        if (!f)
            setChecked(false);
        else if (f->dataType() == engine::FieldType::Boolean)
            setChecked(f->asBoolean());
        else
            setChecked(f->asString().compare(m_valueChecked, Qt::CaseInsensitive) == 0);
    };
    m_binding.writeValue = [this](engine::Field &f) {
        if (f.dataType() == engine::FieldType::Boolean)
            f.setAsBoolean(isChecked());
        else
            f.setAsString(isChecked() ? m_valueChecked : m_valueUnchecked);
    };
    m_binding.reset();
}

void DbCheckBox::setValueChecked(const QString &value)
{
    m_valueChecked = value;
    // The tick depends on this text, so it is worked out again: with "Y" set, a field holding "y"
    // becomes ticked and "N" does not.
    m_binding.reset();
}

void DbCheckBox::setValueUnchecked(const QString &value)
{
    m_valueUnchecked = value;
    m_binding.reset();
}

void DbCheckBox::nextCheckState()
{
    // Asked before the toggle, so a refused click never flips the box.
    if (!m_binding.edit())
        return;
    QCheckBox::nextCheckState();
    m_binding.modified();
    if (!guarded([this] { m_binding.updateRecord(); }))
        m_binding.reset();
}
