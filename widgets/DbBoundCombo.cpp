/*
 * Sends keys, the opening of the list and wheel turns through the binding's edit() before the
 * combo acts on them, while a pick, known only afterwards, goes through userChanged().
 */
#include "widgets/DbBoundCombo.h"

#include "platform/Guarded.h"

#include <QKeyEvent>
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

DbBoundCombo::DbBoundCombo(QWidget *parent) : QComboBox(parent), m_binding(this)
{
    m_binding.isEditKey = [](const QKeyEvent &key) { return DbBinding::defaultEditKey(key) || changesSelection(key); };
    connect(this, &QComboBox::activated, this, [this] {
        // A refused pick leaves nothing pending, so updateRecord() then does nothing; a failed
        // write shows the field's value again.
        m_binding.userChanged();
        if (!guarded([this] { m_binding.updateRecord(); }))
            m_binding.reset();
    });
}

void DbBoundCombo::showPopup()
{
    if (!m_binding.edit())
        return;
    QComboBox::showPopup();
}

void DbBoundCombo::wheelEvent(QWheelEvent *event)
{
    if (!m_binding.edit()) {
        // Ignored, the turn can scroll a parent widget instead.
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}
