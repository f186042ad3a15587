/*
 * Runs the tendering dialog, which takes one amount at a time on one of six pages, writes it as a
 * row of the tender table and keeps the balance in Book current. The page index doubles as the
 * tender type, so one number picks both the widgets of a page and the rules in Tender. The
 * constructor builds the widgets and then prepares table and layout; after that, signals and focus
 * events drive the work. Confirm parses, checks and books an amount on a copy of Book, and the
 * copy replaces the original once the row is appended. Both ways of closing pass through done,
 * which saves newly typed card types.
 */
#include "sales/Tendering.h"

#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Field.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "sales/AccountsCompany.h"
#include "sales/AccountsSettings.h"
#include "sales/TempPay.h"
#include "widgets/DateBox.h"
#include "widgets/LeavingCheck.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The three arrays are indexed by page and must keep the order of Tender::Type: page 2 is
// CreditCard, so its entries are "Cr. Card", "BankCombo1" and "CreditTendered". An entry moved in
// one array alone would put a caption over another tender's boxes.
const char *const pageCaptions[Tender::TypeCount] = {"Cash", "Cheque", "Cr. Card", "Deb. Card", "Voucher", "EFT"};
const char *const accountBoxNames[Tender::TypeCount] = {"CashCombo1", "CashCombo2", "BankCombo1",
                                                        "BankCombo2", "CashCombo3", "BankCombo3"};
const char *const amountBoxNames[Tender::TypeCount] = {"CashTendered",  "ChequeTendered", "CreditTendered",
                                                       "DebitTendered", "VoucherTendered", "EFTTendered"};

// The maximum length also cuts text set from code, so a limit here has to leave room for what the
// dialog itself writes into the box, such as a formatted amount. The parent owns the box.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

}

// Both databases are used for as long as the dialog lives: m_accounts is a plain reference read at
// each currency change, and the tender table is built on `work`. FormCreate touches the widgets,
// so build() has to come first.
TTendering::TTendering(QWidget *owner, engine::Database &accounts, engine::Database &work)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_accounts(accounts),
      m_tempPay(std::make_unique<engine::Table>(work, TempPay::ownTableName()))
{
    build();
    FormCreate();
}

// Defaulted here and not in the header, because the header only forward-declares engine::Table and
// the unique_ptr needs the complete type to delete it.
TTendering::~TTendering() = default;

void TTendering::build()
{
    setObjectName(QStringLiteral("Tendering"));
    setWindowTitle(QStringLiteral("Tendering"));
    setMinimumWidth(440);   // the six page tabs side by side

    DateCtlS = new DateBox(QDate::currentDate(), this);
    DateCtlS->setObjectName(QStringLiteral("DateCtlS"));
    DateCtlS->setCalendarPopup(true);
    CurrencyCombo = new QComboBox(this);
    CurrencyCombo->setObjectName(QStringLiteral("CurrencyCombo"));
    CurrencyCombo->setEditable(true);
    CurrencyCombo->setInsertPolicy(QComboBox::NoInsert);
    // Set before the signal is connected below, so the preset code does not run
    // CurrencyComboChange: no table is read and no balance is shown during construction.
    CurrencyCombo->setEditText(QStringLiteral("EUR"));
    BalanceEdit = new QLineEdit(this);
    BalanceEdit->setObjectName(QStringLiteral("BalanceEdit"));
    BalanceEdit->setReadOnly(true);
    BalanceEdit->setAlignment(Qt::AlignRight);
    Help::setWhatsThisContext(DateCtlS, 501250);
    Help::setWhatsThisContext(BalanceEdit, 501255);
    Help::setWhatsThisContext(CurrencyCombo, 501275);

    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("Date of Payment:"), DateCtlS);
    top->addRow(QStringLiteral("Tender Currency:"), CurrencyCombo);
    top->addRow(QStringLiteral("Balance Due:"), BalanceEdit);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    Help::setWhatsThisContext(PageControl1, 501265);
    for (int page = 0; page < Tender::TypeCount; ++page)
        PageControl1->addTab(buildPage(page), QString::fromLatin1(pageCaptions[page]));
    // The named members point to the same widgets as the array entries; they are second names, not
    // further boxes. Qt's parent ownership deletes the widgets, so neither set of pointers is ever
    // freed here.
    CashTendered = AmountBoxes[0];
    ChequeTendered = AmountBoxes[1];
    CreditTendered = AmountBoxes[2];
    DebitTendered = AmountBoxes[3];
    VoucherTendered = AmountBoxes[4];
    EFTTendered = AmountBoxes[5];
    CashCombo1 = AccountBoxes[0];
    CashCombo2 = AccountBoxes[1];
    BankCombo1 = AccountBoxes[2];
    BankCombo2 = AccountBoxes[3];
    CashCombo3 = AccountBoxes[4];
    BankCombo3 = AccountBoxes[5];
    Help::setWhatsThisContext(CashTendered, 501260);
    Help::setWhatsThisContext(CashCombo1, 501270);
    Help::setWhatsThisContext(CancelButtons[0], 501280);
    Help::setWhatsThisContext(ConfirmButtons[0], 501285);

    LMDButton18 = new QPushButton(QStringLiteral("&Close"), this);
    LMDButton18->setObjectName(QStringLiteral("LMDButton18"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Return could then close the
    // dialog instead of confirming the tender.
    LMDButton18->setAutoDefault(false);
    LeavingCheck::skipChecks(LMDButton18);
    Help::setWhatsThisContext(LMDButton18, 501290);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(LMDButton18);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);

    connect(CurrencyCombo, &QComboBox::currentTextChanged, this, guard([this] { CurrencyComboChange(); }));
    connect(LMDButton18, &QPushButton::clicked, this, guard([this] { LMDButton18Click(); }));
    // The tab widget reports a page change after it has happened, so a refusal has to be undone.
    // m_shownPage still holds the page that was left: when PageControl1Changing says no, that page
    // is shown again, otherwise the new index is remembered.
    connect(PageControl1, &QTabWidget::currentChanged, this, guard([this] {
                if (!PageControl1Changing(m_shownPage)) {
                    // Without the blocker, going back would emit currentChanged again and show the
                    // same warning a second time.
                    const QSignalBlocker block(PageControl1);
                    PageControl1->setCurrentIndex(m_shownPage);
                    return;
                }
                m_shownPage = PageControl1->currentIndex();
                PageControl1Change();
            }));
}

