#pragma once
#include "widgets/CsvReader.h"

#include <QDialog>
#include <QStringList>

#include <functional>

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

    // How many rows the preview shows at most (titles included).
    static constexpr int PreviewRows = 8;

    QLineEdit *FileEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QLabel *SettingsLabel = nullptr;
    QTableWidget *Preview = nullptr;
    QLabel *StatusLabel = nullptr;
    QPushButton *ImportButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void browse();
    void refreshPreview();
    void runImport();

    QStringList m_titles;
    csv::Settings m_settings;
    Loader m_loader;
};
