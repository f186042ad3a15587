#include "widgets/DateBox.h"

#include "platform/DialogService.h"
#include "widgets/Logging.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {

// The parts of a display format that gives day, month and year in digits.
struct FormatParts {
    bool numeric = false;
    QString order;        // "dMy" in the format's order
    int yearDigits = 4;
    QString separators;   // those of the format, and the usual ones
};

FormatParts formatParts(const QString &format)
{
    FormatParts p;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n) == c)
            ++n;
        if (c == u'd' || c == u'M') {
            if (n > 2 || p.order.contains(c))
                return {};   // a day or month name, or a part twice
            p.order += c;
        } else if (c == u'y') {
            if ((n != 2 && n != 4) || p.order.contains(c))
                return {};
            p.order += c;
            p.yearDigits = int(n);
        } else if (c.isLetterOrNumber() || c == u'\'') {
            return {};   // a time, a name or quoted text: not a plain date
        } else if (!p.separators.contains(c)) {
            p.separators += c;
        }
        i += n;
    }
    p.numeric = p.order.size() == 3;
    for (const QChar s : QStringLiteral("/.-"))
        if (!p.separators.contains(s))
            p.separators += s;
    return p;
}

// The year nearest today that ends in these two digits, at most 20 years ahead.
int nearYear(int twoDigits)
{
    const int now = QDate::currentDate().year();
    int year = now - now % 100 + twoDigits;
    if (year > now + 20)
        year -= 100;
    else if (year <= now - 80)
        year += 100;
    return year;
}

// The part (0, 1, 2 in the format's order) of text at position pos.
int partAt(const QString &text, int pos, const QString &separators)
{
    int part = 0;
    for (int i = 0; i < std::min<int>(pos, int(text.size())); ++i)
        if (separators.contains(text.at(i)) && (i == 0 || !separators.contains(text.at(i - 1))))
            ++part;
    return std::min(part, 2);
}

// Where that part starts in text, and how long it is.
std::pair<int, int> partSpan(const QString &text, int part, const QString &separators)
{
    int start = 0;
    for (int k = 0; k < part; ++k) {
        while (start < text.size() && !separators.contains(text.at(start)))
            ++start;
        while (start < text.size() && separators.contains(text.at(start)))
            ++start;
    }
    int end = start;
    while (end < text.size() && !separators.contains(text.at(end)))
        ++end;
    return {start, end - start};
}

}

DateBox::DateBox(QWidget *parent) : QDateEdit(parent)
{
    setUp();
}

DateBox::DateBox(const QDate &date, QWidget *parent) : QDateEdit(date, parent)
{
    setUp();
}

void DateBox::setUp()
{
    // The box keeps the text as typed: the caret goes where the user puts
    // it, and nothing typed is read as a date before it is one (the date
    // edit would take the part under the caret as finished on every move).
    disconnect(lineEdit(), SIGNAL(cursorPositionChanged(int, int)), this,
               SLOT(_q_editorCursorPositionChanged(int, int)));
    // A click selects the part (day, month, year) under the mouse.
    lineEdit()->installEventFilter(this);
}

void DateBox::selectPart(int part)
{
    const auto [start, length] = partSpan(lineEdit()->text(), part, formatParts(displayFormat()).separators);
    lineEdit()->setSelection(start, length);
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && numericFormat()
        && !lineEdit()->hasSelectedText() && hasFocus())
        selectPart(partAt(lineEdit()->text(), lineEdit()->cursorPosition(),
                          formatParts(displayFormat()).separators));
    return QDateEdit::eventFilter(watched, event);
}

QString DateBox::machineDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // A year of two digits would leave a date of birth to guesswork.
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

DateBox::Typed DateBox::readTyped(const QString &text, const QString &format, QDate *date)
{
    return readTyped(text, format, date, nullptr);
}

DateBox::Typed DateBox::readTyped(const QString &text, const QString &format, QDate *date, int *yearDigits)
{
    const FormatParts p = formatParts(format);
    if (!p.numeric)
        return Typed::Refused;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Typed::Blank;
    QStringList groups(QString{});
    for (const QChar c : t) {
        if (c >= u'0' && c <= u'9')
            groups.last() += c;
        else if (p.separators.contains(c))
            groups.append(QString());
        else
            return Typed::Refused;
    }
    if (groups.size() > 3)
        return Typed::Refused;
    bool complete = groups.size() == 3;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups.at(i).size() > (p.order.at(i) == u'y' ? 4 : 2))
            return Typed::Refused;
        complete = complete && !groups.at(i).isEmpty();
    }
    if (!complete)
        return Typed::Partial;
    const QString yearText = groups.at(p.order.indexOf(u'y'));
    if (yearText.size() != 2 && yearText.size() != 4)
        return Typed::Partial;
    if (yearDigits)
        *yearDigits = int(yearText.size());
    const int year = yearText.size() == 2 ? nearYear(yearText.toInt()) : yearText.toInt();
    const QDate d(year, groups.at(p.order.indexOf(u'M')).toInt(), groups.at(p.order.indexOf(u'd')).toInt());
    if (!d.isValid())
        return Typed::Impossible;
    if (date)
        *date = d;
    return Typed::Date;
}