QWidget *TTendering::buildPage(int page)
{
    auto *w = new QWidget(PageControl1);
    auto *form = new QFormLayout(w);

    QLineEdit *amount = lineEdit(w, amountBoxNames[page], 20);
    amount->setAlignment(Qt::AlignRight);
    // The filter serves the entering of the box (AmountEnter strips the money format); the leaving
    // is handled by the watch below.
    amount->installEventFilter(this);
    // Leaving the box shows the amount as money; a text that is no number is
    // refused once and the box keeps the focus. A message box taking the
    // focus, Cancel and Close run no check (Confirm checks for itself).
    LeavingCheck::watch(amount, [this, page] {
        try {
            AmountExit(page);
        } catch (const Tender::AmountError &) {
            refuseAmount(page, std::current_exception());
        }
    });
    AmountBoxes[page] = amount;
    form->addRow(QStringLiteral("Amount Tendered:"), amount);

    auto *account = new QComboBox(w);
    account->setObjectName(QString::fromLatin1(accountBoxNames[page]));
    AccountBoxes[page] = account;
    AccountLabels[page] = new QLabel(Tender::takesCashAccount(page) ? QStringLiteral("Cash Account:")
                                                                    : QStringLiteral("Bank Account:"), w);
    form->addRow(AccountLabels[page], account);

    if (page == Tender::Cheque) {
        ChequeCardNumber = lineEdit(w, "ChequeCardNumber", 20);
        form->addRow(QStringLiteral("Cheque Card No.:"), ChequeCardNumber);
    } else if (page == Tender::CreditCard || page == Tender::DebitCard) {
        const bool credit = page == Tender::CreditCard;
        auto *types = new QComboBox(w);
        types->setObjectName(credit ? QStringLiteral("CardTypeComboC") : QStringLiteral("CardTypeComboD"));
        types->setEditable(true);
        types->setInsertPolicy(QComboBox::NoInsert);
        // The line edit of a combo box exists only once the box is editable, so this has to follow
        // setEditable(true).
        types->lineEdit()->setMaxLength(10);
        // Focus events may reach the combo box or its inner line edit, so both are watched. With
        // NoInsert, Qt adds no typed text of its own; eventFilter passes it to addTypedCardType
        // when the focus leaves.
        types->installEventFilter(this);
        types->lineEdit()->installEventFilter(this);
        QLineEdit *number = lineEdit(w, credit ? "CreditCardNumber" : "DebitCardNumber", 20);
        QLineEdit *expiry = lineEdit(w, credit ? "CreditCardExpiry" : "DebitCardExpiry", 5);
        QLineEdit *auth = lineEdit(w, credit ? "CreditAuthorisation" : "DebitAuthorisation", 20);
        form->addRow(QStringLiteral("Card Type:"), types);
        form->addRow(credit ? QStringLiteral("Credit Card No.:") : QStringLiteral("Debit Card No.:"), number);
        form->addRow(QStringLiteral("Card Expiry:"), expiry);
        form->addRow(QStringLiteral("Authorization:"), auth);
        (credit ? CardTypeComboC : CardTypeComboD) = types;
        (credit ? CreditCardNumber : DebitCardNumber) = number;
        (credit ? CreditCardExpiry : DebitCardExpiry) = expiry;
        (credit ? CreditAuthorisation : DebitAuthorisation) = auth;
    }

    auto *confirm = new QPushButton(QStringLiteral("C&onfirm"), w);
    confirm->setObjectName(QStringLiteral("Confirm%1").arg(page));
    // Each page's button asks to be the default in turn while the pages are built;
    // PageControl1Change, run from FormCreate, gives the role to the page shown.
    confirm->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("C&ancel"), w);
    cancel->setObjectName(QStringLiteral("Cancel%1").arg(page));
    cancel->setAutoDefault(false);
    ConfirmButtons[page] = confirm;
    CancelButtons[page] = cancel;
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    LeavingCheck::skipChecks(confirm);
    LeavingCheck::skipChecks(cancel);
    connect(confirm, &QPushButton::clicked, this, guard([this, page] { Confirm(page); }));
    connect(cancel, &QPushButton::clicked, this, guard([this] { LMDButton6Click(); }));
    return w;
}

