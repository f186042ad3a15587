#pragma once
#include "widgets/DbBoundCombo.h"

// A combo box bound to a text field (the platform's DBComboBox): the field
// holds the text of the item. Editable (a drop-down with a typed text) or
// pick-only (a drop-down list, which shows no item when the field's text is
// none of its items). A pick from the list is written at once; a typed text
// when the control loses focus, on Enter or in the update-record step. A
// typed text is limited to the field's size.
class DbComboBox : public DbBoundCombo
{
    Q_OBJECT

public:
    explicit DbComboBox(QWidget *parent = nullptr);

private:
    void connectLineEdit();
};
