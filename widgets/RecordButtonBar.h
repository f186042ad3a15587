#pragma once
#include "platform/MessageTypes.h"
#include "widgets/GradientPanel.h"

#include <QHash>
#include <QPointer>
#include <functional>

class QHBoxLayout;
class QKeyEvent;
class QMenu;
class QShortcut;
class QToolButton;

namespace engine {
class DataSource;
}

// The button set of the record-maintenance windows: First, Prior, Next, Last,
// Add, Delete, Edit, Cancel, Save, Close, on a gradient panel (the window's
// top bar), in a browse state and an edit state.
//
// Browse: Add, Delete and Edit enabled (Delete and Edit only on a current
// row), Cancel and Save disabled. Edit: the reverse. The navigation buttons stay usable in both; during an edit each
// first asks the window's question (setQuestion: text and kind of box, Yes
// and No): No stays in the edit, Yes cancels it as Cancel does and then
// moves. Closing the window during an edit asks the same way (the bar
// watches the window's close, from its Close button or its frame); No keeps
// the window open.
//
// Bound to a data source (setDataSource), the bar follows the dataset: its
// state makes the bar's state, and the navigation buttons follow the cursor
// (First and Prior disabled at the first record, Next and Last at the last,
// Next and Last also after First when there is at most one record). Each
// button's action defaults to the dataset's own operation (first, prior,
// next, last, append, deleteRecord, edit, cancel, post) and can be replaced
// by the window's handler (setAction). Before Save and before every move the
// bar writes the pending changes of the bound controls (the update-record
// step). Without a data source the window sets the state (setEditing) and
// the buttons itself.
//
// Each button has a shortcut, shown in its tooltip (Ctrl+Home, Ctrl+PgUp,
// Ctrl+PgDown, Ctrl+End, Ctrl+N, Ctrl+D, Ctrl+E, Ctrl+., Ctrl+S; Close is the
// frame's Ctrl+F4). The keys act from every box of the window, before the
// box's own use of them, whenever their button is usable; the window's context
// menu lists the buttons with their keys. A click on a moving button, Cancel, Close, Help or
// Explain runs no leaving check of the box that has the focus (LeavingCheck).
//
// Every action runs guarded: an exception is reported by the error reporter
// and leaves the bar as it was.
class RecordButtonBar : public GradientPanel
{
    Q_OBJECT

public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Add = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Cancel = 0x80,
        Save = 0x100,
        Close = 0x200,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)
    static constexpr Buttons navigationButtons() { return Buttons(First | Prior | Next | Last); }
    static constexpr Buttons allButtons() { return Buttons(0x3FF); }

    struct Question {
        QString text;
        MsgDlgType type = mtConfirmation;
    };

    explicit RecordButtonBar(QWidget *parent = nullptr);
    ~RecordButtonBar() override;

    QToolButton *button(Button which) const;
    // Extra buttons of the window (Help, Explain, ...) after the set.
    QToolButton *addButton(const QString &text);
    // The window's Help (its help topic) and Explain (what's-this mode)
    // buttons.
    void addHelpButtons(int helpContext);
    QHBoxLayout *buttonLayout() const { return m_layout; }
    void setVisibleButtons(Buttons buttons);
    void setButtonEnabled(Button which, bool on);
    bool isButtonEnabled(Button which) const;

    engine::DataSource *dataSource() const;
    void setDataSource(engine::DataSource *source);

    bool editing() const { return m_editing; }
    // The browse or edit state and its enabled set (bound bars follow their
    // dataset instead).
    void setEditing(bool on);

    // The question asked during an edit before the given buttons act (the
    // navigation buttons and Close by default: "Edit in Progress!  Cancel
    // Edit?" as a confirmation). The window's close asks Close's question.
    void setQuestion(const QString &text, MsgDlgType type = mtConfirmation,
                     Buttons buttons = navigationButtons() | Close);
    Question question(Button which) const;

    // Replaces a button's action (nullptr restores the default).
    void setAction(Button which, std::function<void()> action);
    // What a click does.
    void click(Button which);
    // During an edit: asks the button's question; Yes cancels the edit
    // (Cancel's action) and gives true, No gives false. Outside an edit: true.
    bool confirmLeavingEdit(Button which);
    // The window's close query: the same for Close.
    bool canClose() { return confirmLeavingEdit(Close); }

    // The window the Close button closes and whose closing asks the
    // question; by default the form the bar sits on (the widget inside an
    // MDI sub-window, or the top-level window).
    QWidget *closeTarget() const;
    void setCloseTarget(QWidget *target);

    // Sets the navigation buttons from the dataset's cursor (bound bars do
    // this on every move).
    void updateNavigation();

    // The context menu of the window: the visible buttons with their keys.
    QMenu *keyMenu();

Q_SIGNALS:
    // After a button's action ran without an error.
    void clicked(RecordButtonBar::Button which);
    void editingChanged(bool editing);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void runDefault(Button which);
    void applyEditingSet();
    void followDataset();
    void watchCloseTarget();
    void makeShortcuts();
    QWidget *keyScope() const;
    // The usable button whose key this is (none: Button()).
    Button buttonForKey(const QKeyEvent &key) const;
    void showKeyMenu(const QPoint &globalAt);

    QHBoxLayout *m_layout;
    QHash<int, QToolButton *> m_buttons;
    QHash<int, std::function<void()>> m_actions;
    QHash<int, Question> m_questions;
    QPointer<engine::DataSource> m_source;
    QList<QMetaObject::Connection> m_connections;
    QPointer<QWidget> m_closeTarget;
    QPointer<QWidget> m_watched;
    QList<QPointer<QShortcut>> m_shortcuts;
    QMetaObject::Connection m_menuConnection;
    bool m_watchingKeys = false;
    bool m_editing = false;
    bool m_closeConfirmed = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RecordButtonBar::Buttons)
