/*
 * Edits invoice numbering and printing options in one dialog, backed by two stores: a row of
 * DocNums, bound live to two edits, and the INVOICING section of an ini file, copied into plain
 * widgets on opening and written back on Save. The constructor builds the widgets before
 * FormCreate binds and fills them. Save and Cancel both settle the row's pending edit, close the
 * table and set m_closing before ending the dialog, and reject reads that flag to tell a fresh
 * dismissal from one already under way.
 */
#include "sales/InvoiceParams.h"
#include "sales/Logging.h"

#include "core/FormLook.h"
#include "engine/DataSource.h"
#include "engine/Dataset.h"
#include "engine/Logging.h"
#include "engine/Table.h"
#include "platform/DialogService.h"
#include "platform/Guarded.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/DbBinding.h"
#include "widgets/DbEdit.h"
#include "widgets/GradientPanel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// FormCreate reads and SaveButtonClick writes under this section with the same three keys, so a
// key renamed in one place must be renamed in the other.
const QString Section = QStringLiteral("INVOICING");
const QString IniName = QStringLiteral("Tolva.Ini");
}

TInvoiceParams::TInvoiceParams(QWidget *owner) : QDialog(owner)
{
    build();
    FormCreate();
}

TInvoiceParams::~TInvoiceParams()
{
    // Covers a dialog destroyed without Save or Cancel, both of which close the table themselves.
    // A pending edit is dropped, not posted.
    guarded([this] {
        if (Table1 && Table1->isActive()) {
            if (engine::isEditing(Table1->state()))
                Table1->cancel();
            Table1->close();
        }
    });
}

