/*
 * Lets the user write a short note and hands it to MessageNotes::send. The constructor builds the
 * widgets and connects their signals, then fills the recipient list from a table of its own, with
 * an "All Users" row placed in front by RecipientList. Each change of either box leads to
 * enableSend, and a change of the text is first cut to the limit. Send closes the dialog only when
 * at least one note was written, and ReplyTo reads success from that result.
 */
#include "messaging/InstantMessage.h"

#include "core/CRMData.h"
#include "core/FormLook.h"
#include "core/TolvaVars.h"
#include "engine/Database.h"
#include "engine/Table.h"
#include "messaging/MessageNotes.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "widgets/DbLazyListModel.h"
#include "widgets/GradientPanel.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

constexpr int HelpContext = 501700;
const QColor PaleYellow(0xFF, 0xFF, 0xE8);   // colour 15269887

// "All Users" followed by the rows of a list read on demand.
class RecipientList : public QAbstractListModel
{
public:
    // Takes ownership of the inner list and passes its change signals on, so that a view of this
    // model follows rows as they are read. The "about to" and "done" signals must stay paired, as
    // Qt's begin and end calls require.
    RecipientList(DbLazyListModel *users, QObject *parent) : QAbstractListModel(parent), m_users(users)
    {
        users->setParent(this);
        connect(users, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(users, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        // Rows shift by one for "All Users": when the inner list adds rows 0 to 49, they appear
        // here as 1 to 50.
        connect(users, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first + 1, last + 1); });
        connect(users, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
        connect(users, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first + 1, last + 1); });
        connect(users, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat list has no children, hence 0 under a valid parent. At the top there is always at
        // least one row, even before any name has been read.
        return parent.isValid() ? 0 : 1 + m_users->rowCount();
    }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        // Row 0 exists only here and answers the display and edit roles alone. Any later row is
        // asked of the inner list one lower, so row 3 here is its row 2.
        if (index.row() == 0)
            return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(MessageNotes::allUsers()) : QVariant();
        return m_users->data(m_users->index(index.row() - 1), role);
    }
    bool canFetchMore(const QModelIndex &parent) const override
    {
        // Passing this and fetchMore on is what lets a view draw further names from the inner list
        // as it needs them.
        return !parent.isValid() && m_users->canFetchMore({});
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (!parent.isValid())
            m_users->fetchMore({});
    }

private:
    DbLazyListModel *m_users;
};

}

TInstantMessage::TInstantMessage(QWidget *owner) : QDialog(owner)
{
    build();
    FormCreate();
}

TInstantMessage::~TInstantMessage() = default;

