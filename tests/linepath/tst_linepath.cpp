// The line path against plain readings of its rules: the number rules of the
// host items (whole-text test, leading number, what a refresh hands out),
// converting through the C locale, under regional settings with and without
// a decimal comma; the filter and field split of a data line; and the read of
// a line from the port, one character at a time. Edge cases and random texts.

#include "cBuffer.h"
#include "cData.h"
#include "cInstrument.h"
#include "frmComm.h"
#include "localescope.h"
#include "mMonitor.h"

#include "serial/commport.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <cstring>

using namespace mMonitor;

namespace reference {

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads the text with the current locale's decimal point, group separator and sign tokens, and
// rebuilds it in C form (sign, digits, '.', 'e', exponent) to convert with QLocale::c(). For
// example, with decimal ',' and group '.', "1.234,5" becomes "1234.5" and gives 1234.5. The text
// counts as numeric only if all of it is used up apart from blanks at either end. *value is
// written only on success.
bool IsNumericText(const QString &s, double *value) {
    const QLocale locale;
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();
    // An empty locale token never matches, so a locale with no group separator or no plus sign
    // adds no accepted characters.
    const auto at = [&s](qsizetype i, const QString &token) {
        return !token.isEmpty() && QStringView(s).mid(i).startsWith(token);
    };
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && IsBlank(s[i]))
        ++i;
    QString canonical;
    // Both the locale's minus and an ASCII '-' are accepted, but only one sign. "--1" stops at the
    // second '-' with no mantissa digits and is rejected.
    if (at(i, minus) || s.mid(i, 1) == QLatin1String("-")) {
        canonical += QLatin1Char('-');
        i += at(i, minus) ? minus.size() : 1;
    } else if (at(i, plus) || s.mid(i, 1) == QLatin1String("+")) {
        i += at(i, plus) ? plus.size() : 1;
    }
    // Group separators are skipped only after a digit and only when they differ from the decimal
    // point. So ",1" fails while "1,234,567" gives 1234567. Group spacing is not checked, so
    // "1,2,3" reads 123.
    bool mantissaDigits = false;
    while (i < n) {
        if (IsDigit(s[i])) {
            canonical += s[i++];
            mantissaDigits = true;
        } else if (mantissaDigits && at(i, group) && group != decimal) {
            i += group.size();
        } else {
            break;
        }
    }
    // Digits after the point are optional and count as mantissa digits, so "5." and ".5" pass
    // while "." alone fails below.
    if (at(i, decimal)) {
        canonical += QLatin1Char('.');
        i += decimal.size();
        while (i < n && IsDigit(s[i])) {
            canonical += s[i++];
            mantissaDigits = true;
        }
    }
    if (!mantissaDigits) return false;
    // The exponent marker and its sign are ASCII only, and at least one exponent digit is
    // required: "1e" and "1e+" are not numeric.
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        canonical += QLatin1Char('e');
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) canonical += s[i++];
        bool expDigits = false;
        while (i < n && IsDigit(s[i])) {
            canonical += s[i++];
            expDigits = true;
        }
        if (!expDigits) return false;
    }
    while (i < n && IsBlank(s[i]))
        ++i;
    // Any leftover character makes the text non-numeric, for example "1 2", "5abc" or "1\r".
    if (i != n) return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(canonical, &ok);
    // Conversion failure and infinite results both reject the text. "inf" and "nan" never get this
    // far, because they have no mantissa digits.
    if (!ok || !std::isfinite(d)) return false;
    if (value) *value = d;
    return true;
}

// Keeps the separator and the code points 43 to 58 ('+' through ':'), which covers digits, signs,
// comma, point, slash and colon. Everything else is dropped, so "12, 3\r" with ',' becomes "12,3".
QString FilterLine(const QString &raw, QChar separator) {
    QString out;
    for (const QChar c : raw) {
        const char16_t u = c.unicode();
        if (c == separator || (u >= 43 && u <= 58)) out += c;
    }
    return out;
}

