#include "widgets/RecordButtonBar.h"

#include "engine/DataSource.h"
#include "engine/Dataset.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/ScopedFlag.h"
#include "widgets/DbBinding.h"
#include "widgets/LeavingCheck.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

namespace {

struct ButtonText {
    RecordButtonBar::Button button;
    const char *caption;
    const char *objectName;
    const char *keys;   // the button's shortcut (Close: the frame's own)
};

// Set on a window whose context menu the bar has taken over.
const char *const menuProperty = "vantorellRecordKeysMenu";

constexpr ButtonText buttonTexts[] = {
    {RecordButtonBar::First, "First", "FirstButton", "Ctrl+Home"},
    {RecordButtonBar::Prior, "Prior", "PriorButton", "Ctrl+PgUp"},
    {RecordButtonBar::Next, "Next", "NextButton", "Ctrl+PgDown"},
    {RecordButtonBar::Last, "Last", "LastButton", "Ctrl+End"},
    {RecordButtonBar::Add, "Add", "AddButton", "Ctrl+N"},
    {RecordButtonBar::Delete, "Delete", "DeleteButton", "Ctrl+D"},
    {RecordButtonBar::Edit, "Edit", "EditButton", "Ctrl+E"},
    {RecordButtonBar::Cancel, "Cancel", "CancelButton", "Ctrl+."},
    {RecordButtonBar::Save, "Save", "SaveButton", "Ctrl+S"},
    {RecordButtonBar::Close, "Close", "CloseButton", "Ctrl+F4"},
};

}

RecordButtonBar::RecordButtonBar(QWidget *parent) : GradientPanel(parent), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(4, 2, 4, 2);
    m_layout->setSpacing(2);
    for (const ButtonText &t : buttonTexts) {
        auto *b = new QToolButton(this);
        b->setText(QString::fromLatin1(t.caption));
        b->setObjectName(QString::fromLatin1(t.objectName));
        b->setAutoRaise(true);
        // Like the platform's speed buttons: a click leaves the focus where
        // it is.
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(QStringLiteral("%1 (%2)").arg(QString::fromLatin1(t.caption),
                                                   QKeySequence(QString::fromLatin1(t.keys))
                                                       .toString(QKeySequence::NativeText)));
        // Moving, Cancel and Close leave or drop the edit: the box being
        // left runs no check of its own then.
        if (t.button != Add && t.button != Delete && t.button != Edit && t.button != Save)
            LeavingCheck::skipChecks(b);
        const Button which = t.button;
        connect(b, &QToolButton::clicked, this, [this, which] { click(which); });
        m_layout->addWidget(b);
        m_buttons.insert(which, b);
    }
    m_layout->addStretch(1);
    setQuestion(QStringLiteral("Edit in Progress!  Cancel Edit?"));
    applyEditingSet();
    updateNavigation();
}

RecordButtonBar::~RecordButtonBar()
{
    for (const auto &c : m_connections)
        QObject::disconnect(c);
}

QToolButton *RecordButtonBar::button(Button which) const { return m_buttons.value(which); }

QToolButton *RecordButtonBar::addButton(const QString &text)
{
    auto *b = new QToolButton(this);
    b->setText(text);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    m_layout->insertWidget(m_layout->count() - 1, b);
    return b;
}

void RecordButtonBar::addHelpButtons(int helpContext)
{
    QToolButton *help = addButton(QStringLiteral("Help"));
    QToolButton *explain = addButton(QStringLiteral("Explain"));
    LeavingCheck::skipChecks(help);
    LeavingCheck::skipChecks(explain);
    connect(help, &QToolButton::clicked, this, guard([helpContext] { Help::showContext(helpContext); }));
    connect(explain, &QToolButton::clicked, this, guard([] { Help::enterWhatsThisMode(); }));
}

void RecordButtonBar::setVisibleButtons(Buttons buttons)
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it)
        it.value()->setVisible(buttons.testFlag(Button(it.key())));
}

void RecordButtonBar::setButtonEnabled(Button which, bool on)
{
    if (QToolButton *b = button(which))
        b->setEnabled(on);
}

bool RecordButtonBar::isButtonEnabled(Button which) const
{
    const QToolButton *b = button(which);
    return b && b->isEnabled();
}

// ---- state ----

void RecordButtonBar::setEditing(bool on)
{
    const bool changed = on != m_editing;
    m_editing = on;
    applyEditingSet();
    if (changed)
        Q_EMIT editingChanged(on);
}

void RecordButtonBar::applyEditingSet()
{
    // Delete and Edit act on the current row: a bound bar offers them only
    // when there is one (an unbound bar's window says itself).
    bool row = true;
    if (m_source) {
        const engine::Dataset *d = m_source->dataset();
        row = false;
        guarded([&] { row = d && d->isActive() && !d->isEmpty(); });
    }
    setButtonEnabled(Add, !m_editing);
    setButtonEnabled(Delete, !m_editing && row);
    setButtonEnabled(Edit, !m_editing && row);
    setButtonEnabled(Cancel, m_editing);
    setButtonEnabled(Save, m_editing);
}

