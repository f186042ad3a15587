#include "tests/reports/ReportTestSupport.h"
#include "tests/support/TestMain.h"

#include "reports/ReportOutput.h"
#include "reports/TiffPages.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace reports;
using ReportTest::Rows;

namespace {

// Two inches by four, twelve rows of 24 units a page; each row has a black
// bar as long as its number, so a page's picture shows its rows.
const QByteArray barsLayout = R"(
report name=Bars document="Bar list" paper=50.8x101.6 margins=0,0,0,0
band pageheader height=48
  label PageNo at=0,0,192,24 text="Page {page} of {pages}"
band detail height=24 pipeline=Lines
  dbtext Item at=0,0,80,24 field=Item
  box Bar at=90,6,8,12 fill=#000000 pen=0
band pagefooter height=48
  dbcalc PageSum at=100,0,92,24 field=Amount reset=page format="#0.00"
)";

// The rows of a page picture whose bar column (x 90..98 units) is dark.
int darkBars(const QImage &page, int dpi)
{
    const double k = dpi / 96.0;
    int bars = 0;
    bool inBar = false;
    for (int y = 0; y < page.height(); ++y) {
        const bool dark = qGray(page.pixel(int(94 * k), y)) < 64;
        if (dark && !inBar)
            ++bars;
        inBar = dark;
    }
    return bars;
}

// Files this process writes may not grow beyond `bytes` while it lives, as on
// a nearly full disk: a write past it fails (EFBIG) instead of ending the
// process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        const rlimit limited{bytes, m_old.rlim_max};
        m_set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool isSet() const { return m_set; }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

}

class TestReportOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A PDF of 30 rows: three pages, each with its own rows, page number and
    // page sum as text a PDF reader finds.
    void pdf()
    {
        QTemporaryDir dir;
        Rows data(30);
        auto report = parseLayout(barsLayout);
        report->setPipeline(QStringLiteral("Lines"), data.pipeline.get());
        const QString file = dir.filePath(QStringLiteral("bars.pdf"));
        QCOMPARE(writePdf(*report, file), 3);
        QCOMPARE(ReportTest::pdfPages(file), 3);
        const QString one = ReportTest::pdfText(file, 1);
        QVERIFY2(one.contains(QLatin1String("Page 1 of 3")), qPrintable(one));
        QVERIFY(one.contains(QLatin1String("Item 12")));
        QVERIFY(!one.contains(QLatin1String("Item 13")));
        QVERIFY(one.contains(QLatin1String("117.00")));   // 1.5 x (1 + ... + 12)
        const QString three = ReportTest::pdfText(file, 3);
        QVERIFY(three.contains(QLatin1String("Page 3 of 3")));
        QVERIFY(three.contains(QLatin1String("Item 30")));
        QVERIFY(three.contains(QLatin1String("247.50")));   // 1.5 x (25 + ... + 30)
    }

    // A TIFF file of 30 rows: one frame per page at the paper's size, each
    // showing the bars of its own rows when read back.
    void tiff()
    {
        QTemporaryDir dir;
        Rows data(30);
        auto report = parseLayout(barsLayout);
        report->setPipeline(QStringLiteral("Lines"), data.pipeline.get());
        const QString file = dir.filePath(QStringLiteral("bars.tif"));
        const int dpi = 100;
        QCOMPARE(writeTiff(*report, file, dpi), 3);
        QImageReader reader(file, "tiff");
        QCOMPARE(reader.imageCount(), 3);
        const QList<int> expected{12, 12, 6};
        for (int page = 0; page < 3; ++page) {
            if (page > 0)
                QVERIFY(reader.jumpToNextImage());
            const QImage frame = reader.read();
            QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(frame.size(), QSize(200, 400));
            QCOMPARE(darkBars(frame, dpi), expected.at(page));
        }
    }

    // Frames of different sizes and colours keep their own.
    void tiffFramesKeepTheirOwn()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("frames.tif"));
        QImage a(30, 20, QImage::Format_RGB32);
        a.fill(Qt::blue);
        QImage b(17, 41, QImage::Format_Grayscale8);
        b.fill(200);
        b.setPixel(3, 40, qRgb(0, 0, 0));
        {
            TiffPageWriter w(file);
            w.addPage(a);
            w.addPage(b);
            w.addPage(a);
            w.finish();
            QCOMPARE(w.pageCount(), 3);
        }
        QImageReader reader(file, "tiff");
        QCOMPARE(reader.imageCount(), 3);
        QImage first = reader.read();
        QCOMPARE(first.size(), QSize(30, 20));
        QCOMPARE(first.pixelColor(29, 19), QColor(Qt::blue));
        QVERIFY(reader.jumpToNextImage());
        QImage second = reader.read();
        QCOMPARE(second.size(), QSize(17, 41));
        QCOMPARE(qGray(second.pixel(3, 40)), 0);
        QCOMPARE(qGray(second.pixel(4, 40)), 200);
        QVERIFY(reader.jumpToNextImage());
        QCOMPARE(reader.read().size(), QSize(30, 20));
    }

    // A file that cannot be written is an error, whatever the output.
    void unwritable()
    {
        QTemporaryDir dir;
        Rows data(3);
        auto report = parseLayout(barsLayout);
        report->setPipeline(QStringLiteral("Lines"), data.pipeline.get());
        const QString file = dir.filePath(QStringLiteral("no/such/folder/x"));
        QVERIFY_THROWS_EXCEPTION(ReportError, writePdf(*report, file + QStringLiteral(".pdf")));
        QVERIFY_THROWS_EXCEPTION(ReportError, writeTiff(*report, file + QStringLiteral(".tif")));
    }

    // A file cut off by a full disk is never reported as written: the
    // failure names its cause, no partial file is left (not even a
    // temporary one), and a file of the same name from before stays whole.
    void fullDisk_data()
    {
        QTest::addColumn<bool>("tiff");
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("pdf") << false << false;
        QTest::newRow("pdf over an older file") << false << true;
        QTest::newRow("tiff") << true << false;
        QTest::newRow("tiff over an older file") << true << true;
    }
    void fullDisk()
    {
        QFETCH(bool, tiff);
        QFETCH(bool, olderFile);
        QTemporaryDir dir;
        Rows data(600);
        auto report = parseLayout(barsLayout);
        report->setPipeline(QStringLiteral("Lines"), data.pipeline.get());
        const QString file = dir.filePath(tiff ? QStringLiteral("bars.tif") : QStringLiteral("bars.pdf"));
        const auto write = [&] { return tiff ? writeTiff(*report, file, 100) : writePdf(*report, file, 300); };
        // Unhindered, the file is well beyond the limit below.
        QCOMPARE(write(), 50);
        const qint64 whole = QFileInfo(file).size();
        const qint64 limit = 8192;
        QVERIFY2(whole > 2 * limit, qPrintable(QString::number(whole)));
        QFile::remove(file);
        const QByteArray older("an older file of that name");
        if (olderFile) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(older), older.size());
        }
        QString message;
        {
            const FileSizeLimit full(limit);
            QVERIFY(full.isSet());
            try {
                write();
                QFAIL("A file cut off by the full disk was reported as written");
            } catch (const ReportError &e) {
                message = QString::fromStdString(e.what());
            }
        }
        QVERIFY2(message.startsWith(QStringLiteral("Cannot write ") + file + QStringLiteral(": ")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("Unknown error")), qPrintable(message));
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (olderFile) {
            QCOMPARE(left, QStringList{QFileInfo(file).fileName()});
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), older);
        } else {
            QCOMPARE(left, QStringList());
        }
    }
};

VANTORELL_TEST(TestReportOutput)
#include "tst_ReportOutput.moc"
