#pragma once
#include "widgets/DayView.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTime>
#include <memory>
#include <vector>

class QWidget;
class TJvTFScheduleManager;

namespace reports {
class JitPipeline;
class Report;
}

// Prints a day view's columns as a grid on the report layer: a row header of
// times down the side, one column per schedule and day with its title on one
// clipped line, and the appointments over the rows they take up (shaded in
// their colour, their times and text in their first rows). The column and row
// headers repeat on every page; a page holds RowsPerPage rows, and every
// column is on every page. Another user's private appointment prints as
// "Not available", as the view shows it.
class TJvTFDaysPrinter
{
public:
    explicit TJvTFDaysPrinter(TJvTFScheduleManager *manager);
    ~TJvTFDaysPrinter();

    // Margins in layout units (1/96 inch).
    int MarginLeft = 27;
    int MarginTop = 17;
    int MarginRight = 27;
    int MarginBottom = 100;
    int Granularity = 30;                 // minutes per row
    bool Hour24 = false;
    QTime GridStart = QTime(0, 0);
    QTime GridEnd = QTime(0, 0);          // 00:00: midnight at the end of the day
    QList<TJvTFDays::Column> Columns;
    int RowsPerPage = 48;
    QColor GridLineColor = Qt::black;

    // Takes the view's minutes per row, clock, grid times and columns.
    void TakeView(const TJvTFDays &view);

    // The report for the present settings, built again on each call; the
    // days of the columns are read through the manager when not held yet.
    reports::Report &BuildReport();
    int RowCount() const;
    // The report as a PDF file; the page count.
    int SavePdf(const QString &fileName);
    // The print preview, from where the user prints.
    void Print(QWidget *parent);

private:
    struct Cell {
        QString text;
        QColor fill;   // invalid: no appointment in the row
    };
    int columnLanes(int col) const;
    void fillCells();

    TJvTFScheduleManager *m_manager;
    // Per row, per column, per lane.
    std::vector<std::vector<std::vector<Cell>>> m_cells;
    std::unique_ptr<reports::JitPipeline> m_rows;
    std::unique_ptr<reports::Report> m_report;
};
