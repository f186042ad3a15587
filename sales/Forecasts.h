#pragma once
#include "sales/AccountsSettings.h"
#include "sales/ForecastMath.h"

#include <QWidget>

#include <memory>
#include <vector>

class DateBox;
class QCheckBox;
class QChartView;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;

namespace engine {
class Database;
}
namespace reports {
class Report;
}

// "Sales Forecasting": a wizard that splits a year of sales per period into
// baseline, trend, seasonality and randomness and forecasts the next year.
// The arithmetic is in ForecastMath, the working table FcstMem of the
// memory database in ForecastTable.
class TForecasting : public QWidget
{
    Q_OBJECT

public:
    explicit TForecasting(QWidget *parent = nullptr);
    ~TForecasting() override;

    QSize sizeHint() const override { return QSize(600, 445); }

    enum Page { Introduction = 0, Step1, Step2, Step3, Step4, Step5, Step6, Step7, Step8, PageCount };
    enum Source { LedgerSource = 1, SavedSource = 2, FileSource = 3 };

    // Pages and buttons.
    QStackedWidget *Pages;
    QPushButton *HelpButton, *ExplainButton, *CancelButton, *BackButton, *NextButton, *FinishButton;
    // Step 1.
    QGroupBox *LedgerGroup;
    QComboBox *CompanyBox;
    DateBox *FromDate, *ToDate;
    QRadioButton *SalesOrdersButton, *SalesInvoicesButton;
    QComboBox *GroupBy, *CurrencyBox;
    QPushButton *LedgerContinue;
    QLineEdit *SavedFile;
    QPushButton *BrowseSaved, *SavedContinue;
    QPushButton *FileContinue;
    // Steps 2, 3 and 5.
    QTableWidget *NormGrid, *IndexGrid3, *IndexGrid5;
    QLabel *TwoYearNote, *Step3Note, *Step5Note, *SumLabel3, *SumLabel5;
    // Step 4.
    QSpinBox *Smoothing;
    QLabel *PerPeriodLabel, *PerYearLabel;
    QPushButton *AdjustButton;
    QChartView *TrendChart;
    // Step 6.
    QChartView *AnalysisChart;
    QLabel *BaseLineValue, *TrendValue, *SeasonalityValue, *RandomnessValue;
    // Step 7.
    QLabel *Step7Title;
    QChartView *ForecastChart;
    QPushButton *ShowErrorButton;
    // Step 8.
    QPushButton *SaveButton, *ExportButton, *PrintButton;
    // Under every step: why some cells are empty.
    QLabel *EmptyNote;

    // The Continue buttons (source 1, 2 or 3): true when step 2 was reached.
    bool ContinueClick(int source);
    void NextClick();
    void BackClick();
    void AdjustClick();
    void ShowErrorClick();
    bool SaveClick();
    bool ExportClick();
    void PrintClick();

    // The summary report as Print previews it (for PDF output and tests).
    std::unique_ptr<reports::Report> summaryReport();

    // The state the steps work on.
    int sourceKind() const { return m_source; }
    int periods() const { return m_n; }
    bool twoYear() const { return m_twoYear; }
    Forecast::Grouping grouping() const { return m_grouping; }
    double growth() const { return m_growth; }
    const std::vector<Forecast::Cell> &indices() const { return m_index; }
    const std::vector<Forecast::Cell> &trendLine() const { return m_trend; }
    const Forecast::Analysis &analysis() const { return m_analysis; }
    const Forecast::Projection &projection() const { return m_projection; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *makeIntroduction();
    QWidget *makeStep1();
    QWidget *makeGridPage(const QString &title, QTableWidget *&grid, QLabel *&note, QLabel **sum);
    QWidget *makeStep4();
    QWidget *makeStep6();
    QWidget *makeStep7();
    QWidget *makeStep8();

    void fillCompanies();
    bool runSource(int source);
    bool importLedger();
    bool openSaved();
    bool importFile();
    void afterLoading();

    void showPage(int page);
    void leavePage(int page);
    void enterPage(int page);
    void updateButtons();

    void fillNormGrid();
    void enterStep3();
    void fillIndexGrid(QTableWidget *grid, const Forecast::Indices &indices);
    void indexEdited(QTableWidget *grid, QTableWidgetItem *item);
    void takeIndices(QTableWidget *grid);
    void enterStep4();
    void computeTrend();
    void drawTrend();
    void enterStep5();
    void enterStep6();
    void enterStep7();
    void writeGrowthTexts();
    void showEmptyNote(bool any);
    QString sumText(double sum) const;

    engine::Database &m_memory;
    std::vector<AccountsSettings::RegisteredCompany> m_companies;
    int m_source = 0;
    int m_n = 0;
    bool m_twoYear = false;
    Forecast::Grouping m_grouping = Forecast::Grouping::Month;
    std::vector<double> m_raw1, m_raw0, m_norm1, m_norm0;
    std::vector<Forecast::Cell> m_index;
    std::vector<Forecast::Cell> m_series;   // de-seasonalised, 2n with two years
    double m_indexSum = 0;
    std::vector<Forecast::Cell> m_trend;
    double m_growth = 0;
    Forecast::Analysis m_analysis;
    Forecast::Projection m_projection;
    QString m_firstDate, m_lastDate, m_sourceName, m_sourceFile;
    bool m_filling = false;   // the program is writing a grid
    bool m_bandsShown = false;
    bool m_finishing = false;   // Finish closes without asking
};
