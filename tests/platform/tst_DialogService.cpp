/*
 * Tests the dialog service twice over: against a script that answers boxes without a user, and
 * against real boxes operated by a timer. In the scripted tests a ScriptedDialogs object is
 * created first and given its answers in the order the boxes will come; the Dialogs calls then use
 * them up, and the test checks the results, the record in shown() and the failures. Failures still
 * held when that object's scope ends become failures of the running test, so tests that provoke
 * them on purpose take them out with takeFailures(). The real-box tests remove the script with
 * NoScript and must arm whenModalShown before the call, because that call blocks until the box
 * closes.
 */
#include "platform/DialogService.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A small dialog in the program's manner: OK refuses an empty host with an
// error box and keeps the dialog open; the host box is filled when shown.
class HostDialog : public QDialog
{
    Q_OBJECT
public:
    HostDialog()
    {
        auto *layout = new QVBoxLayout(this);
        // Both widgets are children of the dialog, so Qt deletes them with it and the pointers
        // stay valid as long as the dialog does.
        layout->addWidget(host = new QLineEdit(this));
        layout->addWidget(ok = new QPushButton(QStringLiteral("OK"), this));
        // The error box goes through the same service as the dialog itself, so under a script it
        // takes the next queued answer while the dialog is still open.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (host->text().isEmpty())
                Dialogs::messageDlg(QStringLiteral("Cannot locate a database server!"), mtError, mbOK);
            else
                accept();
        });
    }
    QLineEdit *host;
    QPushButton *ok;

protected:
    void showEvent(QShowEvent *event) override
    {
        // Set here and not in the constructor, so that a non-empty placeholder proves the show
        // event ran; modalDialogFilledByScript relies on this.
        host->setPlaceholderText(QStringLiteral("filled when shown"));
        QDialog::showEvent(event);
    }
};

// Has nothing in common with HostDialog but the QDialog base, so a script written for HostDialog
// must not fit it. Q_OBJECT gives it a class name of its own, which the failure text is expected
// to contain.
class OtherDialog : public QDialog
{
    Q_OBJECT
};

// Takes the dialog service's script away for a scope, so that the real boxes
// are shown.
struct NoScript
{
    // installScript hands back the script that was in place, and the destructor puts it back.
    // Passing null is needed because merely having no ScriptedDialogs does not bring up a real
    // box: unscriptedBoxFailsTheTest expects such a box to fail and stay hidden.
    NoScript() : previous(Dialogs::installScript(nullptr)) {}
    ~NoScript() { Dialogs::installScript(previous); }
    DialogScript *previous;
};

// Runs action on the next modal widget shown.
void whenModalShown(std::function<void(QWidget *)> action)
{
    // The timer has no parent and frees itself once it has found a modal widget. Until then it
    // looks again every 5 ms.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->deleteLater();
            // deleteLater only takes effect back in the event loop, so the timer is stopped before
            // the action runs; otherwise an action that processes events could be started a second
            // time.
            timer->stop();
            action(w);
        }
    });
    timer->start();
}

}

