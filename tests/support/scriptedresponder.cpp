/*
 * Answers message, input and printer boxes for a test from a queue of expected boxes. Construction
 * installs the object as the dialogs responder and remembers the one it replaced; destruction
 * reports leftovers and puts that one back. Every box call goes through take, which logs the box
 * in m_seen, compares it with the front of the queue and pops it only on a match. On a mismatch,
 * fail adds the history to the message and passes it to onUnexpected, and the box gets a
 * Cancel-like answer.
 */
#include "scriptedresponder.h"

#include <QPrinter>
#include <QTest>

namespace ovixtest {

namespace {

// Relies on the enum order MsgBox, InputBox, Printer being 0, 1, 2; any other value also names
// Printer.
QString kindName(int kind) {
    switch (kind) {
    case 0:
        return QStringLiteral("MsgBox");
    case 1:
        return QStringLiteral("InputBox");
    default:
        return QStringLiteral("Printer");
    }
}

} // namespace

// The previous responder is read before setResponder replaces it, so the destructor can restore
// it.
ScriptedResponder::ScriptedResponder()
    : onUnexpected(
          [](const QString &message) { QTest::qFail(qPrintable(message), __FILE__, __LINE__); }),
      m_previous(dialogs::responder()) {
    dialogs::setResponder(this);
}

ScriptedResponder::~ScriptedResponder() {
    verifyDone();
    // Restores only while still installed, so a responder installed later by someone else stays in
    // place.
    if (dialogs::responder() == this) dialogs::setResponder(m_previous);
}

ScriptedResponder &ScriptedResponder::expectMsgBox(const QString &prompt, int answer,
                                                   std::optional<QString> title) {
    m_expected.push_back({Kind::MsgBox, prompt, std::move(title), answer, std::nullopt});
    return *this;
}

ScriptedResponder &ScriptedResponder::expectInputBox(const QString &prompt,
                                                     std::optional<QString> answer) {
    // The answer goes into text, where nullopt stands for Cancel and is returned unchanged by
    // inputBox.
    m_expected.push_back({Kind::InputBox, prompt, std::nullopt, dialogs::vbOK, std::move(answer)});
    return *this;
}

ScriptedResponder &ScriptedResponder::expectPrinter(const QString &pdfPath) {
    // Printer expectations carry no prompt; take does not compare prompts for this kind.
    m_expected.push_back({Kind::Printer, QString(), std::nullopt, dialogs::vbOK, pdfPath});
    return *this;
}

ScriptedResponder &ScriptedResponder::expectPrinterCancel() {
    // Without text, printerDialog must return before dereferencing it, which the vbCancel check
    // ensures.
    m_expected.push_back({Kind::Printer, QString(), std::nullopt, dialogs::vbCancel, std::nullopt});
    return *this;
}

void ScriptedResponder::verifyDone() {
    if (m_expected.empty()) return;
    QStringList left;
    for (const auto &e : m_expected)
        left << kindName(int(e.kind)) + QStringLiteral(": ") + e.prompt;
    // Cleared before failing, so the destructor's own verifyDone call finds nothing and does not
    // report the same boxes twice.
    m_expected.clear();
    fail(QStringLiteral("expected boxes never came:\n  ") + left.join(QStringLiteral("\n  ")));
}

void ScriptedResponder::fail(const QString &message) {
    const QString full =
        message + QStringLiteral("\nboxes seen so far:\n  ") +
        (m_seen.isEmpty() ? QStringLiteral("(none)") : m_seen.join(QStringLiteral("\n  ")));
    // An empty onUnexpected makes every mismatch silent.
    if (onUnexpected) onUnexpected(full);
}

std::optional<ScriptedResponder::Expectation>
ScriptedResponder::take(Kind kind, const QString &prompt, const QString &title) {
    // Logged before matching, so the failure message and seen() include the offending box, such as
    // "MsgBox: Delete? [Confirm]".
    m_seen << kindName(int(kind)) + QStringLiteral(": ") + prompt +
                  (title.isEmpty() ? QString() : QStringLiteral(" [") + title + u']');
    if (m_expected.empty()) {
        fail(QStringLiteral("unexpected ") + m_seen.last());
        return std::nullopt;
    }
    const Expectation e = m_expected.front();
    // A title is compared only when the expectation names one.
    if (e.kind != kind || (kind != Kind::Printer && e.prompt != prompt) ||
        (e.title && *e.title != title)) {
        fail(QStringLiteral("unexpected ") + m_seen.last() + QStringLiteral("\nexpected ") +
             kindName(int(e.kind)) + QStringLiteral(": ") + e.prompt +
             (e.title ? QStringLiteral(" [") + *e.title + u']' : QString()));
        return std::nullopt;
    }
    // A mismatching box leaves the expectation queued, so a later box can still satisfy it.
    m_expected.pop_front();
    return e;
}

int ScriptedResponder::msgBox(const QString &prompt, int buttons, const QString &title) {
    Q_UNUSED(buttons);
    const auto e = take(Kind::MsgBox, prompt, title);
    return e ? e->answer : dialogs::vbCancel;
}

std::optional<QString> ScriptedResponder::inputBox(const QString &prompt, const QString &title,
                                                   const QString &defaultText) {
    Q_UNUSED(defaultText);
    const auto e = take(Kind::InputBox, prompt, title);
    return e ? e->text : std::nullopt;
}

bool ScriptedResponder::printerDialog(QPrinter &printer) {
    const auto e = take(Kind::Printer, QString(), QString());
    // On cancel or mismatch the printer is left unchanged.
    if (!e || e->answer == dialogs::vbCancel) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(*e->text);
    return true;
}

} // namespace ovixtest