bool DateBox::startsAName(const QString &word) const
{
    const QLocale locale = this->locale();
    const auto starts = [&word](const QString &name) { return name.startsWith(word, Qt::CaseInsensitive); };
    for (int i = 1; i <= 12; ++i)
        for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat})
            if (starts(locale.monthName(i, type)) || starts(locale.standaloneMonthName(i, type)))
                return true;
    for (int i = 1; i <= 7; ++i)
        for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat})
            if (starts(locale.dayName(i, type)) || starts(locale.standaloneDayName(i, type)))
                return true;
    return false;
}

bool DateBox::numericFormat() const
{
    return formatParts(displayFormat()).numeric;
}

QValidator::State DateBox::validate(QString &input, int &pos) const
{
    if (!numericFormat()) {
        // A format with month or day names: every word typed must be the
        // start of one of those names (the date edit would let any word
        // stand in a box that shows no date).
        const QStringList words = input.split(QRegularExpression(QStringLiteral("[^\\p{L}]+")), Qt::SkipEmptyParts);
        for (const QString &word : words)
            if (!startsAName(word))
                return QValidator::Invalid;
        return QDateEdit::validate(input, pos);
    }
    QDate d;
    int yearDigits = 0;
    switch (readTyped(input, displayFormat(), &d, &yearDigits)) {
    case Typed::Blank:
        return mayBeBlank() ? QValidator::Acceptable : QValidator::Intermediate;
    case Typed::Date: {
        // A short year where the box shows four digits is taken on leaving,
        // not while the year is still being typed.
        const bool shortYear = yearDigits == 2 && formatParts(displayFormat()).yearDigits == 4;
        return d >= minimumDate() && d <= maximumDate() && !shortYear ? QValidator::Acceptable
                                                                       : QValidator::Intermediate;
    }
    case Typed::Partial:
    case Typed::Impossible:
        return QValidator::Intermediate;
    case Typed::Refused:
        break;
    }
    return QValidator::Invalid;
}

void DateBox::fixup(QString &input) const
{
    // Typed text is never made into another date.
    if (!numericFormat())
        QDateEdit::fixup(input);
}

QDateTime DateBox::dateTimeFromText(const QString &text) const
{
    if (!numericFormat())
        return QDateEdit::dateTimeFromText(text);
    QDate d;
    const Typed typed = readTyped(text, displayFormat(), &d);
    if (typed == Typed::Blank && mayBeBlank())
        return QDateTime(minimumDate(), dateTime().time());
    if (typed != Typed::Date)
        return dateTime();
    return QDateTime(d, dateTime().time());
}

bool DateBox::acceptTyped()
{
    if (!numericFormat())
        return true;
    const QString text = lineEdit()->text();
    if (text == textFromDateTime(dateTime()) || (mayBeBlank() && date() == minimumDate() && text.trimmed().isEmpty())) {
        stopTyping();
        return true;
    }
    QDate d;
    switch (readTyped(text, displayFormat(), &d)) {
    case Typed::Blank:
        stopTyping();
        if (mayBeBlank()) {
            setDate(minimumDate());
            return true;
        }
        // An emptied box that must hold a date keeps the one it had.
        setDate(date());
        return true;
    case Typed::Date:
        if (d >= minimumDate() && d <= maximumDate()) {
            stopTyping();
            setDate(d);
            setDate(d);   // shown in the box's format, also when it was the date already
            return true;
        }
        break;
    default:
        break;
    }
    refuse(text, false);
    return false;
}

void DateBox::startTyping()
{
    if (m_typing)
        return;
    m_beforeTyping = date();
    m_typing = true;
}

