// Value helpers, the settings store and the path boundary.

#include "forms/vb.h"
#include "profile/profile.h"
#include "profile/settings.h"
#include "tempenv.h"

#include <QFile>
#include <QTest>
#include <cmath>

// Qt Test cases that pin down the vb value helpers (CInt rounding and overflow, CStrSingle text,
// Format for numbers and dates, date numbers), the settings store, the profile reader and the
// nativePath mapping of drive paths. Each `_data` slot adds columns and rows, and the slot of the
// same name reads one row at a time with QFETCH. Each test that touches settings, profile files or
// environment variables first builds its own TempEnv, and that TempEnv is what the paths and the
// data home in its checks are measured against.
class tst_values : public QObject {
    Q_OBJECT
private slots:
    void cint_data();
    void cint();
    void cintOverflow_data();
    void cintOverflow();
    void cstrSingle_data();
    void cstrSingle();
    void formatNumber_data();
    void formatNumber();
    void formatDate();
    void dateNumbers();
    void settingsRoundTrip();
    void profileReader();
    void nativePath_data();
    void nativePath();
};

// Halves round to the even neighbour (2.5 to 2, 3.5 to 4, -2.5 to -2), while anything off the half
// rounds to the nearest integer (2.51 to 3, -2.49 to -2). The accepted range is -32768 to 32767.
void tst_values::cint_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("2.5 to even") << 2.5 << 2;
    QTest::newRow("3.5 to even") << 3.5 << 4;
    QTest::newRow("-2.5 to even") << -2.5 << -2;
    QTest::newRow("-3.5 to even") << -3.5 << -4;
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("2.51 up") << 2.51 << 3;
    QTest::newRow("-2.49") << -2.49 << -2;
    QTest::newRow("upper bound") << 32767.0 << 32767;
    QTest::newRow("lower bound") << -32768.0 << -32768;
    QTest::newRow("32767.4 rounds in") << 32767.4 << 32767;
    // -32768.5 rounds to the even -32768, which is in range, so it is kept. Its mirror, 32767.5,
    // rounds to the even 32768 and overflows (see cintOverflow_data).
    QTest::newRow("-32768.5 rounds to even, in range") << -32768.5 << -32768;
}

void tst_values::cint() {
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(int(vb::CInt(value)), expected);
}

void tst_values::cintOverflow_data() {
    QTest::addColumn<double>("value");
    QTest::newRow("32768") << 32768.0;
    // Rounding happens before the range check: 32767.5 goes to the even 32768, one past the upper
    // bound.
    QTest::newRow("32767.5 rounds out") << 32767.5;
    QTest::newRow("-32769") << -32769.0;
    QTest::newRow("1e10") << 1e10;
    // NaN has no integer value and must raise the same overflow error.
    QTest::newRow("NaN") << std::nan("");
}

// Every row must throw vb::Error. Reaching QFAIL means CInt returned a value instead. The error
// must carry ErrOverflow's number and the text "Overflow".
void tst_values::cintOverflow() {
    QFETCH(double, value);
    try {
        vb::CInt(value);
        QFAIL("no overflow");
    } catch (const vb::Error &e) {
        QCOMPARE(e.number(), int(vb::ErrOverflow));
        QCOMPARE(e.description(), QStringLiteral("Overflow"));
    }
}

// Rows use at most 7 significant digits and drop trailing zeros. Plain notation covers 0.0001 to
// 9999999, and outside that range the exponent form applies. For example, 12345678 keeps 7 digits,
// 1.234568, and gets a signed two-digit exponent, "E+07".
void tst_values::cstrSingle_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0f << "0";
    QTest::newRow("integer") << 42.0f << "42";
    QTest::newRow("no trailing zeros") << 2.5f << "2.5";
    // The float nearest 0.1 is slightly above 0.1, so the check shows that rounding to 7 digits
    // hides that.
    QTest::newRow("binary noise hidden") << 0.1f << "0.1";
    QTest::newRow("leading zero kept") << 0.5f << "0.5";
    QTest::newRow("negative") << -12.75f << "-12.75";
    QTest::newRow("7 digits") << 1234.567f << "1234.567";
    QTest::newRow("rounded to 7") << 3.14159265f << "3.141593";
    QTest::newRow("largest plain") << 9999999.0f << "9999999";
    QTest::newRow("ten million") << 10000000.0f << "1E+07";
    QTest::newRow("exponent with digits") << 12345678.0f << "1.234568E+07";
    QTest::newRow("small plain") << 0.0001f << "0.0001";
    QTest::newRow("tiny") << 0.00001f << "1E-05";
}

