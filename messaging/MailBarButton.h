#pragma once
#include <QBoxLayout>
#include <QString>
#include <QToolButton>

// A button of a mail window's top bar: flat, its caption as text, taking no
// focus (keys reach it from anywhere in the window), added to the bar's row.
inline QToolButton *mailBarButton(QWidget *bar, QBoxLayout *row, const char *name, const QString &caption,
                                  const QString &hint, int width = 45)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(width);
    b->setMinimumHeight(32);
    row->addWidget(b);
    return b;
}
