#pragma once
#include <QWidget>

class AlphabetBar;
class ContactCardView;
class DbLazyListModel;
class GradientPanel;
class QCheckBox;
class QPushButton;

namespace engine {
struct Bookmark;
}

// The contacts window: the company's contacts as cards in name order, an
// alphabet bar that jumps to a letter, and five tick boxes choosing the
// categories shown (kept in Tolva.Ini, [Contacts]). Contacts are added,
// edited and deleted through the contact dialog. The cards are read a page
// at a time through the contacts' name index: opening and jumping to a
// letter cost the same for any number of contacts.
class TContactsForm : public QWidget
{
    Q_OBJECT

public:
    explicit TContactsForm(QWidget *owner = nullptr);
    ~TContactsForm() override;

    // "(a,b,c,d,e)": each ticked category's value, 9 for an unticked box, in
    // the order Business, Family, Clients, Other, Personal.
    QString categoryList() const;
    // Reads the cards afresh for the ticked categories.
    void FilterChanged();
    // Shows the first contact whose last name is at or after the letter or
    // the text typed on the cards ("#": the first contact) and makes it
    // current.
    void JumpTo(const QString &letter);

    void AddButtonClick();
    void EditButtonClick();
    void DeleteButtonClick();

    // The card shown current, -1 when none.
    int selectedRow() const;
    // Makes the card of the contact current (read with the cards around it
    // when the list does not hold it); false when the categories hide it.
    bool selectBookmark(const engine::Bookmark &b);

    QCheckBox *CheckBox1 = nullptr;   // Business
    QCheckBox *CheckBox2 = nullptr;   // Clients
    QCheckBox *CheckBox3 = nullptr;   // Other
    QCheckBox *CheckBox4 = nullptr;   // Personal
    QCheckBox *CheckBox5 = nullptr;   // Family
    ContactCardView *VpContactGrid1 = nullptr;
    AlphabetBar *Alphabet = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *CloseButton = nullptr;
    GradientPanel *Body = nullptr;
    DbLazyListModel *Cards = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void build();
    void readSettings();
    void writeSettings();
    // Opens the dialog on the contacts table in insert (bookmark invalid)
    // or edit; on OK the list is read again around the saved contact.
    void editContact(const engine::Bookmark *existing);

    bool m_loading = false;
};