void tst_values::cstrSingle() {
    QFETCH(float, value);
    QFETCH(QString, expected);
    QCOMPARE(vb::CStrSingle(value), expected);
}

// Each 0 after the point fixes one decimal place. Halves round away from zero (2.5 to 3, -2.5 to
// -3), unlike CInt's round-to-even.
void tst_values::formatNumber_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("#0.00") << 3.14159 << "#0.00"
                           << "3.14";
    QTest::newRow("#0.00 below one") << 0.5 << "#0.00"
                                     << "0.50";
    QTest::newRow("#0.00 large") << 12345.678 << "#0.00"
                                 << "12345.68";
    QTest::newRow("#0.00 negative") << -2.345 << "#0.00"
                                    << "-2.35";
    // A 0 before the point pads the integer part to that many digits (5 becomes 05), while # pads
    // nothing and never cuts a longer integer part (1234.5 stays 1234.50).
    QTest::newRow("#00.00 pads") << 5.0 << "#00.00"
                                 << "05.00";
    QTest::newRow("#00.00 wide") << 1234.5 << "#00.00"
                                 << "1234.50";
    // The double nearest 2.675 lies just below it, yet "2.68" is expected, so the rounding must
    // not simply follow the binary value.
    QTest::newRow("0.00 half away") << 2.675 << "0.00"
                                    << "2.68";
    QTest::newRow("0.00 negative half away") << -0.125 << "0.00"
                                             << "-0.13";
    // A negative value that rounds to zero prints without a minus sign.
    QTest::newRow("0.00 negative to zero") << -0.001 << "0.00"
                                           << "0.00";
    // Rounding can carry into the integer part: 9.96 to one decimal becomes 10.0.
    QTest::newRow("0.0") << 9.96 << "0.0"
                         << "10.0";
    QTest::newRow("0 half away") << 2.5 << "0"
                                 << "3";
    QTest::newRow("0 negative half") << -2.5 << "0"
                                     << "-3";
    // 1/5280 is about 0.000189394, which gives 0.000189 at six decimals.
    QTest::newRow("0.000000") << 1.0 / 5280 << "0.000000"
                              << "0.000189";
    QTest::newRow("0.00000") << 0.3048 / 1000 << "0.00000"
                             << "0.00030";
}

void tst_values::formatNumber() {
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(vb::Format(value, pattern), expected);
}

void tst_values::formatDate() {
    const QDateTime t(QDate(2024, 3, 7), QTime(9, 5, 3));
    QCOMPARE(vb::Format(t, "hh:mm:ss"), QStringLiteral("09:05:03"));
    QCOMPARE(vb::Format(QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59)), "hh:mm:ss"),
             QStringLiteral("23:59:59"));
    // Comparing against the system locale's short date keeps this check valid in any locale.
    QCOMPARE(vb::Format(t, "ddddd"), QLocale::system().toString(t.date(), QLocale::ShortFormat));
    // A date number formats as the moment it stands for.
    QCOMPARE(vb::Format(vb::ToDateNumber(t), "hh:mm:ss"), QStringLiteral("09:05:03"));
}

