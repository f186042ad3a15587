#pragma once
#include <QDateEdit>

// The program's date box, shared by every window that asks for a date: a
// date typed, stepped with the arrow keys or picked from its calendar.
//
// A date is kept only as typed. The box takes the typed text as it stands
// (digits and the format's separators, day, month and year in the order of
// the display format; a two-digit year is taken in the century that puts it
// nearest today); it never turns an impossible date into another one. An
// impossible date ("31/02/2026", a day or month left out) is refused when the
// user leaves the box or presses Return: the box shows its date as it was
// and says so once ("'31/02/2026' is not a valid date"). The refusal stops
// nothing: the focus goes where the user sent it, and Cancel, Close and the
// frame work as ever. Windows whose Save takes the box's date call
// acceptTyped() first, so that a date still being typed is never stored as
// another.
//
// Tab and Shift+Tab leave the box (the arrows move in it); a box entered by
// the keyboard has its whole text selected, so that a typed date replaces it.
// A click selects the part (day, month or year) under the mouse, a digit
// typed into a part already full starts it afresh, a separator typed before
// one goes on to the next part, and Up and Down step the part under the
// caret.
class DateBox : public QDateEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);
    explicit DateBox(const QDate &date, QWidget *parent = nullptr);

    // The machine's short date format, its year in four digits.
    static QString machineDateFormat();

    // What a text typed in a display format is.
    enum class Typed {
        Blank,        // nothing but blanks
        Date,         // a date (see typedDate)
        Partial,      // on the way to a date
        Impossible,   // day, month and year that make no date
        Refused,      // a character or a part no date of this format has
    };
    // Reads text typed in a numeric display format (day, month and year in
    // digits); date receives the date when the text is one. A two-digit year
    // stands for the year nearest today ending in those digits, at most 20
    // years ahead.
    static Typed readTyped(const QString &text, const QString &format, QDate *date = nullptr);

    // Takes what is typed: a date becomes the box's date (true); an
    // impossible one is refused as above (false), the box showing its date
    // as it was. Nothing typed since the box showed its date: true.
    bool acceptTyped();

    void stepBy(int steps) override;

protected:
    // A box that may stand empty (the blank text of a data-aware box).
    virtual bool mayBeBlank() const { return false; }

    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static Typed readTyped(const QString &text, const QString &format, QDate *date, int *yearDigits);
    void setUp();
    void selectPart(int part);
    bool numericFormat() const;
    // Whether word starts a month's or a day's name in the box's language.
    bool startsAName(const QString &word) const;
    void refuse(const QString &text, bool later);
    // Typing started: the date the box had then, which a refusal brings
    // back (the parts typed one by one may pass through other dates).
    void startTyping();
    void stopTyping() { m_typing = false; }

    QDate m_beforeTyping;
    bool m_typing = false;
};