// Qt Test runs the private slots as tests; a slot ending in _data supplies the rows for the slot
// of the same name and is not a test itself.
class TestDialogService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scriptedMessageBox_data()
    {
        // The enum values travel through the table as int and are cast back in the test.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("defaultButton");
        // The default button is the one expected when the caller names none: Yes for Yes/No, OK
        // for OK/Cancel, Abort for Abort/Retry/Ignore. It does not depend on the scripted answer,
        // which is No in this row.
        QTest::newRow("confirmation Yes/No") << int(mtConfirmation) << int(mbYesNo) << int(mrNo) << "Confirm" << int(mbYes);
        QTest::newRow("warning OK/Cancel") << int(mtWarning) << int(mbOKCancel) << int(mrCancel) << "Warning" << int(mbOK);
        QTest::newRow("error OK") << int(mtError) << int(mbOK) << int(mrOk) << "Error" << int(mbOK);
        QTest::newRow("information OK") << int(mtInformation) << int(mbOK) << int(mrOk) << "Information" << int(mbOK);
        QTest::newRow("Yes/No/Abort") << int(mtConfirmation) << int(mbYes | mbNo | mbAbort) << int(mrAbort) << "Confirm"
                                      << int(mbYes);
        QTest::newRow("Abort/Retry/Ignore") << int(mtError) << int(mbAbortRetryIgnore) << int(mrRetry) << "Error"
                                            << int(mbAbort);
        QTest::newRow("Yes/No/Cancel") << int(mtWarning) << int(mbYesNoCancel) << int(mrYes) << "Warning" << int(mbYes);
    }
    void scriptedMessageBox()
    {
        QFETCH(int, type);
        QFETCH(int, buttons);
        QFETCH(int, answer);
        QFETCH(QString, caption);
        QFETCH(int, defaultButton);
        const QString text = QStringLiteral("Delete Record\r\nAre you sure?");
        ScriptedDialogs dialogs;
        // message() queues the answer; the chained calls add what the box must look like when it
        // comes. A property left out is not checked.
        dialogs.message(MsgDlgType(type), ModalResult(answer))
            .text(text)
            .caption(caption)
            .buttons(MsgDlgButtons::fromInt(buttons))
            .defaultButton(MsgDlgBtn(defaultButton));
        QCOMPARE(Dialogs::messageDlg(text, MsgDlgType(type), MsgDlgButtons::fromInt(buttons)), ModalResult(answer));
        // Checked before takeFailures, because that call also empties the queue and would hide an
        // unused answer.
        QCOMPARE(dialogs.remaining(), 0);
        QVERIFY(dialogs.takeFailures().isEmpty());
    }

    void plainBoxesAndCaptions()
    {
        // The display name belongs to the whole application and must be set before the box comes
        // up, as the mtCustom box is expected to take its caption from it.
        QApplication::setApplicationDisplayName(QStringLiteral("Vantorell"));
        ScriptedDialogs dialogs;
        dialogs.message(mtCustom, mrOk).text(QStringLiteral("Please login to the company first")).caption(QStringLiteral("Vantorell"));
        dialogs.message(mtWarning, mrOk).caption(QStringLiteral("Own caption")).buttons(mbOK);
        // Expects the default button passed by the caller, No, in place of Yes, which a Yes/No box
        // gets otherwise.
        dialogs.message(mtInformation, mrYes).defaultButton(mbNo);
        Dialogs::showMessage(QStringLiteral("Please login to the company first"));
        // An empty button set is expected to come up as a box with OK alone, as the second script
        // entry demands. The given caption replaces the usual "Warning".
        QCOMPARE(Dialogs::messageBox(mtWarning, QStringLiteral("x"), QStringLiteral("Own caption"), MsgDlgButtons()), mrOk);
        QCOMPARE(Dialogs::messageDlg(QStringLiteral("y"), mtInformation, mbYesNo, mbNo), mrYes);
        // No takeFailures here: a mismatch would still fail the test when the script's scope ends.
        QCOMPARE(dialogs.shown().size(), 3);
    }

    // Every way a box can fail to match the script: recorded as a failure and
    // answered with the box's cancel result.
    void mismatchesFail_data()
    {
        QTest::addColumn<int>("expectedType");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<int>("shownType");
        QTest::addColumn<int>("shownButtons");
        QTest::addColumn<QString>("shownText");
        // A fragment the failure message must contain; empty means the box must match and give the
        // scripted answer.
        QTest::addColumn<QString>("failure");
        QTest::newRow("matching") << int(mtConfirmation) << int(mrYes) << "Edit in Progress!  Cancel Edit?"
                                  << int(mtConfirmation) << int(mbYesNo) << "Edit in Progress!  Cancel Edit?" << "";
        // The fragment names the expected kind, while the two "cancel result" rows below look for
        // the kind that was shown, so the message has to carry both.
        QTest::newRow("other kind") << int(mtWarning) << int(mrOk) << "" << int(mtError) << int(mbOK) << "boom"
                                    << "message box (warning)";
        // The scripted answer must be one the box can give: mrYes cannot come from an OK/Cancel
        // box.
        QTest::newRow("answer not a button") << int(mtConfirmation) << int(mrYes) << "" << int(mtConfirmation)
                                             << int(mbOKCancel) << "Continue?" << "not a button";
        // The texts differ only in one space after the exclamation mark, so the comparison has to
        // be exact.
        QTest::newRow("text differs") << int(mtConfirmation) << int(mrYes) << "Edit in Progress!  Cancel Edit?"
                                      << int(mtConfirmation) << int(mbYesNo) << "Edit in Progress! Cancel Edit?"
                                      << "Expected the text";
        // The raw texts are compared, not the displayed ones: displayText would turn both "a\r\nb"
        // and "a\rb" into "a\nb" and the difference would be lost.
        QTest::newRow("line break differs") << int(mtError) << int(mrOk) << "a\r\nb" << int(mtError) << int(mbOK)
                                            << "a\rb" << "Expected the text";
        QTest::newRow("cancel result: No") << int(mtWarning) << int(mrYes) << "" << int(mtConfirmation) << int(mbYesNo)
                                           << "q" << "(confirmation)";
        QTest::newRow("cancel result: Abort") << int(mtWarning) << int(mrRetry) << "" << int(mtError)
                                              << int(mbAbortRetryIgnore) << "q" << "(error)";
    }
    void mismatchesFail()
    {
        QFETCH(int, expectedType);
        QFETCH(int, answer);
        QFETCH(QString, expectedText);
        QFETCH(int, shownType);
        QFETCH(int, shownButtons);
        QFETCH(QString, shownText);
        QFETCH(QString, failure);
        ScriptedDialogs dialogs;
        auto &expected = dialogs.message(MsgDlgType(expectedType), ModalResult(answer));
        // Rows without an expected text leave it unset, so that any text is accepted and only the
        // kind or the answer can mismatch.
        if (!expectedText.isEmpty())
            expected.text(expectedText);
        const MsgDlgButtons buttons = MsgDlgButtons::fromInt(shownButtons);
        const ModalResult result = Dialogs::messageDlg(shownText, MsgDlgType(shownType), buttons);
        // Taken out before the checks, so that the script has nothing left to report at the end of
        // its scope.
        const QStringList failures = dialogs.takeFailures();
        if (failure.isEmpty()) {
            QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
            QCOMPARE(result, ModalResult(answer));
        } else {
            // Exactly one failure: the entry that did not match counts as used and is not reported
            // again as an unused answer.
            QCOMPARE(failures.size(), 1);
            QVERIFY2(failures.first().contains(failure), qPrintable(failures.first()));
            // The literal results behind this are pinned down by the rows of unexpectedBoxFails,
            // for example mrNo for Yes/No and mrAbort for Abort/Retry/Ignore.
            QCOMPARE(result, escapeResultOf(buttons));
        }
    }

    void unexpectedBoxFails_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("cancelResult");
        // The cancel result by button set: Cancel goes before No, Abort goes before No, and a lone
        // OK gives its own result.
        QTest::newRow("OK") << int(mbOK) << int(mrOk);
        QTest::newRow("OK/Cancel") << int(mbOKCancel) << int(mrCancel);
        QTest::newRow("Yes/No") << int(mbYesNo) << int(mrNo);
        QTest::newRow("Yes/No/Cancel") << int(mbYesNoCancel) << int(mrCancel);
        QTest::newRow("Abort/Retry/Ignore") << int(mbAbortRetryIgnore) << int(mrAbort);
        QTest::newRow("Yes/No/Abort: Abort, not No") << int(mbYes | mbNo | mbAbort) << int(mrAbort);
        // Neither button can stand for cancelling, so mrCancel is expected although the box has no
        // Cancel button.
        QTest::newRow("Yes/All: none") << int(mbYes | mbAll) << int(mrCancel);
    }
    void unexpectedBoxFails()
    {
        QFETCH(int, buttons);
        QFETCH(int, cancelResult);
        // Nothing is queued, so the first box is already one too many.
        ScriptedDialogs dialogs;
        QCOMPARE(Dialogs::messageDlg(QStringLiteral("Surprise\r\nbox"), mtWarning, MsgDlgButtons::fromInt(buttons)),
                 ModalResult(cancelResult));
        const QStringList failures = dialogs.takeFailures();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(QStringLiteral("Unexpected message box (warning)")), qPrintable(failures.first()));
        // The message must show the line break as the visible characters \r\n, which keeps the
        // text on one line and tells CR from LF.
        QVERIFY2(failures.first().contains(QStringLiteral("Surprise\\r\\nbox")), qPrintable(failures.first()));
    }

    void unusedAnswerFails()
    {
        ScriptedDialogs dialogs;
        dialogs.message(mtConfirmation, mrYes).text(QStringLiteral("Delete Record\r\nAre you sure?"));
        dialogs.cancel(DialogKind::OpenFile);
        QCOMPARE(dialogs.remaining(), 2);
        // takeFailures turns the two unused answers into failures, in queue order, and clears both
        // lists: afterwards remaining() is 0 and a second call returns nothing.
        const QStringList failures = dialogs.takeFailures();
        QCOMPARE(failures.size(), 2);
        QVERIFY(failures.at(0).contains(QStringLiteral("never used")));
        QVERIFY(failures.at(0).contains(QStringLiteral("(confirmation) answered mrYes")));
        QVERIFY(failures.at(1).contains(QStringLiteral("open-file dialog")));
        QCOMPARE(dialogs.remaining(), 0);
        QVERIFY(dialogs.takeFailures().isEmpty());
    }

    // The end of the scope turns what went wrong into failures of the running
    // test (each expected below; a missing failure fails the test).
    void scopeEndFailsTheTest()
    {
        {
            ScriptedDialogs dialogs;
            dialogs.message(mtError, mrOk);
            // Must stand inside the block, after the script is set up: the failure is raised when
            // the script is destroyed at the closing brace, and the expectation applies to the
            // next check made.
            QEXPECT_FAIL("", "an unused answer fails the test", Continue);
        }
        {
            ScriptedDialogs dialogs;
            // This check comes before QEXPECT_FAIL, since it passes and would otherwise use up the
            // expectation meant for the end of the scope.
            QCOMPARE(Dialogs::messageDlg(QStringLiteral("Not expected"), mtConfirmation, mbYesNo), mrNo);
            QEXPECT_FAIL("", "an unexpected box fails the test", Continue);
        }
    }

    // Outside any script a box fails the test at once and is not shown.
    void unscriptedBoxFailsTheTest()
    {
        // The failure is raised inside messageDlg, while the arguments of QCOMPARE are still being
        // evaluated. It uses up the expectation, so the comparison itself must pass.
        QEXPECT_FAIL("", "a box no test scripted fails the test", Continue);
        QCOMPARE(Dialogs::messageDlg(QStringLiteral("Nobody answers"), mtWarning, mbOKCancel), mrCancel);
        QString value = QStringLiteral("kept");
        // A new expectation is needed because the first one is already spent. The input box must
        // return false and leave the value as it was.
        QEXPECT_FAIL("", "an input box no test scripted fails the test", Continue);
        QVERIFY(!Dialogs::inputQuery(QStringLiteral("c"), QStringLiteral("p"), value));
        QCOMPARE(value, QStringLiteral("kept"));
    }

    void nestedScriptsRestoreTheOuter()
    {
        ScriptedDialogs outer;
        outer.message(mtInformation, mrOk).text(QStringLiteral("outer"));
        {
            // The inner script takes over while it lives; the end of its block gives the boxes
            // back to the outer one, whose queued answer must still be there.
            ScriptedDialogs inner;
            inner.message(mtInformation, mrOk).text(QStringLiteral("inner"));
            Dialogs::messageDlg(QStringLiteral("inner"), mtInformation, mbOK);
        }
        Dialogs::messageDlg(QStringLiteral("outer"), mtInformation, mbOK);
        // Only the box shown after the inner block is on the outer script's record.
        QCOMPARE(outer.shown().size(), 1);
        QVERIFY(outer.takeFailures().isEmpty());
    }

    // The script's result closes the dialog; the dialog was shown (its
    // show-time set-up ran) when the script got it.
    void modalDialogFilledByScript_data()
    {
        QTest::addColumn<int>("scriptResult");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("dialogResult");
        // The service's result and QDialog's own code differ: mrOk must leave the dialog with
        // Accepted and mrCancel with Rejected, while another value such as mrYes passes through as
        // its own number.
        QTest::newRow("OK") << int(mrOk) << int(mrOk) << int(QDialog::Accepted);
        QTest::newRow("Cancel") << int(mrCancel) << int(mrCancel) << int(QDialog::Rejected);
        QTest::newRow("own code") << int(mrYes) << int(mrYes) << int(mrYes);
    }
    void modalDialogFilledByScript()
    {
        QFETCH(int, scriptResult);
        QFETCH(int, result);
        QFETCH(int, dialogResult);
        ScriptedDialogs dialogs;
        bool wasShown = false;
        // The function runs inside showModal, with the dialog open, so capturing the locals by
        // reference is fine. The value it returns closes the dialog.
        dialogs.modal<HostDialog>([&](HostDialog &d) {
            wasShown = d.isVisible() && !d.host->placeholderText().isEmpty();
            d.host->setText(QStringLiteral("dbserver"));
            return ModalResult(scriptResult);
        });
        HostDialog dialog;
        QCOMPARE(Dialogs::showModal(dialog), ModalResult(result));
        QVERIFY(wasShown);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), dialogResult);
        // The dialog is only hidden, not destroyed, so what the script typed can still be read.
        QCOMPARE(dialog.host->text(), QStringLiteral("dbserver"));
        QVERIFY(dialogs.takeFailures().isEmpty());
    }

    // The script clicks OK; the dialog's own error box takes the next answer,
    // and the dialog closes itself on the second click.
    void modalDialogClosedByItsOwnButton()
    {
        ScriptedDialogs dialogs;
        // The modal entry is queued before the error box because the dialog comes up first; the
        // box is then answered in the middle of this function.
        dialogs.modal<HostDialog>([](HostDialog &d) {
            // The host is still empty: the click raises the error box, which the script answers
            // with mrOk before click() returns, and the dialog stays open.
            d.ok->click();
            if (!d.isVisible())
                return mrCancel; // closed although the host was empty: the result shows it
            d.host->setText(QStringLiteral("dbserver"));
            d.ok->click();
            // mrNone leaves the closing to the dialog. The second click has already called
            // accept(), so showModal must report mrOk.
            return mrNone;
        });
        dialogs.message(mtError, mrOk).text(QStringLiteral("Cannot locate a database server!"));
        HostDialog dialog;
        QCOMPARE(Dialogs::showModal(dialog), mrOk);
        QCOMPARE(dialogs.shown().size(), 2);
        QCOMPARE(dialogs.shown().at(1).kind, DialogKind::MessageBox);
    }

    void modalDialogLeftOpenFails()
    {
        ScriptedDialogs dialogs;
        // Without a class the entry fits any QDialog. Returning mrNone with the dialog still open
        // would block for good in a real run, so the script cancels it and records a failure.
        dialogs.modal([](QDialog &) { return mrNone; });
        HostDialog dialog;
        // Has to be announced before showModal; Qt Test also fails the test if the warning does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, "A scripted modal dialog was left open by its script; it is cancelled");
        QCOMPARE(Dialogs::showModal(dialog), mrCancel);
        QVERIFY(!dialog.isVisible());
        const QStringList failures = dialogs.takeFailures();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(QStringLiteral("left the modal dialog HostDialog open")),
                 qPrintable(failures.first()));
    }

    void modalDialogOfTheWrongClassFails()
    {
        ScriptedDialogs dialogs;
        bool filled = false;
        // Must not be called at all: the class is checked first, and the flag shows whether the
        // function ran. The dialog is cancelled instead, with one failure naming both classes.
        dialogs.modal<HostDialog>([&](HostDialog &) {
            filled = true;
            return mrOk;
        });
        OtherDialog dialog;
        QCOMPARE(Dialogs::showModal(dialog), mrCancel);
        QVERIFY(!filled);
        QVERIFY(!dialog.isVisible());
        const QStringList failures = dialogs.takeFailures();
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures.first().contains(QStringLiteral("HostDialog")), qPrintable(failures.first()));
        QVERIFY2(failures.first().contains(QStringLiteral("OtherDialog")), qPrintable(failures.first()));
    }

    void commonDialogsAnswered()
    {
        ScriptedDialogs dialogs;
        // From here to the input box, the answers are queued in the order of the calls below; a
        // swapped pair would no longer match.
        dialogs.openFile(QStringLiteral("/data/in.csv")).caption(QStringLiteral("Import"));
        dialogs.openFile(QStringList{QStringLiteral("/a/1.gif"), QStringLiteral("/a/2.gif")});
        // For the save dialog the expected text is the path the caller starts with; for the input
        // box below it is the prompt.
        dialogs.saveFile(QStringLiteral("/out/invoice.pdf")).text(QStringLiteral("/out"));
        dialogs.chooseFolder(QStringLiteral("/backup/"));
        dialogs.chooseColour(QColor(0xCA, 0x02, 0x11));
        // QFont::family returns the family asked for, so the check below holds even where Tahoma
        // is not installed.
        dialogs.chooseFont(QFont(QStringLiteral("Tahoma"), 8));
        dialogs.inputQuery(QStringLiteral("Sales")).caption(QStringLiteral("New folder")).text(QStringLiteral("Folder name:"));

        // The variable carries the starting path in and the chosen file out, as the other values
        // below do.
        QString file = QStringLiteral("/data");
        QVERIFY(Dialogs::openFile(file, QStringLiteral("Import"), QStringLiteral("CSV files (*.csv)")));
        QCOMPARE(file, QStringLiteral("/data/in.csv"));
        QStringList files;
        QVERIFY(Dialogs::openFiles(files, QStringLiteral("/a")));
        QCOMPARE(files.size(), 2);
        QString target = QStringLiteral("/out");
        QVERIFY(Dialogs::saveFile(target, QString(), QString(), QStringLiteral("pdf")));
        QCOMPARE(target, QStringLiteral("/out/invoice.pdf"));
        QString folder;
        QVERIFY(Dialogs::chooseFolder(folder));
        // The scripted answer was "/backup/"; the folder must come back without the slash at its
        // end.
        QCOMPARE(folder, QStringLiteral("/backup"));
        QColor colour(Qt::white);
        QVERIFY(Dialogs::chooseColour(colour));
        QCOMPARE(colour, QColor(0xCA, 0x02, 0x11));
        QFont font;
        QVERIFY(Dialogs::chooseFont(font));
        QCOMPARE(font.family(), QStringLiteral("Tahoma"));
        QString name = QStringLiteral("Inbox 2");
        QVERIFY(Dialogs::inputQuery(QStringLiteral("New folder"), QStringLiteral("Folder name:"), name));
        QCOMPARE(name, QStringLiteral("Sales"));

        // shown() follows the order of the calls: 0 is the single open, 1 the multiple open, 4 the
        // colour and 6 the input box.
        QCOMPARE(dialogs.shown().at(0).filter, QStringLiteral("CSV files (*.csv)"));
        QVERIFY(dialogs.shown().at(1).multiSelect);
        // The record holds what the caller started with, white here and "Inbox 2" below, not the
        // answer that was given.
        QCOMPARE(dialogs.shown().at(4).colour, QColor(Qt::white));
        QCOMPARE(dialogs.shown().at(6).value, QStringLiteral("Inbox 2"));
        QVERIFY(dialogs.takeFailures().isEmpty());
    }

    // A cancelled dialog returns false and leaves the caller's value alone.
    void commonDialogsCancelled_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("open file") << int(DialogKind::OpenFile);
        QTest::newRow("save file") << int(DialogKind::SaveFile);
        QTest::newRow("folder") << int(DialogKind::ChooseFolder);
        QTest::newRow("colour") << int(DialogKind::ChooseColour);
        QTest::newRow("font") << int(DialogKind::ChooseFont);
        QTest::newRow("input box") << int(DialogKind::InputQuery);
    }
    void commonDialogsCancelled()
    {
        QFETCH(int, kind);
        ScriptedDialogs dialogs;
        dialogs.cancel(DialogKind(kind));
        QString text = QStringLiteral("kept");
        QColor colour(Qt::red);
        QFont font(QStringLiteral("Courier"));
        // Starts as true, so that only a call that really returned false can pass the check below.
        bool accepted = true;
        switch (DialogKind(kind)) {
        case DialogKind::OpenFile: accepted = Dialogs::openFile(text); break;
        case DialogKind::SaveFile: accepted = Dialogs::saveFile(text); break;
        case DialogKind::ChooseFolder: accepted = Dialogs::chooseFolder(text); break;
        case DialogKind::ChooseColour: accepted = Dialogs::chooseColour(colour); break;
        case DialogKind::ChooseFont: accepted = Dialogs::chooseFont(font); break;
        case DialogKind::InputQuery: accepted = Dialogs::inputQuery(QString(), QString(), text); break;
        // A message box has no row here; a kind without a case fails the test and does not pass
        // unnoticed.
        default: QFAIL("no such kind");
        }
        QVERIFY(!accepted);
        QCOMPARE(text, QStringLiteral("kept"));
        QCOMPARE(colour, QColor(Qt::red));
        QCOMPARE(font.family(), QStringLiteral("Courier"));
        QVERIFY(dialogs.takeFailures().isEmpty());
    }

    void displayText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR LF") << "Edit in progress!\r\nCancel edit?" << "Edit in progress!\nCancel edit?";
        QTest::newRow("CR alone") << "This record is being edited by another\ruser"
                                  << "This record is being edited by another\nuser";
        QTest::newRow("LF alone") << "a\nb" << "a\nb";
        QTest::newRow("empty line from CR CR") << "a\r\rb" << "a\n\nb";
        QTest::newRow("empty line from CR LF CR LF") << "a\r\n\r\nb" << "a\n\nb";
        // The CR LF pair has to be recognised as one break: the first CR gives one "\n" and the
        // pair a second. Replacing each CR on its own first would give three.
        QTest::newRow("CR then CR LF") << "a\r\r\nb" << "a\n\nb";
        // The text is not escaped either; the box shows the tags literally because its format is
        // plain text, which realMessageBox checks.
        QTest::newRow("markup stays text") << "<b>x</b>" << "<b>x</b>";
    }
    void displayText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(Dialogs::displayText(text), shown);
    }

    // The real box, without a script: its buttons give their results, Escape
    // gives the cancel result, and the text shows its line breaks as plain
    // text.
    void realMessageBox_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("press"); // a QMessageBox standard button, or 0 for Escape
        QTest::addColumn<int>("result");
        QTest::newRow("Yes") << int(mbYesNo) << int(QMessageBox::Yes) << int(mrYes);
        QTest::newRow("No") << int(mbYesNo) << int(QMessageBox::No) << int(mrNo);
        QTest::newRow("Abort") << int(mbYes | mbNo | mbAbort) << int(QMessageBox::Abort) << int(mrAbort);
        // The Escape rows expect the same results as the unscripted boxes in unexpectedBoxFails,
        // so real and scripted runs agree on what cancelling means.
        QTest::newRow("Escape on Yes/No") << int(mbYesNo) << 0 << int(mrNo);
        QTest::newRow("Escape on OK/Cancel") << int(mbOKCancel) << 0 << int(mrCancel);
        QTest::newRow("Escape on Yes/No/Abort") << int(mbYes | mbNo | mbAbort) << 0 << int(mrAbort);
        QTest::newRow("Escape on OK") << int(mbOK) << 0 << int(mrOk);
    }
    void realMessageBox()
    {
        QFETCH(int, buttons);
        QFETCH(int, press);
        QFETCH(int, result);
        NoScript noScript;
        QString shownText;
        // No Qt::TextFormat has the value -1, so the check fails if the box was never looked at.
        int format = -1;
        QMessageBox::StandardButtons offered;
        whenModalShown([&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // Another modal widget is closed so that the test does not hang; the text then stays
            // empty and the comparison below fails.
            if (!box) {
                w->close();
                return;
            }
            // Read while the box is open, since the click or key that follows ends it.
            shownText = box->text();
            format = box->textFormat();
            offered = box->standardButtons();
            if (press)
                box->button(QMessageBox::StandardButton(press))->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        const ModalResult got = Dialogs::messageDlg(QStringLiteral("<b>Line 1</b>\r\nLine 2"), mtConfirmation,
                                                    MsgDlgButtons::fromInt(buttons));
        QCOMPARE(got, ModalResult(result));
        // The CR LF has become a single LF and the tags are still there as characters.
        QCOMPARE(shownText, QStringLiteral("<b>Line 1</b>\nLine 2"));
        QCOMPARE(format, int(Qt::PlainText));
        // The buttons offered must be those asked for: with Yes/No the Yes flag is set and the
        // Cancel flag is not.
        QCOMPARE(offered.testFlag(QMessageBox::Yes), (buttons & mbYes) != 0);
        QCOMPARE(offered.testFlag(QMessageBox::Cancel), (buttons & mbCancel) != 0);
    }

    void realModalDialog_data()
    {
        QTest::addColumn<int>("closeWith"); // -1 for the close box
        QTest::addColumn<int>("result");
        // The same mapping as in modalDialogFilledByScript, seen from the other side: Accepted
        // becomes mrOk, Rejected becomes mrCancel, and mrNo stays itself.
        QTest::newRow("accept") << int(QDialog::Accepted) << int(mrOk);
        QTest::newRow("reject") << int(QDialog::Rejected) << int(mrCancel);
        QTest::newRow("own code") << int(mrNo) << int(mrNo);
        QTest::newRow("close box") << -1 << int(mrCancel);
    }
    void realModalDialog()
    {
        QFETCH(int, closeWith);
        QFETCH(int, result);
        NoScript noScript;
        HostDialog dialog;
        whenModalShown([closeWith](QWidget *w) {
            // Closing the window makes QDialog reject itself, hence mrCancel; done() ends the
            // dialog with exactly the given code.
            if (closeWith < 0)
                w->close();
            else if (auto *d = qobject_cast<QDialog *>(w))
                d->done(closeWith);
        });
        QCOMPARE(Dialogs::showModal(dialog), ModalResult(result));
    }
};

// The moc include after this is needed because the Q_OBJECT classes are declared in a source file
// and not in a header.
VANTORELL_TEST(TestDialogService)
#include "tst_DialogService.moc"
