// The tests' chat server as a program of its own, for trying the chat
// window by hand: chat_test_server PORT (on the loopback address).
#include "tests/messaging/ChatTestServer.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int port = args.size() > 1 ? args.at(1).toInt() : 0;
    ChatTestServer server;
    if (port < 1 || port > 65535 || !server.start(quint16(port))) {
        std::fprintf(stderr, "usage: chat_test_server PORT (a free loopback port)\n");
        return 2;
    }
    std::printf("chat test server on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    return app.exec();
}
