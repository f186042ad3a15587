#pragma once
#include "widgets/CsvReader.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The import wizard: the user chooses a comma-separated file, sees its first
// rows under the fields its columns go to (by position: the file's first
// column to the first field, and so on) and the fixed text settings, and
// starts the load. The caller supplies the load; the wizard ends with
// Completed when it succeeded, Cancelled when the user left before or
// during it, and Failed (after showing why) when it stopped at a bad row.
//
// What the user chose can be kept as a named specification, saved, loaded
// and deleted again; the specifications of one import (its scope) are kept
// together in "ImportSpecs.Ini" in the settings folder, one section per
// scope, each specification a name and the file it reads.
class ImportWizard : public QDialog
{
    Q_OBJECT

public:
    enum Outcome { Completed = 1, Cancelled = 2, Failed = 3 };

    struct LoadOutcome {
        bool ok = false;
        bool cancelled = false;
        QString message;   // the failure, naming row, column and value
    };
    using Loader = std::function<LoadOutcome(const QString &path)>;

    explicit ImportWizard(QWidget *parent = nullptr);

    // The fields the file's columns fill, by their titles, in order.
    void setFieldTitles(const QStringList &titles);
    void setSettings(const csv::Settings &settings);
    void setLoader(Loader loader);
    void setFileName(const QString &path);   // also refreshes the preview
    QString fileName() const;
    // The import whose specifications the wizard offers; none (empty): the
    // specification buttons are off.
    void setSpecificationScope(const QString &scope);
    // The help topic of the wizard and its Help button.
    void setHelpContext(int context);

    static QString specificationFile() { return QStringLiteral("ImportSpecs.Ini"); }

    // How many rows the preview shows at most (titles included).
    static constexpr int PreviewRows = 8;

    QLineEdit *FileEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QLabel *SettingsLabel = nullptr;
    QTableWidget *Preview = nullptr;
    QLabel *StatusLabel = nullptr;
    QComboBox *SpecCombo = nullptr;
    QPushButton *SaveSpecButton = nullptr;
    QPushButton *LoadSpecButton = nullptr;
    QPushButton *DeleteSpecButton = nullptr;
    QPushButton *HelpButton = nullptr;
    QPushButton *ImportButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void browse();
    void refreshPreview();
    void runImport();
    void listSpecifications(const QString &current = QString());
    void saveSpecification();
    void loadSpecification();
    void deleteSpecification();

    QStringList m_titles;
    csv::Settings m_settings;
    Loader m_loader;
    QString m_scope;
    int m_helpContext = 0;
};
