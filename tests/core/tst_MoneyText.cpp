// The one money format: the symbol where the locale puts it, before the
// amount when the locale says nothing of money.
#include "core/MoneyText.h"
#include "tests/support/TestMain.h"

#include <QTest>

class TestMoneyText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected texts have two decimals, the locale's own separators and the minus in front of
    // the symbol: -12.0 with a pound sign gives -£12.00 in the C locale.
    void placesTheSymbol_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<double>("units");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("text");
        const QString pound(QChar(0x00A3));
        const QString euro(QChar(0x20AC));
        const QLocale c = QLocale::c();
        const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("C: symbol first") << c << 438.65 << pound << pound + QStringLiteral("438.65");
        QTest::newRow("C: negative") << c << -12.0 << pound << QStringLiteral("-") + pound + QStringLiteral("12.00");
        QTest::newRow("en_GB") << gb << 1438.65 << pound << pound + QStringLiteral("1,438.65");
        QTest::newRow("en_GB negative") << gb << -12.5 << pound << QStringLiteral("-") + pound + QStringLiteral("12.50");
        // The gap before the symbol is a no-break space, U+00A0; an ordinary space would fail the
        // comparison.
        QTest::newRow("de_DE: symbol after") << de << 1438.65 << euro
                                             << QStringLiteral("1.438,65") + QChar(0x00A0) + euro;
    }
    void placesTheSymbol()
    {
        QFETCH(QLocale, locale);
        QFETCH(double, units);
        QFETCH(QString, symbol);
        QFETCH(QString, text);
        QCOMPARE(moneyText(units, symbol, locale), text);
    }

    // Without a locale given, the program's default locale decides.
    void followsTheDefaultLocale()
    {
        // A default-constructed QLocale takes on the current default, so this keeps it for putting
        // back.
        const QLocale before;
        QLocale::setDefault(QLocale::c());
        const QString c = moneyText(438.65, QStringLiteral("$"));
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const QString de = moneyText(438.65, QStringLiteral("$"));
        // Restored before the comparisons, since a failing QCOMPARE leaves the function at once
        // and would let the German default reach later tests.
        QLocale::setDefault(before);
        QCOMPARE(c, QStringLiteral("$438.65"));
        // The symbol is the caller's and its place the locale's: a dollar sign also follows the
        // amount in German.
        QCOMPARE(de, QStringLiteral("438,65") + QChar(0x00A0) + QStringLiteral("$"));
    }
};

VANTORELL_TEST(TestMoneyText)
#include "tst_MoneyText.moc"
