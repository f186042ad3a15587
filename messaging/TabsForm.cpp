// The tab-stop dialog.
#include "messaging/TabsForm.h"
#include "messaging/TabStopUnits.h"

#include "core/FormLook.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "widgets/GradientPanel.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace TabStopUnits;

// Builds the controls, connects them, and only then sets the starting state, because FormCreate
// relies on the connections. FTabList holds the stops in ascending order, and row i of
// lsbTabStopPositions shows FTabList[i]; methods that add or remove a stop change both. The editor
// is not touched here: stops come in through LoadTabsFrom and go out through ApplyTabsTo.
TTabsForm::TTabsForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TabsForm"));
    setWindowTitle(QStringLiteral("Tabs"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *back = new GradientPanel(this);
    back->setObjectName(QStringLiteral("JvGradient1"));
    outer->addWidget(back);
    auto *grid = new QGridLayout(back);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(4);

    auto *positionLabel = new QLabel(QStringLiteral("&Tab stop position:"), back);
    edtTabStopPosition = new QLineEdit(back);
    edtTabStopPosition->setObjectName(QStringLiteral("edtTabStopPosition"));
    edtTabStopPosition->setToolTip(QStringLiteral("Tab to set or clear"));
    positionLabel->setBuddy(edtTabStopPosition);
    lsbTabStopPositions = new QListWidget(back);
    lsbTabStopPositions->setObjectName(QStringLiteral("lsbTabStopPositions"));
    lsbTabStopPositions->setToolTip(QStringLiteral("Current tab settings"));
    // The list takes focus by mouse only, and ShowTab then passes it on to the entry, where
    // eventFilter handles the arrow keys.
    lsbTabStopPositions->setFocusPolicy(Qt::ClickFocus);
    lsbTabStopPositions->setUniformItemSizes(true);
    auto *unitsLabel = new QLabel(QStringLiteral("&Measurement units:"), back);
    cmbMeasurementUnits = new QComboBox(back);
    cmbMeasurementUnits->setObjectName(QStringLiteral("cmbMeasurementUnits"));
    cmbMeasurementUnits->setToolTip(QStringLiteral("Ruler divisions"));
    unitsLabel->setBuddy(cmbMeasurementUnits);

    auto *alignmentBox = new QGroupBox(QStringLiteral("Alignment"), back);
    alignmentBox->setToolTip(QStringLiteral("Tab alignment"));
    auto *alignmentLayout = new QVBoxLayout(alignmentBox);
    alignmentLayout->setSpacing(0);
    const char *const alignmentCaptions[] = {"&Left", "&Center", "&Right", "&Decimal", "&Bar"};
    auto *alignmentGroup = new QButtonGroup(this);
    // The index is the stored alignment code: 0 Left, 1 Center, 2 Right, 3 Decimal, 4 Bar. The
    // paragraph dialog numbers its alignments differently, so the two sets must not be mixed.
    for (int code = 0; code < 5; ++code) {
        auto *b = new QRadioButton(QLatin1String(alignmentCaptions[code]), alignmentBox);
        b->setObjectName(QStringLiteral("rbtAlignment%1").arg(code + 1));
        alignmentLayout->addWidget(b);
        alignmentGroup->addButton(b, code);
        FAlignmentButtons[code] = b;
    }
    auto *leaderBox = new QGroupBox(QStringLiteral("Leader"), back);
    leaderBox->setToolTip(QStringLiteral("Tab leader characters"));
    auto *leaderLayout = new QVBoxLayout(leaderBox);
    leaderLayout->setSpacing(0);
    // The leader codes skip 4, so the fifth button stands for code 5. Slot 4 of FLeaderButtons
    // gets no button here, which is why code walking that array tests for null.
    const int leaderCodes[] = {0, 1, 2, 3, 5};
    const char *const leaderCaptions[] = {"&1 None", "&2 .......", "&3 -------", "&4 ____", "&5 ===="};
    auto *leaderGroup = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        auto *b = new QRadioButton(QLatin1String(leaderCaptions[i]), leaderBox);
        b->setObjectName(QStringLiteral("rbtLeader%1").arg(i + 1));
        leaderLayout->addWidget(b);
        leaderGroup->addButton(b, leaderCodes[i]);
        FLeaderButtons[leaderCodes[i]] = b;
    }

    // Ties a button to an action: a click triggers the action, and the button copies the action's
    // enabled state, so the other methods enable or disable the action alone. The inner lambda
    // captures the pointers by value because the reference parameters end with the call.
    const auto command = [this, back](QAction *&action, QPushButton *&button, const QString &caption,
                                      const QString &hint, const char *name) {
        action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        button = new QPushButton(caption, back);
        button->setToolTip(hint);
        // A focused auto-default button would take over the role of default button from OK.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [action, button] { button->setEnabled(action->isEnabled()); });
    };
    command(actSet, btnSet, QStringLiteral("&Set"), QStringLiteral("Set selected tab"), "actSet");
    command(actClear, btnClear, QStringLiteral("Cl&ear"), QStringLiteral("Clear selected tab"), "actClear");
    command(actClearAll, btnClearAll, QStringLiteral("Clear &All"), QStringLiteral("Clear all tabs"), "actClearAll");
    command(actOK, btnOK, QStringLiteral("OK"), QString(), "actOK");
    command(actCancel, btnCancel, QStringLiteral("Cancel"), QString(), "actCancel");
    btnOK->setDefault(true);

    auto *left = new QVBoxLayout;
    left->addWidget(positionLabel);
    left->addWidget(edtTabStopPosition);
    left->addWidget(lsbTabStopPositions, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(unitsLabel);
    right->addWidget(cmbMeasurementUnits);
    right->addWidget(alignmentBox);
    right->addWidget(leaderBox);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnSet, btnClear, btnClearAll})
        buttons->addWidget(b);
    auto *closing = new QHBoxLayout;
    closing->addStretch(1);
    closing->addWidget(btnOK);
    closing->addWidget(btnCancel);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->addLayout(closing, 2, 0, 1, 2);
    setTabOrder(edtTabStopPosition, cmbMeasurementUnits);

    // ParseTabStop raises on text that is no position, and Qt does not support exceptions passing
    // through signal delivery, so the handler runs through guard.
    connect(actSet, &QAction::triggered, this, guard([this] { SetTabFromEntry(); }));
    connect(actClear, &QAction::triggered, this, guard([this] { ClearSelectedTab(); }));
    connect(actClearAll, &QAction::triggered, this, guard([this] { ClearAllTabs(); }));
    connect(actOK, &QAction::triggered, this, &QDialog::accept);
    connect(actCancel, &QAction::triggered, this, &QDialog::reject);
    // textChanged also fires for setText and clear, so Set and Clear follow what ShowTab puts into
    // the entry, not just typing.
    connect(edtTabStopPosition, &QLineEdit::textChanged, this, [this] { IsTabStopFilled(); });
    // Connected to clicks rather than to changes of the current row: SelectTab calls ShowTab
    // itself, and rows can be added or removed without refilling the entry.
    connect(lsbTabStopPositions, &QListWidget::itemClicked, this,
            guard([this] { ShowTab(lsbTabStopPositions->currentRow()); }));
    connect(cmbMeasurementUnits, &QComboBox::currentIndexChanged, this, guard([this] { UnitsChanged(); }));
    // Checking an alignment, by a click or by showing a stop.
    connect(alignmentGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            UpdateLeaderButtons();
    });
    edtTabStopPosition->installEventFilter(this);

    InitButtonTables();
    FormCreate();
    // The measure the dialog was drawn at, or as large as its captions
    // need in the screen's font, so that no caption is cut and no button
    // lies over another.
    setFixedSize(sizeHint().expandedTo(QSize(288, 319)));
}

