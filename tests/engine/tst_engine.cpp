// Channel buffers, the current instrument and the channel set-up procedures
// of the shared state.

#include "cBuffer.h"
#include "cData.h"
#include "cInstrument.h"
#include "forms/vb.h"
#include "localescope.h"
#include "mMonitor.h"
#include "tempenv.h"

#include <QLocale>
#include <QTest>
#include <limits>

using namespace mMonitor;

namespace {

// What the main window's selection and OK do with a list of channel names.
void buildChannels(const QStringList &names) {
    // Each call starts from a fresh instrument, but the gRTData slots from an earlier call can
    // remain, as allDateTimeChannels and instrumentWithoutChannels show.
    ResetInstrument();
    // Definitions are filled from index 0 here, so channel i sits at i-1. Its unit is "u"+i and
    // its factor is i/2; for example, channel 3 gets "u3" and 1.5.
    std::vector<ChannelDef> channels(size_t(names.size()));
    for (int i = 1; i <= names.size(); ++i) {
        ChannelDef &d = channels[size_t(i) - 1];
        d.DataName = names[i - 1];
        d.DataUnit = QStringLiteral("u%1").arg(i);
        d.UnitCF = float(i) / 2;
    }
    SetUpChannels(channels);
}

// One accepted data line followed by an acquisition tick's refresh.
void feed(const QStringList &fields) {
    // Field k goes to buffer k, because buffers are numbered from 1. The refresh then passes the
    // buffers to the host items.
    for (int i = 1; i <= fields.size(); ++i)
        gChannelBuffers[i]->SetData(fields[i - 1]);
    RefreshRTData();
}

} // namespace

class tst_Engine : public QObject {
    Q_OBJECT

private slots:
    // The state is reset before every test, so each one starts from the empty state that
    // startStateHasNothing checks.
    void init() { ResetSharedStateForTests(); }
    void cleanupTestCase() { ResetSharedStateForTests(); }

    // GetData gives the oldest value held. With room for one value, that is the newest, "13.0".
    // The store has one more position than the size.
    void bufferOfOneKeepsLatest() {
        cBuffer b;
        b.SetSize(1);
        QCOMPARE(b.GetData(), QString());
        b.SetData(QStringLiteral("12.5"));
        b.SetData(QStringLiteral("13.0"));
        QCOMPARE(b.GetData(), QStringLiteral("13.0"));
        QCOMPARE(b.GetAllData().size(), size_t(2)); // positions 0..1
    }

    // With room for three, pushing A to D drops A. GetData gives B, and the fourth position of the
    // store stays empty.
    void bufferOfThreeDropsOldest() {
        cBuffer b;
        b.SetSize(3);
        for (const char *v : {"A", "B", "C", "D"})
            b.SetData(QString::fromLatin1(v));
        QCOMPARE(b.GetData(), QStringLiteral("B"));
        const std::vector<QString> want{QStringLiteral("B"), QStringLiteral("C"),
                                        QStringLiteral("D"), QString()};
        QCOMPARE(b.GetAllData(), want);
    }

    // The default size is 3600 values in 3601 positions. The values 0 to 3600 are 3601 pushes, so
    // "0" falls out, the oldest is "1" and "3600" sits at index 3599.
    void constructionCapacityGivesOldest() {
        cBuffer b;
        QCOMPARE(b.GetSize(), 3600);
        QCOMPARE(b.GetAllData().size(), size_t(3601));
        for (int i = 0; i <= 3600; ++i)
            b.SetData(QString::number(i));
        // Full at 3600 values: the 3601st pushed "0" out.
        QCOMPARE(b.GetData(), QStringLiteral("1"));
        QCOMPARE(b.GetAllData().size(), size_t(3601));
        QCOMPARE(b.GetAllData()[3599], QStringLiteral("3600"));
    }