engine::DataSource *RecordButtonBar::dataSource() const { return m_source; }

void RecordButtonBar::setDataSource(engine::DataSource *source)
{
    if (source == m_source)
        return;
    for (const auto &c : m_connections)
        QObject::disconnect(c);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << connect(source, &engine::DataSource::stateChanged, this, &RecordButtonBar::followDataset);
        m_connections << connect(source, &engine::DataSource::dataChanged, this, [this](engine::Field *f) {
            if (!f)
                updateNavigation();
        });
    }
    followDataset();
}

void RecordButtonBar::followDataset()
{
    const engine::Dataset *d = m_source ? m_source->dataset() : nullptr;
    setEditing(d && engine::isEditing(*d));
    updateNavigation();
}

void RecordButtonBar::updateNavigation()
{
    engine::Dataset *d = m_source ? m_source->dataset() : nullptr;
    if (!m_source)
        return;   // an unbound bar's window sets these itself
    applyEditingSet();   // a row came or went
    bool back = false;
    bool forward = false;
    if (d && d->isActive() && !d->isEmpty()) {
        back = !d->bof();
        forward = !d->eof();
        auto *table = dynamic_cast<engine::Table *>(d);
        if (table && !engine::isEditing(*d)) {
            // A locate or a post leaves bof() and eof() false even on the
            // first or the last row: the table says whether a row lies beyond.
            guarded([&] {
                if (back)
                    back = table->hasRowBefore();
                if (forward)
                    forward = table->hasRowAfter();
            });
        } else if (d->bof() && forward) {
            // At the first record Next and Last go somewhere only when there
            // is a second one (a table counts no further than that).
            guarded([&] { forward = (table ? table->estimatedRecordCount(1) : d->recordCount()) > 1; });
        }
    }
    setButtonEnabled(First, back);
    setButtonEnabled(Prior, back);
    setButtonEnabled(Next, forward);
    setButtonEnabled(Last, forward);
}

// ---- questions and actions ----

void RecordButtonBar::setQuestion(const QString &text, MsgDlgType type, Buttons buttons)
{
    for (const ButtonText &t : buttonTexts)
        if (buttons.testFlag(t.button))
            m_questions.insert(t.button, Question{text, type});
}

RecordButtonBar::Question RecordButtonBar::question(Button which) const { return m_questions.value(which); }

void RecordButtonBar::setAction(Button which, std::function<void()> action)
{
    if (action)
        m_actions.insert(which, std::move(action));
    else
        m_actions.remove(which);
}

bool RecordButtonBar::confirmLeavingEdit(Button which)
{
    if (!m_editing)
        return true;
    const Question q = question(which);
    if (Dialogs::messageDlg(q.text, q.type, mbYesNo) != mrYes)
        return false;
    if (std::function<void()> cancel = m_actions.value(Cancel))
        cancel();
    else
        runDefault(Cancel);
    if (!m_source)
        setEditing(false);
    // A bound bar leaves only when the dataset really left its edit.
    return !m_editing;
}

void RecordButtonBar::runDefault(Button which)
{
    engine::Dataset *d = m_source ? m_source->dataset() : nullptr;
    if (which == Close) {
        QWidget *target = closeTarget();
        // A working window closes with its frame (which asks the window first);
        // closing only the window would leave the empty frame on the desktop.
        if (auto *frame = target ? qobject_cast<QMdiSubWindow *>(target->parentWidget()) : nullptr)
            frame->close();
        else if (target)
            target->close();
        return;
    }
    if (!d)
        return;
    switch (which) {
    case First: d->first(); break;
    case Prior: d->prior(); break;
    case Next: d->next(); break;
    case Last: d->last(); break;
    case Add: d->append(); break;
    case Delete: d->deleteRecord(); break;
    case Edit: d->edit(); break;
    case Cancel: d->cancel(); break;
    case Save: d->post(); break;
    case Close: break;
    }
}

void RecordButtonBar::click(Button which)
{
    bool stayed = false;   // the user chose to stay in the edit
    const bool ran = guarded([&] {
        const bool moving = navigationButtons().testFlag(which);
        if ((moving || which == Close) && !confirmLeavingEdit(which)) {
            stayed = true;
            return;
        }
        if (which == Save || moving) {
            // The update-record step: what the bound controls hold goes into
            // the record before it is posted (a move posts an edit it finds).
            if (m_source)
                DbBinding::updateRecord(m_source);
            else
                DbBinding::updateRecords(closeTarget());
        }
        ScopedFlag closing(m_closeConfirmed, which == Close);
        std::function<void()> action = m_actions.value(which);
        if (action)
            action();
        else
            runDefault(which);
        closing.restore();
        if (moving)
            updateNavigation();
    });
    if (ran && !stayed)
        Q_EMIT clicked(which);
}