TTabsForm::~TTabsForm() = default;

// Checking Left also runs UpdateLeaderButtons through the toggle signal. IsTabStopFilled is called
// directly because an entry that starts empty has sent no textChanged.
void TTabsForm::FormCreate()
{
    applyFormLook(this);
    FAlignmentButtons[0]->setChecked(true);
    FLeaderButtons[0]->setChecked(true);
    IsTabStopFilled();
}

// Below version 3 only a left-aligned stop without a leader can be picked, so the other buttons
// are disabled. The unit list must be filled before SetUnit looks up a row in it.
void TTabsForm::InitButtonTables()
{
    if (RichEditAdapter::version() < 3) {
        for (int code : {1, 2, 3, 5})
            FLeaderButtons[code]->setEnabled(false);
        for (int code = 1; code <= 4; ++code)
            FAlignmentButtons[code]->setEnabled(false);
    }
    FillUnitList();
    SetUnit(Centimeters);
}

void TTabsForm::FillUnitList()
{
    // The first item added becomes current, which would run UnitsChanged and change FUnit while
    // the list is still being filled.
    const QSignalBlocker quiet(cmbMeasurementUnits);
    cmbMeasurementUnits->clear();
    // Shown sorted by name, each carrying its code.
    QList<int> codes;
    for (int code = 0; code < UnitCount; ++code)
        codes << code;
    // The order is Centimeters, Inches, Millimeters, Picas, Points, so a row is not a unit code;
    // the code travels as item data.
    std::sort(codes.begin(), codes.end(), [](int a, int b) { return UnitName(a) < UnitName(b); });
    for (int code : codes)
        cmbMeasurementUnits->addItem(UnitName(code), code);
}