void TTendering::FormCreate()
{
    const bool linked = TolvaVars::AccountsLinkActive;
    for (int page = 0; page < Tender::TypeCount; ++page) {
        // Without an accounts link there is no account to choose, so label and box disappear
        // together; PageControl1Change allows for the missing row in its heights.
        AccountLabels[page]->setVisible(linked);
        AccountBoxes[page]->setVisible(linked);
    }
    TempPay::prepare(*m_tempPay);
    PageControl1Change();
}

// Runs on every change of the text, so also for a half-typed code. Amounts already typed belonged
// to the previous currency and are cleared. Symbol, width and rate must be set before the balance
// is formatted: a balance of 80 reference units at a rate of 1.25 shows as 100.00.
void TTendering::CurrencyComboChange()
{
    const QString code = CurrencyCombo->currentText();
    // A code the currency table does not hold converts at rate 1 and has no
    // symbol, as everywhere in the ledger.
    double rate = 1.0;
    QString symbol;
    engine::Table euroCurr(m_accounts, TolvaVars::AccountsFileCore + QStringLiteral("EU"));
    euroCurr.open();
    for (euroCurr.first(); !euroCurr.eof(); euroCurr.next()) {
        if (euroCurr.fieldByName(QStringLiteral("Code")).asString() == code) {
            symbol = euroCurr.fieldByName(QStringLiteral("Symbol")).asString();
            rate = euroCurr.fieldByName(QStringLiteral("Conversion Rate")).asFloat();
            break;
        }
    }
    euroCurr.close();
    MoneySymbol = symbol;
    AmountWidth = Tender::amountWidth(symbol);
    for (QLineEdit *box : AmountBoxes)
        box->clear();
    Book.setRate(rate);
    BalanceEdit->setText(Tender::formatAmount(MoneySymbol, AmountWidth, Book.balanceInTenderCurrency()));

    if (!TolvaVars::AccountsLinkActive)
        return;
    // The default account is looked up for the group of the page shown and then set on all pages
    // of that group: from the Cash page it reaches Cash, Cheque and Voucher, while the three bank
    // pages keep their choice.
    const int page = PageControl1->currentIndex();
    const QString group = Tender::accountGroup(page);
    const QString account = AccountsCompany::defaultAccount(
        AccountsCompany::cashBankAccounts(m_accounts, TolvaVars::AccountsFileCore), group, code);
    if (account.isEmpty())
        return;
    for (int p = 0; p < Tender::TypeCount; ++p) {
        // An account missing from a box gives index -1, which clears the selection; Confirm then
        // treats that page as having no account chosen.
        if (Tender::accountGroup(p) == group)
            AccountBoxes[p]->setCurrentIndex(AccountBoxes[p]->findText(account));
    }
}