// ---- closing ----

QWidget *RecordButtonBar::closeTarget() const
{
    if (m_closeTarget)
        return m_closeTarget;
    QWidget *w = const_cast<RecordButtonBar *>(this);
    while (w->parentWidget() && !w->isWindow()) {
        if (qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
        w = w->parentWidget();
    }
    return w;
}

void RecordButtonBar::setCloseTarget(QWidget *target)
{
    m_closeTarget = target;
    watchCloseTarget();
}

void RecordButtonBar::watchCloseTarget()
{
    QWidget *target = closeTarget();
    if (target == m_watched)
        return;
    if (m_watched)
        m_watched->removeEventFilter(this);
    m_watched = target != this ? target : nullptr;
    if (m_watched)
        m_watched->installEventFilter(this);
    makeShortcuts();
}

QWidget *RecordButtonBar::keyScope() const
{
    return m_watched ? m_watched.data() : const_cast<RecordButtonBar *>(this);
}

void RecordButtonBar::makeShortcuts()
{
    for (const QPointer<QShortcut> &key : std::as_const(m_shortcuts))
        delete key.data();
    m_shortcuts.clear();
    // The keys work anywhere in the bar's window (several working windows
    // each have their own); Close is the frame's own Ctrl+F4.
    QWidget *scope = keyScope();
    // A text box takes some of them for itself (Ctrl+E is "end of line",
    // Ctrl+D "delete", Ctrl+Home "start of text"): the bar watches the keys
    // before the boxes of its window get them.
    if (!m_watchingKeys) {
        qApp->installEventFilter(this);
        m_watchingKeys = true;
    }
    // The window's context menu lists the keys (where the window has no menu
    // of its own).
    QObject::disconnect(m_menuConnection);
    if (scope->contextMenuPolicy() == Qt::DefaultContextMenu || scope->property(menuProperty).toBool()) {
        scope->setContextMenuPolicy(Qt::CustomContextMenu);
        scope->setProperty(menuProperty, true);
        m_menuConnection = connect(scope, &QWidget::customContextMenuRequested, this,
                                   [this, scope](const QPoint &at) { showKeyMenu(scope->mapToGlobal(at)); });
    }
    for (const ButtonText &t : buttonTexts) {
        if (t.button == Close)
            continue;
        auto *key = new QShortcut(QKeySequence(QString::fromLatin1(t.keys)), scope);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        const Button which = t.button;
        connect(key, &QShortcut::activated, this, [this, which] {
            QToolButton *b = button(which);
            if (b && b->isEnabled() && b->isVisible())
                click(which);
        });
        m_shortcuts << key;
    }
}

RecordButtonBar::Button RecordButtonBar::buttonForKey(const QKeyEvent &key) const
{
    const QKeySequence pressed(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
    for (const ButtonText &t : buttonTexts) {
        if (t.button != Close && QKeySequence(QString::fromLatin1(t.keys)) == pressed) {
            const QToolButton *b = button(t.button);
            return b && b->isEnabled() && b->isVisibleTo(const_cast<RecordButtonBar *>(this)) ? t.button : Button();
        }
    }
    return Button();
}

QMenu *RecordButtonBar::keyMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("RecordKeysMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const ButtonText &t : buttonTexts) {
        QToolButton *b = button(t.button);
        if (!b || !b->isVisibleTo(this))
            continue;
        // The key is shown at the right of the entry; the bar's own
        // shortcuts act on it.
        QAction *entry = menu->addAction(QStringLiteral("%1\t%2").arg(
            QString::fromLatin1(t.caption),
            QKeySequence(QString::fromLatin1(t.keys)).toString(QKeySequence::NativeText)));
        entry->setEnabled(b->isEnabled());
        const Button which = t.button;
        connect(entry, &QAction::triggered, this, [this, which] {
            QToolButton *b = button(which);
            if (b && b->isEnabled())
                click(which);
        });
    }
    return menu;
}

void RecordButtonBar::showKeyMenu(const QPoint &globalAt)
{
    keyMenu()->popup(globalAt);
}

bool RecordButtonBar::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchCloseTarget();
    return GradientPanel::event(event);
}

bool RecordButtonBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Not the box's: the shortcut of the bar acts. Only while the button
        // can act, so a box keeps its keys during an edit.
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && keyScope()->isAncestorOf(w) && buttonForKey(*static_cast<QKeyEvent *>(event)) != Button()) {
            event->ignore();
            return true;
        }
        return false;
    }
    if (watched == m_watched && event->type() == QEvent::Close && !m_closeConfirmed) {
        bool leave = false;
        if (!guarded([&] { leave = confirmLeavingEdit(Close); }) || !leave) {
            event->ignore();
            return true;
        }
    }
    return GradientPanel::eventFilter(watched, event);
}
