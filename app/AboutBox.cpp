/*
 * Builds a fixed-size about box with a product panel on the left and the title, version, year,
 * maker link and OK button on the right. The constructor creates all the widgets, wires the button
 * and the link to their handlers, and calls FormCreate last to colour the right-hand panel from
 * the program's shared look settings. The left panel keeps the colours given to it in the
 * constructor. MakerUrl supplies the address both for the link's text and for the handler that
 * opens it.
 */
#include "app/AboutBox.h"

#include "app/ProductEmblem.h"
#include "core/TolvaVars.h"
#include "platform/Guarded.h"
#include "widgets/GradientPanel.h"
#include "widgets/WinColor.h"

#include <QDate>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The size is in pixels, not points, so the text keeps its proportion to the fixed 468 by 323
// window. The colour goes into the label's own palette and leaves its parent's untouched.
QLabel *label(const QString &text, QWidget *parent, const QColor &color, int pixelSize, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

}

TAboutBox::TAboutBox(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Vantorell CRM"));
    setFixedSize(468, 323);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The info-tip background.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    setPalette(pal);

    // Left: the product on a fixed gradient, in a lowered frame.
    auto *leftFrame = new QFrame(this);
    leftFrame->setFixedWidth(141);
    leftFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    leftFrame->setLineWidth(1);
    LeftPanel = new GradientPanel(leftFrame);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    LeftPanel->setColors(WinColor::toQColor(0x4F0000), WinColor::toQColor(0xCA0211));
    ProgramIcon = new QLabel(LeftPanel);
    ProgramIcon->setPixmap(productEmblem(56));
    ProgramIcon->setAlignment(Qt::AlignCenter);
    ProductName = label(QStringLiteral("Vantorell"), LeftPanel, Qt::white, 24, true);
    ProductName->setAlignment(Qt::AlignCenter);
    Purpose = label(QStringLiteral("Customer\nRelations\nManagement"), LeftPanel, Qt::white, 13);
    Purpose->setAlignment(Qt::AlignCenter);
    auto *leftColumn = new QVBoxLayout(LeftPanel);
    leftColumn->addStretch();
    leftColumn->addWidget(ProgramIcon);
    leftColumn->addWidget(ProductName);
    leftColumn->addSpacing(8);
    leftColumn->addWidget(Purpose);
    leftColumn->addStretch(2);
    auto *frameLayout = new QVBoxLayout(leftFrame);
    // One pixel on each side keeps the gradient clear of the sunken border.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->addWidget(LeftPanel);

    // Right: title, version, year and maker, OK.
    JvGradient2 = new GradientPanel(this);
    JvGradient2->setObjectName(QStringLiteral("JvGradient2"));
    const QColor ink(0x10, 0x20, 0x50);
    Title = label(QStringLiteral("Vantorell CRM"), JvGradient2, ink, 22, true);
    Version = label(QStringLiteral("Version 1.0.6.318"), JvGradient2, ink, 13);
    // The year is taken from the system clock when the box is built, so it moves on without a
    // change here.
    Copyright = label(QStringLiteral("\u00A9 %1").arg(QDate::currentDate().year()), JvGradient2, ink, 12);
    JvLinkLabel1 = label(QStringLiteral("<a href=\"%1\">Vantorell Software</a>").arg(MakerUrl().toString()),
                         JvGradient2, ink, 12);
    JvLinkLabel1->setObjectName(QStringLiteral("JvLinkLabel1"));
    JvLinkLabel1->setTextFormat(Qt::RichText);
    // With the keyboard flag the link can also be reached and opened without a mouse.
    JvLinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while this is off; if it were on, the label would open the
    // link itself and JvLinkLabel1LinkClick would not run.
    JvLinkLabel1->setOpenExternalLinks(false);
    OKButton = new QPushButton(QStringLiteral("OK"), JvGradient2);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);

    // This row and the next have no parent until addLayout hands them to the right column, which
    // then owns them.
    auto *makerRow = new QHBoxLayout;
    makerRow->addWidget(Copyright);
    makerRow->addWidget(JvLinkLabel1);
    makerRow->addStretch();
    auto *okRow = new QHBoxLayout;
    okRow->addStretch();
    okRow->addWidget(OKButton);
    auto *rightColumn = new QVBoxLayout(JvGradient2);
    rightColumn->setContentsMargins(18, 24, 14, 14);
    rightColumn->addWidget(Title);
    rightColumn->addWidget(Version);
    rightColumn->addStretch();
    rightColumn->addLayout(makerRow);
    rightColumn->addSpacing(12);
    rightColumn->addLayout(okRow);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(leftFrame);
    layout->addWidget(JvGradient2, 1);

    connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(JvLinkLabel1, &QLabel::linkActivated, this, guard([this] { JvLinkLabel1LinkClick(); }));
    // Has to come after JvGradient2 exists, because FormCreate uses it without a check.
    FormCreate();
}

// Each widget has the dialog as its direct or indirect parent, so Qt deletes them and nothing is
// left to free here.
TAboutBox::~TAboutBox() = default;

QUrl TAboutBox::MakerUrl()
{
    return QUrl(QStringLiteral("https://www.vantorell.example/"));
}

void TAboutBox::FormCreate()
{
    // Only the right-hand gradient follows the form's look.
    JvGradient2->setColors(TolvaVars::GradientStartColor, TolvaVars::GradientEndColor);
    JvGradient2->setGradientVisible(!TolvaVars::ThemesDisabled);
}

void TAboutBox::JvLinkLabel1LinkClick()
{
    // The address comes from MakerUrl again, not from the activated link, so the two cannot drift
    // apart.
    QDesktopServices::openUrl(MakerUrl());
}
