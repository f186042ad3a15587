#pragma once
#include <QDialog>

class DbLazyListModel;
class QComboBox;
class QLineEdit;

namespace engine {
class Table;
}

// The contact dialog: one contact's name, company, address, five phones with
// their types, category, e-mail and note. The caller puts the contacts table
// into insert or edit on the row to change and shows the dialog; OK checks
// the boxes, writes them to the row and posts it, and stays open when a check
// fails or the row cannot be posted; Cancel (and the close box) drops the
// insert or edit.
//
// The company box lists the companies of the customer table, read as the
// list is shown; any other text may be typed.
class TContactEditForm : public QDialog
{
    Q_OBJECT

public:
    TContactEditForm(engine::Table &contacts, QWidget *parent = nullptr);
    ~TContactEditForm() override;

    void accept() override;
    void reject() override;

    QLineEdit *FirstNameEdit = nullptr;
    QLineEdit *LastNameEdit = nullptr;
    QLineEdit *TitleEdit = nullptr;
    QComboBox *CompanyEdit = nullptr;
    QLineEdit *PositionEdit = nullptr;
    QLineEdit *AddressEdit = nullptr;
    QLineEdit *CityEdit = nullptr;
    QLineEdit *StateEdit = nullptr;
    QLineEdit *ZipEdit = nullptr;
    QLineEdit *CountryEdit = nullptr;
    QLineEdit *PhoneEdit[5] = {};
    QComboBox *PhoneTypeCombo[5] = {};
    QComboBox *CategoryCombo = nullptr;
    QLineEdit *EmailEdit = nullptr;
    QLineEdit *NoteEdit = nullptr;

    // The checks OK runs; each shows its message and gives the focus to its
    // box when it fails.
    bool checkLastName();
    bool checkEmail();

private:
    void build();
    void load();
    void store();

    engine::Table &m_contacts;
    DbLazyListModel *m_companies = nullptr;
};
