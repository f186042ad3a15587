#pragma once
#include <QColor>
#include <QIcon>
#include <QStyledItemDelegate>

class QComboBox;

// The activity windows' image list, drawn at run time (16 by 16): pictures 0
// to 5 are the activity types Phone Call to Payment, 6 an open opportunity,
// 7 a sale, 8 a lost sale, 9 a payment or follow-up (SalesStageImageIndex
// gives a stage's picture).
namespace ActivityImages {

constexpr int Count = 10;

// A 16 by 16 picture: a white mark on a rounded square (or a disc) of the
// colour; the phone tree's pictures are drawn the same way.
QIcon markedPicture(const QColor &colour, const QString &mark, bool round = false);

// The picture of an index; a null icon outside 0..9.
QIcon picture(int index);

// Fills a type list (positions 0..5) and a stage list (positions 0..9)
// with their texts and pictures.
void fillTypes(QComboBox *types);
void fillStages(QComboBox *stages);

// The history's "Event Type" column: the type's picture before its text
// (the type is known by its history text, "Phone", "Mail", ...).
class TypeColumnDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

}
