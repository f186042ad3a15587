// Helper process of the settings file tests: writes one value into a
// settings file under a hindrance and says how it went. Arguments: the file
// size limit in bytes (0: none), "drop" to give up root's rights first (so
// that a read-only folder holds) or "keep", the file, section, key and value.
// Prints "written" (exit 0) or the error (exit 1); exit 3 when root's rights
// cannot be given up here.
// With the arguments "loop" and a file: says "ready" and then writes
// [Printers] Invoice into the file again and again, until killed.
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("loop")) {
        IniFile ini(args.at(2));
        std::printf("ready\n");
        std::fflush(stdout);
        try {
            for (int i = 0;; ++i)
                ini.writeString(QStringLiteral("Printers"), QStringLiteral("Invoice"), QStringLiteral("Laser %1").arg(i));
        } catch (const IniFileError &e) {
            std::printf("%s\n", e.what());
            return 1;
        }
    }
    if (args.size() != 7) {
        std::fprintf(stderr, "usage: ini_writer <size limit> drop|keep <file> <section> <key> <value>\n");
        return 2;
    }
    const rlim_t limit = args.at(1).toULongLong();
    if (limit > 0) {
        std::signal(SIGXFSZ, SIG_IGN);   // a write past the limit then fails with EFBIG
        const struct rlimit r = {limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
            return 2;
    }
    if (args.at(2) == QLatin1String("drop") && ::geteuid() == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return 3;
    }
    try {
        IniFile ini(args.at(3));
        ini.writeString(args.at(4), args.at(5), args.at(6));
    } catch (const IniFileError &e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    std::printf("written\n");
    return 0;
}