// Collects what the controls of one page say, except the amount, which Confirm has already parsed.
// The base amount also stays at 0 until TenderBook::confirm works it out. Card fields remain empty
// for cash, voucher and transfer.
Tender::TenderRow TTendering::enteredTender(int page) const
{
    Tender::TenderRow row;
    row.date = DateCtlS->date();
    row.type = page;
    row.currency = CurrencyCombo->currentText();
    row.account = AccountBoxes[page]->currentText();
    if (page == Tender::Cheque) {
        row.cardNumber = ChequeCardNumber->text();
    } else if (page == Tender::CreditCard) {
        row.cardType = CardTypeComboC->currentText();
        row.cardNumber = CreditCardNumber->text();
        row.cardExpiry = CreditCardExpiry->text();
        row.authorisation = CreditAuthorisation->text();
    } else if (page == Tender::DebitCard) {
        row.cardType = CardTypeComboD->currentText();
        row.cardNumber = DebitCardNumber->text();
        row.cardExpiry = DebitCardExpiry->text();
        row.authorisation = DebitAuthorisation->text();
    }
    return row;
}

// Every check comes before the first change, so a refused tender leaves the table, Book and the
// typed text as they were. Only after a row is written are the balance box updated and the amount
// box cleared.
void TTendering::Confirm(int page)
{
    // A date of payment still being typed is taken as typed, or refused
    // (said once) and nothing is tendered.
    if (!DateCtlS->acceptTyped())
        return;
    QLineEdit *box = AmountBoxes[page];
    engine::Currency typed;
    try {
        typed = Tender::parseAmount(box->text(), MoneySymbol);
    } catch (const Tender::AmountError &) {
        refuseAmount(page, std::current_exception());
        return;
    }
    // The account counts as chosen when the box has a current index, whatever its text;
    // checkTender weighs this only with an accounts link.
    const Tender::Refusal refusal = Tender::checkTender(typed, page, TolvaVars::AccountsLinkActive,
                                                        AccountBoxes[page]->currentIndex() >= 0);
    if (refusal != Tender::Refusal::None) {
        Dialogs::messageDlg(Tender::refusalText(refusal), mtError, MsgDlgButtons(mbCancel));
        if (refusal == Tender::Refusal::NoAmount)
            box->setFocus();
        return;
    }
    Tender::TenderRow entered = enteredTender(page);
    entered.amount = typed;
    // The balance moves only once the row is written.
    Tender::TenderBook book = Book;
    // With a balance of 100 and a rate of 1.25, typing 50 gives a base amount of 40 and leaves 60,
    // shown as 75.00. Typing 200 would be worth 160 but is capped at 100, so the row says 125.00
    // and the balance becomes 0.
    const Tender::TenderRow row = book.confirm(entered);
    // If the append throws, the assignment below is not reached and Book still matches the rows in
    // the table.
    TempPay::append(*m_tempPay, row);
    Book = book;
    BalanceEdit->setText(Tender::formatAmount(MoneySymbol, AmountWidth, Book.balanceTimesRate()));
    box->clear();
    // The test rounds to hundredths, so a remainder such as 0.004 left by the division counts as
    // paid. Otherwise the dialog stays open for a further tender, on this page or another.
    if (Book.paidInFull())
        accept();
}

void TTendering::LMDButton6Click()
{
    for (QLineEdit *box : AmountBoxes)
        box->clear();
}

