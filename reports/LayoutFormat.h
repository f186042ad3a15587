#pragma once
#include "reports/ReportModel.h"

#include <QByteArray>
#include <QString>
#include <memory>

// Report layouts in the program's own declarative text format (described in
// reports/README.md): one line per report, band or component, each a keyword,
// an optional name and key=value attributes.
namespace reports {

// A layout that cannot be read: the source, the line (0 for the whole text)
// and what is wrong.
class LayoutError : public ReportError
{
public:
    LayoutError(const QString &source, int line, const QString &problem);
    int line() const { return m_line; }
    QString problem() const { return m_problem; }

private:
    int m_line;
    QString m_problem;
};

// Reads a layout. `source` names it in error messages; pictures named by
// file are looked for in `baseDir`. Raises LayoutError.
std::unique_ptr<Report> parseLayout(const QByteArray &text, const QString &source = QStringLiteral("layout"),
                                    const QString &baseDir = QString());

// Reads a layout file. Raises LayoutError (also when the file cannot be read).
std::unique_ptr<Report> loadLayoutFile(const QString &fileName);

}
