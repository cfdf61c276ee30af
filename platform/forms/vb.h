#pragma once
// Toolkit-style value helpers: run-time errors, 16-bit conversion, the
// single-precision text form, Format patterns and date numbers.

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace vb {

// A run-time error as the toolkit raises it: a number and a description the
// user sees in a message box.
class Error : public std::exception {
public:
    Error(int number, QString description)
        : m_number(number), m_description(std::move(description)), m_what(m_description.toUtf8()) {}
    int number() const noexcept { return m_number; }
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

// Standard error numbers used across the component.
enum ErrorNumber : int {
    ErrOverflow = 6,
    ErrSubscript = 9,
    ErrObjectNotSet = 91,
    ErrTypeMismatch = 13,
    ErrInvalidCall = 5,
    ErrNoCurrentRecord = 3021,
};

inline Error ObjectNotSet() {
    return Error(ErrObjectNotSet, QStringLiteral("Object variable or With block variable not set"));
}
inline Error SubscriptOutOfRange() {
    return Error(ErrSubscript, QStringLiteral("Subscript out of range"));
}

// "Continue after every failing statement; report the last failure at the
// end." Each step runs inside run(); a throwing step is skipped and remembered.
class ErrorTrap {
public:
    template <class F> bool run(F &&step) {
        try {
            std::forward<F>(step)();
            return true;
        } catch (const Error &e) {
            record(e.number(), e.description());
        } catch (const std::exception &e) {
            record(0, QString::fromUtf8(e.what()));
        }
        return false;
    }
    void clear() {
        m_failed = false;
        m_number = 0;
        m_description.clear();
    }
    bool failed() const { return m_failed; }
    int number() const { return m_number; }
    const QString &description() const { return m_description; }

private:
    void record(int number, const QString &description) {
        m_failed = true;
        m_number = number;
        m_description = description;
    }
    bool m_failed = false;
    int m_number = 0;
    QString m_description;
};

// 16-bit conversion: a half goes to the even neighbour (2.5 -> 2, 3.5 -> 4,
// -2.5 -> -2); outside -32768..32767 throws Error(ErrOverflow, "Overflow").
int16_t CInt(double value);
// Same for text: the leading number rule is the caller's; this parses the whole
// text as a number and throws ErrTypeMismatch when it is not one.
int16_t CInt(const QString &text);
// 32-bit conversion with the same rounding (overflow outside int32 range).
int32_t CLng(double value);

// Single-precision text form: at most 7 significant digits, no trailing zeros,
// exponent form from 1E+07 up and below 1E-04 ("1E-05"); see vb.cpp.
QString CStrSingle(float value);
// Double text form: at most 15 significant digits.
QString CStrDouble(double value);

// Format for the patterns the windows use: "#0.00", "#00.00", "0.00", "0.0",
// "0", "0.000..." and "hh:mm:ss", "ddddd" (the system's short date).
QString Format(double value, const QString &pattern);
QString Format(const QDateTime &when, const QString &pattern);

// Date-time as a day number: days since 1899-12-30 00:00 (local time), the
// fraction being the time of day.
double ToDateNumber(const QDateTime &when);
QDateTime FromDateNumber(double days);
// The local date and time, where every window reads it. The wall clock can
// step (end of daylight saving, a time-sync correction); tests stand in a
// clock of their own with setClock, and an empty function brings the
// system's back.
QDateTime CurrentDateTime();
void setClock(std::function<QDateTime()> clock);
double Now(); // CurrentDateTime as a day number

// One pass of the event loop for the calling thread.
void DoEvents();

} // namespace vb
