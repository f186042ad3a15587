/*
 * Lets a user pick or key in a phone number and hands it to the telephony layer. The tree and the
 * keypad both end in Edit1, whose text is what Button1Click sends; a double-clicked phone also
 * sets ContactName and ContactID, which go into the request and the call log. SetNumberToCall and
 * SelectContact prepare the window from values set beforehand and do not dial. The contacts start
 * loading at the end of build, once the view is connected.
 */
#include "contacts/PhoneDialler.h"

#include "contacts/ContactFields.h"
#include "contacts/PhoneTree.h"
#include "contacts/Telephony.h"
#include "core/EventsUpDate.h"
#include "core/FormLook.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/DbLazyListModel.h"
#include "widgets/GradientPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr int HelpContext = 501500;
// A button's index is its place in this table, so KeypadClick and the grid share one order: index
// 10 is "0" and sits in row 10 / 3 = 3, column 10 % 3 = 1.
const char *const KeypadTexts[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};

}

TPhoneDialler::TPhoneDialler(QWidget *owner) : QWidget(owner)
{
    // Closing frees the window, so it must be created with new, and a pointer to it must not be
    // used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
}

TPhoneDialler::~TPhoneDialler() = default;

void TPhoneDialler::build()
{
    setObjectName(QStringLiteral("PhoneDialler"));
    setWindowTitle(QStringLiteral("Phone Dialler"));
    Body = new GradientPanel(this);

    auto *panel = new QGroupBox(QStringLiteral("Contacts"), Body);
    Tree = new PhoneTreeModel(this);
    ContactTree = new QTreeView(panel);
    ContactTree->setObjectName(QStringLiteral("ContactTree"));
    ContactTree->setModel(Tree);
    ContactTree->setHeaderHidden(true);
    ContactTree->setRootIsDecorated(false);
    ContactTree->setIndentation(30);
    ContactTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ContactTree->setUniformRowHeights(true);
    ContactTree->setToolTip(QStringLiteral("Click contact to view nuimber(s). Double-click number to select."));
    DbLazyListModel::followPrepends(Tree->contacts(), ContactTree);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->addWidget(ContactTree);
    // A contact opens when it is chosen.
    connect(ContactTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // An index without a parent is a contact; phones have one and are not expanded.
                // The connection has to follow setModel, which creates the selection model used
                // here.
                if (current.isValid() && !current.parent().isValid())
                    ContactTree->expand(current);
            });
    connect(ContactTree, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { guarded([&] { ContactTreeDblClick(index); }); });

    Edit1 = new QLineEdit(Body);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("Phone number to be called"));
    Button1 = new QPushButton(QStringLiteral("Dial"), Body);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    // A default button answers Enter inside a QDialog; this is a plain QWidget, so the box's Enter
    // key is wired to the button here.
    connect(Edit1, &QLineEdit::returnPressed, Button1, &QPushButton::click);

    auto *keys = new QGridLayout;
    keys->setSpacing(4);
    for (int i = 0; i < 12; ++i) {
        Keypad[i] = new QPushButton(QString::fromLatin1(KeypadTexts[i]), Body);
        Keypad[i]->setObjectName(QStringLiteral("Keypad%1").arg(i));
        Keypad[i]->setFixedSize(60, 60);
        Keypad[i]->setToolTip(QStringLiteral("Manual dial"));
        // Without focus of their own, the keys leave the keyboard focus where it was, such as in
        // the number box.
        Keypad[i]->setFocusPolicy(Qt::NoFocus);
        QFont f = Keypad[i]->font();
        f.setPointSize(f.pointSize() + 6);
        f.setBold(true);
        Keypad[i]->setFont(f);
        connect(Keypad[i], &QPushButton::clicked, this, [this, i] { KeypadClick(i); });
        keys->addWidget(Keypad[i], i / 3, i % 3);
    }

    auto *number = new QHBoxLayout;
    number->addWidget(Edit1, 1);
    number->addWidget(Button1);
    auto *right = new QVBoxLayout;
    right->addLayout(number);
    right->addLayout(keys);
    right->addStretch(1);
    auto *body = new QHBoxLayout(Body);
    body->addWidget(panel, 1);
    body->addLayout(right);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Body);
    resize(520, 380);

    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { Help::showContext(HelpContext); });
    applyFormLook(this);
    guarded([this] { Tree->restart(); });
}

