/*
 * Joins the date box to its field through callbacks given to the binding: showValue brings the
 * field's date into the box, writeValue stores the box's date, and dateChanged reports the user's
 * changes in between. m_showing separates the two directions, since setDate() emits dateChanged
 * whoever calls it. "No date" is held as the box's minimum date, so isBlank() is tested before
 * storing, stepping or clearing. Clearing and stepping ask m_binding.edit() first and change
 * nothing if it refuses.
 */
#include "widgets/DbDateEdit.h"

#include "engine/Field.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>

namespace {

// The date that stands for "no date": the box shows its special (blank) text.
const QDate blankDate(1752, 9, 14);

bool stepsDate(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

}

DbDateEdit::DbDateEdit(QWidget *parent) : DateBox(parent), m_binding(this)
{
    setCalendarPopup(true);
    // A blank box's calendar opens at today, not at the date standing for
    // "no date".
    if (QCalendarWidget *calendar = calendarWidget())
        calendar->window()->installEventFilter(this);
    setMinimumDate(blankDate);
    // A space, because Qt takes an empty special text as none and would show the minimum date
    // itself.
    setSpecialValueText(QStringLiteral(" "));
    m_binding.isEditKey = [](const QKeyEvent &key) { return DbBinding::defaultEditKey(key) || stepsDate(key); };
    m_binding.showValue = [this] {
        const engine::Field *f = m_binding.field();
        showDate(f && !f->isNull() ? f->asDate() : QDate());
    };
    m_binding.writeValue = [this](engine::Field &f) {
        // Written while the user is still in the box (Save): what is typed
        // is taken first, or refused.
        if (hasFocus())
            acceptTyped();
        if (isBlank()) {
            f.clear();
        } else if (f.dataType() == engine::FieldType::DateTime) {
            // The time of day is kept: 5 March 14:30 changed to 7 March is stored as 7 March
            // 14:30, and a null field gets midnight.
            const QTime time = f.isNull() ? QTime(0, 0) : f.asDateTime().time();
            f.setAsDateTime(QDateTime(date(), time));
        } else {
            f.setAsDate(date());
        }
    };
    m_binding.showReadOnly = [this](bool on) { setReadOnly(on); };
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_showing)
            m_binding.userChanged();
    });
    m_binding.reset();
}

void DbDateEdit::showDate(const QDate &date)
{
    const QScopedValueRollback<bool> showing(m_showing, true);
    // An invalid date, or one on or before blankDate, shows as blank.
    setDate(date.isValid() && date > blankDate ? date : blankDate);
}

void DbDateEdit::clearDate()
{
    if (isBlank() || !m_binding.edit())
        return;
    // m_showing is false here, so this counts as the user's change.
    setDate(blankDate);
}

void DbDateEdit::stepBy(int steps)
{
    if (!m_binding.edit())
        return;
    // Stepping from a blank box starts at today.
    if (isBlank()) {
        setDate(QDate::currentDate());
        return;
    }
    DateBox::stepBy(steps);
}

void DbDateEdit::keyPressEvent(QKeyEvent *event)
{
    const bool wholeSelected = lineEdit() && lineEdit()->selectedText() == lineEdit()->text();
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && wholeSelected && !isReadOnly()) {
        clearDate();
        return;
    }
    DateBox::keyPressEvent(event);
}

bool DbDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && isBlank()) {
        if (QCalendarWidget *calendar = calendarWidget(); calendar && watched == calendar->window()) {
            const QDate today = QDate::currentDate();
            // Turns the calendar's page and leaves the box's date blank.
            calendar->setCurrentPage(today.year(), today.month());
        }
    }
    return DateBox::eventFilter(watched, event);
}