    // Above the default size the store grows only as values arrive: 3700 pushes give exactly 3700
    // positions. After 4001 pushes (0 to 4000) the oldest is "1" and the store holds 4000
    // positions.
    void storeGrowsAboveConstructionCapacity() {
        cBuffer b;
        b.SetSize(4000);
        for (int i = 0; i < 3700; ++i)
            b.SetData(QString::number(i));
        auto all = b.GetAllData();
        QCOMPARE(all.size(), size_t(3700)); // exactly positions 0..3699
        QCOMPARE(all.back(), QStringLiteral("3699"));
        for (int i = 3700; i <= 4000; ++i)
            b.SetData(QString::number(i));
        QCOMPARE(b.GetData(), QStringLiteral("1"));
        all = b.GetAllData();
        QCOMPARE(all.size(), size_t(4000));
        QCOMPARE(all.back(), QStringLiteral("4000"));
    }

    // Once a value has been stored, SetSize has no effect, whether it asks for a smaller size or
    // for zero.
    void setSizeIgnoredOnceFilled() {
        cBuffer b;
        b.SetSize(2);
        b.SetData(QStringLiteral("x"));
        b.SetSize(1);
        QCOMPARE(b.GetSize(), 2);
        b.SetSize(0); // nothing a buffer could hold
        QCOMPARE(b.GetSize(), 2);
    }

    // A negative count throws vb::Error and keeps the previous 4. Zero is accepted.
    void usedChannelRefusesNegative() {
        cInstrument inst;
        inst.setUsedChannel(4);
        QVERIFY_THROWS_EXCEPTION(vb::Error, inst.setUsedChannel(-1));
        QCOMPARE(inst.UsedChannel(), int16_t(4));
        inst.setUsedChannel(0);
        QCOMPARE(inst.UsedChannel(), int16_t(0));
    }