void TPhoneDialler::SetNumberToCall()
{
    Edit1->setText(ContactFields::dialable(NumberToCall));
}

// The first row is chosen as a fallback and stays when ContactName is empty or not found. The name
// is split at the first ", ": "Smith, Ann" gives last "Smith" and first "Ann", while "Smith" alone
// gives an empty first name. Making a row current also opens it through currentChanged.
void TPhoneDialler::SelectContact()
{
    if (Tree->rowCount() == 0)
        return;
    ContactTree->setCurrentIndex(Tree->index(0, 0));
    if (ContactName.isEmpty())
        return;
    const qsizetype comma = ContactName.indexOf(QStringLiteral(", "));
    const QString last = comma < 0 ? ContactName : ContactName.left(comma);
    const QString first = comma < 0 ? QString() : ContactName.mid(comma + 2);
    engine::Table &t = Tree->table();
    if (!t.isActive())
        t.open();
    // The name index folds case: the contact with exactly this text is among
    // the next few with the same folded name.
    t.findNearest({last, first});
    // With "SMITH, ANN" stored ahead of "Smith, Ann", step 0 differs in case alone and moves on,
    // and step 1 matches. A name that differs beyond case ends the search, and 16 steps bound it
    // when many share one folded name.
    for (int step = 0; step < 16 && !t.eof(); ++step) {
        const QString name = ContactFields::displayName(t);
        if (name == ContactName) {
            const int row = Tree->rowOfBookmark(t.bookmark());
            if (row >= 0) {
                ContactTree->setCurrentIndex(Tree->index(row, 0));
                ContactTree->scrollTo(Tree->index(row, 0));
            }
            return;
        }
        if (name.compare(ContactName, Qt::CaseInsensitive) != 0)
            return;
        t.next();
    }
}

// A phone row has a valid parent, a contact row does not. Nothing changes until the text has
// proved to hold something dialable, so the number, ContactName and ContactID are replaced
// together.
void TPhoneDialler::ContactTreeDblClick(const QModelIndex &index)
{
    const QModelIndex contact = index.parent();
    if (!index.isValid() || !contact.isValid())
        return;
    const QString digits = ContactFields::dialable(index.data().toString());
    if (digits.isEmpty())
        return;
    Edit1->setText(digits);
    ContactName = contact.data().toString();
    ContactID = contact.data(PhoneTreeModel::ContactIdRole).toInt();
}

void TPhoneDialler::KeypadClick(int position)
{
    if (position >= 0 && position < 12)
        Edit1->setText(Edit1->text() + QString::fromLatin1(KeypadTexts[position]));
}

// The guard puts the caption back on every way out, exceptions included. The number is read once,
// so the log gets the text that was sent even if the box changes during the request.
void TPhoneDialler::Button1Click()
{
    Button1->setText(QStringLiteral("Dialling..."));
    const auto restore = qScopeGuard([this] { Button1->setText(QStringLiteral("Dial")); });
    const QString number = Edit1->text();
    switch (Telephony::requestMakeCall(number, ContactName)) {
    case Telephony::Accepted: {
        TEventsUpDate logger(this);
        logger.LogPhoneCall(ContactID, number);
        break;
    }
    case Telephony::InvalidNumber:
        Dialogs::showMessage(QStringLiteral("ERROR: This is an invalid phone number."));
        break;
    case Telephony::Busy:
        Dialogs::showMessage(QStringLiteral("The Telephony Service is busy. Try again later."));
        break;
    case Telephony::NoService:
        Dialogs::showMessage(QStringLiteral("ERROR: Cannot locate the Telephony Service."));
        break;
    default:
        break;
    }
}
