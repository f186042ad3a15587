// The E-mail command with the real mail window: made once, kept in
// MainMailForm, its Account button following the user's right to the mail
// settings, its contacts pane filled from the company's contacts and users.
#include "messaging/MailForm.h"
#include "tests/app/tst_LogonFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/OutlookBar.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QTreeView>

class TestMailCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emailCommandMakesOneMailWindow_data()
    {
        QTest::addColumn<bool>("accountRight");
        QTest::newRow("with the mail settings right") << true;
        QTest::newRow("without it") << false;
    }
    void emailCommandMakesOneMailWindow()
    {
        QFETCH(bool, accountRight);
        LogonProgram program;
        QSet<QString> rights{QStringLiteral("Email")};
        if (accountRight)
            rights << QStringLiteral("EmailAccount");
        program.addUser(QStringLiteral("ANN"), 7, rights);
        program.insert(LogonProgram::Stub + QStringLiteral("MU"), {{"ResourceID", 7}, {"UserName", QStringLiteral("ann@example.com")}});
        program.insert(LogonProgram::Stub + QStringLiteral("CO"),
                       {{"FirstName", QStringLiteral("Carl")}, {"LastName", QStringLiteral("Dunn")},
                        {"Email", QStringLiteral("carl@example.com")}});
        program.insert(LogonProgram::Stub + QStringLiteral("CO"), {{"FirstName", QStringLiteral("No")}, {"LastName", QStringLiteral("Mail")}});
        program.logOn(QStringLiteral("ANN"));
        TForm1 &w = program.window();
        QVERIFY(!MainMailForm);
        w.JvOutlookBar1->FindButton(QStringLiteral("Pages4Buttons1"))->Click();
        QVERIFY(MainMailForm);
        QPointer<TMainMailForm> mail = MainMailForm;
        QCOMPARE(w.MdiArea->subWindowList().size(), 1);
        QCOMPARE(w.MdiArea->subWindowList().first()->widget(), mail.data());
        QCOMPARE(mail->SpeedButton2->isEnabled(), accountRight);
        // By name: the users (the company's own first user too) and the
        // one contact with an address, each with its address as hint.
        QStringList entries;
        const QAbstractItemModel *contacts = mail->ContactsList->model();
        for (int i = 0; i < contacts->rowCount(); ++i) {
            const QModelIndex e = contacts->index(i, 0);
            entries << e.data().toString() + QLatin1Char('|') + e.data(Qt::ToolTipRole).toString();
        }
        QCOMPARE(entries, (QStringList{"ANN|ann@example.com", "Dunn Carl|carl@example.com", "KOBLIN|KOBLIN"}));
        mail->SortContacts(2);   // contacts (icon 6) before users (icon 7)
        QCOMPARE(mail->ContactsList->model()->index(0, 0).data().toString(), QStringLiteral("Dunn Carl"));

        w.findChild<QAction *>(QStringLiteral("Email1"))->trigger();
        QCOMPARE(MainMailForm, mail.data());
        QCOMPARE(w.MdiArea->subWindowList().size(), 1);
        mail->SpeedButton1->click();   // Close
        QTRY_VERIFY(mail.isNull());
        QVERIFY(!MainMailForm);
        QTRY_VERIFY(w.MdiArea->subWindowList().isEmpty());   // the frame went with it
    }
};

VANTORELL_TEST(TestMailCommand)
#include "tst_MailCommand.moc"