void TInvoiceParams::build()
{
    setObjectName(QStringLiteral("InvoiceParams"));
    setWindowTitle(QStringLiteral("Invoice Settings"));

    TopPanel = new GradientPanel(this);
    SaveButton = new QPushButton(QStringLiteral("&Save"), TopPanel);
    SaveButton->setToolTip(QStringLiteral(" Save changes to invoice settings"));
    SaveButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("&Cancel"), TopPanel);
    CancelButton->setToolTip(QStringLiteral(" Cancel changes to invoice settings"));
    SpeedButton2 = new QPushButton(QStringLiteral("&Help"), TopPanel);
    SpeedButton2->setToolTip(QStringLiteral(" Show help for this function"));
    auto *top = new QHBoxLayout(TopPanel);
    top->addWidget(CancelButton);
    top->addWidget(SaveButton);
    top->addWidget(SpeedButton2);
    top->addStretch();

    auto *body = new QWidget(this);
    auto *grid = new QGridLayout(body);
    grid->addWidget(new QLabel(QStringLiteral("Next Invoice Number:"), body), 0, 0, 1, 3);
    auto *prefixLabel = new QLabel(QStringLiteral("Prefix"), body);
    grid->addWidget(prefixLabel, 1, 0);
    DBEdit1 = new DbEdit(body);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setToolTip(QStringLiteral("Alphanumeric prefix code"));
    DBEdit1->setMaxLength(1);
    DBEdit1->setFixedWidth(DBEdit1->fontMetrics().horizontalAdvance(QStringLiteral("WW")) + 12);
    Help::setWhatsThisContext(DBEdit1, 501930);
    prefixLabel->setBuddy(DBEdit1);
    grid->addWidget(DBEdit1, 1, 1);
    auto *numberLabel = new QLabel(QStringLiteral("Number:"), body);
    grid->addWidget(numberLabel, 1, 2);
    DBEdit2 = new DbEdit(body);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setToolTip(QStringLiteral("Numeric identifier"));
    DBEdit2->setMaxLength(9);
    Help::setWhatsThisContext(DBEdit2, 501935);
    numberLabel->setBuddy(DBEdit2);
    grid->addWidget(DBEdit2, 1, 3);

    auto *logoLabel = new QLabel(QStringLiteral("Logo Image File:"), body);
    grid->addWidget(logoLabel, 2, 0, 1, 4);
    JvFilenameEdit1 = new QLineEdit(body);
    JvFilenameEdit1->setObjectName(QStringLiteral("JvFilenameEdit1"));
    JvFilenameEdit1->setToolTip(QStringLiteral("Location of logo BMP file"));
    Help::setWhatsThisContext(JvFilenameEdit1, 501940);
    logoLabel->setBuddy(JvFilenameEdit1);
    BrowseButton = new QToolButton(body);
    BrowseButton->setText(QStringLiteral("..."));
    BrowseButton->setToolTip(QStringLiteral("Choose the logo file"));
    auto *logoRow = new QHBoxLayout;
    logoRow->addWidget(JvFilenameEdit1, 1);
    logoRow->addWidget(BrowseButton);
    grid->addLayout(logoRow, 3, 0, 1, 4);

    // Builds a titled box of radio buttons and hands back two objects: the button group as the
    // result and the box through the last argument, for placing in the grid. The body is captured
    // by reference, so the lambda is only good inside build.
    auto group = [&](const QString &title, const QStringList &items, const QString &hint, int context,
                     QGroupBox **box) {
        *box = new QGroupBox(title, body);
        (*box)->setToolTip(hint);
        Help::setWhatsThisContext(*box, context);
        auto *buttons = new QButtonGroup(this);
        auto *layout = new QVBoxLayout(*box);
        for (int i = 0; i < items.size(); ++i) {
            auto *b = new QRadioButton(items.at(i), *box);
            // The item's position becomes the button's id, which is also the number kept in the
            // ini file: "Pre-printed" is 1. Without an explicit id Qt would assign negative ones,
            // and reordering the items would change the meaning of saved settings.
            buttons->addButton(b, i);
            layout->addWidget(b);
        }
        return buttons;
    };
    RadioGroup1 = group(QStringLiteral("Document Type: "), {QStringLiteral("Plain Paper"), QStringLiteral("Pre-printed")},
                        QStringLiteral("Include/exclude formatting"), 501945, &RadioGroup1Box);
    RadioGroup2 = group(QStringLiteral("E-mail Attachment Type: "), {QStringLiteral("PDF File"), QStringLiteral("TIFF Image")},
                        QStringLiteral("Type of file to create for e-invoicing"), 501950, &RadioGroup2Box);
    grid->addWidget(RadioGroup1Box, 4, 0, 1, 2);
    grid->addWidget(RadioGroup2Box, 4, 2, 1, 2);
    grid->setColumnStretch(3, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(TopPanel);
    layout->addWidget(body, 1);
    resize(420, 260);

    connect(SaveButton, &QPushButton::clicked, this, guard([this] { SaveButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, guard([this] { CancelButtonClick(); }));
    connect(SpeedButton2, &QPushButton::clicked, this, guard([this] { SpeedButton2Click(); }));
    connect(BrowseButton, &QToolButton::clicked, this, guard([this] { BrowseLogoClick(); }));
    // idClicked comes from user clicks, not from setChecked, so filling the groups in FormCreate
    // doesn't put the row into edit.
    connect(RadioGroup1, &QButtonGroup::idClicked, this, guard([this] { RadioGroup1Click(); }));
    connect(RadioGroup2, &QButtonGroup::idClicked, this, guard([this] { RadioGroup1Click(); }));
}

void TInvoiceParams::FormCreate()
{
    applyFormLook(this);
    Table1 = std::make_unique<engine::Table>();
    Table1->setSessionName(QStringLiteral("QZSession"));
    Table1->setDatabaseName(QStringLiteral("QZ2DB"));
    Table1->setTableName(QStringLiteral("DocNums"));
    // The source gets a raw pointer to the table. The class declares Table1 first, so DataSource1
    // is destroyed before the table it points to.
    DataSource1 = std::make_unique<engine::DataSource>(Table1.get());
    DBEdit1->setDataSource(DataSource1.get());
    DBEdit1->setDataField(QStringLiteral("Prefix"));
    DBEdit2->setDataSource(DataSource1.get());
    DBEdit2->setDataField(QStringLiteral("Number"));
    Table1->open();
    // The invoice number sits in the second row, reached by position and not by a key; postInvoice
    // steps to its DocNums row in the same way.
    Table1->first();
    Table1->next();

    const IniFile ini(IniName);
    JvFilenameEdit1->setText(ini.readString(Section, QStringLiteral("Logo File"), QStringLiteral("NONE")));
    // A stored number with no matching button, such as 5, is ignored and leaves the group without
    // a choice.
    auto check = [](QButtonGroup *g, int index) {
        if (QAbstractButton *b = g->button(index))
            b->setChecked(true);
    };
    check(RadioGroup1, ini.readInteger(Section, QStringLiteral("Preprinted"), 0));
    check(RadioGroup2, ini.readInteger(Section, QStringLiteral("Email Attachment"), 0));
}

void TInvoiceParams::RadioGroup1Click()
{
    // Only a row at rest is put into edit: a row already being edited stays as it is, and an empty
    // table has no row to change.
    if (Table1->isActive() && Table1->state() == engine::DatasetState::Browse && !Table1->isEmpty())
        Table1->edit();
}

void TInvoiceParams::SaveButtonClick()
{
    IniFile ini(IniName);
    ini.writeString(Section, QStringLiteral("Logo File"), JvFilenameEdit1->text());
    ini.writeInteger(Section, QStringLiteral("Preprinted"), RadioGroup1->checkedId());
    ini.writeInteger(Section, QStringLiteral("Email Attachment"), RadioGroup2->checkedId());
    // Runs before the state test, so that whatever the binding puts into the row is there when the
    // row is posted. An untouched row isn't in an editing state and is not posted.
    DbBinding::updateRecord(DataSource1.get());
    if (engine::isEditing(Table1->state()))
        Table1->post();
    Table1->close();
    // Set before done, so a reject arriving from here on goes straight to QDialog and doesn't run
    // the cancel path on a closed table. If post throws, neither line is reached and the dialog
    // stays open.
    m_closing = true;
    done(mrOk);
}

void TInvoiceParams::CancelButtonClick()
{
    // Undoes the row's unposted changes only; the ini file needs no undoing, since nothing but
    // Save writes it.
    if (Table1->isActive() && engine::isEditing(Table1->state()))
        Table1->cancel();
    Table1->close();
    m_closing = true;
    done(mrCancel);
}

void TInvoiceParams::reject()
{
    // Escape and the close box cancel as the Cancel button does.
    if (m_closing) {
        QDialog::reject();
        return;
    }
    // CancelButtonClick ends through done and not through reject, so this doesn't call itself
    // again.
    guarded([this] { CancelButtonClick(); });
}

void TInvoiceParams::SpeedButton2Click()
{
    Help::showContext(501880);
}

void TInvoiceParams::BrowseLogoClick()
{
    // "NONE" marks the absence of a logo and is not a path, so the file dialog starts empty in
    // that case. The choice only changes the edit; it reaches the ini file on Save, and a
    // dismissed dialog leaves the old text.
    QString file = JvFilenameEdit1->text();
    if (file.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0)
        file.clear();
    if (Dialogs::openFile(file, QStringLiteral("Logo Image File"),
                          QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp);;All files (*)")))
        JvFilenameEdit1->setText(file);
}
