/*
 * Shows a search box above a list of contact addresses and emits picked with the chosen one. Typed
 * text passes through setFilterText to requery, which gives the model a new query and restarts it.
 * m_filter holds the trimmed text in force; the SQL pattern and the model's accept test both read
 * it, so it must be set before requery runs. The list stays empty until setSource has named a
 * database and a table.
 */
#include "messaging/MailRecipientPicker.h"
#include "messaging/Logging.h"

#include "engine/Catalog.h"
#include "engine/Field.h"
#include "engine/Logging.h"
#include "engine/Query.h"
#include "platform/Guarded.h"
#include "widgets/DbLazyListModel.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

namespace {

constexpr int PageRows = 40;

QString addressOf(engine::Dataset &d)
{
    return d.fieldByName(QStringLiteral("Email")).asString();
}

}

MailRecipientPicker::MailRecipientPicker(QWidget *parent) : QWidget(parent)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 2, 4, 2);
    v->setSpacing(2);
    Search = new QLineEdit(this);
    Search->setObjectName(QStringLiteral("RecipientSearch"));
    Search->setPlaceholderText(QStringLiteral("Find a contact"));
    Search->setClearButtonEnabled(true);
    v->addWidget(Search);
    List = new QListView(this);
    List->setObjectName(QStringLiteral("RecipientList"));
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setUniformItemSizes(true);
    List->setMinimumSize(260, 160);
    v->addWidget(List);

    m_model = new DbLazyListModel(this);
    m_model->setItemText(addressOf);
    m_model->setSearchField(QStringLiteral("Email"));
    m_model->setPageSize(PageRows);
    // The database's LIKE knows no escape character: '%' and '_' typed are
    // wild cards there, so every row is checked for the text itself.
    m_model->setAccept([this](engine::Dataset &d) {
        // For "a_b" the pattern also finds "axb@...", which is dropped here. Empty addresses,
        // which "is not null" lets through, are dropped too.
        const QString address = addressOf(d);
        return !address.isEmpty() && (m_filter.isEmpty() || address.contains(m_filter, Qt::CaseInsensitive));
    });
    List->setModel(m_model);
    DbLazyListModel::followPrepends(m_model, List);

    connect(Search, &QLineEdit::textChanged, this, guard([this](const QString &text) { setFilterText(text); }));
    connect(Search, &QLineEdit::returnPressed, this, guard([this] {
                // Return takes the current row or else the first; with an empty list, pickRow
                // ignores row 0.
                pickRow(List->currentIndex().isValid() ? List->currentIndex().row() : 0);
            }));
    connect(List, &QAbstractItemView::clicked, this, guard([this](const QModelIndex &i) { pickRow(i.row()); }));
    connect(List, &QAbstractItemView::activated, this, guard([this](const QModelIndex &i) { pickRow(i.row()); }));
    Search->installEventFilter(this);
}

MailRecipientPicker::~MailRecipientPicker() = default;

// Rereads even when the source is unchanged, unlike setFilterText, so it also serves to pick up
// changed contacts. The database is not owned here and must outlive its use by the picker.
void MailRecipientPicker::setSource(engine::Database *db, const QString &contactsTable)
{
    m_db = db;
    m_table = contactsTable;
    requery();
}

void MailRecipientPicker::setFilterText(const QString &text)
{
    const QString filter = text.trimmed();
    // When called from code, setText re-enters this method, the inner call does the requery, and
    // the outer one then finds the filter equal and returns. Comparing trimmed texts leaves the
    // box alone while the user types: "ann " keeps its blank and the filter stays "ann".
    if (Search->text().trimmed() != filter)
        Search->setText(text);   // comes back here through textChanged
    if (filter == m_filter)
        return;
    m_filter = filter;
    requery();
}

void MailRecipientPicker::requery()
{
    if (!m_db || m_table.isEmpty()) {
        // A restart follows the change of dataset here too, so that rows from the earlier source
        // do not stay in the list.
        m_model->setDataset(nullptr);
        m_model->restart();
        return;
    }
    auto query = std::make_unique<engine::Query>(*m_db);
    // A table name cannot be a bound parameter, so it is quoted into the text; the typed filter is
    // bound.
    QStringList sql{QStringLiteral("Select Email from %1").arg(engine::quoteIdentifier(m_table)),
                    QStringLiteral("where Email is not null")};
    if (!m_filter.isEmpty()) {
        sql << QStringLiteral("and Lower(Email) like :Pattern");
        // Both sides are in lower case, so "Ann" becomes "%ann%" and finds "JoAnn@...".
        query->params().setValue(QStringLiteral("Pattern"), u'%' + m_filter.toLower() + u'%');
    }
    sql << QStringLiteral("order by Lower(Email)");
    query->setSql(sql);
    m_model->setDataset(std::move(query));
    try {
        m_model->restart();
    } catch (...) {
        // The menu goes without contacts; the users and the boxes still work.
        engine::logCaughtFailure(lcMessaging(), "Reading the contacts for the recipient menu");
        m_model->setDataset(nullptr);
        m_model->restart();
    }
    // Makes the first match current, so Return picks it at once and Down moves to the second.
    if (m_model->rowCount() > 0)
        List->setCurrentIndex(m_model->index(0));
}

int MailRecipientPicker::count() const
{
    return m_model->rowCount();
}

QString MailRecipientPicker::addressAt(int row) const
{
    return m_model->textAt(row);
}

qint64 MailRecipientPicker::rowsRead() const
{
    return m_model->rowsRead();
}

void MailRecipientPicker::pickRow(int row)
{
    // Guards against the -1 of an invalid index and against row 0 of an empty list.
    if (row < 0 || row >= m_model->rowCount())
        return;
    Q_EMIT picked(m_model->textAt(row));
}

bool MailRecipientPicker::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down in the search box move through the list.
    if (watched == Search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // With no rows the upper bound of the clamp below would be -1, less than the lower one,
        // which std::clamp does not allow. The key then goes on to the search box.
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && m_model->rowCount() > 0) {
            // Starting from -1, Down leads to row 0, and Up gives -2, which is clamped to 0. At
            // the ends the selection stays: in five rows, Down on row 4 gives 5, clamped back to
            // 4.
            const int current = List->currentIndex().isValid() ? List->currentIndex().row() : -1;
            const int next = std::clamp(current + (key == Qt::Key_Down ? 1 : -1), 0, m_model->rowCount() - 1);
            List->setCurrentIndex(m_model->index(next));
            // Stops the key here, so the focus and the text cursor stay where they are in the
            // search box.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
