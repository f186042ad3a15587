#pragma once
#include "platform/DialogScript.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>

// Answers the dialog service's boxes and dialogs by script, for one test.
// Installed for its lifetime; each box or dialog takes the next answer, which
// states the kind of box it expects and may check the box's texts:
//
//   ScriptedDialogs dialogs;
//   dialogs.message(mtConfirmation, mrYes).text("Delete Record\r\nAre you sure?");
//   dialogs.modal<TNetLogOn>([](TNetLogOn &d) { d.Edit1->setText("db"); return mrOk; });
//   dialogs.message(mtInformation, mrOk).textContains("next time");
//
// A box with no answer left, of another kind than expected, failing a check or
// answered with a button it does not have is a failure: it is recorded, the
// box gets its cancel result (Escape's button; a cancelled dialog), and at the
// end of the scope every failure fails the running test, as does an answer
// never used (unless the test has failed already). Nested boxes (an error box
// shown by a dialog's OK handler while the script fills the dialog) take the
// answers after the dialog's.
class ScriptedDialogs final : public DialogScript
{
public:
    class Answer
    {
    public:
        Answer &text(const QString &exact);          // the text exactly as the program gave it
        Answer &textContains(const QString &part);   // part of the text, line breaks shown as "\n"
        Answer &caption(const QString &exact);
        Answer &buttons(MsgDlgButtons exact);
        Answer &defaultButton(MsgDlgBtn button);

    private:
        friend class ScriptedDialogs;
        QString describe() const;

        DialogKind m_kind = DialogKind::MessageBox;
        MsgDlgType m_type = mtCustom;
        DialogReply m_reply;
        // Modal dialogs: fills the dialog; nullopt when it is of the wrong class.
        std::function<std::optional<ModalResult>(QDialog &)> m_fill;
        QString m_dialogClass;
        std::optional<QString> m_text, m_textPart, m_caption;
        std::optional<MsgDlgButtons> m_buttons;
        std::optional<MsgDlgBtn> m_default;
    };

    explicit ScriptedDialogs(std::source_location where = std::source_location::current());
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // A message box of this kind, answered with the button giving result.
    Answer &message(MsgDlgType type, ModalResult result);
    // A modal dialog: fill gets the shown dialog and returns the result to close
    // it with, or mrNone when it closed the dialog itself (say by clicking OK).
    Answer &modal(std::function<ModalResult(QDialog &)> fill);
    Answer &modal(ModalResult result);
    // The same for a dialog that must be of class D.
    template <class D>
    Answer &modal(std::function<ModalResult(D &)> fill)
    {
        Answer &a = modal(ModalResult(mrNone));
        a.m_dialogClass = QLatin1String(D::staticMetaObject.className());
        a.m_fill = [fill = std::move(fill)](QDialog &d) -> std::optional<ModalResult> {
            if (D *typed = dynamic_cast<D *>(&d))
                return fill(*typed);
            return std::nullopt;
        };
        return a;
    }
    Answer &openFile(const QStringList &files);
    Answer &openFile(const QString &file) { return openFile(QStringList{file}); }
    Answer &saveFile(const QString &file);
    Answer &chooseFolder(const QString &folder);
    Answer &chooseColour(const QColor &colour);
    Answer &chooseFont(const QFont &font);
    Answer &inputQuery(const QString &value);
    // A common dialog or input box that the user cancels.
    Answer &cancel(DialogKind kind);

    // Answers not used yet.
    int remaining() const { return int(m_answers.size()); }
    // Every box and dialog shown while installed, in order (dialog pointers are
    // not kept).
    const QList<DialogRequest> &shown() const { return m_shown; }
    // The failures so far, unused answers included; clears both, so that the
    // end of the scope reports nothing more.
    QStringList takeFailures();

    DialogReply answer(const DialogRequest &request) override;

private:
    Answer &add(DialogKind kind);
    void fail(const QString &message) { m_failures << message; }
    bool check(const Answer &a, const DialogRequest &request);

    std::source_location m_where;
    DialogScript *m_previous = nullptr;
    std::deque<std::unique_ptr<Answer>> m_answers;
    QList<DialogRequest> m_shown;
    QStringList m_failures;
};
