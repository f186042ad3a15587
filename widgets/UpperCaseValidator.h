#pragma once
#include <QValidator>

// Turns what is typed into upper case as it is typed (an edit box whose
// field is kept in capitals).
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
    void fixup(QString &input) const override { input = input.toUpper(); }
};
