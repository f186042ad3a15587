/*
 * Edits the diary's display settings and its category and priority colours, all kept in the ini
 * file. The constructor builds the widgets and then fills them through LoadSettings; from then on
 * a change to a widget enables Save and Cancel. The enabled state of the Save button is the only
 * record of unsaved changes, and m_loading keeps values set by the code from counting as edits.
 * Save checks the grids for duplicate keys before it writes, while Cancel, or closing after a
 * confirmation, reloads the stored values.
 */
#include "planner/DiarySettings.h"

#include "core/FormLook.h"
#include "core/SettingsFiles.h"
#include "engine/Logging.h"
#include "planner/DiaryColourKeys.h"
#include "planner/Logging.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/GradientPanel.h"
#include "widgets/WinColor.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <iterator>

namespace {
const QString Diary = QStringLiteral("Diary");
// 0xFFFFFF as decimal text, the form in which the grids hold their colours. It is used when a
// colour is missing or is not a number.
const QString White = QStringLiteral("16777215");
const QString TimeFormat = QStringLiteral("HH:mm:ss");
constexpr int KeyCol = 0, ValueCol = 1, ButtonCol = 2;

// Tries the stored text against the formats from strictest to loosest: "8:30" fails the two with
// seconds and is read by the last as 08:30. The fallback has to be written as HH:mm:ss, because
// that is the only format tried on it.
QTime readTime(const IniFile &ini, const QString &key, const QString &fallback)
{
    const QString text = ini.readString(Diary, key, fallback);
    for (const QString &format : {TimeFormat, QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime t = QTime::fromString(text, format);
        if (t.isValid())
            return t;
    }
    return QTime::fromString(fallback, TimeFormat);
}

// Gives the colour for a sample square. A top byte of FF marks a system colour whose low byte
// indexes roles, so the table has to keep the order of the system names in NamedColours:
// 0xFF00000D is entry 13, "Selection background", drawn with Highlight. An index past the table
// gives black.
QColor swatchColour(quint32 colour)
{
    if ((colour & 0xFF000000u) == 0xFF000000u) {   // a system colour: its role in the palette
        static const QPalette::ColorRole roles[] = {
            QPalette::Button, QPalette::Window, QPalette::Highlight, QPalette::Mid, QPalette::Window,
            QPalette::Base, QPalette::Shadow, QPalette::WindowText, QPalette::Text, QPalette::HighlightedText,
            QPalette::Mid, QPalette::Midlight, QPalette::Window, QPalette::Highlight, QPalette::HighlightedText,
            QPalette::Button, QPalette::Dark, QPalette::PlaceholderText, QPalette::ButtonText, QPalette::WindowText,
            QPalette::Light, QPalette::Shadow, QPalette::Midlight, QPalette::ToolTipText, QPalette::ToolTipBase};
        const quint32 index = colour & 0xFFu;
        return index < std::size(roles) ? QApplication::palette().color(roles[index]) : QColor(Qt::black);
    }
    return WinColor::toQColor(colour);
}
}

// The colour choices in list order, 20 fixed and 25 system ones. Fixed values carry red in the
// lowest byte and blue in the third, so 0x0000FF is red; WinColor converts them for Qt.
QList<QPair<QString, quint32>> TDiarySettings::NamedColours()
{
    QList<QPair<QString, quint32>> list = {
        {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive green", 0x008080},
        {"Navy blue", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080},
        {"Silver", 0xC0C0C0}, {"Red", 0x0000FF}, {"Lime", 0x00FF00}, {"Yellow", 0x00FFFF},
        {"Blue", 0xFF0000}, {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
        {"Money green", 0xC0DCC0}, {"Sky blue", 0xF0CAA6}, {"Cream", 0xF0FBFF}, {"Medium gray", 0xA4A0A0}};
    const char *system[] = {"Scrollbar", "Desktop background", "Active window title bar", "Inactive window title bar",
                            "Menu background", "Window background", "Window frame", "Menu text", "Window text",
                            "Active window title bar text", "Active window border", "Inactive window border",
                            "Application workspace", "Selection background", "Selection text", "Button face",
                            "Button shadow", "Dimmed text", "Button text", "Inactive window title bar text",
                            "Button highlight", "Dark shadow 3D elements", "Highlight 3D elements", "Tooltip text",
                            "Tooltip background"};
    // The position in the array becomes the low byte of the value, as with "Button face" at 15,
    // which gives 0xFF00000F. Moving a name would change the meaning of values already stored.
    for (quint32 i = 0; i < std::size(system); ++i)
        list.append({QString::fromLatin1(system[i]), 0xFF000000u | i});
    return list;
}

// Accepts decimal whole numbers, negative ones included, and returns them trimmed: " 255 " gives
// "255". Empty text, or text such as "red", gives white. The size is not checked here; callers
// cast the number to 32 bits.
QString TDiarySettings::ColourText(const QString &text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok ? text.trimmed() : White;
}

TDiarySettings::TDiarySettings(QWidget *parent) : QDialog(parent)
{
    // The order matters: LoadSettings writes into the widgets that build creates, and the form
    // look needs them in place too.
    build();
    applyFormLook(this);
    LoadSettings();
    // Override cursors are stacked, so one restore could uncover another; the loop empties the
    // stack and the dialog shows its normal pointer.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

TDiarySettings::~TDiarySettings() = default;

// Makes a grid of key, colour and "..." columns. The colour cell holds the number as text but is
// painted in one colour for text and background, so the user sees only a block of colour.
QTableWidget *TDiarySettings::makeGrid(const QString &title)
{
    auto *grid = new QTableWidget(0, 3, this);
    grid->setHorizontalHeaderLabels({title, QStringLiteral("Colour"), QString()});
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(KeyCol, QHeaderView::Stretch);
    grid->setColumnWidth(ValueCol, 52);
    grid->setColumnWidth(ButtonCol, 18);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->installEventFilter(this);
    connect(grid, &QTableWidget::itemChanged, this, guard([this](QTableWidgetItem *item) {
        if (m_loading)
            return;
        if (item->column() == ValueCol) {
            const QString text = ColourText(item->text());
            // Setting the text or the colours raises itemChanged again. With the flag on, those
            // nested calls return at once, and the rollback restores it before setChanged below.
            const QScopedValueRollback<bool> loading(m_loading, true);
            if (text != item->text())
                item->setText(text);
            const QColor c = WinColor::toQColor(quint32(text.toLongLong()));
            item->setBackground(c);
            item->setForeground(c);
        }
        setChanged(true);
    }));
    connect(grid, &QTableWidget::cellClicked, this, guard([this, grid](int, int col) {
        if (col == ButtonCol)
            EditButtonClick(grid);
    }));
    return grid;
}

// Creates and connects the widgets but gives them no stored values. The change handlers are
// connected before LoadSettings runs, which is why they test m_loading.
void TDiarySettings::build()
{
    setObjectName(QStringLiteral("DiarySettings"));
    setWindowTitle(QStringLiteral("Diary Configuration"));

    Panel1 = new GradientPanel(this);
    auto *top = new QHBoxLayout(Panel1);
    auto button = [this](const QString &text, const QString &hint) {
        auto *b = new QToolButton(Panel1);
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    HelpButton = button(QStringLiteral("&Help"), QString());
    ExplainButton = button(QStringLiteral("E&xplain"), QString());
    CancelButton = button(QStringLiteral("&Cancel"), QStringLiteral(" Cancel changes to diary configuration"));
    SaveButton = button(QStringLiteral("&Save"), QStringLiteral(" Save changes to diary configuration"));
    top->addWidget(HelpButton);
    top->addWidget(ExplainButton);
    top->addStretch(1);
    top->addWidget(CancelButton);
    top->addWidget(SaveButton);

    auto *display = new QWidget;
    auto *form = new QFormLayout(display);
    RadioButton12 = new QRadioButton(QStringLiteral("12 Hour Clock"));
    RadioButton24 = new QRadioButton(QStringLiteral("24 Hour Clock"));
    auto *clock = new QHBoxLayout;
    clock->addWidget(RadioButton12);
    clock->addWidget(RadioButton24);
    form->addRow(clock);
    Edit2 = new QSpinBox;
    // The spin box forces a value into its range, so a stored 2 shows as 5 and a stored 90 as 60;
    // the corrected number reaches the file at the next save.
    Edit2->setRange(5, 60);
    form->addRow(QStringLiteral("Time Divisions (Mins):"), Edit2);
    StartTimePicker = new QTimeEdit;
    StartTimePicker->setDisplayFormat(QStringLiteral("HH:mm"));
    FinishTimePicker = new QTimeEdit;
    FinishTimePicker->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("Work Start Time:"), StartTimePicker);
    form->addRow(QStringLiteral("Work Finish Time:"), FinishTimePicker);
    WorkColourBox = new QComboBox;
    OffColourBox = new QComboBox;
    for (QComboBox *box : {WorkColourBox, OffColourBox}) {
        for (const auto &[name, colour] : NamedColours()) {
            QPixmap swatch(14, 14);
            swatch.fill(swatchColour(colour));
            // The value travels as quint32 item data, the type setColour searches for. "Custom..."
            // below gets no data, and that is how colourBoxActivated recognises it.
            box->addItem(QIcon(swatch), name, QVariant::fromValue(colour));
        }
        box->addItem(QStringLiteral("Custom..."));
        // activated comes only from the user's choice and not from setCurrentIndex, so setColour
        // can move the box without opening the colour dialog again.
        connect(box, &QComboBox::activated, this, guard([this, box](int index) { colourBoxActivated(box, index); }));
    }
    form->addRow(QStringLiteral("Work Time Colour:"), WorkColourBox);
    form->addRow(QStringLiteral("Non-work Time Colour:"), OffColourBox);
    // Ties a Yes and a No box together so that ticking or clearing one sets the other to the
    // opposite. toggled is sent only when the state really changes, so the two handlers do not
    // call each other without end.
    auto yesNo = [&](const QString &label, QCheckBox *&yes, QCheckBox *&no) {
        yes = new QCheckBox(QStringLiteral("Yes"));
        no = new QCheckBox(QStringLiteral("No"));
        auto *row = new QHBoxLayout;
        row->addWidget(yes);
        row->addWidget(no);
        form->addRow(label, row);
        connect(yes, &QCheckBox::toggled, this, [no](bool on) { no->setChecked(!on); });
        connect(no, &QCheckBox::toggled, this, [yes](bool on) { yes->setChecked(!on); });
    };
    yesNo(QStringLiteral("Show non-working time?"), CheckBox1, CheckBox2);
    yesNo(QStringLiteral("Show monthly calendars?"), CheckBox3, CheckBox4);
    Edit1 = new QSpinBox;
    Edit1->setRange(1, 60);
    form->addRow(QStringLiteral("Alarm Snooze Time (Mins.):"), Edit1);

    auto *keys = new QWidget;
    auto *keysLayout = new QHBoxLayout(keys);
    ValueListEditor1 = makeGrid(QStringLiteral("Category"));
    ValueListEditor2 = makeGrid(QStringLiteral("Priority"));
    keysLayout->addWidget(ValueListEditor1);
    keysLayout->addWidget(ValueListEditor2);

    PageControl1 = new QTabWidget(this);
    PageControl1->addTab(display, QStringLiteral("Diary Display"));
    PageControl1->addTab(keys, QStringLiteral("Colour Keys"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    layout->addWidget(PageControl1, 1);

    const struct { QWidget *w; int context; } contexts[] = {
        {RadioButton12, 24010}, {RadioButton24, 24010}, {Edit2, 24020}, {FinishTimePicker, 24030},
        {WorkColourBox, 24050}, {OffColourBox, 24060}, {CheckBox1, 24070}, {CheckBox2, 24070},
        {CheckBox3, 24080}, {CheckBox4, 24080}, {ValueListEditor1, 24090}, {ValueListEditor2, 24092}, {Edit1, 24096}};
    for (const auto &c : contexts)
        Help::setWhatsThisContext(c.w, c.context);

    auto changed = [this] {
        if (!m_loading)
            setChanged(true);
    };
    // One connection covers the clock choice: the two radio buttons share a parent and exclude
    // each other, so this one toggles whenever the user switches.
    connect(RadioButton24, &QRadioButton::toggled, this, changed);
    connect(Edit2, &QSpinBox::valueChanged, this, changed);
    connect(Edit1, &QSpinBox::valueChanged, this, changed);
    connect(StartTimePicker, &QTimeEdit::timeChanged, this, changed);
    connect(FinishTimePicker, &QTimeEdit::timeChanged, this, changed);
    connect(WorkColourBox, &QComboBox::currentIndexChanged, this, changed);
    connect(OffColourBox, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox *box : {CheckBox1, CheckBox2, CheckBox3, CheckBox4})
        connect(box, &QCheckBox::toggled, this, changed);
    connect(HelpButton, &QToolButton::clicked, this,
            [this] { Help::showContext(PageControl1->currentIndex() == 0 ? 501370 : 501380); });
    connect(ExplainButton, &QToolButton::clicked, this, [] { Help::enterWhatsThisMode(); });
    connect(CancelButton, &QToolButton::clicked, this, guard([this] { CancelButtonClick(); }));
    connect(SaveButton, &QToolButton::clicked, this, guard([this] { SaveButtonClick(); }));
}

// Changed() reads this state back from the Save button, so disabling that button anywhere else
// would also make done close without asking.
void TDiarySettings::setChanged(bool on)
{
    CancelButton->setEnabled(on);
    SaveButton->setEnabled(on);
}

bool TDiarySettings::Changed() const
{
    return SaveButton->isEnabled();
}

// Selects a colour, adding an entry when the list has none with that value. There is at most one
// such "Custom" entry: the old one is removed before the new one goes in.
void TDiarySettings::setColour(QComboBox *box, quint32 colour)
{
    int index = box->findData(QVariant::fromValue(colour));
    if (index < 0) {
        // findText compares the whole text by default, so this does not find "Custom...".
        const int custom = box->findText(QStringLiteral("Custom"));
        if (custom >= 0)
            box->removeItem(custom);
        QPixmap swatch(14, 14);
        swatch.fill(swatchColour(colour));
        // With the 45 named colours at 0 to 44 and "Custom..." at 45, count() is 46 and the new
        // entry goes in at 45, pushing "Custom..." down to 46.
        index = box->count() - 1;   // before "Custom..."
        box->insertItem(index, QIcon(swatch), QStringLiteral("Custom"), QVariant::fromValue(colour));
    }
    box->setCurrentIndex(index);
    // colourBoxActivated reads this back as the starting colour for its dialog and as the colour
    // to take when that dialog is cancelled.
    box->setProperty("lastColour", QVariant::fromValue(colour));
}

void TDiarySettings::colourBoxActivated(QComboBox *box, int index)
{
    if (box->itemData(index).isValid())
        return;
    // "Custom...": the colour dialog, on the colour chosen before.
    const quint32 before = box->property("lastColour").toUInt();
    QColor colour = WinColor::toQColor(before);
    const quint32 chosen = Dialogs::chooseColour(colour) ? WinColor::fromQColor(colour) : before;
    // The box is standing on "Custom...", which has no colour data. Moving it to a real entry even
    // after a cancelled dialog gives SaveSettings a value to read.
    setColour(box, chosen);
}

// Replaces the grid's rows with the section's lines. The caller has to hold m_loading, as
// LoadSettings does, or filling the cells would count as the user's edits.
void TDiarySettings::loadGrid(QTableWidget *grid, const QString &section)
{
    const IniFile ini(SettingsFiles::tolvaIni());
    const QStringList lines = ini.readSectionValues(section);
    grid->setRowCount(0);
    for (const QString &line : lines) {
        // Splits at the first equals sign: "Meeting=255" gives the key Meeting and the colour 255.
        // A line without one becomes a key with white.
        const qsizetype eq = line.indexOf(u'=');
        const int row = grid->rowCount();
        grid->insertRow(row);
        grid->setItem(row, KeyCol, new QTableWidgetItem(eq < 0 ? line : line.left(eq)));
        const QString value = ColourText(eq < 0 ? QString() : line.mid(eq + 1));
        auto *item = new QTableWidgetItem(value);
        const QColor c = WinColor::toQColor(quint32(value.toLongLong()));
        item->setBackground(c);
        item->setForeground(c);
        grid->setItem(row, ValueCol, item);
        auto *dots = new QTableWidgetItem(QStringLiteral("..."));
        // Not editable or selectable, but still enabled, so a click makes its row the current one,
        // and EditButtonClick works on the current row.
        dots->setFlags(Qt::ItemIsEnabled);
        dots->setTextAlignment(Qt::AlignCenter);
        grid->setItem(row, ButtonCol, dots);
    }
}

// Fills every widget from the file, with a default for each missing value. It also serves to
// discard edits, when the user cancels or closes the dialog. The rollback clears m_loading on
// return even if a read throws.
void TDiarySettings::LoadSettings()
{
    const QScopedValueRollback<bool> loading(m_loading, true);
    const IniFile ini(SettingsFiles::tolvaIni());
    const bool h24 = ini.readBool(Diary, QStringLiteral("24hr Clock"), false);
    // Both buttons are set because an exclusive button that is on cannot be switched off directly:
    // going from 24 to 12 hours, the first call does nothing and checking the other button makes
    // the switch.
    RadioButton24->setChecked(h24);
    RadioButton12->setChecked(!h24);
    Edit2->setValue(ini.readInteger(Diary, QStringLiteral("Granularity"), 30));
    StartTimePicker->setTime(readTime(ini, QStringLiteral("Start Time"), QStringLiteral("08:00:00")));
    FinishTimePicker->setTime(readTime(ini, QStringLiteral("Finish Time"), QStringLiteral("17:15:00")));
    const auto colourOf = [&](const char *key, int fallback) {
        // Colours are stored as signed integers, so a system colour is negative in the file:
        // 0xFF00000F is written as -16777201, and this cast brings the same bits back.
        return quint32(ini.readInteger(Diary, QString::fromLatin1(key), fallback));
    };
    setColour(WorkColourBox, colourOf("Work Colour", 11));
    setColour(OffColourBox, colourOf("Off Colour", 8));
    CheckBox1->setChecked(ini.readBool(Diary, QStringLiteral("Show Off Time"), true));
    // Set explicitly because toggled may not fire: both boxes start cleared, so setting Yes to
    // false changes nothing and would leave No without its tick.
    CheckBox2->setChecked(!CheckBox1->isChecked());
    CheckBox3->setChecked(ini.readBool(Diary, QStringLiteral("Show Months"), true));
    CheckBox4->setChecked(!CheckBox3->isChecked());
    Edit1->setValue(ini.readInteger(Diary, QStringLiteral("Snooze"), 5));
    loadGrid(ValueListEditor1, DiaryColourKeys::CategoriesSection());
    loadGrid(ValueListEditor2, DiaryColourKeys::PrioritiesSection());
    setChanged(false);
}

// Erasing the section first is what removes deleted keys and the old names of renamed ones. Rows
// with a blank key are left out, so a row added but never named disappears on save.
void TDiarySettings::saveGrid(QTableWidget *grid, const QString &section)
{
    IniFile ini(SettingsFiles::tolvaIni());
    ini.eraseSection(section);
    for (int row = 0; row < grid->rowCount(); ++row) {
        const QTableWidgetItem *key = grid->item(row, KeyCol);
        const QTableWidgetItem *value = grid->item(row, ValueCol);
        if (!key || key->text().trimmed().isEmpty())
            continue;
        // Caught row by row, so one key that cannot be written is logged and the rest are still
        // saved.
        try {
            ini.writeString(section, key->text().trimmed(), value ? ColourText(value->text()) : White);
        } catch (...) {
            engine::logCaughtFailure(lcPlanner(), "Writing a diary colour key");
        }
    }
}

// Writes the same keys that LoadSettings reads, so the two have to change together. Of each pair
// of buttons or boxes only one is stored, since the other is its opposite.
void TDiarySettings::SaveSettings()
{
    IniFile ini(SettingsFiles::tolvaIni());
    ini.writeBool(Diary, QStringLiteral("24hr Clock"), RadioButton24->isChecked());
    ini.writeInteger(Diary, QStringLiteral("Granularity"), Edit2->value());
    ini.writeString(Diary, QStringLiteral("Start Time"), StartTimePicker->time().toString(TimeFormat));
    ini.writeString(Diary, QStringLiteral("Finish Time"), FinishTimePicker->time().toString(TimeFormat));
    ini.writeInteger(Diary, QStringLiteral("Work Colour"), int(WorkColourBox->currentData().toUInt()));
    ini.writeInteger(Diary, QStringLiteral("Off Colour"), int(OffColourBox->currentData().toUInt()));
    ini.writeBool(Diary, QStringLiteral("Show Off Time"), CheckBox1->isChecked());
    ini.writeBool(Diary, QStringLiteral("Show Months"), CheckBox3->isChecked());
    ini.writeInteger(Diary, QStringLiteral("Snooze"), Edit1->value());
    saveGrid(ValueListEditor1, DiaryColourKeys::CategoriesSection());
    saveGrid(ValueListEditor2, DiaryColourKeys::PrioritiesSection());
}

void TDiarySettings::CancelButtonClick()
{
    LoadSettings();
    setChanged(false);
    // Calls the base class directly, so the question in the override of done is not asked.
    QDialog::done(mrCancel);
}

void TDiarySettings::SaveButtonClick()
{
    // Both grids are checked before anything is written, so a duplicate leaves the file untouched
    // and the dialog open on the offending cell. Keys are compared trimmed and without regard to
    // case: "Meeting" and " meeting" clash. The list starts afresh for each grid, so one key may
    // stand in both.
    for (QTableWidget *grid : {ValueListEditor1, ValueListEditor2}) {
        QStringList seen;
        for (int row = 0; row < grid->rowCount(); ++row) {
            const QString key = grid->item(row, KeyCol) ? grid->item(row, KeyCol)->text().trimmed() : QString();
            if (key.isEmpty())
                continue;
            if (seen.contains(key, Qt::CaseInsensitive)) {
                Dialogs::messageDlg(QStringLiteral("A key with the name \"%1\" already exists").arg(key), mtError, mbOK);
                grid->setCurrentCell(row, KeyCol);
                return;
            }
            seen << key;
        }
    }
    SaveSettings();
    setChanged(false);
    QDialog::done(mrOk);
}

// Changes the colour of the current row, or does nothing when there is none. It only sets the
// cell's text; the itemChanged handler in makeGrid then repaints the cell and enables Save.
void TDiarySettings::EditButtonClick(QTableWidget *grid)
{
    const int row = grid->currentRow();
    QTableWidgetItem *value = row >= 0 ? grid->item(row, ValueCol) : nullptr;
    if (!value)
        return;
    QColor colour = WinColor::toQColor(quint32(ColourText(value->text()).toLongLong()));
    Dialogs::chooseColour(colour);
    // Confirmed or not, the row takes the dialog's colour.
    value->setText(QString::number(WinColor::fromQColor(colour)));
}

void TDiarySettings::AddKey(QTableWidget *grid)
{
    const int row = grid->rowCount();
    {
        // Held only while the cells are created, so that the handler ignores them; the user's
        // typing afterwards has to count as an edit.
        const QScopedValueRollback<bool> loading(m_loading, true);
        grid->insertRow(row);
        grid->setItem(row, KeyCol, new QTableWidgetItem);
        auto *value = new QTableWidgetItem(White);
        value->setBackground(Qt::white);
        value->setForeground(Qt::white);
        grid->setItem(row, ValueCol, value);
        auto *dots = new QTableWidgetItem(QStringLiteral("..."));
        dots->setFlags(Qt::ItemIsEnabled);
        grid->setItem(row, ButtonCol, dots);
    }
    grid->setCurrentCell(row, KeyCol);
    // Opens the key cell for typing at once. editItem needs an existing item, which is why an
    // empty one was put there.
    grid->editItem(grid->item(row, KeyCol));
    setChanged(true);
}

void TDiarySettings::DeleteKey(QTableWidget *grid)
{
    const int row = grid->currentRow();
    if (row < 0)
        return;
    grid->removeRow(row);
    // Removing a row raises no itemChanged, so the change has to be recorded here.
    setChanged(true);
}

// Handles keys for the grids, on which makeGrid installs it. Returning true stops the key there;
// anything else goes on to the base class and then to the grid.
bool TDiarySettings::eventFilter(QObject *watched, QEvent *event)
{
    auto *grid = qobject_cast<QTableWidget *>(watched);
    if (grid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right: {
            const int col = grid->currentColumn() + (key->key() == Qt::Key_Right ? 1 : -1);
            // Keeps the cursor in the key and colour columns: Right from column 1 would give 2,
            // the button column, so it stays. The key is used up either way.
            if (col >= KeyCol && col <= ValueCol)
                grid->setCurrentCell(grid->currentRow(), col);
            return true;
        }
        case Qt::Key_Insert:
            guarded([&] { AddKey(grid); });
            return true;
        case Qt::Key_Delete:
            // Only Ctrl+Delete removes the row; Delete alone goes on to the grid.
            if (key->modifiers() & Qt::ControlModifier) {
                guarded([&] { DeleteKey(grid); });
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDiarySettings::done(int result)
{
    // Closed by the close box or Escape with unsaved changes: ask first.
    if (Changed()) {
        // Any answer but Yes returns without QDialog::done, so the dialog stays open with the
        // edits in place.
        if (Dialogs::messageDlg(QStringLiteral("Edit in progress!\rCancel Edit?"), mtWarning, mbYesNo) != mrYes)
            return;
        // Puts the stored values back and clears the changed state, so the edits are gone if the
        // dialog is shown again. The result becomes a cancel whatever was passed in.
        LoadSettings();
        result = mrCancel;
    }
    QDialog::done(result);
}
