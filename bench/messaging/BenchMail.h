#pragma once
#include <QByteArray>

// The mail the messaging benchmarks put on the real Dovecot.
namespace benchmail {

constexpr int messageSize = 20 * 1024;

// A 20 KB message; every tenth line starts with a dot, so the server stuffs
// it and the client must take the extra dot off again.
inline QByteArray benchMessage(int i)
{
    QByteArray m = "From: Bob <bob@example.test>\nTo: erin@example.test\nSubject: Bench message "
                   + QByteArray::number(i) + "\nMessage-ID: <bench" + QByteArray::number(i)
                   + "@example.test>\n\n";
    for (int line = 0; m.size() < messageSize - 80; ++line)
        m += (line % 10 == 0 ? ".dotted " : "plain ") + QByteArray("line of the benchmark message body ")
             + QByteArray::number(line) + '\n';
    return m;
}

}
