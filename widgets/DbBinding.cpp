/*
 * Stands between one control and one field: an event filter turns key presses and focus exits into
 * edit() and updateRecord(), while the source's signals lead to refresh(), which has the control's
 * hooks show the field. The state between the two directions is m_modified, set by modified() and
 * cleared by a finished write or by refresh(), so a refresh drops what the user has not yet
 * written. The static methods reach the bindings through one shared list, which the constructor
 * and destructor keep up to date.
 */
#include "widgets/DbBinding.h"

#include "engine/DataSource.h"
#include "engine/Dataset.h"
#include "engine/Field.h"
#include "platform/Guarded.h"
#include "platform/ScopedFlag.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QList>
#include <QTimer>
#include <QWidget>

namespace {

// The setting is kept as a dynamic property on the source itself, so all controls bound to that
// source share it and it goes away with the source.
const char autoEditProperty[] = "vantorellAutoEdit";

// Every binding alive, for the update-record step of a source or a window.
QList<DbBinding *> &allBindings()
{
    static QList<DbBinding *> bindings;
    return bindings;
}

}

DbBinding::DbBinding(QWidget *control) : m_control(control)
{
    allBindings().append(this);
    // Set before the control adds its own hooks, so a control can replace this test or set it to
    // null to let its keys through unchecked.
    isEditKey = &DbBinding::defaultEditKey;
    if (control)
        control->installEventFilter(this);
}

DbBinding::~DbBinding()
{
    allBindings().removeOne(this);
}

QWidget *DbBinding::control() const { return m_control; }

engine::DataSource *DbBinding::dataSource() const { return m_source; }

void DbBinding::setDataSource(engine::DataSource *source)
{
    if (source == m_source)
        return;
    m_source = source;
    connectSource();
    refresh();
}

void DbBinding::setDataField(const QString &name)
{
    if (name == m_fieldName)
        return;
    m_fieldName = name;
    refresh();
}

void DbBinding::connectSource()
{
    // By now m_source is already the new source, so the stored handles are the way to cut the old
    // one's signals.
    QObject::disconnect(m_dataConnection);
    QObject::disconnect(m_stateConnection);
    QObject::disconnect(m_goneConnection);
    if (!m_source)
        return;
    m_dataConnection = connect(m_source, &engine::DataSource::dataChanged, this, &DbBinding::onDataChanged);
    m_stateConnection = connect(m_source, &engine::DataSource::stateChanged, this, [this] {
        // While the dataset stays active only the look changes here, so a pending change survives
        // the step from Browse to Edit. Once it is closed there is no field left and the control
        // must go blank.
        const engine::Dataset *d = dataset();
        if (!d || !d->isActive())
            refresh();
        else
            refreshLook();
    });
    // A source deleted before its controls: show nothing.
    m_goneConnection = connect(m_source, &QObject::destroyed, this, [this] { refresh(); });
}

engine::Dataset *DbBinding::dataset() const
{
    // m_source is a QPointer and turns null when the source is deleted, so callers must expect
    // nullptr here.
    return m_source ? m_source->dataset() : nullptr;
}

