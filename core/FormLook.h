#pragma once

class QWidget;

// Gives every gradient panel of a form (the form itself included, when it is
// one) the look of the global settings: GradientStartColor to
// GradientEndColor, and plain panels when ThemesDisabled. Forms call it when
// they are created.
void applyFormLook(QWidget *form);
