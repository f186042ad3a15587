/*
 * Checks how the [Currency] section of a settings file is turned into the global currency values:
 * a row writes a small ini file through a fixture, runs the reader and compares the globals. Two
 * ways of reading differ in what a bad rate does: the first read falls back to 1.0, while a later
 * read keeps the rate in force. The default locale decides how a rate is written and parsed, so
 * the rate tests set it before reading and it is put back after every test. The separator rule
 * that the expected rate texts follow is also tested alone, on plain strings.
 */
#include "core/CurrencySettings.h"
#include "core/SettingsFiles.h"
#include "core/TolvaVars.h"
#include "platform/IniFile.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/TestMain.h"

#include <QLocale>
#include <QTest>

class TestCurrencySettings : public QObject
{
    Q_OBJECT

    QLocale m_savedLocale;

private Q_SLOTS:
    // The default locale belongs to the whole process and the rate tests change it, so it is saved
    // before each row and restored in cleanup(), which Qt Test also calls after a failed check.
    void init() { m_savedLocale = QLocale(); }
    void cleanup() { QLocale::setDefault(m_savedLocale); }

    // rateText is the text once its decimal separator is made the locale's own. It is kept even
    // when the number is refused, and the rate is then 1.0.
    void conversionRate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("rateText");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("usable");
        const QByteArray head = "[Currency]\r\n";
        QTest::newRow("comma locale, point") << "de_DE" << head + "Conv=1.25\r\n" << "1,25" << 1.25 << true;
        QTest::newRow("comma locale, comma") << "de_DE" << head + "Conv=1,25\r\n" << "1,25" << 1.25 << true;
        // The first point becomes a comma, so 1,234.5 turns into 1,234,5, which has two decimal
        // commas and is no German number.
        QTest::newRow("comma locale, thousands and point")
            << "de_DE" << head + "Conv=1,234.5\r\n" << "1,234,5" << 1.0 << false;
        QTest::newRow("comma locale, two points") << "de_DE" << head + "Conv=1.000.5\r\n" << "1,000.5" << 1.0 << false;
        QTest::newRow("point locale, comma") << "en_US" << head + "Conv=0,8567\r\n" << "0.8567" << 0.8567 << true;
        // Here the point already fits the locale and the text stays as it is, but it must still be
        // refused and not read as 1234.5: group separators are not accepted.
        QTest::newRow("point locale, thousands and point")
            << "en_US" << head + "Conv=1,234.5\r\n" << "1,234.5" << 1.0 << false;
        QTest::newRow("point locale, two commas") << "en_US" << head + "Conv=1,234,5\r\n" << "1.234,5" << 1.0 << false;
        QTest::newRow("whole number") << "de_DE" << head + "Conv=2\r\n" << "2" << 2.0 << true;
        QTest::newRow("blanks around") << "en_US" << head + "Conv= 1.5 \r\n" << "1.5" << 1.5 << true;
        QTest::newRow("missing key") << "de_DE" << head + "Base=GBP\r\n" << "" << 1.0 << false;
        QTest::newRow("no file") << "en_US" << QByteArray() << "" << 1.0 << false;
        QTest::newRow("empty value") << "en_US" << head + "Conv=\r\n" << "" << 1.0 << false;
        QTest::newRow("not a number") << "en_US" << head + "Conv=abc\r\n" << "abc" << 1.0 << false;
        // Zero, negative and infinite values do parse as numbers, yet a rate must be finite and
        // above zero, so these rows end at 1.0 too.
        QTest::newRow("zero") << "en_US" << head + "Conv=0\r\n" << "0" << 1.0 << false;
        QTest::newRow("negative") << "de_DE" << head + "Conv=-0.5\r\n" << "-0,5" << 1.0 << false;
        QTest::newRow("infinite") << "en_US" << head + "Conv=inf\r\n" << "inf" << 1.0 << false;
    }
    void conversionRate()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, file);
        QFETCH(QString, rateText);
        QFETCH(double, rate);
        QFETCH(bool, usable);
        CoreFixture fixture;
        // Must come before the read, since the separator put into the text and the parsing of the
        // number both depend on it.
        QLocale::setDefault(QLocale(locale));
        QVERIFY(fixture.writeIni(SettingsFiles::tolvaIni(), file));
        // A rate left over from before must not survive an unusable Conv.
        TolvaVars::CurrencyRate = 7.0;

        const IniFile ini(SettingsFiles::tolvaIni());
        QCOMPARE(readCurrencySettings(ini), usable);
        QCOMPARE(TolvaVars::CurrencyRateText, rateText);
        QCOMPARE(TolvaVars::CurrencyRate, rate);
    }

    // Read again later, a usable Conv replaces the rate in force; anything
    // else leaves it as it was.
    void rateReadAgain_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("rateText");
        QTest::addColumn<double>("rate");
        const QByteArray head = "[Currency]\r\n";
        QTest::newRow("changed") << head + "Conv=0.8\r\n" << "0.8" << 0.8;
        QTest::newRow("comma") << head + "Conv=1,25\r\n" << "1.25" << 1.25;
        QTest::newRow("missing key") << head + "Base=GBP\r\n" << "0.6" << 0.6;
        QTest::newRow("no file") << QByteArray() << "0.6" << 0.6;
        QTest::newRow("zero") << head + "Conv=0\r\n" << "0.6" << 0.6;
        QTest::newRow("not a number") << head + "Conv=abc\r\n" << "0.6" << 0.6;
    }
    void rateReadAgain()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, rateText);
        QFETCH(double, rate);
        CoreFixture fixture;
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QVERIFY(fixture.writeIni(SettingsFiles::borvaneIni(), file));
        // Text and rate are set as a pair, so a refused value can be seen to leave both alone:
        // after Conv=abc the text is still 0.6, not abc.
        TolvaVars::CurrencyRate = 0.6;
        TolvaVars::CurrencyRateText = QStringLiteral("0.6");
        // The expected result is derived from the rate, so a row with a usable Conv has to name a
        // rate other than 0.6, as 0.8 and 1.25 do.
        QCOMPARE(rereadCurrencyRate(IniFile(SettingsFiles::borvaneIni())), rate != 0.6);
        QCOMPARE(TolvaVars::CurrencyRateText, rateText);
        QCOMPARE(TolvaVars::CurrencyRate, rate);
    }

    void otherKeys_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("texts");   // Base, Description, Symbol, Core, CoreDescription, CoreSymbol
        QTest::addColumn<bool>("home");
        const QString euro(QChar(0x20AC));
        // Without the section the base fields stay empty, while the core currency falls back to
        // the euro and the home flag to true.
        QTest::newRow("no section") << QByteArray("[SalesTax]\r\n3T1=VAT\r\n")
                                    << QStringList{"", "", "", "EUR", "Euro", euro} << true;
        QTest::newRow("stored, UTF-8")
            << QByteArray("[Currency]\r\nConv=0.85\r\nBase=GBP\r\nDescription=Pound Sterling\r\n"
                          "Symbol=\xC2\xA3\r\nHome=0\r\nCore=USD\r\nCoreDescription=US Dollar\r\n"
                          "CoreSymbol=$\r\n")
            << QStringList{"GBP", "Pound Sterling", QStringLiteral("\u00A3"), "USD", "US Dollar", "$"} << false;
        // A lone byte A3 is not valid UTF-8, so the pound sign comes out right only if the file is
        // read as Windows-1252 instead.
        QTest::newRow("stored by the old program, Windows-1252")
            << QByteArray("[Currency]\r\nBase=GBP\r\nSymbol=\xA3\r\nCoreSymbol=\x80\r\n")
            << QStringList{"GBP", "", QStringLiteral("\u00A3"), "EUR", "Euro", euro} << true;
        QTest::newRow("home written as 1") << QByteArray("[currency]\r\nhome=1\r\n")
                                           << QStringList{"", "", "", "EUR", "Euro", euro} << true;
    }
    void otherKeys()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, texts);
        QFETCH(bool, home);
        CoreFixture fixture;
        QVERIFY(fixture.writeIni(SettingsFiles::tolvaIni(), file));
        // Starts from the opposite value, so the check below fails if the read leaves the flag
        // untouched.
        TolvaVars::UseHomeCurrency = !home;

        readCurrencySettings(IniFile(SettingsFiles::tolvaIni()));
        using namespace TolvaVars;
        QCOMPARE(QStringList({BaseCurrency, BaseCurrencyName, BaseCurrencySymbol, CoreCurrency, CoreCurrencyName,
                              CoreCurrencySymbol}),
                 texts);
        QCOMPARE(UseHomeCurrency, home);
    }

    // The first point is replaced; a comma is considered only when there is no point, and later
    // separators stay. So 1.2.3 with a comma gives 1,2.3, and 1,234.5 gives 1,234,5 although its
    // comma comes first.
    void normaliseReplacesOnlyTheFirstSeparator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("expected");
        QTest::newRow("point to comma") << "1.25" << "," << "1,25";
        QTest::newRow("first point only") << "1.2.3" << "," << "1,2.3";
        QTest::newRow("point wins over an earlier comma") << "1,234.5" << "," << "1,234,5";
        QTest::newRow("comma when no point") << "1,25" << "." << "1.25";
        QTest::newRow("first comma only") << "1,2,3" << "." << "1.2,3";
        QTest::newRow("no separator") << "125" << "," << "125";
        QTest::newRow("empty") << "" << "," << "";
    }
    void normaliseReplacesOnlyTheFirstSeparator()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QString, expected);
        QCOMPARE(normaliseDecimalSeparator(text, separator), expected);
    }
};

VANTORELL_TEST(TestCurrencySettings)
#include "tst_CurrencySettings.moc"
