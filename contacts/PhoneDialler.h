#pragma once
#include <QWidget>

class GradientPanel;
class PhoneTreeModel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The phone dialler: a tree of the contacts with phones (read as it
// scrolls), a number box with a keypad, and Dial, which asks the desktop to
// place the call (Telephony) and logs an accepted call as a phone-call
// activity of the contact chosen (ContactID, 0 for a number typed in a fresh
// window). Each window is independent; a caller may fill in NumberToCall,
// ContactName and ContactID and call SetNumberToCall and SelectContact.
class TPhoneDialler : public QWidget
{
    Q_OBJECT

public:
    explicit TPhoneDialler(QWidget *owner = nullptr);
    ~TPhoneDialler() override;

    QString NumberToCall;
    QString ContactName;   // "LastName, FirstName"
    int ContactID = 0;

    // Puts NumberToCall's digits, "*" and "#" into the number box.
    void SetNumberToCall();
    // Selects the first node, then the contact whose text is ContactName
    // when it is listed (found through the name index, not by walking).
    void SelectContact();

    // A double-click on a phone: its number, its contact's name and number
    // are taken; a contact node changes nothing.
    void ContactTreeDblClick(const QModelIndex &index);
    // Keypad positions 0 .. 11: "1" .. "9", "*", "0", "#".
    void KeypadClick(int position);
    void Button1Click();

    QTreeView *ContactTree = nullptr;
    PhoneTreeModel *Tree = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Keypad[12] = {};
    GradientPanel *Body = nullptr;

private:
    void build();
};