// Shared by the leaving check and Confirm. The focus is given back only to a visible box, since a
// box on a page not shown could not be corrected there; selecting the text lets the next key
// replace it.
void TTendering::refuseAmount(int page, std::exception_ptr why)
{
    reportException(why);
    QLineEdit *box = AmountBoxes[page];
    if (box->isVisible()) {
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
}

// Looks at the text and not at its value: a typed zero, formatted on leaving, still counts as an
// amount until it is cleared.
bool TTendering::anyAmountTyped() const
{
    for (const QLineEdit *box : AmountBoxes) {
        if (!box->text().isEmpty())
            return true;
    }
    return false;
}

void TTendering::LMDButton18Click()
{
    if (anyAmountTyped()
        && Dialogs::messageDlg(QStringLiteral("Cancel payment entry?"), mtConfirmation, mbYes | mbNo) == mrNo)
        return;
    // Tenders confirmed earlier already have their rows, so closing with a total other than 0
    // accepts the dialog even if a balance remains; with nothing tendered it rejects.
    if (TotalTendered() != 0)
        accept();
    else
        reject();
}

bool TTendering::PageControl1Changing(int)
{
    if (!anyAmountTyped())
        return true;
    Dialogs::messageDlg(QStringLiteral("Please Cancel or Confirm payment first."), mtWarning,
                        MsgDlgButtons(mbCancel));
    return false;
}

void TTendering::PageControl1Change()
{
    const int page = PageControl1->currentIndex();
    // Return confirms on the page shown (a dialog has one default button).
    if (page >= 0 && page < Tender::TypeCount)
        ConfirmButtons[page]->setDefault(true);
    const bool card = page == Tender::CreditCard || page == Tender::DebitCard;
    // An account row takes 27 pixels (257 against 230, 335 against 308) and the additional card
    // rows 78 (335 against 257). A row added to a page needs these four heights changed too.
    const int height = TolvaVars::AccountsLinkActive ? (card ? 335 : 257) : (card ? 308 : 230);
    setFixedHeight(height);
}

// Turns the formatted money back into a plain number for editing, and a zero into an empty box so
// that the user need not delete it first.
void TTendering::AmountEnter(int page)
{
    QLineEdit *box = AmountBoxes[page];
    QString plain;
    try {
        plain = Tender::parseAmount(box->text(), MoneySymbol).toString();
    } catch (const Tender::AmountError &) {
        return;   // refused on leaving or at Confirm; the user corrects it here
    }
    box->setText(plain == QLatin1String("0") ? QString() : plain);
}

// The counterpart of AmountEnter. An empty box stays empty, because anyAmountTyped would take a
// formatted zero for a pending amount. An AmountError goes to the leaving check set up in
// buildPage, which reports it.
void TTendering::AmountExit(int page)
{
    QLineEdit *box = AmountBoxes[page];
    if (box->text().isEmpty())
        return;
    const engine::Currency value = Tender::parseAmount(box->text(), QString());
    box->setText(Tender::formatAmount(MoneySymbol, AmountWidth, value));
}

namespace {

void addTypedCardType(QComboBox *box)
{
    const QString text = box->currentText();
    // The flags make the comparison exact, including letter case: "gift" is added beside an
    // existing "Gift". A text already in the list is not added again, so running this twice for
    // one departure does no harm.
    if (text.isEmpty() || box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
        return;
    box->addItem(text);
    box->setCurrentIndex(box->count() - 1);
}

}

void TTendering::CardTypeComboCExit()
{
    addTypedCardType(CardTypeComboC);
}

void TTendering::CardTypeComboDExit()
{
    addTypedCardType(CardTypeComboD);
}

void TTendering::FormClose()
{
    IniFile ini(SettingsFiles::borvaneIni());
    const auto items = [](const QComboBox *box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    // Typed card types are appended, so a count different from the number loaded marks a changed
    // list: with 3 loaded and one typed, 4 differs from 3 and the whole list is written. The
    // loaded counts must therefore be set when the boxes are filled.
    if (CardTypeComboC->count() != CreditTypesLoaded)
        AccountsSettings::writeCardTypes(ini, AccountsSettings::CreditCardsSection, items(CardTypeComboC));
    if (CardTypeComboD->count() != DebitTypesLoaded)
        AccountsSettings::writeCardTypes(ini, AccountsSettings::DebitCardsSection, items(CardTypeComboD));
}

void TTendering::done(int result)
{
    if (!m_closing) {
        // The flag holds only while FormClose runs. Should done be called again in that time, it
        // goes straight to QDialog::done and does not write the lists twice.
        QScopedValueRollback closing(m_closing, true);
        guarded([this] { FormClose(); });
    }
    QDialog::done(result);
}

bool TTendering::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut)
        return QDialog::eventFilter(watched, event);
    for (int page = 0; page < Tender::TypeCount; ++page) {
        if (watched == AmountBoxes[page]) {
            // Coming back from a message box or another window is no entry
            // (leaving is LeavingCheck's).
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            // A box reached again from another window or a popup keeps its text as it stands; only
            // a real entry, by key or mouse, strips the format.
            if (type == QEvent::FocusIn && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                guarded([&] { AmountEnter(page); });
            // False lets the event go on to the box, which still needs it for its cursor and
            // selection.
            return false;
        }
    }
    if (type == QEvent::FocusOut) {
        if (watched == CardTypeComboC || watched == CardTypeComboC->lineEdit())
            guarded([this] { CardTypeComboCExit(); });
        else if (watched == CardTypeComboD || watched == CardTypeComboD->lineEdit())
            guarded([this] { CardTypeComboDExit(); });
    }
    return QDialog::eventFilter(watched, event);
}