void TTabsForm::SetUnit(int unit)
{
    const int index = cmbMeasurementUnits->findData(unit);
    if (index >= 0)
        cmbMeasurementUnits->setCurrentIndex(index);
    // Set here as well as in UnitsChanged, because the combo box sends no signal when the row is
    // already current. That happens at the start: Centimeters is row 0, which filling the list has
    // already made current.
    FUnit = unit;
    redrawList();
}

void TTabsForm::UnitsChanged()
{
    const int code = cmbMeasurementUnits->currentData().toInt();
    // Without a current row currentData() converts to 0, which would pass for Inches, so the row
    // itself is tested too.
    if (cmbMeasurementUnits->currentIndex() < 0 || code < 0 || code >= UnitCount)
        return;
    FUnit = code;
    redrawList();
    // The entry is rewritten in the new unit from the current stop, or cleared when there is none.
    // Text typed but not yet set is lost.
    ShowTab(lsbTabStopPositions->currentRow());
}

// Rewrites all rows from FTabList. Callers can therefore add a blank row at the end even when the
// stop went into the middle. The stored points do not change with the unit; only their text does.
void TTabsForm::redrawList()
{
    for (int i = 0; i < lsbTabStopPositions->count() && i < int(FTabList.size()); ++i)
        lsbTabStopPositions->item(i)->setText(FormatTabStop(FTabList[i]->Position, FUnit));
}

// Appends to FTabList, so it expects a form without stops. The stops keep the paragraph's order,
// which must be ascending for the search in FindTabPosition to work.
void TTabsForm::LoadTabsFrom(const RichParagraph &paragraph)
{
    for (const RichTabStop &t : paragraph.tabs) {
        FTabList.push_back(std::make_unique<TTabObj>(t.position, t.alignment, t.leader));
        lsbTabStopPositions->addItem(QString());
    }
    redrawList();
    if (!FTabList.empty()) {
        SelectTab(0);
    } else {
        edtTabStopPosition->clear();
        FLeaderButtons[0]->setChecked(true);
        FAlignmentButtons[0]->setChecked(true);
    }
}

void TTabsForm::ApplyTabsTo(RichParagraph &paragraph) const { paragraph.tabs = Stops(); }

QList<RichTabStop> TTabsForm::Stops() const
{
    QList<RichTabStop> out;
    for (const auto &t : FTabList)
        out << RichTabStop{t->Position, t->Alignment, t->Leader};
    return out;
}

// Makes a row current and shows its stop; -1 means no stop. ShowTab has to be called here because
// no signal of the list does it for a change made in code.
void TTabsForm::SelectTab(int index)
{
    lsbTabStopPositions->setCurrentRow(index);
    if (index < 0)
        lsbTabStopPositions->clearSelection();
    ShowTab(index);
}

void TTabsForm::ShowTab(int index)
{
    // Read before anything changes, since the answer decides whether the focus moves back to the
    // entry.
    const bool listFocused = lsbTabStopPositions->hasFocus();
    // Outside the list the entry is emptied, but the alignment and leader buttons keep their state
    // for the next stop typed.
    if (index < 0 || index >= int(FTabList.size())) {
        edtTabStopPosition->clear();
        if (listFocused)
            edtTabStopPosition->setFocus();
        return;
    }
    const TTabObj &t = *FTabList[index];
    edtTabStopPosition->setText(FormatTabStop(t.Position, FUnit));
    CheckLeaderButton(t.Leader);
    CheckAlignmentButton(t.Alignment);
    if (isVisible() && listFocused)
        edtTabStopPosition->setFocus();
    // Selecting the text lets the next typed position replace it. Before the dialog is shown, as
    // when LoadTabsFrom runs, neither focus nor selection is touched.
    if (isVisible())
        edtTabStopPosition->selectAll();
}

// A code without a button leaves the checked button as it was; the same holds for
// CheckLeaderButton.
void TTabsForm::CheckAlignmentButton(int code)
{
    if (code >= 0 && code < 5 && FAlignmentButtons[code])
        FAlignmentButtons[code]->setChecked(true);
}

void TTabsForm::CheckLeaderButton(int code)
{
    if (code >= 0 && code < 6 && FLeaderButtons[code])
        FLeaderButtons[code]->setChecked(true);
}

int TTabsForm::SelectedTabAlignment() const
{
    for (int code = 0; code < 5; ++code)
        if (FAlignmentButtons[code]->isChecked())
            return code;
    return 0;
}

int TTabsForm::SelectedTabLeader() const
{
    for (int code = 0; code < 6; ++code)
        if (FLeaderButtons[code] && FLeaderButtons[code]->isChecked())
            return code;
    return 0;
}

