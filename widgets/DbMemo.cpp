#include "widgets/DbMemo.h"

#include "engine/Field.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTextCursor>

#include <algorithm>

DbMemo::DbMemo(QWidget *parent) : QPlainTextEdit(parent), m_binding(this)
{
    m_binding.writeOnEnter = false;
    // Tab leaves the memo for the next control, as in the appointment and
    // task editors' notes; the text takes no tab characters.
    setTabChangesFocus(true);
    m_binding.isEditKey = [this](const QKeyEvent &key) {
        if (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
            return DbBinding::defaultEditKey(key);
        return DbBinding::defaultEditKey(key) || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter
            || (key.key() == Qt::Key_Tab && !tabChangesFocus());
    };
    m_binding.showValue = [this] {
        const engine::Field *f = m_binding.field();
        const QString shown = f ? f->displayText() : QString();
        if (shown == toPlainText())
            return;   // keeps the cursor and the selection
        const QScopedValueRollback<bool> showing(m_showing, true);
        setPlainText(shown);
    };
    m_binding.writeValue = [this](engine::Field &f) {
        QString text = toPlainText();
        if (f.dataType() == engine::FieldType::String && f.size() > 0)
            text.truncate(f.size());
        f.setAsString(text);
    };
    m_binding.showReadOnly = [this](bool on) { setReadOnly(on); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (m_showing)
            return;
        keepWithinSize();
        m_binding.userChanged();
    });
    m_binding.reset();
}

void DbMemo::keepWithinSize()
{
    // Bound to a String field, the memo takes no more characters than the
    // field holds, as a one-line box does: what was typed or pasted beyond
    // that (just before the cursor) is dropped.
    const engine::Field *f = m_binding.field();
    if (!f || f->dataType() != engine::FieldType::String || f->size() <= 0)
        return;
    const qsizetype excess = toPlainText().size() - f->size();
    if (excess <= 0)
        return;
    const QScopedValueRollback<bool> showing(m_showing, true);
    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    cursor.setPosition(std::max(0, end - int(excess)));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
}
