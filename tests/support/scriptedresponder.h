#pragma once
// Stands in for the user at message, input and printer boxes. Each expected
// prompt is checked in order and exactly; an unexpected prompt fails the
// running test (and is answered Cancel), and an expectation that never came
// fails it at verifyDone() or destruction.
//
//   ScriptedResponder r;
//   r.expectMsgBox("Delete this instrument?", dialogs::vbYes);
//   ...code under test...
//   r.verifyDone();

#include "forms/dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace ovixtest {

class ScriptedResponder : public dialogs::Responder {
public:
    ScriptedResponder();
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder &) = delete;
    ScriptedResponder &operator=(const ScriptedResponder &) = delete;

    // title: nullopt accepts any title.
    ScriptedResponder &expectMsgBox(const QString &prompt, int answer = dialogs::vbOK,
                                    std::optional<QString> title = std::nullopt);
    // answer: nullopt = Cancel.
    ScriptedResponder &expectInputBox(const QString &prompt, std::optional<QString> answer);
    // The dialog is accepted with PDF output to pdfPath.
    ScriptedResponder &expectPrinter(const QString &pdfPath);
    ScriptedResponder &expectPrinterCancel();

    // Fails the running test when expectations are left; then forgets them.
    void verifyDone();
    bool done() const { return m_expected.empty(); }
    // Every box that came, one line each ("MsgBox: <prompt> [<title>]").
    const QStringList &seen() const { return m_seen; }

    // Called with a description on every mismatch; by default QTest::qFail
    // (the test function stops at its next check). Replace it to observe
    // failures without failing the test.
    std::function<void(const QString &)> onUnexpected;

    int msgBox(const QString &prompt, int buttons, const QString &title) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
    bool printerDialog(QPrinter &printer) override;

private:
    enum class Kind { MsgBox, InputBox, Printer };
    struct Expectation {
        Kind kind;
        QString prompt;
        std::optional<QString> title;
        int answer = dialogs::vbOK;
        std::optional<QString> text;
    };
    // Takes the next expectation when it is of kind and prompt; else reports.
    std::optional<Expectation> take(Kind kind, const QString &prompt, const QString &title);
    void fail(const QString &message);

    std::deque<Expectation> m_expected;
    QStringList m_seen;
    dialogs::Responder *m_previous = nullptr;
};

} // namespace ovixtest

using ovixtest::ScriptedResponder;
