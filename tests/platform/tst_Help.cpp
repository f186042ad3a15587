/*
 * Runs the help functions against a help folder built inside a temporary program folder. A
 * recorder takes the place of the step that opens a URL, so a test sees which page was chosen, and
 * scripted dialogs take the place of the message boxes. An expected box is scripted before the
 * call that raises it. The call's return value, the recorded URLs and the box together tell a
 * shown page from a missing one and from one that failed to open.
 */
#include "platform/Help.h"
#include "platform/HelpRouter.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TempFolders.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QUrl>
#include <QWhatsThis>

namespace {

// A failed QVERIFY marks the running test as failed but returns only from this helper. The bytes
// are on disk once it returns, as the QFile closes when it goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Replaces the step that opens a page for a scope, and records the URLs.
struct RecordingOpener
{
    // The installed lambda keeps this object's address, so the recorder must stay where it was
    // built until its destructor has run.
    explicit RecordingOpener(bool succeed = true)
        : previous(Help::setUrlOpener([this, succeed](const QUrl &url) {
            urls << url;
            return succeed;
        }))
    {
    }
    // Without this, later tests would call a lambda whose object is gone.
    ~RecordingOpener() { Help::setUrlOpener(previous); }
    // Declared before previous, whose initializer installs the lambda: the list must exist by
    // then.
    QList<QUrl> urls;
    Help::UrlOpener previous;
};

// The help folder of the test's program folder with its pages.
QString makeHelpFolder(const TempFolders &folders, const QStringList &pages)
{
    const QString help = folders.programDir() + QStringLiteral("/help");
    QDir().mkpath(help);
    // A name with a trailing slash becomes a folder: "77.html/" gives a directory called 77.html.
    for (const QString &page : pages) {
        if (page.endsWith(u'/'))
            QDir().mkpath(help + u'/' + page);
        else
            writeFile(help + u'/' + page, "<html><body><p>Topic " + page.toUtf8() + "</p></body></html>");
    }
    return help;
}

}

class TestHelp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpFilesKeepTheirNames()
    {
        // Both names are set before either is read, so one setting overwriting the other would
        // show.
        HelpRouter::setHelpFile(QStringLiteral("/srv/crm/Vantorell.chm"));
        HelpRouter::setPopupHelpFile(QStringLiteral("/srv/crm/Vantorell.hlp"));
        QCOMPARE(HelpRouter::helpFile(), QStringLiteral("/srv/crm/Vantorell.chm"));
        QCOMPARE(HelpRouter::popupHelpFile(), QStringLiteral("/srv/crm/Vantorell.hlp"));
    }

    // A context with a page opens it; without one, an information box says
    // that no topic exists for the number and nothing is opened.
    void showContext_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("opened"); // page name in the help folder, empty: the missing-topic box
        const QStringList pages{QStringLiteral("502300.html"), QStringLiteral("501100.HTML"),
                                QStringLiteral("21310.htm"), QStringLiteral("77.html/"), QStringLiteral("index.html")};
        QTest::newRow("page") << pages << 502300 << "502300.html";
        // The URL must carry the name as stored: 501100 opens 501100.HTML, not 501100.html.
        QTest::newRow("page name in other case") << pages << 501100 << "501100.HTML";
        QTest::newRow(".htm page") << pages << 21310 << "21310.htm";
        // index.html is among the pages, so a missing number must not fall back to the contents
        // page.
        QTest::newRow("missing page") << pages << 1234 << "";
        QTest::newRow("a folder is no page") << pages << 77 << "";
        QTest::newRow("zero") << pages << 0 << "";
        // The sign counts: -502300 must not find 502300.html.
        QTest::newRow("negative") << pages << -502300 << "";
        QTest::newRow("no help folder") << QStringList() << 502300 << "";
    }
    void showContext()
    {
        QFETCH(QStringList, pages);
        QFETCH(int, context);
        QFETCH(QString, opened);
        TempFolders folders;
        // The path may stay empty without pages, since it is read only when a page should open.
        const QString help = pages.isEmpty() ? QString() : makeHelpFolder(folders, pages);
        RecordingOpener opener;
        ScriptedDialogs dialogs;
        if (opened.isEmpty())
            dialogs.message(mtInformation, mrOk)
                .text(QStringLiteral("No help topic exists for context number %1.").arg(context));
        QCOMPARE(Help::showContext(context), !opened.isEmpty());
        if (opened.isEmpty())
            QVERIFY(opener.urls.isEmpty());
        else
            QCOMPARE(opener.urls, QList<QUrl>{QUrl::fromLocalFile(help + u'/' + opened)});
    }

    void contents()
    {
        TempFolders folders;
        RecordingOpener opener;
        ScriptedDialogs dialogs;
        dialogs.message(mtInformation, mrOk).text(HelpRouter::missingContentsText());
        // No help folder exists yet. It is made between the two calls, so the second must look at
        // the disk again.
        QVERIFY(!Help::showContents());
        const QString help = makeHelpFolder(folders, {QStringLiteral("Index.html")});
        QVERIFY(Help::showContents());
        QCOMPARE(opener.urls, QList<QUrl>{QUrl::fromLocalFile(help + QStringLiteral("/Index.html"))});
    }

    // A page that the desktop cannot open is reported, not taken as shown.
    void pageThatCannotBeOpened()
    {
        TempFolders folders;
        makeHelpFolder(folders, {QStringLiteral("500100.html")});
        RecordingOpener opener(false);
        ScriptedDialogs dialogs;
        dialogs.message(mtWarning, mrOk).textContains(QStringLiteral("500100.html"));
        QVERIFY(!Help::showContext(500100));
        // The one recorded URL shows that the page was found and tried before the warning.
        QCOMPARE(opener.urls.size(), 1);
    }

    void whatsThisMode()
    {
        QVERIFY(!QWhatsThis::inWhatsThisMode());
        Help::enterWhatsThisMode();
        QVERIFY(QWhatsThis::inWhatsThisMode());
        // Entering is not counted: one leave ends the mode after two enters.
        Help::enterWhatsThisMode(); // a second Explain click keeps the one mode
        QWhatsThis::leaveWhatsThisMode();
        QVERIFY(!QWhatsThis::inWhatsThisMode());
    }

    void whatsThisTopics()
    {
        TempFolders folders;
        makeHelpFolder(folders, {QStringLiteral("21310.html")});
        QLineEdit host, address;
        Help::setWhatsThisContext(&host, 21310);
        Help::setWhatsThisContext(&address, 21315);
        QVERIFY2(host.whatsThis().contains(QStringLiteral("Topic 21310.html")), qPrintable(host.whatsThis()));
        QCOMPARE(address.whatsThis(), QStringLiteral("No help topic exists for context number 21315."));
        // The number stays on the widget even when it has no page.
        QCOMPARE(address.property("helpContext").toInt(), 21315);
    }
};

VANTORELL_TEST(TestHelp)
#include "tst_Help.moc"