// A date number counts days from 1899-12-30, with the time of day as the fraction. For 1900-01-01
// at noon that is 2 days plus 0.5, giving 2.5. For 2000-01-01 at 06:00 it is 36526 days plus 0.25.
void tst_values::dateNumbers() {
    QCOMPARE(vb::ToDateNumber(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    QCOMPARE(vb::ToDateNumber(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    QCOMPARE(vb::ToDateNumber(QDateTime(QDate(2000, 1, 1), QTime(6, 0))), 36526.25);
    QCOMPARE(vb::FromDateNumber(36526.25), QDateTime(QDate(2000, 1, 1), QTime(6, 0)));
    const QDateTime now = QDateTime::currentDateTime();
    // 1.0 / 86400 is one second in days, so the two clocks may differ by under five seconds.
    QVERIFY(std::fabs(vb::Now() - vb::ToDateNumber(now)) < 1.0 / 86400 * 5);
}

void tst_values::settingsRoundTrip() {
    TempEnv env;
    // The store starts empty, so the default "1" comes back.
    QCOMPARE(settings::GetSetting("qorRtWits", "Comm", "SerialPort", "1"), QStringLiteral("1"));
    settings::SaveSetting("qorRtWits", "Comm", "SerialPort", "3");
    // A value containing a comma and spaces must round-trip unchanged.
    settings::SaveSetting("qorOvix", "Instrument", "Name", "Rig A, mud");
    QCOMPARE(settings::GetSetting("qorRtWits", "Comm", "SerialPort"), QStringLiteral("3"));
    QCOMPARE(settings::GetSetting("qorOvix", "Instrument", "Name"), QStringLiteral("Rig A, mud"));

    const QString file = env.path("config/ovix/qorRtWits.conf");
    QCOMPARE(settings::settingsFile("qorRtWits"), file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The raw file must hold the section header directly followed by the key line, and the file's
    // text is printed if that fails.
    QVERIFY2(text.contains("[Comm]\nSerialPort=3"), text.constData());

    // After the delete, the default is returned again.
    settings::DeleteSetting("qorRtWits", "Comm", "SerialPort");
    QCOMPARE(settings::GetSetting("qorRtWits", "Comm", "SerialPort", "none"),
             QStringLiteral("none"));
}

void tst_values::profileReader() {
    TempEnv env;
    // n starts at -1, so the next check proves the length is written even when the default is
    // returned.
    int n = -1;
    QCOMPARE(
        profile::GetPrivateProfileString("VRNQOR", "VRNPath", "c:\\Qor\\", 255, "VRNQOR.INI", &n),
        QStringLiteral("c:\\Qor\\"));
    QCOMPARE(n, 7);
    env.writeProfile("d:\\Vrnqor\\Install\\");
    // Section and key given in lower case still match the stored entry. The result,
    // d:\Vrnqor\Install\, is 18 characters long.
    QCOMPARE(profile::GetPrivateProfileString("vrnqor", "vrnpath", "", 255, "VRNQOR.INI", &n),
             QStringLiteral("d:\\Vrnqor\\Install\\"));
    QCOMPARE(n, 18);
    // The value is cut to size - 1 characters.
    QCOMPARE(profile::GetPrivateProfileString("VRNQOR", "VRNPath", "", 5, "VRNQOR.INI", &n),
             QStringLiteral("d:\\V"));
    QCOMPARE(n, 4);
    // An absent section falls back to the default "x".
    QCOMPARE(profile::GetPrivateProfileString("Other", "VRNPath", "x", 255, "VRNQOR.INI", &n),
             QStringLiteral("x"));
}

// A drive letter maps to the folder in OVIX_DRIVE_<letter>, ignoring the letter's case. With no
// folder set, it maps to ovix/drive_<letter> under the data home. Backslashes become slashes, and
// repeated separators collapse to one.
void tst_values::nativePath_data() {
    QTest::addColumn<QString>("driveC");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected"); // "$DATA" = XDG_DATA_HOME
    QTest::newRow("drive with its variable") << "/srv/rig"
                                             << "c:\\Vrnqor\\Monitor.mdb"
                                             << "/srv/rig/Vrnqor/Monitor.mdb";
    QTest::newRow("drive variable with trailing slash") << "/srv/rig/"
                                                        << "C:\\Vrnqor\\"
                                                        << "/srv/rig/Vrnqor/";
    QTest::newRow("drive without its variable") << ""
                                                << "c:\\Vrnqor\\Monitor.mdb"
                                                << "$DATA/ovix/drive_c/Vrnqor/Monitor.mdb";
    QTest::newRow("other drive, no variable") << "/srv/rig"
                                              << "D:\\Qor\\"
                                              << "$DATA/ovix/drive_d/Qor/";
    QTest::newRow("native absolute path") << "/srv/rig"
                                          << "/opt/ovix/Monitor.mdb"
                                          << "/opt/ovix/Monitor.mdb";
    // The mixed separator "/\" collapses to a single slash.
    QTest::newRow("native folder ending in slash, backslash appended") << ""
                                                                       << "/opt/ovix/\\Monitor.mdb"
                                                                       << "/opt/ovix/Monitor.mdb";
    QTest::newRow("drive variable ending in slash, doubled separators") << "/srv/rig/"
                                                                        << "c:\\\\Vrnqor\\\\"
                                                                        << "/srv/rig/Vrnqor/";
    QTest::newRow("relative with backslashes") << ""
                                               << "sub\\file.txt"
                                               << "sub/file.txt";
}

void tst_values::nativePath() {
    QFETCH(QString, driveC);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    TempEnv env;
    env.setEnv("OVIX_DRIVE_C", driveC);
    // OVIX_DRIVE_D is removed so D: paths always take the data-home fallback.
    qunsetenv("OVIX_DRIVE_D");
    // The data home belongs to this TempEnv, so the expected text is completed here rather than in
    // the data rows.
    expected.replace("$DATA", env.dataHome());
    QCOMPARE(profile::nativePath(input), expected);
}

// Runs the slots with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_values)
#include "tst_values.moc"
