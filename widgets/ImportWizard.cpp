/*
 * Builds the wizard's window in code and leads the user from a file path to a finished load. The
 * path in the edit field is what everything else works from: browsing, loading a specification and
 * a caller's setFileName write it there and rebuild the preview, while saving a specification and
 * starting the load read it back through fileName(). The specification buttons open the settings
 * file afresh on each action, and after a save or a delete the combo box is filled again to match
 * it. Settings are best set before the titles or the file name, because setSettings does not
 * rebuild the preview. The loader must be in place before Import is pressed.
 */
#include "widgets/ImportWizard.h"

#include "platform/DialogService.h"
#include "platform/Help.h"
#include "platform/IniFile.h"
#include "widgets/Logging.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// All widgets are children of the dialog and are deleted with it. The last two calls fill the
// settings text and switch the specification buttons off, so the window is consistent before a
// caller has set anything.
ImportWizard::ImportWizard(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SMIWizardDlg1"));
    setWindowTitle(QStringLiteral("Import Wizard"));
    auto *layout = new QVBoxLayout(this);

    auto *fileRow = new QHBoxLayout;
    auto *fileLabel = new QLabel(QStringLiteral("Source file:"), this);
    // Text given to the constructor does not emit editingFinished, so this initial name fills no
    // preview.
    FileEdit = new QLineEdit(QStringLiteral("IMP_XXX.csv"), this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    fileLabel->setBuddy(FileEdit);
    BrowseButton = new QPushButton(QStringLiteral("Browse..."), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(BrowseButton);
    layout->addLayout(fileRow);

    auto *specRow = new QHBoxLayout;
    auto *specLabel = new QLabel(QStringLiteral("Specification:"), this);
    SpecCombo = new QComboBox(this);
    SpecCombo->setObjectName(QStringLiteral("SpecCombo"));
    SpecCombo->setToolTip(QStringLiteral("Saved import specifications"));
    specLabel->setBuddy(SpecCombo);
    SaveSpecButton = new QPushButton(QStringLiteral("Save..."), this);
    SaveSpecButton->setObjectName(QStringLiteral("SaveSpecButton"));
    SaveSpecButton->setToolTip(QStringLiteral("Save the chosen file as a specification"));
    LoadSpecButton = new QPushButton(QStringLiteral("Load"), this);
    LoadSpecButton->setObjectName(QStringLiteral("LoadSpecButton"));
    LoadSpecButton->setToolTip(QStringLiteral("Use the file of the chosen specification"));
    DeleteSpecButton = new QPushButton(QStringLiteral("Delete"), this);
    DeleteSpecButton->setObjectName(QStringLiteral("DeleteSpecButton"));
    DeleteSpecButton->setToolTip(QStringLiteral("Delete the chosen specification"));
    specRow->addWidget(specLabel);
    specRow->addWidget(SpecCombo, 1);
    specRow->addWidget(SaveSpecButton);
    specRow->addWidget(LoadSpecButton);
    specRow->addWidget(DeleteSpecButton);
    layout->addLayout(specRow);

    SettingsLabel = new QLabel(this);
    SettingsLabel->setObjectName(QStringLiteral("SettingsLabel"));
    SettingsLabel->setWordWrap(true);
    layout->addWidget(SettingsLabel);

    Preview = new QTableWidget(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows to look at: the arrows move in them, Tab goes on to the buttons.
    Preview->setTabKeyNavigation(false);
    Preview->verticalHeader()->setVisible(true);
    layout->addWidget(Preview, 1);

    StatusLabel = new QLabel(this);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setWordWrap(true);
    layout->addWidget(StatusLabel);

    auto *buttons = new QHBoxLayout;
    HelpButton = new QPushButton(QStringLiteral("Help"), this);
    HelpButton->setObjectName(QStringLiteral("HelpButton"));
    // Stays hidden until setHelpContext supplies a topic other than 0.
    HelpButton->hide();
    buttons->addWidget(HelpButton);
    buttons->addStretch(1);
    ImportButton = new QPushButton(QStringLiteral("Import"), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    // Enter in the file field first emits editingFinished, which refreshes the preview, and then
    // presses this default button.
    ImportButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    buttons->addWidget(ImportButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    resize(640, 420);

    connect(BrowseButton, &QPushButton::clicked, this, &ImportWizard::browse);
    // editingFinished comes on Enter or when the field loses focus, so the file is not read again
    // at each typed character.
    connect(FileEdit, &QLineEdit::editingFinished, this, &ImportWizard::refreshPreview);
    connect(ImportButton, &QPushButton::clicked, this, &ImportWizard::runImport);
    // done() makes exec() return the Outcome value, here 2, rather than the Rejected code of
    // QDialog, which is 0.
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(Cancelled); });
    connect(SaveSpecButton, &QPushButton::clicked, this, &ImportWizard::saveSpecification);
    connect(LoadSpecButton, &QPushButton::clicked, this, &ImportWizard::loadSpecification);
    connect(DeleteSpecButton, &QPushButton::clicked, this, &ImportWizard::deleteSpecification);
    connect(HelpButton, &QPushButton::clicked, this, [this] { Help::showContext(m_helpContext); });
    // Passing the member to its own setter changes no setting; the call is there to write the
    // default settings into the label.
    setSettings(m_settings);
    listSpecifications();
}

void ImportWizard::setSpecificationScope(const QString &scope)
{
    m_scope = scope;
    listSpecifications();
}

void ImportWizard::setHelpContext(int context)
{
    m_helpContext = context;
    Help::setWhatsThisContext(this, context);
    HelpButton->setVisible(context != 0);
}

// Refills the combo box from the section of the current scope and sets the buttons to suit.
// Without a current name the first entry stays selected.
void ImportWizard::listSpecifications(const QString &current)
{
    SpecCombo->clear();
    if (!m_scope.isEmpty())
        SpecCombo->addItems(IniFile(specificationFile()).readSection(m_scope));
    // findText gives -1 for a name that is not in the list, and the maximum turns that into the
    // first entry. With entries A, B and C, "C" selects index 2 and "X" selects index 0.
    if (!current.isEmpty())
        SpecCombo->setCurrentIndex(std::max(0, SpecCombo->findText(current)));
    const bool scoped = !m_scope.isEmpty();
    const bool any = SpecCombo->count() > 0;
    SpecCombo->setEnabled(scoped && any);
    // Saving needs a scope but no existing entry, otherwise the first specification of a scope
    // could never be made.
    SaveSpecButton->setEnabled(scoped);
    LoadSpecButton->setEnabled(scoped && any);
    DeleteSpecButton->setEnabled(scoped && any);
}

void ImportWizard::saveSpecification()
{
    if (m_scope.isEmpty())
        return;
    // The selected name is offered as the default, so saving over an existing specification takes
    // no typing.
    QString name = SpecCombo->currentText();
    if (!Dialogs::inputQuery(QStringLiteral("Save Specification"), QStringLiteral("Name of the specification:"), name))
        return;
    // Trimming comes before the test, so a name made only of blanks counts as empty and ends the
    // save without a message.
    name = name.trimmed();
    if (name.isEmpty())
        return;
    // The name is a key of the settings file.
    if (name.contains(QLatin1Char('=')) || name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char(';'))) {
        Dialogs::messageDlg(QStringLiteral("A specification name cannot hold \"=\" or begin with \"[\" or \";\"."),
                            mtError, mbOK);
        return;
    }
    IniFile ini(specificationFile());
    // The question appears only for a name already in use, and No is the default button; every
    // answer but Yes leaves the stored entry as it was.
    if (ini.valueExists(m_scope, name)
        && Dialogs::messageDlg(QStringLiteral("The specification \"%1\" exists already. Replace it?").arg(name),
                               mtConfirmation, mbYesNo, mbNo)
               != mrYes)
        return;
    try {
        // Only the path is stored. The file need not exist at this point, and the separator and
        // format settings are not part of a specification.
        ini.writeString(m_scope, name, fileName());
    } catch (const IniFileError &e) {
        qCWarning(lcWidgets()).noquote() << "The import specification was not saved:" << e.what();
        Dialogs::messageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    listSpecifications(name);
}

void ImportWizard::loadSpecification()
{
    const QString name = SpecCombo->currentText();
    if (m_scope.isEmpty() || name.isEmpty())
        return;
    // The name comes from the list as it was last filled, so the file is asked again. A name that
    // has gone since then is reported and the list refreshed.
    const IniFile ini(specificationFile());
    if (!ini.valueExists(m_scope, name)) {
        Dialogs::messageDlg(QStringLiteral("The specification \"%1\" no longer exists.").arg(name), mtError, mbOK);
        listSpecifications();
        return;
    }
    // Fills in the path and shows its preview; the import itself still waits for the Import
    // button.
    setFileName(ini.readString(m_scope, name));
}

void ImportWizard::deleteSpecification()
{
    const QString name = SpecCombo->currentText();
    if (m_scope.isEmpty() || name.isEmpty())
        return;
    if (Dialogs::messageDlg(QStringLiteral("Delete the specification \"%1\"?").arg(name), mtConfirmation, mbYesNo,
                            mbNo)
        != mrYes)
        return;
    try {
        IniFile(specificationFile()).deleteKey(m_scope, name);
    } catch (const IniFileError &e) {
        qCWarning(lcWidgets()).noquote() << "The import specification was not deleted:" << e.what();
        Dialogs::messageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
        return;
    }
    // No name is passed, so the first of the remaining entries becomes the selected one.
    listSpecifications();
}

void ImportWizard::setFieldTitles(const QStringList &titles)
{
    m_titles = titles;
    refreshPreview();
}

void ImportWizard::setSettings(const csv::Settings &settings)
{
    m_settings = settings;
    // The single-argument calls fill %1 to %3 one after another. The last call fills %4 to %9 in
    // one pass, so a percent sign inside a date format or a Boolean text is not mistaken for
    // another place marker.
    SettingsLabel->setText(
        QStringLiteral("Text file: values separated by \"%1\", texts quoted with %2, data from row %3 (row 1 holds "
                       "the titles). Dates %4, times %5, decimal separator \"%6\", thousand separator \"%7\", "
                       "Booleans \"%8\" or \"%9\". Columns go to the fields in order.")
            .arg(QChar::fromLatin1(settings.separator))
            .arg(QChar::fromLatin1(settings.quote))
            .arg(settings.firstRow)
            .arg(settings.dateFormat, settings.timeFormat, QString(settings.decimalSeparator),
                 QString(settings.thousandSeparator), settings.trueText, settings.falseText));
}

void ImportWizard::setLoader(Loader loader)
{
    m_loader = std::move(loader);
}

void ImportWizard::setFileName(const QString &path)
{
    FileEdit->setText(path);
    refreshPreview();
}

QString ImportWizard::fileName() const
{
    return FileEdit->text().trimmed();
}

void ImportWizard::browse()
{
    // The current path goes in as the starting value and comes back as the choice. When the dialog
    // returns false the edit field is left alone.
    QString path = fileName();
    if (Dialogs::openFile(path, QStringLiteral("Open"),
                          QStringLiteral("Comma Delimited File (*.csv);;Text files (*.txt);;All files (*)")))
        setFileName(path);
}

void ImportWizard::refreshPreview()
{
    // A missing file, a folder or an empty path gives no rows, so the table then shows only the
    // field titles.
    const auto rows = QFileInfo(fileName()).isFile()
        ? csv::previewFile(fileName(), PreviewRows, m_settings.separator, m_settings.quote)
        : std::vector<QStringList>{};
    // The table is as wide as the longer of the titles and the widest row. Three titles and a row
    // of five values give five columns, the last two headed "(no field)"; a row of two values
    // leaves the third column blank.
    int columns = int(m_titles.size());
    for (const auto &row : rows)
        columns = std::max(columns, int(row.size()));
    Preview->clear();
    Preview->setColumnCount(columns);
    Preview->setRowCount(int(rows.size()));
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << (c < m_titles.size() ? m_titles[c] : QStringLiteral("(no field)"));
    Preview->setHorizontalHeaderLabels(headers);
    QStringList rowNames;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Row names count from 1, which matches the "row 1" and "data from row" wording of the
        // labels.
        rowNames << QString::number(r + 1);
        for (int c = 0; c < rows[r].size(); ++c)
            Preview->setItem(int(r), c, new QTableWidgetItem(rows[r][c]));
    }
    Preview->setVerticalHeaderLabels(rowNames);
    StatusLabel->setText(rows.empty() ? QStringLiteral("Choose the file to import.")
                                      : QStringLiteral("The first rows of the file; row 1 holds the titles."));
}

void ImportWizard::runImport()
{
    const QString path = fileName();
    if (!QFileInfo(path).isFile()) {
        Dialogs::messageDlg(QStringLiteral("The file \"%1\" does not exist.").arg(path), mtError, mbOK);
        return;
    }
    // Without a loader the dialog closes with Failed and shows no message.
    if (!m_loader) {
        done(Failed);
        return;
    }
    StatusLabel->setText(QStringLiteral("Importing..."));
    // The loader runs inside this call, so the wizard stays open until it returns. In the outcome,
    // ok is looked at before cancelled.
    const LoadOutcome outcome = m_loader(path);
    if (outcome.ok) {
        done(Completed);
    } else if (outcome.cancelled) {
        done(Cancelled);
    } else {
        StatusLabel->setText(outcome.message);
        Dialogs::messageDlg(outcome.message, mtError, mbOK);
        // A failed load closes the wizard once the message has been dismissed; another try needs
        // the dialog to be opened again.
        done(Failed);
    }
}
