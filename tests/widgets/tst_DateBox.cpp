// The program's date box: a date is kept only as typed, an impossible one is
// refused once and leaves the box as it was.
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"
#include "widgets/DateBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

Q_DECLARE_METATYPE(DateBox::Typed)

namespace {

// A shown window: a box before the date, the date (14/12/2026) and a box after it.
struct Window {
    QWidget widget;
    QLineEdit *before = new QLineEdit(&widget);
    DateBox *date = new DateBox(QDate(2026, 12, 14), &widget);
    QLineEdit *after = new QLineEdit(&widget);

    Window()
    {
        auto *layout = new QVBoxLayout(&widget);
        layout->addWidget(before);
        layout->addWidget(date);
        layout->addWidget(after);
        date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        date->setCalendarPopup(true);
        widget.show();
    }
    // Tab from the box before into the date, and the keys typed one by one.
    void typeIntoDate(const QString &keys)
    {
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(date->hasFocus());
        for (const QChar c : keys)
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    QString shown() const { return date->findChild<QLineEdit *>()->text(); }
};

}

class TestDateBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTypedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("format");
        QTest::addColumn<DateBox::Typed>("typed");
        QTest::addColumn<QDate>("date");
        const QString uk = QStringLiteral("dd/MM/yyyy");
        QTest::newRow("date") << "28/02/2026" << uk << DateBox::Typed::Date << QDate(2026, 2, 28);
        QTest::newRow("single digits") << "1/2/2026" << uk << DateBox::Typed::Date << QDate(2026, 2, 1);
        QTest::newRow("31 February") << "31/02/2026" << uk << DateBox::Typed::Impossible << QDate();
        QTest::newRow("month 13") << "01/13/2026" << uk << DateBox::Typed::Impossible << QDate();
        QTest::newRow("no year yet") << "31/02" << uk << DateBox::Typed::Partial << QDate();
        QTest::newRow("three-digit year") << "1/2/202" << uk << DateBox::Typed::Partial << QDate();
        QTest::newRow("a letter") << "3a" << uk << DateBox::Typed::Refused << QDate();
        QTest::newRow("a day too long") << "123/01/2026" << uk << DateBox::Typed::Refused << QDate();
        QTest::newRow("a fourth part") << "1/2/2026/1" << uk << DateBox::Typed::Refused << QDate();
        QTest::newRow("blank") << "  " << uk << DateBox::Typed::Blank << QDate();
        QTest::newRow("month first, leap day") << "02/29/2024" << "MM/dd/yyyy" << DateBox::Typed::Date
                                               << QDate(2024, 2, 29);
        QTest::newRow("month first, no leap day") << "02/29/2025" << "MM/dd/yyyy" << DateBox::Typed::Impossible
                                                  << QDate();
        const int year = QDate::currentDate().year();
        QTest::newRow("two-digit year, this century")
            << QStringLiteral("5.3.%1").arg(year % 100, 2, 10, QLatin1Char('0')) << "d.M.yy" << DateBox::Typed::Date
            << QDate(year, 3, 5);
        QTest::newRow("two-digit year, far ahead is the last century")
            << QStringLiteral("5/3/%1").arg((year + 30) % 100, 2, 10, QLatin1Char('0')) << uk << DateBox::Typed::Date
            << QDate(year + 30 - 100, 3, 5);
    }
    void readsTypedText()
    {
        QFETCH(QString, text);
        QFETCH(QString, format);
        QFETCH(DateBox::Typed, typed);
        QFETCH(QDate, date);
        QDate read;
        QCOMPARE(DateBox::readTyped(text, format, &read), typed);
        QCOMPARE(read, date);
    }

    // Typed and left by Tab, a date is the box's date as typed.
    void takesATypedDate_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "28/02/2026" << QDate(2026, 2, 28) << "28/02/2026";
        QTest::newRow("short parts") << "1/2/2026" << QDate(2026, 2, 1) << "01/02/2026";
        QTest::newRow("leap day") << "29/02/2028" << QDate(2028, 2, 29) << "29/02/2028";
    }
    void takesATypedDate()
    {
        QFETCH(QString, keys);
        QFETCH(QDate, date);
        QFETCH(QString, shown);
        ScriptedDialogs dialogs;   // no message
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        w.typeIntoDate(keys);
        QCOMPARE(w.shown(), keys);
        QTest::keyClick(w.date, Qt::Key_Tab);
        QVERIFY(w.after->hasFocus());
        QCOMPARE(w.date->date(), date);
        QCOMPARE(w.shown(), shown);
    }

    // "31/02/2026" is no date: leaving the box by Tab or pressing Return
    // refuses it with one message, and the box keeps its date. Left again
    // untouched, nothing more is said.
    void refusesAnImpossibleDateOnce_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("leave");
        QTest::newRow("31 February, Tab") << "31/02/2026" << int(Qt::Key_Tab);
        QTest::newRow("31 February, Return") << "31/02/2026" << int(Qt::Key_Return);
        QTest::newRow("no year, Tab") << "31/02" << int(Qt::Key_Tab);
    }
    void refusesAnImpossibleDateOnce()
    {
        QFETCH(QString, keys);
        QFETCH(int, leave);
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk).text(QStringLiteral("'%1' is not a valid date").arg(keys));
            w.typeIntoDate(keys);
            QCOMPARE(w.date->date(), QDate(2026, 12, 14));
            QTest::keyClick(w.date, Qt::Key(leave));
            QTRY_COMPARE(dialogs.remaining(), 0);
            QCOMPARE(w.date->date(), QDate(2026, 12, 14));
            QCOMPARE(w.shown(), QStringLiteral("14/12/2026"));
            // Tab goes on; Return leaves the focus in the box.
            QTRY_VERIFY((leave == Qt::Key_Tab ? static_cast<QWidget *>(w.after) : w.date)->hasFocus());
        }
        ScriptedDialogs quiet;
        w.date->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(w.date, Qt::Key_Tab);
        QTest::qWait(20);
        QCOMPARE(w.date->date(), QDate(2026, 12, 14));
    }

    // Parts retyped one at a time pass through real dates on the way
    // ("14/02/2026" on the way to "31/02/2026"): the refusal brings back the
    // date the box had before the typing, and the window hears of it.
    void refusalBringsBackTheDateBeforeTheTyping()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        ScriptedDialogs dialogs;
        dialogs.message(mtError, mrOk).text(QStringLiteral("'31/02/2026' is not a valid date"));
        QList<QDate> heard;
        connect(w.date, &QDateEdit::dateChanged, w.date, [&heard](const QDate &d) { heard << d; });
        QLineEdit *edit = w.date->findChild<QLineEdit *>();
        w.typeIntoDate(QString());
        edit->setSelection(3, 2);   // the month
        QTest::keyClicks(w.date, QStringLiteral("02"));
        QCOMPARE(w.date->date(), QDate(2026, 2, 14));
        edit->setSelection(0, 2);   // the day
        QTest::keyClicks(w.date, QStringLiteral("31"));
        QTest::keyClick(w.date, Qt::Key_Tab);
        QTRY_COMPARE(dialogs.remaining(), 0);
        QCOMPARE(w.date->date(), QDate(2026, 12, 14));
        QCOMPARE(w.shown(), QStringLiteral("14/12/2026"));
        QCOMPARE(heard.value(heard.size() - 1), QDate(2026, 12, 14));
    }

    // A click on a part selects it: digits typed there replace it, and the
    // arrows step that part.
    void clickedPartTakesDigitsAndSteps()
    {
        ScriptedDialogs dialogs;
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.widget));
        auto *line = w.date->findChild<QLineEdit *>();
        const int monthAt = line->fontMetrics().horizontalAdvance(QStringLiteral("14/1"));
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(monthAt + 6, line->height() / 2));
        QTRY_VERIFY(w.date->hasFocus());
        QCOMPARE(line->selectedText(), QStringLiteral("12"));
        QTest::keyClicks(line, QStringLiteral("3"));
        QCOMPARE(w.date->date(), QDate(2026, 3, 14));
        QTest::keyClick(w.date, Qt::Key_Up);
        QCOMPARE(w.date->date(), QDate(2026, 4, 14));
        QCOMPARE(line->selectedText(), QStringLiteral("04"));
    }
};

VANTORELL_TEST(TestDateBox)
#include "tst_DateBox.moc"
