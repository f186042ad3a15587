#pragma once
#include "widgets/RichEditAdapter.h"

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QSpinBox;

// The paragraph dialog ("Paragraph"): indents, alignment and spacing in
// whole points.
class TParagraphFormatForm : public QDialog
{
    Q_OBJECT

public:
    explicit TParagraphFormatForm(QWidget *parent = nullptr);

    void LoadParagraphFrom(const RichParagraph &paragraph);
    void ApplyParagraphTo(RichParagraph &paragraph) const;

    QSpinBox *LeftIndent = nullptr, *RightIndent = nullptr, *FirstIndent = nullptr;
    // Left, Right, Center and Justify: a justified paragraph stays so.
    QButtonGroup *Alignment = nullptr;
    QGroupBox *SpacingBox = nullptr;
    QSpinBox *SpaceBefore = nullptr, *SpaceAfter = nullptr, *LineSpacing = nullptr;

private:
    void FormCreate();
};

// The paragraph dialog on the paragraphs of the selection: true when it
// ended with OK (indents, alignment and spacing are then written, as one
// undo step).
bool EditParagraphFormat(RichEditAdapter &editor);
