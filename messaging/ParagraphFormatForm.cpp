// The paragraph dialog.
#include "messaging/ParagraphFormatForm.h"

#include "core/FormLook.h"
#include "platform/DialogService.h"
#include "widgets/GradientPanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace {

// The explicit range matters: a QSpinBox otherwise stops at 0 and 99 and would silently clamp the
// values LoadParagraphFrom sets. The step affects the arrows, not what can be typed.
QSpinBox *spin(QWidget *parent, const char *name, int minimum, int step = 1)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(minimum, std::numeric_limits<int>::max());
    s->setSingleStep(step);
    return s;
}

}

// Builds the controls first, since FormCreate works on SpacingBox, and fixes the size last, when
// the layout is complete and the form's look is applied. The values come later, through
// LoadParagraphFrom.
TParagraphFormatForm::TParagraphFormatForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ParagraphFormatForm"));
    setWindowTitle(QStringLiteral("Paragraph"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *back = new GradientPanel(this);
    back->setObjectName(QStringLiteral("JvGradient1"));
    outer->addWidget(back);
    auto *grid = new QGridLayout(back);
    grid->setContentsMargins(8, 6, 8, 8);

    auto *indentation = new QGroupBox(QStringLiteral(" Indentation "), back);
    indentation->setToolTip(QStringLiteral("Paragraph indentation"));
    auto *indentForm = new QFormLayout(indentation);
    // Indents may be negative, as in a hanging first line of -18 points, so their boxes have no
    // lower bound of 0 like the spacing boxes.
    const int noLimit = std::numeric_limits<int>::min();
    LeftIndent = spin(indentation, "LeftIndent", noLimit);
    RightIndent = spin(indentation, "RightIndent", noLimit);
    FirstIndent = spin(indentation, "FirstIndent", noLimit);
    indentForm->addRow(QStringLiteral("&Left: "), LeftIndent);
    indentForm->addRow(QStringLiteral("&Right: "), RightIndent);
    indentForm->addRow(QStringLiteral("&First line: "), FirstIndent);

    auto *alignmentBox = new QGroupBox(QStringLiteral(" Alignment "), back);
    alignmentBox->setObjectName(QStringLiteral("Alignment"));
    alignmentBox->setToolTip(QStringLiteral("Paragraph alignment"));
    auto *alignmentLayout = new QVBoxLayout(alignmentBox);
    alignmentLayout->setSpacing(0);
    Alignment = new QButtonGroup(this);
    const char *const captions[] = {"Left", "Right", "Center", "Justify"};
    // The button ids are the alignment codes exchanged with RichParagraph: 0 Left, 1 Right, 2
    // Center, 3 Justify. Reordering the captions would change the stored alignment.
    for (int code = 0; code < 4; ++code) {
        auto *b = new QRadioButton(QLatin1String(captions[code]), alignmentBox);
        alignmentLayout->addWidget(b);
        Alignment->addButton(b, code);
    }

    SpacingBox = new QGroupBox(QStringLiteral(" Spacing "), back);
    SpacingBox->setObjectName(QStringLiteral("SpacingBox"));
    SpacingBox->setToolTip(QStringLiteral("Paragraph spacing"));
    auto *spacingForm = new QFormLayout(SpacingBox);
    SpaceBefore = spin(SpacingBox, "SpaceBefore", 0);
    SpaceAfter = spin(SpacingBox, "SpaceAfter", 0);
    LineSpacing = spin(SpacingBox, "LineSpacing", 0, 5);
    spacingForm->addRow(QStringLiteral("Space &before: "), SpaceBefore);
    spacingForm->addRow(QStringLiteral("Space &after: "), SpaceAfter);
    spacingForm->addRow(QStringLiteral("Li&ne spacing: "), LineSpacing);

    auto *buttons = new QDialogButtonBox(back);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    grid->addWidget(indentation, 0, 0);
    grid->addWidget(alignmentBox, 0, 1);
    grid->addWidget(SpacingBox, 1, 0);
    grid->addWidget(buttons, 1, 1, Qt::AlignBottom);
    FormCreate();
    // The measure the dialog was drawn at, or as large as its captions
    // need in the screen's font, so that none is cut off.
    setFixedSize(sizeHint().expandedTo(QSize(393, 216)));
}

// Below version 2 the spacing group is disabled, but its boxes still hold the loaded values, and
// ApplyParagraphTo reads them all the same.
void TParagraphFormatForm::FormCreate()
{
    applyFormLook(this);
    SpacingBox->setEnabled(RichEditAdapter::version() >= 2);
}

// Fills the controls from a paragraph. The spacing boxes start at 0, so a negative spacing would
// be shown as 0.
void TParagraphFormatForm::LoadParagraphFrom(const RichParagraph &p)
{
    LeftIndent->setValue(p.leftIndent);
    RightIndent->setValue(p.rightIndent);
    FirstIndent->setValue(p.firstIndent);
    // A code without a button checks nothing; checkedId() then stays -1 and ApplyParagraphTo
    // leaves the alignment alone.
    if (QAbstractButton *b = Alignment->button(p.alignment))
        b->setChecked(true);
    SpaceBefore->setValue(p.spaceBefore);
    SpaceAfter->setValue(p.spaceAfter);
    // Under rule 0 the box shows 0 whatever measure the paragraph carries.
    LineSpacing->setValue(p.lineSpacingRule == 0 ? 0 : p.lineSpacing);
}

// Writes only the fields the dialog shows, so the caller passes in a paragraph whose other fields,
// such as the tabs, are already filled.
void TParagraphFormatForm::ApplyParagraphTo(RichParagraph &p) const
{
    p.leftIndent = LeftIndent->value();
    p.rightIndent = RightIndent->value();
    p.firstIndent = FirstIndent->value();
    // A paragraph whose alignment shows no button keeps it.
    if (Alignment->checkedId() >= 0)
        p.alignment = Alignment->checkedId();
    p.spaceBefore = SpaceBefore->value();
    p.spaceAfter = SpaceAfter->value();
    // The counterpart of the load: 0 in the box is stored as rule 0, a positive measure as rule 3.
    // Typing 15 gives rule 3 with a line spacing of 15.
    p.lineSpacingRule = LineSpacing->value() <= 0 ? 0 : 3;
    p.lineSpacing = LineSpacing->value();
}

// Loads the dialog from the editor, shows it modally and writes back after OK. On any other result
// it returns before the editor is touched.
bool EditParagraphFormat(RichEditAdapter &editor)
{
    TParagraphFormatForm form(QApplication::activeWindow());
    form.LoadParagraphFrom(editor.paragraph());
    if (Dialogs::showModal(form) != mrOk)
        return false;
    // Read again rather than built anew, so the fields the dialog does not show keep the editor's
    // own values.
    RichParagraph p = editor.paragraph();
    form.ApplyParagraphTo(p);
    // The flags name just the three groups edited here; tab stops have their own dialog and are
    // not among them.
    editor.setParagraph(p, RichEditAdapter::Indents | RichEditAdapter::Alignment | RichEditAdapter::Spacing);
    return true;
}
