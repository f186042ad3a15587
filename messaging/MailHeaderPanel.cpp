/*
 * Builds a four-row grid of captions and value labels once, in the constructor, and afterwards
 * only replaces the value texts. showRow reads them by field name from the table's current row and
 * keeps no link to the table, so the caller must call it again after moving to another row.
 */
#include "messaging/MailHeaderPanel.h"

#include "engine/Field.h"
#include "engine/Table.h"

#include <QGridLayout>
#include <QLabel>

MailHeaderPanel::MailHeaderPanel(QWidget *parent) : GradientPanel(parent)
{
    setObjectName(QStringLiteral("JvGradient2"));
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(6, 3, 6, 3);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(1);
    // Plain text format keeps angle brackets in a sender or subject from being rendered as markup.
    // The Ignored width lets a long value be clipped instead of widening the panel.
    const auto value = [&](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return l;
    };
    DateValue = value("DateValue");
    FromValue = value("FromValue");
    ToValue = value("ToValue");
    SubjectValue = value("SubjectValue");
    PriorityValue = value("PriorityValue");
    OrganisationValue = value("OrganisationValue");
    CcValue = value("CcValue");
    const char *leftCaptions[] = {"Date:", "From:", "To:", "Subject:"};
    QLabel *leftValues[] = {DateValue, FromValue, ToValue, SubjectValue};
    for (int r = 0; r < 4; ++r) {
        m_grid->addWidget(caption(QString::fromLatin1(leftCaptions[r])), r, 0);
        m_grid->addWidget(leftValues[r], r, 1);
    }
    const char *rightCaptions[] = {"Priority:", "Organization:", "Cc:"};
    QLabel *rightValues[] = {PriorityValue, OrganisationValue, CcValue};
    for (int r = 0; r < 3; ++r) {
        m_grid->addWidget(caption(QString::fromLatin1(rightCaptions[r])), r, 2);
        m_grid->addWidget(rightValues[r], r, 3);
    }
    // The value columns share the width left by the captions 3 to 2: of 500 pixels, about 300 go
    // to the left one.
    m_grid->setColumnStretch(1, 3);
    m_grid->setColumnStretch(3, 2);
}

QLabel *MailHeaderPanel::caption(const QString &text)
{
    auto *l = new QLabel(text, this);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

void MailHeaderPanel::showRow(engine::Table *box)
{
    // The order of the tests matters: a null table is never dereferenced. Without a row the labels
    // are set to empty strings, which clears the previous message.
    const bool row = box && box->isActive() && !box->isEmpty();
    const auto text = [&](const char *name) {
        return row ? box->fieldByName(QString::fromLatin1(name)).displayText() : QString();
    };
    DateValue->setText(text("Received"));
    FromValue->setText(text("From"));
    ToValue->setText(text("To"));
    SubjectValue->setText(text("Subject"));
    PriorityValue->setText(text("Priority"));
    OrganisationValue->setText(text("Organisation"));
    CcValue->setText(text("CC"));
}