engine::Field *DbBinding::field() const
{
    const engine::Dataset *d = dataset();
    if (!d || !d->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return d->findField(m_fieldName);
}

void DbBinding::setReadOnly(bool on)
{
    m_readOnly = on;
    refreshLook();
}

bool DbBinding::editing() const
{
    const engine::Dataset *d = dataset();
    return d && engine::isEditing(*d);
}

bool DbBinding::fieldWritable() const
{
    const engine::Field *f = field();
    return f && f->kind() == engine::FieldKind::Data && !f->isReadOnly()
        && f->dataType() != engine::FieldType::AutoInc && f->dataset().canModify();
}

// Foretells what edit() would answer without touching the dataset; the two must keep to the same
// conditions, or the control looks writable and then refuses keys.
bool DbBinding::effectiveReadOnly() const
{
    if (m_readOnly || !fieldWritable())
        return true;
    if (editing())
        return false;
    // dataset() cannot be null here, since fieldWritable() has just found a field in it.
    return !(dataset()->state() == engine::DatasetState::Browse && autoEdit(m_source));
}

bool DbBinding::edit()
{
    if (m_readOnly || !fieldWritable())
        return false;
    if (editing())
        return true;
    engine::Dataset *d = dataset();
    if (d->state() != engine::DatasetState::Browse || !autoEdit(m_source))
        return false;
    // edit() may fail (a record locked by another user): the user is told
    // and the key is refused.
    return guarded([d] { d->edit(); }) && editing();
}

void DbBinding::userChanged()
{
    if (editing()) {
        modified();
        return;
    }
    // Entering edit can signal a data change, and the refresh that follows would put the old value
    // over what the user just entered: with 12 stored and 123 pasted, the control would fall back
    // to 12. The flag makes onDataChanged() ignore such signals until edit() returns.
    ScopedFlag keepShown(m_keepShown);
    const bool ok = edit();
    keepShown.restore();
    if (ok)
        modified();
    else
        refresh();
}

void DbBinding::modified()
{
    m_modified = true;
}

void DbBinding::updateRecord()
{
    if (!m_modified)
        return;
    engine::Field *f = field();
    // With no field or no hook there is nowhere to store the change, so it is given up without an
    // error.
    if (!f || !writeValue) {
        m_modified = false;
        return;
    }
    if (!editing() && !edit()) {
        // The dataset left edit (or never could enter it): the change cannot
        // be kept.
        refresh();
        return;
    }
    ScopedFlag writing(m_writing);
    writeValue(*f);
    writing.restore();
    // An exception from writeValue skips this line, so it does not mark the change as done and a
    // later call can try again.
    m_modified = false;
}

void DbBinding::reset()
{
    refresh();
}

void DbBinding::refresh()
{
    // Cleared before the hooks run, so showValue already sees an unmodified binding; refreshed()
    // comes last, when value and look are both up to date.
    m_modified = false;
    if (showValue)
        showValue();
    refreshLook();
    Q_EMIT refreshed();
}

void DbBinding::refreshLook()
{
    if (showReadOnly)
        showReadOnly(effectiveReadOnly());
}

void DbBinding::onDataChanged(engine::Field *changed)
{
    if (m_keepShown)
        return;
    // A null field means the change is not tied to one field, so the value is read again. A change
    // to some other field falls through and leaves a pending change alone.
    if (!changed) {
        refresh();
        return;
    }
    // Our own write shows the field as stored (the same text, or the field's
    // own rendering of it); another writer's change replaces what is shown.
    if (changed == field())
        refresh();
}

void DbBinding::writeOnLeave()
{
    // Enter followed by leaving the control writes once, because the first write has cleared the
    // flag.
    if (!m_modified)
        return;
    if (!guarded([this] { updateRecord(); })) {
        // As on the desktop platform: the value is refused and the focus
        // comes back to the control.
        QPointer<QWidget> control = m_control;
        // Put off to the next turn of the event loop, because during FocusOut the focus is still
        // on its way to the other widget.
        QTimer::singleShot(0, control, [control] {
            if (control)
                control->setFocus(Qt::OtherFocusReason);
        });
    }
}

bool DbBinding::defaultEditKey(const QKeyEvent &event)
{
    // These shortcuts must be tested before the modifiers are, as Ctrl+V would otherwise be turned
    // away below.
    if (event.matches(QKeySequence::Paste) || event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Undo)
        || event.matches(QKeySequence::Redo) || event.matches(QKeySequence::DeleteEndOfWord)
        || event.matches(QKeySequence::DeleteStartOfWord) || event.matches(QKeySequence::DeleteEndOfLine)
        || event.matches(QKeySequence::DeleteCompleteLine))
        return true;
    if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete)
        return true;
    // Shift and the keypad flag do not stop a key from being typing: Shift+A and a keypad 5 pass,
    // Ctrl+C does not.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods != Qt::NoModifier)
        return false;
    const QString text = event.text();
    // Arrow keys carry no text and Tab carries a control character, so neither counts as an edit.
    return !text.isEmpty() && text.at(0).isPrint();
}

bool DbBinding::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape is consumed only while a change is pending; pressed again it goes on, for example
        // to close a dialog.
        if (key->key() == Qt::Key_Escape && m_modified) {
            reset();
            return true;
        }
        if (writeOnEnter && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            writeOnLeave();
            // The key still goes on to the control, whether or not the write succeeded.
            return false;
        }
        // edit() runs before the control sees the key, so any refresh it causes is over when the
        // character is inserted.
        if (isEditKey && isEditKey(*key) && !edit())
            return true;   // refused: the dataset cannot be edited
        return false;
    }
    case QEvent::FocusOut: {
        // Leaving the control, not the window: a message box or a pop-up
        // taking the focus for a while is no exit (as on the platform).
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            writeOnLeave();
        return false;
    }
    default:
        return false;
    }
}

bool DbBinding::autoEdit(const engine::DataSource *source)
{
    if (!source)
        return true;
    const QVariant v = source->property(autoEditProperty);
    // A source on which the property was never set yields an invalid variant, which counts as on.
    return !v.isValid() || v.toBool();
}

void DbBinding::setAutoEdit(engine::DataSource *source, bool on)
{
    if (!source)
        return;
    source->setProperty(autoEditProperty, on);
    // The read-only look depends on this setting, so the controls of the source are brought up to
    // date here.
    for (DbBinding *b : allBindings())
        if (b->m_source == source)
            b->refreshLook();
}

void DbBinding::updateRecord(engine::DataSource *source)
{
    const QList<DbBinding *> bindings = allBindings();
    // An exception ends the loop: values written before it stay in their fields, and the bindings
    // after it keep their changes pending.
    for (DbBinding *b : bindings)
        if (source && b->m_source == source && allBindings().contains(b))
            b->updateRecord();
}

void DbBinding::updateRecords(const QWidget *window)
{
    // Loops over a copy, because a write can run code that creates or destroys bindings; the live
    // list is asked about each one before it is used.
    const QList<DbBinding *> bindings = allBindings();
    for (DbBinding *b : bindings) {
        if (!window || !allBindings().contains(b) || !b->m_control)
            continue;
        // isAncestorOf() is false for the widget itself, hence the separate comparison.
        if (b->m_control == window || window->isAncestorOf(b->m_control))
            b->updateRecord();
    }
}
