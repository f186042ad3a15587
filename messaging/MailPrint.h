#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

namespace mime {
class MailMessage;
}
namespace reports {
class JitPipeline;
class Report;
}

// The print of a mail message on the report layer: the layout MAILPRINT
// (the start-up folder's "MAILPRINT.vrl" when there is one, else the one
// built in) with its labels filled and the body's lines as its records.
namespace mailprint {

struct Values {
    QString name;      // the logged-on user's full name
    QString from, to, subject;
    QString inOut;     // "Sent:", "Received:" or empty
    QString date;      // the locale's date and time, or empty
    QString body;      // plain text
};

// The row the message is printed from: its folder's kind and stored values.
struct RowValues {
    int folderKind = 0;
    QDateTime sent, received;
    bool popIndexSet = false;   // the row's POP3 number is stored (not null)
};

// What the print of a message shows: the date and its label by the folder's
// kind (outgoing kinds: Sent, "Sent:"; Inbox: Received, "Received:";
// Deleted Items: Sent, labelled "Sent:" for a row whose POP3 number is
// stored, zero too, and "Received:" for one composed here, whose number
// was never set; other kinds: neither). The body is the last
// text/plain part, else the last text part or the message's own body; an
// HTML text is printed as the plain text it shows.
Values valuesOf(const mime::MailMessage &m, const RowValues &row, const QString &userName);

// The report of a print, ready to run (preview, printer or PDF).
class MailReport
{
public:
    explicit MailReport(const Values &values);
    ~MailReport();
    MailReport(const MailReport &) = delete;
    MailReport &operator=(const MailReport &) = delete;

    reports::Report &report() { return *m_report; }
    // The body's lines as printed (wrapped to the width of the body's line).
    const QStringList &lines() const { return m_lines; }

private:
    std::unique_ptr<reports::Report> m_report;
    std::unique_ptr<reports::JitPipeline> m_pipeline;
    QStringList m_lines;
};

}
