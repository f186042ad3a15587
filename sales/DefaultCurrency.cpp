/*
 * Lets the user choose whether the home or the reference currency is the working one. The
 * constructor builds the widgets and then fills the two choices from the TolvaVars globals. OK
 * puts the choice into the global and into "Tolva.Ini", while Cancel closes the dialog with both
 * untouched.
 */
#include "sales/DefaultCurrency.h"

#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/GradientPanel.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

TDefaultCurrency::TDefaultCurrency(QWidget *owner) : QDialog(owner)
{
    // Must come first, as FormCreate sets texts on the radio buttons made here.
    build();
    FormCreate();
}

TDefaultCurrency::~TDefaultCurrency() = default;

void TDefaultCurrency::build()
{
    setObjectName(QStringLiteral("DefaultCurrency"));
    setWindowTitle(QStringLiteral("Set Working Currency"));

    TopPanel = new GradientPanel(this);
    // The confirm button: its picture and its caption; Return presses it.
    OKButton = new QPushButton(QStringLiteral("&OK"), TopPanel);
    OKButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    OKButton->setToolTip(QStringLiteral(" Make the change"));
    OKButton->setAccessibleName(QStringLiteral("OK"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), TopPanel);
    // A button with auto default would become the default one when focused. With it off here and
    // on Help, Return keeps pressing OK.
    CancelButton->setAutoDefault(false);
    HelpButton = new QPushButton(QStringLiteral("&Help"), TopPanel);
    HelpButton->setAutoDefault(false);
    auto *top = new QHBoxLayout(TopPanel);
    top->addWidget(OKButton);
    top->addWidget(CancelButton);
    top->addWidget(HelpButton);
    top->addStretch();

    BodyPanel = new GradientPanel(this);
    RadioGroup1 = new QGroupBox(QStringLiteral("Set working currency to:"), BodyPanel);
    HomeItem = new QRadioButton(RadioGroup1);
    CoreItem = new QRadioButton(RadioGroup1);
    auto *items = new QVBoxLayout(RadioGroup1);
    items->addWidget(HomeItem);
    items->addWidget(CoreItem);
    auto *body = new QVBoxLayout(BodyPanel);
    body->addWidget(RadioGroup1);
    body->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(BodyPanel, 1);
    resize(300, 160);

    connect(OKButton, &QPushButton::clicked, this, guard([this] { OKButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, guard([this] { CancelButtonClick(); }));
    connect(HelpButton, &QPushButton::clicked, this, guard([this] { HelpButtonClick(); }));
}

void TDefaultCurrency::FormCreate()
{
    applyFormLook(this);
    // Each choice names its currency; one without a name (no home currency
    // chosen yet) says which it is, and so do two of the same name.
    const auto named = [](const QString &name, const QString &code) { return name.isEmpty() ? code : name; };
    // The name is preferred and the code stands in for it: an empty name with code "USD" shows
    // "USD". The fixed texts below are used only when both are empty.
    QString home = named(TolvaVars::BaseCurrencyName, TolvaVars::BaseCurrency);
    QString core = named(TolvaVars::CoreCurrencyName, TolvaVars::CoreCurrency);
    if (home.isEmpty())
        home = QStringLiteral("Home Currency");
    if (core.isEmpty())
        core = QStringLiteral("Reference Currency");
    // Compared after the fallbacks, so the labels differ in this case too: two currencies named
    // "Euro" become "Euro (Home Currency)" and "Euro (Reference Currency)".
    if (home == core) {
        home += QStringLiteral(" (Home Currency)");
        core += QStringLiteral(" (Reference Currency)");
    }
    HomeItem->setText(home);
    CoreItem->setText(core);
    (TolvaVars::UseHomeCurrency ? HomeItem : CoreItem)->setChecked(true);
}

void TDefaultCurrency::OKButtonClick()
{
    // The two buttons share a parent and so exclude each other, which makes the state of one
    // enough to tell the choice.
    TolvaVars::UseHomeCurrency = HomeItem->isChecked();
    // The global serves the running program and the file the next start, so both have to be set
    // together.
    IniFile(SettingsFiles::tolvaIni()).writeBool(QStringLiteral("Currency"), QStringLiteral("Home"),
                                                TolvaVars::UseHomeCurrency);
    Dialogs::messageDlg(QStringLiteral("Default Currency has been updated"), mtInformation, mbOK);
    done(mrOk);
}

void TDefaultCurrency::CancelButtonClick()
{
    done(mrCancel);
}

void TDefaultCurrency::HelpButtonClick()
{
    Help::showContext(20930);
}
