#pragma once
#include "widgets/GradientPanel.h"

class QGridLayout;
class QLabel;

namespace engine {
class Table;
}

// The header fields of a mailbox row in two columns of bold captions and
// values (Date, From, To, Subject; Priority, Organization, Cc), as the mail
// window's preview and the message viewer show them. The grid has room below
// and beside for what a window adds.
class MailHeaderPanel : public GradientPanel
{
    Q_OBJECT

public:
    explicit MailHeaderPanel(QWidget *parent = nullptr);

    // The values of the current row of box; blank without a row (null, or
    // an inactive or empty view).
    void showRow(engine::Table *box);
    QGridLayout *grid() const { return m_grid; }
    // A bold caption, as the panel's own.
    QLabel *caption(const QString &text);

    QLabel *DateValue = nullptr, *FromValue = nullptr, *ToValue = nullptr, *SubjectValue = nullptr;
    QLabel *PriorityValue = nullptr, *OrganisationValue = nullptr, *CcValue = nullptr;

private:
    QGridLayout *m_grid = nullptr;
};
