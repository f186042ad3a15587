#pragma once
#include <QDateEdit>

// A date box that Tab and Shift+Tab leave, as the platform's date picker:
// the arrows move between day, month and year (QDateEdit would walk its
// sections with Tab first, so Tab seems to stick in the box).
class TabLeavingDateEdit : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};