void TInstantMessage::build()
{
    setObjectName(QStringLiteral("InstantMessage"));
    setWindowTitle(QStringLiteral("Message Note"));
    // CustomizeWindowHint drops the default title bar buttons, so only the title and the close box
    // named here remain.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(297, 143);
    Help::setWhatsThisContext(this, HelpContext);

    Panel1 = new GradientPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(32);
    auto button = [this](const QString &text, const QString &hint) {
        auto *b = new QPushButton(text, Panel1);
        b->setToolTip(hint);
        // Push buttons in a dialog are auto-default otherwise, and Enter in the recipient box
        // could then press one of them.
        b->setAutoDefault(false);
        return b;
    };
    SaveButton = button(QStringLiteral("&Send"), QStringLiteral("Send the message"));
    // Stays off until enableSend finds text in both boxes.
    SaveButton->setEnabled(false);
    CancelButton = button(QStringLiteral("Cancel"), QStringLiteral(" Cancel and exit"));
    SpeedButton7 = button(QStringLiteral("&Help"), QStringLiteral(" Show help topic for this screen"));
    ExplainButton = button(QStringLiteral("E&xplain"), QStringLiteral(" Show popup help"));
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(4, 2, 4, 2);
    for (QPushButton *b : {SaveButton, CancelButton, SpeedButton7, ExplainButton})
        top->addWidget(b);

    Panel2 = new GradientPanel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(33);
    ComboBox1 = new QComboBox(Panel2);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    // Without this, Enter in an editable combo box would add the typed text to the list.
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // A typed name is taken as typed (the list offers the names).
    ComboBox1->setCompleter(nullptr);
    ComboBox1->setToolTip(QStringLiteral("Person(s) to send to"));
    Help::setWhatsThisContext(ComboBox1, 501710);
    auto *to = new QHBoxLayout(Panel2);
    to->setContentsMargins(6, 2, 4, 2);
    to->addWidget(new QLabel(QStringLiteral("To:"), Panel2));
    to->addWidget(ComboBox1, 1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setToolTip(QStringLiteral("Enter your message here"));
    Help::setWhatsThisContext(Memo1, 501720);
    for (QWidget *w : {static_cast<QWidget *>(ComboBox1), static_cast<QWidget *>(Memo1)}) {
        QPalette pale = w->palette();
        pale.setColor(QPalette::Base, PaleYellow);
        w->setPalette(pale);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2);
    layout->addWidget(Memo1, 1);

    connect(SaveButton, &QPushButton::clicked, this, guard([this] { SaveButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, guard([this] { CancelButtonClick(); }));
    connect(SpeedButton7, &QPushButton::clicked, this, guard([this] { SpeedButton7Click(); }));
    connect(ExplainButton, &QPushButton::clicked, this, guard([this] { ExplainButtonClick(); }));
    connect(Memo1, &QPlainTextEdit::textChanged, this, guard([this] { Memo1Change(); }));
    connect(ComboBox1, &QComboBox::editTextChanged, this, guard([this] { ComboBox1Change(); }));
}

void TInstantMessage::FormCreate()
{
    applyFormLook(this);
    // Must be set before the filter below, which uses it to leave the sender out: for user 7 the
    // filter is "ResourceID <> 7".
    SenderID = TolvaVars::UserResourceID;
    // The other users' names, read as the list is shown: the sender's own
    // is not offered.
    if (CRMDataModule && CRMDataModule->CRMDB && CRMDataModule->VpResources) {
        // A separate table under the shared one's name, so the filter and the reading position
        // here do not affect other users of the shared table.
        auto users = std::make_unique<engine::Table>(*CRMDataModule->CRMDB, CRMDataModule->VpResources->tableName());
        users->setFilter(QStringLiteral("ResourceID <> %1").arg(SenderID));
        users->setFiltered(true);
        auto *names = new DbLazyListModel;
        names->setDataset(std::move(users));
        names->setSearchField(QStringLiteral("Description"));
        // The wrapper is attached before restart, so that it is already listening when the inner
        // list changes.
        ComboBox1->setModel(new RecipientList(names, ComboBox1));
        names->restart();
    } else {
        // With no database at hand the list still offers "All Users".
        ComboBox1->addItem(MessageNotes::allUsers());
    }
    // A filled combo box selects its first row by itself. Clearing the index and the text makes
    // the sender choose, rather than addressing everyone by default.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->clearEditText();
}

void TInstantMessage::setRecipient(const QString &name)
{
    ComboBox1->setEditText(name);
}

// Blocks until the dialog is closed. Only SaveButtonClick ends it with mrOk, so Cancel gives
// false.
bool TInstantMessage::ReplyTo(const QString &senderName)
{
    TInstantMessage dialog;
    dialog.setRecipient(senderName);
    return Dialogs::showModal(dialog) == mrOk;
}

void TInstantMessage::limitText()
{
    // As typed or pasted: what goes past the limit is not taken.
    const int excess = int(Memo1->toPlainText().size()) - MessageNotes::MaxLength;
    if (excess <= 0)
        return;
    // After typing or pasting, the cursor stands behind the new text, so the characters before it
    // are the ones to drop. With a limit of 255, pasting 20 characters into 250 makes 270, and the
    // last 15 pasted are removed while the text after the cursor is kept.
    QTextCursor cursor = Memo1->textCursor();
    if (cursor.position() >= excess) {
        cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, excess);
        cursor.removeSelectedText();
        Memo1->setTextCursor(cursor);
    } else {
        // Too few characters stand before the cursor to remove the excess there, so the end of the
        // text is cut instead. Either change raises textChanged again; that nested call finds no
        // excess and stops.
        Memo1->setPlainText(Memo1->toPlainText().left(MessageNotes::MaxLength));
    }
}

void TInstantMessage::enableSend()
{
    // Once both boxes have had text, Send stays enabled.
    if (!ComboBox1->currentText().isEmpty() && !Memo1->toPlainText().isEmpty()) {
        SaveButton->setEnabled(true);
        CancelButton->setEnabled(true);
    }
}

void TInstantMessage::Memo1Change()
{
    // Trimming comes first so that enableSend judges the text that is really kept.
    limitText();
    enableSend();
}

void TInstantMessage::ComboBox1Change()
{
    enableSend();
}

void TInstantMessage::SaveButtonClick()
{
    const QString recipient = ComboBox1->currentText();
    const QString text = Memo1->toPlainText();
    // A last check before writing, in addition to limitText. The dialog stays open with the text
    // intact so that it can be shortened.
    if (text.size() > MessageNotes::MaxLength) {
        Dialogs::messageDlg(QStringLiteral("A message note holds at most %1 characters.").arg(MessageNotes::MaxLength),
                            mtWarning, mbOK);
        Memo1->setFocus();
        return;
    }
    if (!CRMDataModule || !CRMDataModule->CRMDB)
        return;
    // The result is the number of notes written. Zero is taken to mean that the recipient's name
    // matched no user, and the dialog stays open for another choice.
    const int written = MessageNotes::send(*CRMDataModule->CRMDB, CRMDataModule->VpResources->tableName(),
                                           CRMDataModule->IMessage->tableName(), SenderID, recipient, text);
    if (written == 0) {
        Dialogs::messageDlg(QStringLiteral("There is no user named \"%1\".\r\nPlease choose a name from the list.")
                                .arg(recipient),
                            mtWarning, mbOK);
        ComboBox1->setFocus();
        return;
    }
    done(mrOk);
}

void TInstantMessage::CancelButtonClick()
{
    done(mrCancel);
}

void TInstantMessage::SpeedButton7Click()
{
    Help::showContext(HelpContext);
}

// Help opens the dialog's single topic, while this starts the mode in which separate widgets are
// explained; build gives the recipient and text boxes contexts of their own.
void TInstantMessage::ExplainButtonClick()
{
    Help::enterWhatsThisMode();
}