// Binary search over the ascending positions. On a miss the result is where the new stop must be
// inserted to keep the order: with 36, 72 and 144, looking for 100 passes 72 and then 144 and
// returns 2. An empty list gives 0.
int TTabsForm::FindTabPosition(int position, bool &hit) const
{
    int low = 0, high = int(FTabList.size()) - 1;
    hit = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int p = FTabList[middle]->Position;
        if (p < position) {
            low = middle + 1;
        } else if (p == position) {
            hit = true;
            return middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

void TTabsForm::SetTabFromEntry()
{
    // Parsed before anything is changed, so a position that raises leaves the stops as they were.
    const int position = ParseTabStop(edtTabStopPosition->text(), FUnit);
    bool hit = false;
    const int index = FindTabPosition(position, hit);
    // A position already in the list gets the chosen alignment and leader instead of a second
    // stop. Positions compare in whole points, so "1 in" and "72 pt" are the same stop.
    if (hit) {
        FTabList[index]->Alignment = SelectedTabAlignment();
        FTabList[index]->Leader = SelectedTabLeader();
    } else {
        FTabList.insert(FTabList.begin() + index,
                        std::make_unique<TTabObj>(position, SelectedTabAlignment(), SelectedTabLeader()));
        // The blank row goes to the end, not to index; redrawList then writes all rows in the
        // order of FTabList.
        lsbTabStopPositions->addItem(QString());
        redrawList();
    }
    SelectTab(index);
}

void TTabsForm::ClearSelectedTab()
{
    // An item can be current without being selected, so both are required before a stop is
    // removed.
    const int index = lsbTabStopPositions->currentItem() && lsbTabStopPositions->currentItem()->isSelected()
                          ? lsbTabStopPositions->currentRow()
                          : -1;
    if (index >= 0 && index < int(FTabList.size())) {
        FTabList.erase(FTabList.begin() + index);
        // takeItem hands the item to the caller, who has to delete it.
        delete lsbTabStopPositions->takeItem(index);
        redrawList();
    }
    // Selects the stop that moved into the gap, or the new last one: clearing index 2 of three
    // stops selects min(2, 1) = 1. After the only stop, or with nothing selected, the result is -1
    // and the entry is emptied.
    SelectTab(std::min(index, int(FTabList.size()) - 1));
}

void TTabsForm::ClearAllTabs()
{
    FTabList.clear();
    lsbTabStopPositions->clear();
    SelectTab(-1);
}

// Tests for any text at all, not for a valid position; that is checked by ParseTabStop when Set is
// used.
void TTabsForm::IsTabStopFilled()
{
    const bool filled = !edtTabStopPosition->text().isEmpty();
    actSet->setEnabled(filled);
    actClear->setEnabled(filled);
}

// Leaders can be chosen from version 3 on, and not while Bar (code 4) is checked. It runs on each
// newly checked alignment, so showing a stop updates the buttons as well.
void TTabsForm::UpdateLeaderButtons()
{
    const bool on = RichEditAdapter::version() >= 3 && !FAlignmentButtons[4]->isChecked();
    for (QRadioButton *b : FLeaderButtons)
        if (b)
            b->setEnabled(on);
}

// Lets the arrow keys walk through the stops and Enter set one while the focus stays in the entry.
// Returning true keeps the key from the entry and the dialog; with Alt, the arrows take their
// normal way.
bool TTabsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtTabStopPosition && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers() & Qt::AltModifier;
        const int count = int(FTabList.size());
        const int selected = lsbTabStopPositions->currentRow();
        switch (key->key()) {
        case Qt::Key_Down:
            if (alt)
                break;
            // Stops at the last row: with three stops and row 2 selected, min(3, 2) stays at 2.
            // With no current row, selected is -1 and Down goes to row 0, or to -1 when the list
            // is empty.
            guarded([&] { SelectTab(std::min(selected + 1, count - 1)); });
            return true;
        case Qt::Key_Up:
            if (alt)
                break;
            // Stays at row 0 at the top. With an empty list, index 0 lies outside it, so ShowTab
            // only clears the entry.
            guarded([&] { SelectTab(std::max(selected - 1, 0)); });
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter sets the typed stop; the dialog stays open (OK is its
            // default button everywhere else).
            if (actSet->isEnabled())
                guarded([this] { SetTabFromEntry(); });
            // Enter is consumed even when Set is disabled, since otherwise an empty entry would
            // let it reach OK and close the dialog.
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Works on the dialog's own copy of the stops, so a result other than OK leaves the editor
// untouched.
bool EditTabStops(RichEditAdapter &editor)
{
    TTabsForm form(QApplication::activeWindow());
    form.LoadTabsFrom(editor.paragraph());
    if (Dialogs::showModal(form) != mrOk)
        return false;
    // The paragraph is read again and only its tabs are replaced; the Tabs flag names that group
    // alone for the write.
    RichParagraph p = editor.paragraph();
    form.ApplyTabsTo(p);
    editor.setParagraph(p, RichEditAdapter::Tabs);
    return true;
}
