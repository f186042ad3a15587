/*
 * Plays scripted answers to the program's boxes and dialogs and collects what did not match. The
 * factory methods queue an Answer holding a ready reply, the chained setters narrow what it
 * accepts, and answer() takes the front one, lets check() compare it with the request and returns
 * its reply or a cancel reply. Mismatches gather in m_failures while the program runs on, and the
 * destructor turns them into test failures. Scopes nest through m_previous, so they must end in
 * the reverse order of their creation.
 */
#include "tests/support/ScriptedDialogs.h"
#include "platform/DialogService.h"

#include <QTest>

namespace {

// Spells out line breaks so that a failure message stays on one line and a text with CR LF can be
// told from one with LF alone.
QString shownText(const QString &text)
{
    QString s = text;
    return s.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
}

// The names follow the order of allMsgDlgButtons, so equal sets read the same on both sides of a
// failure message.
QString buttonNames(MsgDlgButtons buttons)
{
    QStringList names;
    for (MsgDlgBtn b : allMsgDlgButtons)
        if (buttons.testFlag(b))
            names << Dialogs::resultName(modalResultOf(b)).mid(2);
    return names.join(u'/');
}

}

ScriptedDialogs::Answer &ScriptedDialogs::Answer::text(const QString &exact)
{
    m_text = exact;
    return *this;
}

ScriptedDialogs::Answer &ScriptedDialogs::Answer::textContains(const QString &part)
{
    m_textPart = part;
    return *this;
}

ScriptedDialogs::Answer &ScriptedDialogs::Answer::caption(const QString &exact)
{
    m_caption = exact;
    return *this;
}

ScriptedDialogs::Answer &ScriptedDialogs::Answer::buttons(MsgDlgButtons exact)
{
    m_buttons = exact;
    return *this;
}

ScriptedDialogs::Answer &ScriptedDialogs::Answer::defaultButton(MsgDlgBtn button)
{
    m_default = button;
    return *this;
}

QString ScriptedDialogs::Answer::describe() const
{
    QString d = Dialogs::kindName(m_kind);
    if (m_kind == DialogKind::MessageBox)
        d += QStringLiteral(" (%1) answered %2").arg(Dialogs::typeName(m_type), Dialogs::resultName(m_reply.result));
    if (!m_dialogClass.isEmpty())
        d += u' ' + m_dialogClass;
    if (m_text)
        d += QStringLiteral(" \"%1\"").arg(shownText(*m_text));
    if (m_textPart)
        d += QStringLiteral(" containing \"%1\"").arg(shownText(*m_textPart));
    return d;
}

// `where` defaults to the line that declares the script, which is where the destructor reports its
// failures. The script replaced here is kept to be put back at the end.
ScriptedDialogs::ScriptedDialogs(std::source_location where)
    : m_where(where)
    , m_previous(Dialogs::installScript(this))
{
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::installScript(m_previous);
    if (QTest::currentTestFailed())
        m_answers.clear(); // left over because the test stopped early
    // Mismatches already recorded are still reported after an earlier test failure; only the
    // unused answers were dropped for it.
    for (const QString &failure : takeFailures())
        QTest::qFail(qPrintable(failure), m_where.file_name(), int(m_where.line()));
}

// Each Answer is allocated on its own, so the reference given out for chaining survives further
// additions. It dies once the answer is used or the queue is cleared.
ScriptedDialogs::Answer &ScriptedDialogs::add(DialogKind kind)
{
    m_answers.push_back(std::make_unique<Answer>());
    m_answers.back()->m_kind = kind;
    return *m_answers.back();
}

ScriptedDialogs::Answer &ScriptedDialogs::message(MsgDlgType type, ModalResult result)
{
    Answer &a = add(DialogKind::MessageBox);
    a.m_type = type;
    a.m_reply.result = result;
    return a;
}

// The wrapper always yields a value, so a dialog of any class is accepted; only the template
// overload can return nullopt. The mrNone set here is replaced by what `fill` returns.
ScriptedDialogs::Answer &ScriptedDialogs::modal(std::function<ModalResult(QDialog &)> fill)
{
    Answer &a = add(DialogKind::Modal);
    a.m_reply.result = mrNone;
    a.m_fill = [fill = std::move(fill)](QDialog &d) -> std::optional<ModalResult> { return fill(d); };
    return a;
}

// Without m_fill the dialog is left untouched and the fixed result goes back as it is. The
// template overload starts from this answer and adds its own class name and m_fill.
ScriptedDialogs::Answer &ScriptedDialogs::modal(ModalResult result)
{
    Answer &a = add(DialogKind::Modal);
    a.m_reply.result = result;
    return a;
}

ScriptedDialogs::Answer &ScriptedDialogs::openFile(const QStringList &files)
{
    Answer &a = add(DialogKind::OpenFile);
    a.m_reply.result = mrOk;
    a.m_reply.files = files;
    return a;
}

ScriptedDialogs::Answer &ScriptedDialogs::saveFile(const QString &file)
{
    Answer &a = add(DialogKind::SaveFile);
    a.m_reply.result = mrOk;
    a.m_reply.files = QStringList{file};
    return a;
}

ScriptedDialogs::Answer &ScriptedDialogs::chooseFolder(const QString &folder)
{
    Answer &a = add(DialogKind::ChooseFolder);
    a.m_reply.result = mrOk;
    a.m_reply.files = QStringList{folder};
    return a;
}

ScriptedDialogs::Answer &ScriptedDialogs::chooseColour(const QColor &colour)
{
    Answer &a = add(DialogKind::ChooseColour);
    a.m_reply.result = mrOk;
    a.m_reply.colour = colour;
    return a;
}