// Empty text gives no fields. Otherwise fields[0] stays empty and the fields proper start at index
// 1. For example "a,b" gives {"", "a", "b"} and ",b" gives {"", "", "b"}. At the last character,
// the remainder from start is taken whole.
std::vector<QString> StringParse(const QString &text, QChar separator) {
    std::vector<QString> fields;
    const qsizetype n = text.size();
    if (n == 0) return fields;
    fields.emplace_back();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (i == n - 1) {
            fields.push_back(text.mid(start));
        } else if (text.at(i) == separator) {
            fields.push_back(text.mid(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// One read from the port, a character at a time: the line up to its carriage
// return, filtered. What follows is thrown away but a line begun at its end,
// which goes back for the next read. A line longer than the bound is dropped
// with the rest of it, and so is the tail of a line whose beginning an
// emptying of the buffer threw away.
QString ReadLine(serial::MemoryPort &port, QChar separator) {
    QString text;
    bool complete = false;
    for (QString c = port.Input(); !c.isEmpty(); c = port.Input()) {
        // While a line is cut, characters are thrown away up to and including the next CR, which
        // clears the flag. This stops the tail of a dropped line from passing for a new line.
        if (port.lineCut()) {
            if (c == QLatin1String("\r")) port.setLineCut(false);
            continue;
        }
        text += c;
        // The CR stays in text; FilterLine removes it unless it is the separator.
        if (c == QLatin1String("\r")) {
            complete = true;
            break;
        }
        // Once the text exceeds kMaxLineChars with no CR, it is cleared and the cut flag set, so
        // the loop goes on discarding until a CR.
        if (text.size() > frmComm::kMaxLineChars) {
            text.clear();
            port.setLineCut(true);
        }
    }
    // Without a CR, everything read so far goes back to the port, so a partial line is finished by
    // a later read.
    QString begun = text;
    if (complete) {
        const QString rest = port.InputAll();
        // Only what follows the last CR or LF goes back. For example, a rest of "9\r\n4,5" puts
        // back "4,5"; a rest with no line end goes back whole, since both searches give -1.
        begun = rest.mid(qMax(rest.lastIndexOf(QLatin1Char('\r')), rest.lastIndexOf('\n')) + 1);
        if (begun.size() > frmComm::kMaxLineChars) {
            begun.clear();
            port.setLineCut(true);
        }
    }
    if (!begun.isEmpty()) port.Unread(begun);
    // An incomplete read and a complete line that filters to nothing both come out as an empty
    // string.
    return complete ? FilterLine(text, separator) : QString();
}

// Reads ASCII only, with no locale. Blanks are skipped anywhere, a sign is taken only before any
// digit or point, and one point is allowed; reading stops at the first other character. So
// "-1.5e3x" gives -1.5, "1 2" gives 12, "1,5" gives 1, and "+-1" gives 0.
double LeadingNumber(const QString &s) {
    QString number;
    bool sign = false;
    bool digits = false;
    bool point = false;
    for (const QChar c : s) {
        if (IsBlank(c)) continue;
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && !sign && !digits && !point) {
            sign = true;
            number.append(c);
        } else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
            number.append(c);
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            number.append(c);
        } else {
            break;
        }
    }
    // No digit means 0, as for ".", "-" or "abc"; a failed conversion also gives 0.
    if (!digits) return 0;
    bool ok = false;
    const double d = QLocale::c().toDouble(number, &ok);
    return ok ? d : 0;
}

} // namespace reference

namespace {

// Compares the bytes, so -0.0 and 0.0 differ. This makes "-0" and "0" check the sign of zero.
bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Blanks, signs, separators of several regions, exponent limits near the ends of the double range,
// 400-digit runs, non-ASCII minus signs, spaces and digits, and trailing CR or LF.
QStringList edgeCases() {
    const QString zeros(400, QLatin1Char('0'));
    const QString nines(400, QLatin1Char('9'));
    return {
        "",
        " ",
        "\t",
        "0",
        "-0",
        "+0",
        "00",
        "007",
        ".",
        "-.",
        "+.",
        "5.",
        ".5",
        "-.5",
        "+.5",
        "1.5",
        "1,5",
        "1.234,5",
        "1,234.5",
        "1.234.567",
        "1,234,567",
        "12.34.56",
        " 1 ",
        "\t-1\t",
        "1 2",
        "- 1",
        "--1",
        "+-1",
        "-+1",
        "1-",
        "1e",
        "1e+",
        "1e-",
        "1e5",
        "1E5",
        "1e+5",
        "1E-5",
        "e5",
        ".e5",
        "1.e5",
        "1.5e3x",
        "1e3 ",
        "1e3 4",
        "inf",
        "nan",
        "-inf",
        "0x10",
        "1/2",
        "12:30:15",
        "12/17/26",
        "abc",
        "5abc",
        "1,",
        ",1",
        "1.",
        "1..2",
        "1,,2",
        "1.,2",
        "1,.2",
        "1e308",
        "1.7976931348623157e308",
        "1.7976931348623159e308",
        "1e309",
        "-1e309",
        "2.2250738585072014e-308",
        "2.2250738585072011e-308",
        "4.9e-324",
        "2.4e-324",
        "1e-320",
        "1e-400",
        "0e-400",
        "0e400",
        "-0e400",
        "0.0000",
        "-0.000",
        "1" + nines,
        nines,
        "0." + zeros + "1",
        "1" + zeros,
        "1" + zeros + "." + zeros,
        "0." + zeros,
        zeros,
        "9007199254740993",
        "0.1",
        "0.30000000000000004",
        "123456789012345678901234567890",
        QString(QChar(0x2212)) + "5",
        QString(QChar(0x2212)) + "5,5",
        "5" + QString(QChar(0xA0)) + "000",
        "5" + QString(QChar(0x202F)) + "000,5",
        QString(QChar(0x0661)) + "2",
        "\u200e-5",
        "1\u00a0234",
        "+",
        "-",
        "e",
        "E",
        "  -  ",
        "1\r",
        "1\n",
    };
}

// Texts near numbers: digits, signs, separators of several regions, blanks,
// exponents and a few strangers.
QString randomText(QRandomGenerator &rng) {
    // Digits are repeated so that most characters drawn are digits; the rest are separators,
    // signs, blanks, exponent letters and a few non-ASCII characters.
    static const QString alphabet = QStringLiteral("0123456789012345678901234567890123456789"
                                                   "..,,--++  \teeE:/x") +
                                    QChar(0xA0) + QChar(0x202F) + QChar(0x2212) + QChar(0x2019) +
                                    QChar(0x0661);
    // The upper bound is exclusive, so lengths run from 0 to 23 and empty text occurs too.
    const int length = rng.bounded(0, 24);
    QString s;
    for (int i = 0; i < length; ++i)
        s += alphabet.at(rng.bounded(alphabet.size()));
    return s;
}

} // namespace

class tst_LinePath : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // One host item on one channel, as an instrument of one value.
        ResetSharedStateForTests();
        gCurInstrument = std::make_shared<cInstrument>();
        std::vector<ChannelDef> channels(1);
        channels[0].DataName = QStringLiteral("Depth");
        // A single channel leaves the upper bound at 1, so slot 1 of the channel buffers and
        // real-time items is the one exercised below.
        SetUpChannels(channels);
        QCOMPARE(gDataArrayUpbound, int16_t(1));
    }
    // Resets the shared state so that no later test sees this instrument.
    void cleanupTestCase() { ResetSharedStateForTests(); }

    // Lines long enough to cross several eight-character blocks, with
    // separators, dropped characters and the line end anywhere.
    void filterAndSplit_data() {
        QTest::addColumn<int>("separator");
        QTest::newRow("comma") << 44;
        QTest::newRow("space") << 32;
        QTest::newRow("tab") << 9;
        QTest::newRow("full stop, itself kept anyway") << 46;
        QTest::newRow("NUL") << 0;
    }
    void filterAndSplit() {
        QFETCH(int, separator);
        // The row's number is taken as a single UTF-16 code unit, so the NUL row splits on a NUL
        // character.
        const QChar sep = QChar(char16_t(separator));
        static const QString alphabet = QStringLiteral("0123456789.-+:/,, \t\tab\r\n") + QChar(0) +
                                        QChar(0xA0) + QChar(0x2C) + QChar(0x202C);
        // The seed depends on the separator, so each row gets its own input and every run gets the
        // same input.
        QRandomGenerator rng(uint(separator) + 17);
        for (int k = 0; k < 20000; ++k) {
            QString raw;
            const int length = rng.bounded(0, 80);
            for (int i = 0; i < length; ++i)
                raw += rng.bounded(4) == 0 ? sep : alphabet.at(rng.bounded(alphabet.size()));
            const QString line = frmComm::FilterLine(raw, sep);
            QCOMPARE(line, reference::FilterLine(raw, sep));
            QCOMPARE(frmComm::StringParse(raw, sep), reference::StringParse(raw, sep));
            // Splitting is checked both on the raw line and on the filtered line the program
            // actually splits.
            QCOMPARE(frmComm::StringParse(line, sep), reference::StringParse(line, sep));
        }
    }

    // What arrives between reads: lines of up to maxLine characters ended by
    // CR LF, CR or LF or not at all, with noise, cut anywhere; some reads
    // find the buffer emptied before the characters come.
    void readLine_data() {
        QTest::addColumn<int>("minLine");
        QTest::addColumn<int>("maxLine");
        QTest::addColumn<int>("reads");
        QTest::newRow("short lines") << 0 << 40 << 6000;
        QTest::newRow("about the longest line")
            << frmComm::kMaxLineChars - 3 << frmComm::kMaxLineChars + 3 << 300;
    }
    void readLine() {
        QFETCH(int, minLine);
        QFETCH(int, maxLine);
        QFETCH(int, reads);
        static const QByteArray noise("1234567890.,,-+: a\x01\xff");
        QRandomGenerator rng(uint(maxLine) * 31 + 5);
        QByteArray stream;
        const auto more = [&] {
            // At least four longest lines plus a margin are kept queued, so a single read can
            // cross several lines.
            while (stream.size() < 4 * maxLine + 8) {
                const int length = rng.bounded(minLine, maxLine + 1);
                for (int i = 0; i < length; ++i)
                    stream += rng.bounded(4) == 0 ? noise.at(rng.bounded(noise.size())) : '7';
                // CR LF is drawn twice as often as any other ending. The empty ending joins two
                // lines, which can carry a line past maxLine.
                static const char *const ends[] = {"\r\n", "\r\n", "\r", "\n", ""};
                stream += ends[rng.bounded(5)];
            }
        };
        serial::MemoryPort port;
        serial::MemoryPort reference;
        for (int k = 0; k < reads; ++k) {
            more();
            // One read in eight empties both buffers first, throwing away the start of whatever
            // line was pending.
            if (rng.bounded(8) == 0) {
                port.setInBufferCount(0);
                reference.setInBufferCount(0);
            }
            // The upper bound is exclusive, so n can be 0 and a read may find nothing new.
            const qsizetype n = rng.bounded(qsizetype(0), stream.size());
            port.feed(stream.first(n));
            reference.feed(stream.first(n));
            stream.remove(0, n);
            const QString want = reference::ReadLine(reference, QLatin1Char(','));
            QCOMPARE(frmComm::ReadLine(port, QLatin1Char(',')), want);
            // Pending input and the cut flag must match as well as the returned line, so the tails
            // put back are also checked.
            QCOMPARE(port.pending(), reference.pending());
            QCOMPARE(port.lineCut(), reference.lineCut());
        }
    }

    void sameAsReference_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE decimal comma") << "de_DE";
        QTest::newRow("fr_FR narrow blank groups") << "fr_FR";
        QTest::newRow("sv_SE minus sign") << "sv_SE";
    }
    void sameAsReference() {
        QFETCH(QString, locale);
        // Everything below runs under the row's locale, including the default QLocale used by the
        // reference and to write the numbers.
        LocaleScope scope(locale);
        QStringList texts = edgeCases();
        QRandomGenerator rng(20261217);
        for (int i = 0; i < 20000; ++i)
            texts << randomText(rng);
        // Locale-written numbers, with grouping and exponents.
        const QLocale here;
        for (int i = 0; i < 2000; ++i) {
            // Values in [-0.5, 0.5) scaled by a power of ten from 1e-12 to 1e11 cover tiny,
            // ordinary and grouped magnitudes.
            const double v = (rng.generateDouble() - 0.5) * std::pow(10.0, rng.bounded(-12, 12));
            // Fixed and exponent forms in the locale's own notation, plus a C-form 17-digit text
            // that the locale may read differently.
            texts << here.toString(v, 'f', rng.bounded(0, 6))
                  << here.toString(v, 'e', rng.bounded(0, 17)) << QString::number(v, 'g', 17);
        }
        for (const QString &s : std::as_const(texts)) {
            double want = 0, got = 0;
            const bool numeric = reference::IsNumericText(s, &want);
            QVERIFY2(IsNumericText(s, &got) == numeric, qPrintable(s));
            if (numeric) QVERIFY2(sameBits(got, want), qPrintable(s));
            const double lead = reference::LeadingNumber(s);
            QVERIFY2(sameBits(LeadingNumber(s), lead), qPrintable(s));

            // A refresh holds numeric text as a double equal to the leading number, not to the
            // whole-text value. Under a decimal comma, "1,5" is numeric, yet the item holds 1.
            // Other text is kept verbatim as a string.
            gChannelBuffers[1]->SetData(QStringView(s));
            RefreshRTData();
            const QVariant item = gRTData[1]->value();
            if (numeric) {
                QVERIFY2(item.typeId() == QMetaType::Double, qPrintable(s));
                QVERIFY2(sameBits(item.toDouble(), lead), qPrintable(s));
            } else {
                QVERIFY2(item.typeId() == QMetaType::QString, qPrintable(s));
                QVERIFY2(item.toString() == s, qPrintable(s));
            }
        }
    }
};

QTEST_MAIN(tst_LinePath)
#include "tst_linepath.moc"
