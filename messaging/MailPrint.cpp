/*
 * Turns a mail message and the stored values of its row into a filled report. valuesOf chooses the
 * texts; MailReport loads the layout, sets its captions, wraps the body to the font and width of
 * the component "Line" and serves the lines through the pipeline "Body". The layout must have the
 * components named in the constructor, otherwise a ReportError ends the construction.
 */
#include "messaging/MailPrint.h"
#include "messaging/MailFolderTree.h"
#include "messaging/MimeMessage.h"

#include "core/TolvaVars.h"
#include "reports/LayoutFormat.h"
#include "reports/Pipeline.h"
#include "reports/ReportModel.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QTextDocumentFragment>

namespace mailprint {

namespace {

// The content type is compared whole, ignoring case, so it has to come without parameters such as
// a charset.
QString plainOf(const QString &text, const QString &contentType)
{
    if (contentType.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0)
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

QString bodyOf(const mime::MailMessage &m)
{
    if (m.partCount() == 0)
        return plainOf(m.body(), m.contentType());
    const mime::MimePart *plain = nullptr;
    const mime::MimePart *anyText = nullptr;
    // Later parts overwrite earlier ones: of plain A, HTML and plain B, B is printed. If there are
    // parts but no text among them, the body stays empty.
    for (const mime::MimePart &p : m.parts()) {
        if (p.kind != mime::PartKind::Text)
            continue;
        anyText = &p;
        if (p.contentType.compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0)
            plain = &p;
    }
    const mime::MimePart *shown = plain ? plain : anyText;
    return shown ? plainOf(shown->text, shown->contentType) : QString();
}

// An invalid time gives an empty date, while valuesOf still sets the label for the folder kind.
QString dateText(const QDateTime &when)
{
    return when.isValid() ? QLocale().toString(when, QLocale::ShortFormat) : QString();
}

// The text broken into lines no wider than width (layout units) in font.
QStringList wrapped(const QString &text, const reports::Font &font, double width)
{
    QFont f(font.family);
    // Points become pixels at 96 to the inch, rounded: 10 pt gives 13, 12 pt gives 16. Qt does not
    // accept a pixel size of 0, hence the minimum of 1.
    f.setPixelSize(std::max(1, int(font.pointSize * 96.0 / 72.0 + 0.5)));
    f.setBold(font.bold);
    const QFontMetricsF metrics(f);
    QStringList out;
    QString normal = text;
    // CR LF pairs must go first; otherwise the lone CR step would turn each pair into two breaks
    // and add blank lines.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    for (const QString &paragraph : normal.split(u'\n')) {
        QString line;
        // Repeated blanks within a line survive as empty words. Blanks at the start of a paragraph
        // drop out, because an empty line takes the next word without a separator.
        for (const QString &word : paragraph.split(u' ')) {
            const QString candidate = line.isEmpty() ? word : line + u' ' + word;
            if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
                line = candidate;
            } else {
                out << line;
                line = word;
            }
            // A word wider than the line is cut where it fills it.
            while (metrics.horizontalAdvance(line) > width && line.size() > 1) {
                // The cut begins one character short and shrinks until the piece fits. At least
                // one character is taken, so the loop ends even when a single character is wider
                // than the line.
                qsizetype fit = line.size() - 1;
                while (fit > 1 && metrics.horizontalAdvance(line.left(fit)) > width)
                    --fit;
                out << line.left(fit);
                line = line.mid(fit);
            }
        }
        // Also runs for an empty paragraph, which keeps the message's blank lines; an empty body
        // gives one empty line.
        out << line;
    }
    return out;
}

std::unique_ptr<reports::Report> layout()
{
    const QString own = QDir(TolvaVars::StartupDir).filePath(QStringLiteral("MAILPRINT.vrl"));
    // QDir reads an empty path as the current directory, so the empty test keeps a layout lying
    // there from being used. A file found in the start-up folder is final: if loading it fails,
    // the built-in one is not tried.
    if (!TolvaVars::StartupDir.isEmpty() && QFile::exists(own))
        return reports::loadLayoutFile(own);
    QFile builtIn(QStringLiteral(":/vantorell/messaging/MAILPRINT.vrl"));
    if (!builtIn.open(QIODevice::ReadOnly))
        throw reports::ReportError(QStringLiteral("The mail print layout is missing"));
    return reports::parseLayout(builtIn.readAll(), QStringLiteral("MAILPRINT.vrl"));
}

void setCaption(reports::Report &report, const char *name, const QString &text)
{
    reports::Component *c = report.find(QString::fromLatin1(name));
    if (!c)
        throw reports::ReportError(QStringLiteral("The mail print layout has no %1").arg(QString::fromLatin1(name)));
    c->caption = text;
}

}

Values valuesOf(const mime::MailMessage &m, const RowValues &row, const QString &userName)
{
    Values v;
    v.name = userName;
    v.from = m.fromText();
    v.to = m.toText();
    v.subject = m.subject();
    v.body = bodyOf(m);
    if (mailbox::isOutgoingKind(row.folderKind)) {
        v.date = dateText(row.sent);
        v.inOut = QStringLiteral("Sent:");
    } else if (row.folderKind == mailbox::InboxKind) {
        v.date = dateText(row.received);
        v.inOut = QStringLiteral("Received:");
    } else if (row.folderKind == mailbox::DeletedItemsKind) {
        v.date = dateText(row.sent);
        v.inOut = row.popIndexSet ? QStringLiteral("Sent:") : QStringLiteral("Received:");
    }
    return v;
}

MailReport::MailReport(const Values &values) : m_report(layout())
{
    reports::Report &r = *m_report;
    setCaption(r, "Name", QLatin1Char(' ') + values.name + QLatin1Char(' '));
    setCaption(r, "From", values.from);
    setCaption(r, "To", values.to);
    setCaption(r, "InOut", values.inOut);
    setCaption(r, "Date", values.date);
    setCaption(r, "Subject", values.subject);
    const reports::Component *line = r.find(QStringLiteral("Line"));
    if (!line)
        throw reports::ReportError(QStringLiteral("The mail print layout has no Line"));
    m_lines = wrapped(values.body, line->font, line->rect.width());
    // The functions capture this and read m_lines when the report runs, so the object must stay
    // alive until the run is over. The report receives only a pointer; the pipeline belongs to
    // this object.
    m_pipeline = std::make_unique<reports::JitPipeline>(
        QStringLiteral("Body"), [this] { return int(m_lines.size()); },
        [this](int row, const QString &) { return QVariant(m_lines.value(row)); });
    r.setPipeline(m_pipeline->name(), m_pipeline.get());
}

// Defined here because the header only declares Report and JitPipeline, and unique_ptr needs the
// full types to delete them.
MailReport::~MailReport() = default;

}