void DateBox::refuse(const QString &text, bool later)
{
    // The box shows its date again at once, as it was before the typing:
    // whatever happens next (the message, a click on Cancel, the window
    // closing) finds it so.
    const QDate before = m_typing ? m_beforeTyping : date();
    stopTyping();
    setDate(before);
    qCInfo(lcWidgets).noquote() << objectName() << "refused the typed date" << text;
    const QString message = QStringLiteral("'%1' is not a valid date").arg(text.trimmed());
    if (!later) {
        Dialogs::messageDlg(message, mtError, {mbOK});
        return;
    }
    // Once the focus has gone where the user sent it (a click on Cancel
    // closes the dialog first: then nothing is said).
    QTimer::singleShot(0, this, [box = QPointer<DateBox>(this), message] {
        if (box && box->isVisible() && box->window()->isActiveWindow())
            Dialogs::messageDlg(message, mtError, {mbOK});
    });
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    if (!numericFormat() || isReadOnly()) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Refused, the key goes no further (it would press the dialog's
        // default button with the date as it was).
        if (!acceptTyped()) {
            event->accept();
            return;
        }
    } else if (plain && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        startTyping();
        // Where the caret is, as typed; a character no date has is refused.
        const FormatParts p = formatParts(displayFormat());
        const QString text = lineEdit()->text();
        const int caret = lineEdit()->cursorPosition();
        const QChar c = event->text().at(0);
        if (!lineEdit()->hasSelectedText() && event->text().size() == 1) {
            const int part = partAt(text, caret, p.separators);
            if (c >= u'0' && c <= u'9'
                && partSpan(text, part, p.separators).second >= (p.order.at(part) == u'y' ? p.yearDigits : 2)) {
                // A digit typed into a part already full starts it afresh.
                selectPart(part);
            } else if (p.separators.contains(c) && caret < text.size() && p.separators.contains(text.at(caret))) {
                // The separator is there already: on to the next part.
                selectPart(std::min(part + 1, 2));
                event->accept();
                return;
            }
        }
        lineEdit()->insert(event->text());
        event->accept();
        return;
    } else if (plain
               && (key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Left || key == Qt::Key_Right
                   || key == Qt::Key_Home || key == Qt::Key_End)) {
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
            startTyping();
        QCoreApplication::sendEvent(lineEdit(), event);
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateBox::focusInEvent(QFocusEvent *event)
{
    QDateEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (numericFormat()
        && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason))
        lineEdit()->selectAll();
}

void DateBox::focusOutEvent(QFocusEvent *event)
{
    // The calendar opening, a message box or another window taking the
    // focus for a while is no leaving.
    const Qt::FocusReason reason = event->reason();
    if (numericFormat() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
        && !QApplication::activePopupWidget()) {
        const QString text = lineEdit()->text();
        QDate d;
        const Typed typed = readTyped(text, displayFormat(), &d);
        const bool unchanged = text == textFromDateTime(dateTime());
        if (!unchanged && typed == Typed::Date && d >= minimumDate() && d <= maximumDate())
            setDate(d);
        else if (!unchanged && typed == Typed::Blank)
            setDate(mayBeBlank() ? minimumDate() : date());
        else if (!unchanged)
            refuse(text, true);
        stopTyping();
    }
    QDateEdit::focusOutEvent(event);
}

void DateBox::stepBy(int steps)
{
    if (!numericFormat()) {
        QDateEdit::stepBy(steps);
        return;
    }
    // The part under the caret (day, month or year) steps; a date typed
    // before is taken first.
    const QString text = lineEdit()->text();
    const int at = lineEdit()->hasSelectedText() ? lineEdit()->selectionStart() : lineEdit()->cursorPosition();
    const FormatParts p = formatParts(displayFormat());
    const int part = partAt(text, at, p.separators);
    QDate from;
    if (readTyped(text, displayFormat(), &from) != Typed::Date || from < minimumDate() || from > maximumDate())
        from = date();
    const QChar which = p.order.at(part);
    QDate to = which == u'd' ? from.addDays(steps) : which == u'M' ? from.addMonths(steps) : from.addYears(steps);
    to = std::clamp(to, minimumDate(), maximumDate());
    setDate(to);
    // The stepped part stays selected for the next step.
    selectPart(part);
}

QAbstractSpinBox::StepEnabled DateBox::stepEnabled() const
{
    if (!numericFormat())
        return QDateEdit::stepEnabled();
    if (isReadOnly())
        return StepNone;
    StepEnabled on = StepNone;
    if (date() < maximumDate())
        on |= StepUpEnabled;
    if (date() > minimumDate())
        on |= StepDownEnabled;
    return on;
}

bool DateBox::focusNextPrevChild(bool next)
{
    return QWidget::focusNextPrevChild(next);
}