    // The date and time words match in any letter case but only as the whole name. A suffix, a
    // leading blank, a plural or the empty name does not match.
    void dateTimeNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("dateTime");
        for (const char *n :
             {"DATE", "Date", "time", "Minute", "YEAR", "month", "Day", "hour", "SeCoNd"})
            QTest::newRow(n) << QString::fromLatin1(n) << true;
        for (const char *n : {"DATE1", " DATE", "Dates", "Depth", "", "MD"})
            QTest::newRow(n[0] ? n : "empty") << QString::fromLatin1(n) << false;
    }
    void dateTimeNames() {
        QFETCH(QString, name);
        QFETCH(bool, dateTime);
        QCOMPARE(IsDateTimeName(name), dateTime);
    }

    void startStateHasNothing() {
        QCOMPARE(gChannelCount, int16_t(0));
        QCOMPARE(gDataArrayUpbound, int16_t(0));
        QVERIFY(gRTData.empty());
        QVERIFY(gChannelBuffers.empty());
        QVERIFY(!gCurInstrument);
        QCOMPARE(gDisplayMode, DisplayMonitor);
    }

    // The DATE channel gets no host item, so the upper bound is 2 for three channels. Slot 0 stays
    // empty, and Depth and Torque take slots 1 and 2. On feeding, the DATE field "2024" is
    // ignored, "1500.5" becomes 1500.5 and "12" becomes 12.0.
    void hostItemsSkipDateTimeChannels() {
        buildChannels({"Depth", "DATE", "Torque"});
        QCOMPARE(gChannelCount, int16_t(3));
        QCOMPARE(gDataArrayUpbound, int16_t(2));
        QCOMPARE(gRTData.size(), size_t(3));
        QVERIFY(!gRTData[0]);
        QCOMPARE(gRTData[1]->name(), QStringLiteral("Depth"));
        QCOMPARE(gRTData[2]->name(), QStringLiteral("Torque"));
        // Unit and factor come from the channel, the value is unset until refreshed.
        QCOMPARE(gRTData[2]->unit(), QStringLiteral("u3"));
        QCOMPARE(gRTData[2]->unitCF(), 1.5f);
        QVERIFY(!gRTData[1]->value().isValid());
        QCOMPARE(gDateTimeCount, int16_t(1));
        // Before the first accepted line the refresh hands over empty text.
        RefreshRTData();
        QCOMPARE(gRTData[1]->value(), QVariant(QString()));
        feed({"1500.5", "2024", "12"});
        QCOMPARE(gRTData[1]->value(), QVariant(1500.5));
        QCOMPARE(gRTData[2]->value(), QVariant(12.0));
    }

    // The fields are read in this order: channel, name, unit, factor, format, YMax, YMin,
    // AllowedMax, AllowedMin, description. Row 1 is copied into buffer 1, and slot 0 gets no
    // buffer.
    void channelBuffersCopyDefinitions() {
        ResetInstrument();
        gCurInstrument->setUsedChannel(1);
        gChannelDefs.assign(2, ChannelDef{});
        gChannelDefs[1] = {1, "WOB", "klbf", 2.5f, "0.00", 100, -5, 80, 10, "weight"};
        CreateChannelBuffers();
        const cBuffer &b = *gChannelBuffers[1];
        QCOMPARE(b.DataName(), QStringLiteral("WOB"));
        QCOMPARE(b.DataUnit(), QStringLiteral("klbf"));
        QCOMPARE(b.UnitCF(), 2.5f);
        QCOMPARE(b.UnitFmt(), QStringLiteral("0.00"));
        QCOMPARE(b.YMax(), 100.0);
        QCOMPARE(b.YMin(), -5.0);
        QCOMPARE(b.AllowedMax(), 80.0);
        QCOMPARE(b.AllowedMin(), 10.0);
        QCOMPARE(b.GetSize(), 1);
        QVERIFY(!gChannelBuffers[0]);
    }

    // Three channels are in use but there are only two definition rows, so building the buffers
    // throws vb::Error.
    void createChannelBuffersNeedsDefinitions() {
        ResetInstrument();
        gCurInstrument->setUsedChannel(3);
        gChannelDefs.assign(2, ChannelDef{}); // rows 0..1 only
        QVERIFY_THROWS_EXCEPTION(vb::Error, CreateChannelBuffers());
    }

    // The second selection is all date and time channels, so the upper bound is 0. gRTData keeps
    // its size of 3 from the first selection, with its slots emptied, and the refresh must pass
    // over them.
    void allDateTimeChannels() {
        buildChannels({"Depth", "Torque"});
        buildChannels({"DATE", "TIME", "second"});
        QCOMPARE(gDataArrayUpbound, int16_t(0));
        QCOMPARE(CountDateTimeChannels(), int16_t(3));
        // No item was made; the slots kept from before are empty after the selection.
        QCOMPARE(gRTData.size(), size_t(3));
        QVERIFY(!gRTData[1] && !gRTData[2]);
        RefreshRTData(); // nothing to refresh, nothing to fail
    }

    // An empty selection leaves only buffer slot 0 and keeps the upper bound of 2 from before.
    void instrumentWithoutChannels() {
        buildChannels({"Depth", "Torque"});
        buildChannels({});
        QCOMPARE(gChannelCount, int16_t(0));
        QCOMPARE(gChannelBuffers.size(), size_t(1));
        // BuildRTDataArray left the count and the (emptied) slots as they were.
        QCOMPARE(gDataArrayUpbound, int16_t(2));
        QCOMPARE(gRTData.size(), size_t(3));
        QVERIFY(!gRTData[1]);
        RefreshRTData();
    }

    // Buffer 2 holds "2", yet both items read 1.0: each item follows the first channel of its
    // name, which FindChannel also returns (1).
    void twoChannelsOfOneName() {
        buildChannels({"Torque", "Torque"});
        QCOMPARE(gDataArrayUpbound, int16_t(2));
        feed({"1", "2"});
        QCOMPARE(gChannelBuffers[2]->GetData(), QStringLiteral("2"));
        QCOMPARE(gRTData[1]->value(), QVariant(1.0));
        QCOMPARE(gRTData[2]->value(), QVariant(1.0));
        QCOMPARE(FindChannel(QStringLiteral("Torque")), int16_t(1));
    }

    // Names must match exactly, letter case and blanks included. 0 means no channel was found.
    void findChannelIsExact() {
        buildChannels({"Depth", "Torque"});
        QCOMPARE(FindChannel(QStringLiteral("Torque")), int16_t(2));
        QCOMPARE(FindChannel(QStringLiteral("torque")), int16_t(0));
        QCOMPARE(FindChannel(QStringLiteral("Torque ")), int16_t(0));
        QCOMPARE(FindChannel(QString()), int16_t(0));
    }

    // After the rename, the Depth item takes the new 11, while the item in slot 2 keeps its old
    // 20.
    void renamedChannelKeepsOldItemValue() {
        buildChannels({"Depth", "Torque"});
        feed({"10", "20"});
        gChannelDefs[2].DataName = QStringLiteral("RPM");
        CreateChannelBuffers(); // the configuration dialog's OK
        feed({"11", "21"});
        QCOMPARE(gRTData[1]->value(), QVariant(11.0));
        QCOMPARE(gRTData[2]->value(), QVariant(20.0));
    }

    // The ComPtr holds its own reference. After the reset clears slot 1 it is the only one left
    // (count 1), and the item keeps its name and its last value.
    void heldItemsOutliveTheEngine() {
        buildChannels({"Depth"});
        feed({"42"});
        ComPtr<cData> held = gRTData[1];
        ResetInstrument();
        QVERIFY(!gRTData[1]);
        QCOMPARE(held->name(), QStringLiteral("Depth"));
        QCOMPARE(held->value(), QVariant(42.0));
        QCOMPARE(held->refCount(), ULONG(1));
        // The next OK makes new items; the held one keeps its last value.
        buildChannels({"Depth"});
        feed({"43"});
        QVERIFY(gRTData[1].get() != held.get());
        QCOMPARE(held->value(), QVariant(42.0));
    }

    // ToSingle follows the locale for decimal and grouping marks and accepts an exponent. Text it
    // cannot read, infinity words, and numbers past the float range, such as 1e39, all give 0.
    void toSingle_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("expected");
        const QString us = QStringLiteral("en_US");
        const QString de = QStringLiteral("de_DE");
        QTest::newRow("empty") << us << "" << 0.0f;
        QTest::newRow("blank") << us << " " << 0.0f;
        QTest::newRow("letters") << us << "abc" << 0.0f;
        QTest::newRow("two points") << us << "1.2.3" << 0.0f;
        QTest::newRow("blanks around") << us << "  12.5 " << 12.5f;
        QTest::newRow("exponent") << us << "1e3" << 1000.0f;
        QTest::newRow("grouping") << us << "1,234" << 1234.0f;
        QTest::newRow("grouped decimal") << us << "1,234.5" << 1234.5f;
        QTest::newRow("negative") << us << "-0.5" << -0.5f;
        QTest::newRow("plus") << us << "+7" << 7.0f;
        QTest::newRow("single rounding") << us << "0.1" << 0.1f;
        QTest::newRow("time") << us << "12:30:15" << 0.0f;
        QTest::newRow("fraction") << us << "3/4" << 0.0f;
        QTest::newRow("infinity word") << us << "inf" << 0.0f;
        QTest::newRow("beyond single") << us << "1e39" << 0.0f;
        QTest::newRow("sign only") << us << "-" << 0.0f;
        QTest::newRow("de decimal comma") << de << "1,5" << 1.5f;
        QTest::newRow("de grouping") << de << "1.234" << 1234.0f;
        QTest::newRow("de blanks") << de << " -2,25 " << -2.25f;
    }
    void toSingle() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(float, expected);
        LocaleScope scope(locale);
        QCOMPARE(ToSingle(text), expected);
    }

    // What a typed single-precision field takes: what ToSingle gives, unless
    // the text is a number no single holds or an infinity or NaN.
    void typedSingle_data() {
        // The value starts at -1 and is expected to be 0 in every row, so TypedSingle writes 0
        // even when it refuses the text. Underflow is taken as 0, while overflow, infinity and NaN
        // are refused.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<float>("expected");
        const QString us = QStringLiteral("en_US");
        const QString de = QStringLiteral("de_DE");
        QTest::newRow("empty") << us << "" << true << 0.0f;
        QTest::newRow("letters") << us << "abc" << true << 0.0f;
        QTest::newRow("number") << us << " 12.5 " << true << 12.5f;
        QTest::newRow("largest single")
            << us << "3.4028234e38" << true << std::numeric_limits<float>::max();
        QTest::newRow("negative largest") << us << "-3.4e38" << true << -3.4e38f;
        QTest::newRow("too small for a single") << us << "1e-50" << true << 0.0f;
        QTest::newRow("beyond the double range, small") << us << "1e-400" << true << 0.0f;
        QTest::newRow("1e39") << us << "1e39" << false << 0.0f;
        QTest::newRow("-1e39") << us << "-1e39" << false << 0.0f;
        QTest::newRow("just past the largest") << us << "3.5e38" << false << 0.0f;
        QTest::newRow("beyond the double range") << us << "1e400" << false << 0.0f;
        QTest::newRow("forty digits") << us << QString(40, QLatin1Char('9')) << false << 0.0f;
        QTest::newRow("grouped, too big")
            << us << "1,000" + QString(13, QLatin1Char('0')) + "e30" << false << 0.0f;
        QTest::newRow("inf") << us << "inf" << false << 0.0f;
        QTest::newRow("-Infinity") << us << " -Infinity " << false << 0.0f;
        QTest::newRow("NaN") << us << "NaN" << false << 0.0f;
        QTest::newRow("infinity sign") << us << QString(QChar(0x221E)) << false << 0.0f;
        QTest::newRow("de decimal comma") << de << "1,5" << true << 1.5f;
        QTest::newRow("de too big") << de << "1,5e39" << false << 0.0f;
    }
    void typedSingle() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(float, expected);
        LocaleScope scope(locale);
        float value = -1;
        QCOMPARE(TypedSingle(text, &value), taken);
        QCOMPARE(value, expected);
        if (taken) QCOMPARE(value, ToSingle(text));
    }

    // Only the leading number is kept: "1,234" gives 1 in both locales, "1e3" gives 1 and a full
    // stop is read as the decimal point even under de_DE. Time and fraction text stays a string.
    void refreshLeadingNumber_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("expected");
        const QString us = QStringLiteral("en_US");
        const QString de = QStringLiteral("de_DE");
        QTest::newRow("trailing comma") << us << "2," << QVariant(2.0);
        QTest::newRow("de trailing comma") << de << "2," << QVariant(2.0);
        QTest::newRow("grouped") << us << "1,234" << QVariant(1.0);
        QTest::newRow("de decimal comma") << de << "1,234" << QVariant(1.0);
        QTest::newRow("time") << us << "12:30:15" << QVariant(QStringLiteral("12:30:15"));
        QTest::newRow("fraction") << us << "3/4" << QVariant(QStringLiteral("3/4"));
        QTest::newRow("negative") << us << "-0.5" << QVariant(-0.5);
        QTest::newRow("plus") << us << "+7" << QVariant(7.0);
        QTest::newRow("exponent") << us << "1e3" << QVariant(1.0);
        QTest::newRow("blanks") << us << " 12.5 " << QVariant(12.5);
        QTest::newRow("de full stop") << de << "12.5" << QVariant(12.5);
        QTest::newRow("empty") << us << "" << QVariant(QString());
        QTest::newRow("text") << us << "abc" << QVariant(QStringLiteral("abc"));
    }
    void refreshLeadingNumber() {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        LocaleScope scope(locale);
        buildChannels({"Depth"});
        feed({text});
        const QVariant got = gRTData[1]->value();
        // The types are compared on their own, so a string where a double is expected fails this
        // row whatever the value comparison gives.
        QCOMPARE(got.typeId(), expected.typeId());
        QCOMPARE(got, expected);
    }

private:
    TempEnv m_env;
};

QTEST_MAIN(tst_Engine)
#include "tst_engine.moc"
