/*
 * Turns the chat connection's bytes into parsed records and builds the lines that go the other
 * way. Received bytes go through the splitter, then decodeLine, then parseServerLine, whose
 * arguments commaText can split into names. Outgoing text comes from the line builders without an
 * ending, and encodeLine adds it. Only the splitter keeps state between calls: the bytes after the
 * last LF.
 */
#include "messaging/ChatProtocol.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace ChatProtocol {

// Bytes are joined to the pending ones before the search, so a CR and its LF may arrive in
// separate calls. "ab\r\ncd" gives "ab" and leaves "cd" pending; an empty line comes out as an
// empty array.
QList<QByteArray> LineSplitter::feed(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    m_pending.append(bytes);
    qsizetype start = 0;
    for (qsizetype lf = m_pending.indexOf('\n'); lf >= 0; lf = m_pending.indexOf('\n', start)) {
        qsizetype end = lf;
        if (end > start && m_pending.at(end - 1) == '\r')
            --end;
        lines.append(m_pending.mid(start, end - start));
        start = lf + 1;
    }
    m_pending.remove(0, start);
    return lines;
}

QByteArray LineSplitter::takeRest()
{
    QByteArray rest = m_pending;
    m_pending.clear();
    if (rest.endsWith('\r'))
        rest.chop(1);
    return rest;
}

QByteArray encodeLine(const QString &line)
{
    QString text = line;
    // Pairs go first so that "a\r\nb" gets one blank and not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : text) {
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    QStringEncoder cp1252("windows-1252", QStringConverter::Flag::Default);
    QByteArray bytes = cp1252.isValid() ? QByteArray(cp1252.encode(text)) : text.toLatin1();
    return bytes + "\r\n";
}

QString decodeLine(const QByteArray &bytes)
{
    QStringDecoder cp1252("windows-1252");
    if (cp1252.isValid())
        return cp1252.decode(bytes);
    return QString::fromLatin1(bytes);
}

QString whoAmILine(const QString &computerName)
{
    return QStringLiteral("@WHOAMI:") + computerName.left(15);
}

QString clientsRequestLine()
{
    return QStringLiteral("@CLIENTS:REQUEST");
}

QString logOffLine()
{
    return QStringLiteral("Logging off");
}

QString entryLine(const QString &text, int smiley)
{
    // A number out of range would break the two-digit form that smileyCode reads back; 5 gives
    // "/e05", 30 gives "/e29".
    if (smiley < 0 || smiley >= SmileyCount)
        smiley = DefaultSmiley;
    return QStringLiteral("/e%1").arg(smiley, 2, 10, QLatin1Char('0')) + text;
}

namespace {
// The smiley of "/e" + two digits at position p, -1 when they are not a
// number from 0 to 29.
int smileyCode(const QString &line, qsizetype p)
{
    if (p + 4 > line.size())
        return -1;
    const QChar a = line.at(p + 2), b = line.at(p + 3);
    if (a < u'0' || a > u'9' || b < u'0' || b > u'9')
        return -1;
    const int n = (a.unicode() - u'0') * 10 + (b.unicode() - u'0');
    return n < SmileyCount ? n : -1;
}
}

ServerLine parseServerLine(const QString &line)
{
    ServerLine r;
    if (line.isEmpty())
        return r;
    // Tested before the chat case, since a command also holds a colon. Without a colon the kind is
    // still Command, with an empty command.
    if (line.startsWith(u'@')) {
        r.kind = ServerLine::Command;
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0) {
            r.command = line.mid(1, colon - 1).trimmed().toUpper();
            r.arguments = line.mid(colon + 1).trimmed().toUpper();
        }
        return r;
    }
    const qsizetype colon = line.indexOf(u':');
    r.kind = colon >= 0 ? ServerLine::Chat : ServerLine::Notice;
    if (colon >= 0)
        r.name = line.left(colon);
    r.text = line;
    // Only the first "/e" is tried. "Ann:/e05Hi" has it at 4, so the smiley is 5 and the text "
    // Ann:Hi"; with "/e30" the text stays whole and a chat line gets the default smiley.
    const qsizetype p = line.indexOf(QLatin1String("/e"));
    const int code = p >= 0 ? smileyCode(line, p) : -1;
    if (code >= 0) {
        r.smiley = code;
        r.text = QLatin1Char(' ') + line.left(p) + line.mid(p + 4);
    } else if (colon >= 0) {
        r.smiley = DefaultSmiley;
    }
    return r;
}

QStringList commaText(const QString &text)
{
    QStringList names;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto blank = [&](qsizetype k) { return k < n && text.at(k).unicode() <= u' '; };
    while (blank(i))
        ++i;
    while (i < n) {
        QString name;
        bool quoted = false;
        if (text.at(i) == u'"') {
            quoted = true;
            ++i;
            while (i < n) {
                if (text.at(i) == u'"') {
                    // A doubled quote inside quotes stands for one; a single one ends the name.
                    if (i + 1 < n && text.at(i + 1) == u'"') {
                        name += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += text.at(i++);
            }
        } else {
            while (i < n && text.at(i) != u',' && !blank(i))
                name += text.at(i++);
        }
        // An empty name counts only when quoted: a,,b gives two names, a,"",b three.
        if (quoted || !name.isEmpty())
            names.append(name);
        while (blank(i))
            ++i;
        if (i < n && text.at(i) == u',') {
            ++i;
            while (blank(i))
                ++i;
        }
    }
    return names;
}

int smileyAt(int x, int y)
{
    if (x < 0 || y < 0 || x >= SmileyColumns * SmileyCell || y >= SmileyRows * SmileyCell)
        return -1;
    // Cells count row by row: point (50, 30) is column 2, row 1, so 2 + 1 * 6 = 8.
    return x / SmileyCell + (y / SmileyCell) * SmileyColumns;
}

}