ScriptedDialogs::Answer &ScriptedDialogs::chooseFont(const QFont &font)
{
    Answer &a = add(DialogKind::ChooseFont);
    a.m_reply.result = mrOk;
    a.m_reply.font = font;
    return a;
}

ScriptedDialogs::Answer &ScriptedDialogs::inputQuery(const QString &value)
{
    Answer &a = add(DialogKind::InputQuery);
    a.m_reply.result = mrOk;
    a.m_reply.text = value;
    return a;
}

// Not meant for message boxes: m_type would stay mtCustom and check() compares it. Use message()
// with mrCancel there.
ScriptedDialogs::Answer &ScriptedDialogs::cancel(DialogKind kind)
{
    Answer &a = add(kind);
    a.m_reply.result = mrCancel;
    return a;
}

QStringList ScriptedDialogs::takeFailures()
{
    QStringList failures = std::move(m_failures);
    // A moved-from list has no promised content, so it is emptied explicitly before new failures
    // can be added.
    m_failures.clear();
    for (const auto &a : m_answers)
        failures << QStringLiteral("Scripted answer never used: %1").arg(a->describe());
    m_answers.clear();
    return failures;
}

bool ScriptedDialogs::check(const Answer &a, const DialogRequest &request)
{
    const QString shown = Dialogs::describe(request);
    // Failures of earlier boxes may still be in the list, so success means that the count has not
    // grown: with 2 before and 2 after, this box matched.
    const int before = int(m_failures.size());
    // Another kind ends the check at once, since the remaining fields would not be comparable.
    // Later mismatches accumulate instead: a wrong type and a wrong caption give two failures for
    // one box.
    if (a.m_kind != request.kind) {
        fail(QStringLiteral("Expected a %1, but a %2 appeared").arg(a.describe(), shown));
        return false;
    }
    if (request.kind == DialogKind::MessageBox) {
        if (a.m_type != request.type)
            fail(QStringLiteral("Expected a %1, but a %2 appeared").arg(a.describe(), shown));
        const MsgDlgButtons offered = request.buttons;
        bool offeredResult = false;
        // The scripted result must belong to a button on offer; mrYes for a box with only an OK
        // button is a failure, as no user could give it.
        for (MsgDlgBtn b : allMsgDlgButtons)
            offeredResult = offeredResult || (offered.testFlag(b) && modalResultOf(b) == a.m_reply.result);
        if (!offeredResult)
            fail(QStringLiteral("Answer %1 is not a button of the %2 (buttons %3)")
                     .arg(Dialogs::resultName(a.m_reply.result), shown, buttonNames(offered)));
        if (a.m_buttons && *a.m_buttons != offered)
            fail(QStringLiteral("Expected buttons %1, but the %2 has %3")
                     .arg(buttonNames(*a.m_buttons), shown, buttonNames(offered)));
        if (a.m_default && *a.m_default != request.defaultButton)
            fail(QStringLiteral("Expected default button %1, but the %2 has %3")
                     .arg(buttonNames(*a.m_default), shown, buttonNames(request.defaultButton)));
    }
    if (a.m_text && *a.m_text != request.text)
        fail(QStringLiteral("Expected the text \"%1\", but a %2 appeared").arg(shownText(*a.m_text), shown));
    // Both sides pass through displayText here, whereas text() above compares the raw strings,
    // line breaks included.
    if (a.m_textPart && !Dialogs::displayText(request.text).contains(Dialogs::displayText(*a.m_textPart)))
        fail(QStringLiteral("Expected a text containing \"%1\", but a %2 appeared")
                 .arg(shownText(*a.m_textPart), shown));
    if (a.m_caption && *a.m_caption != request.caption)
        fail(QStringLiteral("Expected the caption \"%1\", but a %2 appeared").arg(*a.m_caption, shown));
    return m_failures.size() == before;
}

DialogReply ScriptedDialogs::answer(const DialogRequest &request)
{
    DialogRequest kept = request;
    // The caller's dialog may be gone by the time a test reads shown(), so its pointer is not
    // stored.
    kept.dialog = nullptr;
    m_shown << kept;
    if (m_answers.empty()) {
        fail(QStringLiteral("Unexpected %1").arg(Dialogs::describe(request)));
        return Dialogs::cancelReply(request);
    }
    // Taken before a dialog is filled: boxes the dialog shows meanwhile take the next answers.
    const std::unique_ptr<Answer> a = std::move(m_answers.front());
    m_answers.pop_front();
    // The answer is already off the queue, so a mismatch uses it up and the next box meets the
    // next answer.
    if (!check(*a, request))
        return Dialogs::cancelReply(request);
    DialogReply reply = a->m_reply;
    if (request.kind == DialogKind::Modal && a->m_fill) {
        // The fill function may open further boxes and so re-enter answer(); the local `a` keeps
        // this Answer alive meanwhile.
        const std::optional<ModalResult> result = a->m_fill(*request.dialog);
        if (!result) {
            fail(QStringLiteral("Expected a modal dialog %1, but a %2 appeared")
                     .arg(a->m_dialogClass, Dialogs::describe(request)));
            return Dialogs::cancelReply(request);
        }
        reply.result = *result;
        // mrNone is right only if the script closed the dialog itself, which then is no longer
        // visible.
        if (reply.result == mrNone && request.dialog->isVisible())
            fail(QStringLiteral("The script left the %1 open without a result").arg(Dialogs::describe(request)));
    }
    return reply;
}
