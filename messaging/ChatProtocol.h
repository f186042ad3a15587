#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The chat line protocol between the chat window and a chat server: text
// lines of 8-bit characters (Windows-1252) over one TCP connection. The
// client ends every line it sends with CR LF; it reads lines ending in LF
// and drops a CR just before the LF.
//
// Client to server: the log-on user ID, "@WHOAMI:" + computer name,
// "@CLIENTS:REQUEST" (also Refresh List), "/eNN" + entry text (NN the smiley,
// 00 to 29) and "Logging off". Server to client: "@" + command + ":" +
// arguments (only CLIENTS is acted on: the names online as comma text), a
// chat line name + ":" + text, or a notice without ":".
namespace ChatProtocol {

constexpr int SmileyCount = 30;
constexpr int SmileyColumns = 6;
constexpr int SmileyRows = 5;
constexpr int SmileyCell = 21;        // pixels of one cell of the palette
constexpr int DefaultSmiley = 29;

// Splits a byte stream into lines on LF, whatever the pieces it arrives in:
// a line that came in several reads is given once it is whole, several
// lines of one read one by one.
class LineSplitter
{
public:
    // The lines completed by these bytes (without LF, and without a CR
    // before it), in order.
    QList<QByteArray> feed(const QByteArray &bytes);
    // What came after the last LF (the stream ended there); empties it.
    QByteArray takeRest();
    bool hasRest() const { return !m_pending.isEmpty(); }

private:
    QByteArray m_pending;
};

// A line as sent: its 8-bit text and CR LF. Line breaks inside the text go
// as blanks, so that one line of the client is one line of the server.
QByteArray encodeLine(const QString &line);
// A received line's text (8-bit, Windows-1252).
QString decodeLine(const QByteArray &bytes);

QString whoAmILine(const QString &computerName);   // at most 15 characters of the name
QString clientsRequestLine();
QString logOffLine();
// The line of an entry: "/e" + the smiley as two digits + the text.
QString entryLine(const QString &text, int smiley);

// A line received from the server, as the window reads it.
struct ServerLine
{
    enum Kind { Empty, Command, Chat, Notice };
    Kind kind = Empty;
    // Command lines: the command and its arguments, trimmed and in capitals.
    QString command;
    QString arguments;
    // Chat lines and notices: the sender's name (text before the first ":",
    // empty for a notice), the text shown (without the smiley prefix), and
    // the smiley shown in front of it (-1: none).
    QString name;
    QString text;
    int smiley = -1;
};
ServerLine parseServerLine(const QString &line);

// The names of a "CLIENTS" command's arguments read as comma text: names
// separated by commas, or by blanks outside double quotes; a quoted name may
// hold blanks and "" for a quote.
QStringList commaText(const QString &text);

// The smiley under a point of the palette (6 by 5 cells of 21 pixels); -1
// outside it.
int smileyAt(int x, int y);

}
