#pragma once
#include <QWidget>

class DbLazyListModel;
class QLineEdit;
class QListView;

namespace engine {
class Database;
}

// The contacts part of the composer's recipient menu: a search box over the
// list of the company's contact addresses. The list is read on demand: a
// page at a time as it is shown and scrolled, and, as the user types, the
// database is asked again for the addresses that contain the typed text
// (without regard to case). A company of any size opens the menu having
// read one page. Return in the box picks the list's current (else first)
// entry, a click or Return in the list the entry clicked.
class MailRecipientPicker : public QWidget
{
    Q_OBJECT

public:
    explicit MailRecipientPicker(QWidget *parent = nullptr);
    ~MailRecipientPicker() override;

    // Reads from the contacts table of that database (none: an empty list).
    void setSource(engine::Database *db, const QString &contactsTable);
    // Lists the addresses containing the text (all for an empty text).
    void setFilterText(const QString &text);
    QString filterText() const { return m_filter; }

    int count() const;
    QString addressAt(int row) const;
    // Contact rows visited in the database so far.
    qint64 rowsRead() const;
    DbLazyListModel *model() const { return m_model; }

    QLineEdit *Search = nullptr;
    QListView *List = nullptr;

Q_SIGNALS:
    void picked(const QString &address);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void requery();
    void pickRow(int row);

    engine::Database *m_db = nullptr;
    QString m_table;
    QString m_filter;
    DbLazyListModel *m_model = nullptr;
};
