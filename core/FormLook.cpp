/*
 * Pushes the global gradient colours and the themes switch into a form and into every gradient
 * panel below it, at any depth; a null form is ignored.
 */
#include "core/FormLook.h"

#include "core/TolvaVars.h"
#include "widgets/GradientPanel.h"

namespace {

void applyTo(GradientPanel *panel)
{
    panel->setColors(TolvaVars::GradientStartColor, TolvaVars::GradientEndColor);
    panel->setGradientVisible(!TolvaVars::ThemesDisabled);
}

}

void applyFormLook(QWidget *form)
{
    if (!form)
        return;
    if (auto *self = qobject_cast<GradientPanel *>(form))
        applyTo(self);
    const QList<GradientPanel *> panels = form->findChildren<GradientPanel *>();
    for (GradientPanel *panel : panels)
        applyTo(panel);
}
