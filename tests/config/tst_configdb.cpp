// Saving, deleting and looking up instruments in Monitor.mdb.
#include "dao/dao.h"
#include "mMonitor.h"
#include "mMonitorDb.h"

#include "monitordb.h"
#include "scriptedresponder.h"
#include "tempenv.h"

#include <QTest>

using namespace mMonitor;

namespace {

// Builds one channel definition with a fixed range: YMax 100, YMin 0, AllowedMax 90.5 and
// AllowedMin 0. Unit and description default to an empty QString. The saves below read these back
// as "100" and "90.5".
ChannelDef channel(int16_t number, const QString &name, const QString &unit = QString(),
                   const QString &description = QString()) {
    ChannelDef d;
    d.Channel = number;
    d.DataName = name;
    d.DataUnit = unit;
    d.YMax = 100;
    d.YMin = 0;
    d.AllowedMax = 90.5f;
    d.AllowedMin = 0;
    d.Description = description;
    return d;
}

} // namespace

// Each test works on a fresh Monitor.mdb that init creates and opens as gMonitorDB. Tests talk to
// the save, delete and lookup functions only through the shared globals: gCurInstrument,
// gChannelDefs, gInstrumentKey, gNewInstrument and gPort.
class tst_configdb : public QObject {
    Q_OBJECT

private:
    // m_path is the full path of the database file; the expected error messages embed it.
    TempEnv m_env;
    QString m_path;

    // Dereferences the global handle, so this is only valid between init and cleanup; cleanup
    // resets the handle.
    dao::Database &db() { return *gMonitorDB; }

    // One column of a query's rows, Null shown as "<null>".
    QStringList column(const QString &sql, const QString &name, const QVariantList &params = {}) {
        // Walks every row in the order the recordset returns them. A field whose QVariant is
        // invalid becomes "<null>", so a test can tell a Null column apart from a stored 0 or a
        // stored string.
        QStringList out;
        auto rs = db().OpenRecordset(sql, params);
        for (; !rs->isEOF(); rs->MoveNext()) {
            const QVariant v = rs->field(name);
            out << (v.isValid() ? v.toString() : QStringLiteral("<null>"));
        }
        return out;
    }

    // Only the key and name vary; the other required columns get fixed values ('ID', no channels,
    // interval 1). Both values are bound as parameters rather than pasted into the SQL.
    void addInstrumentRow(int key, const QString &name) {
        db().Execute(
            QStringLiteral("INSERT INTO Instruments (InstrumentKey, Name, \"Instrument ID\", "
                           "NoOfChannel, UsedChannel, Interval) VALUES (?, ?, 'ID', 0, 0, 1)"),
            {key, name});
    }

    // The current instrument, ready for a save.
    void setCurrent(const QString &name, const QString &manufacturer,
                    const std::vector<ChannelDef> &channels) {
        // Replaces the current instrument with a new object. TotalChannel is two more than the
        // channels given (3 channels give 5), and UsedChannel equals their count.
        gCurInstrument = std::make_shared<cInstrument>();
        gCurInstrument->setInstrumentName(name);
        gCurInstrument->setInstrumentID(QStringLiteral("ID-") + name);
        gCurInstrument->setManufacturer(manufacturer);
        gCurInstrument->setTotalChannel(int16_t(channels.size() + 2));
        gCurInstrument->setUsedChannel(int16_t(channels.size()));
        gCurInstrument->setInterval(2);
        // gChannelDefs starts with one default entry, so the given channels sit at index 1 and up.
        // That is why gChannelDefs[2] below is the second channel given, not the third.
        gChannelDefs.assign(1, ChannelDef());
        gChannelDefs.insert(gChannelDefs.end(), channels.begin(), channels.end());
    }

private slots:
    // createMonitor makes the database in the temporary folder before it is opened. The globals
    // are reset so one test's key, new flag or port values never carry into the next.
    void init() {
        m_path = m_env.path(QStringLiteral("Monitor.mdb"));
        QVERIFY(ovixtest::createMonitor(m_env.path()));
        gMonitorDB = dao::Database::open(m_path);
        gInstrumentKey = 0;
        gNewInstrument = false;
        gPort = PortSetting();
    }
    // Releasing the shared handle closes the database before the next init creates it again.
    void cleanup() {
        gMonitorDB.reset();
        gCurInstrument.reset();
    }

    // The next key is the largest stored key plus one. An empty table gives 1, and {3, 7} gives 8
    // rather than the free 1. 32766 gives 32767, the largest value an int16_t holds.
    void nextKey_data() {
        QTest::addColumn<QList<int>>("stored");
        QTest::addColumn<int>("next");
        QTest::newRow("empty") << QList<int>{} << 1;
        QTest::newRow("gaps not reused") << QList<int>{3, 7} << 8;
        QTest::newRow("last key") << QList<int>{32766} << 32767;
    }
    void nextKey() {
        QFETCH(QList<int>, stored);
        QFETCH(int, next);
        for (int k : stored)
            addInstrumentRow(k, QStringLiteral("x"));
        QCOMPARE(int(GetNextKey(QStringLiteral("Instruments"), QStringLiteral("InstrumentKey"))),
                 next);
    }

    // With 32767 stored, the next key would be 32768, which is past int16_t range. GetNextKey
    // throws vb::Error instead of returning a value.
    void nextKeyOverflows() {
        addInstrumentRow(32767, QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(
            vb::Error, GetNextKey(QStringLiteral("Instruments"), QStringLiteral("InstrumentKey")));
    }

    // "Old" already holds key 3, so the new instrument gets key 4. Channels are stored in the
    // order given (5, 9, 2), not sorted by number. An empty manufacturer or unit is stored as
    // Null.
    void newInstrumentWithThreeChannels() {
        addInstrumentRow(3, QStringLiteral("Old"));
        setCurrent(QStringLiteral("Rig A"), QString(),
                   {channel(5, QStringLiteral("Depth"), QStringLiteral("m")),
                    channel(9, QStringLiteral("WOB")), channel(2, QStringLiteral("RPM"), "rpm")});
        gChannelDefs[2].YMax = 0; // a zero stays a value, not an empty column
        gNewInstrument = true;
        ScriptedResponder noBoxes;
        SaveInstrumentConfig();
        QCOMPARE(gInstrumentKey, 4);
        QVERIFY(gNewInstrument); // left for the port save
        QCOMPARE(column(QStringLiteral("SELECT * FROM Instruments WHERE InstrumentKey = 4"),
                        QStringLiteral("Manufacturer")),
                 QStringList{"<null>"});
        const QString rows = QStringLiteral("SELECT * FROM Configration WHERE InstrumentKey = ?");
        QCOMPARE(column(rows, QStringLiteral("Channel"), {4}), QStringList({"5", "9", "2"}));
        QCOMPARE(column(rows, QStringLiteral("Data Name"), {4}),
                 QStringList({"Depth", "WOB", "RPM"}));
        QCOMPARE(column(rows, QStringLiteral("Unit"), {4}), QStringList({"m", "<null>", "rpm"}));
        QCOMPARE(column(rows, QStringLiteral("YMax"), {4}), QStringList({"100", "0", "100"}));
        QCOMPARE(column(rows, QStringLiteral("AllowedMax"), {4}),
                 QStringList({"90.5", "90.5", "90.5"}));
        // The table holds only the three new rows, all under key 4; nothing was written under any
        // other key.
        QCOMPARE(
            column(QStringLiteral("SELECT * FROM Configration"), QStringLiteral("InstrumentKey")),
            QStringList({"4", "4", "4"}));
    }

    // The first save stores five channels as a new instrument. The second saves the same key as an
    // existing one with only three. Afterwards just P1 to P3 remain, so rows 4 and 5 are removed,
    // and their descriptions survive. The name is updated, while an empty manufacturer leaves the
    // stored "Maker" in place.
    void fiveChannelsCutToThreeKeepDescriptions() {
        std::vector<ChannelDef> five;
        for (int16_t i = 1; i <= 5; ++i)
            five.push_back(channel(i, QStringLiteral("P%1").arg(i), QStringLiteral("m"),
                                   QStringLiteral("note %1").arg(i)));
        setCurrent(QStringLiteral("Rig B"), QStringLiteral("Maker"), five);
        gNewInstrument = true;
        ScriptedResponder noBoxes;
        SaveInstrumentConfig();
        // The first save set gInstrumentKey to the allocated key; the second save reuses it.
        const int key = gInstrumentKey;

        // As the main window holds it after a reload: descriptions came along.
        setCurrent(QStringLiteral("Rig B2"), QString(), {five[0], five[1], five[2]});
        // With the flag false the save updates the rows under gInstrumentKey instead of allocating
        // a new key.
        gNewInstrument = false;
        SaveInstrumentConfig();
        const QString rows = QStringLiteral("SELECT * FROM Configration WHERE InstrumentKey = ?");
        QCOMPARE(column(rows, QStringLiteral("Data Name"), {key}), QStringList({"P1", "P2", "P3"}));
        QCOMPARE(column(rows, QStringLiteral("Description"), {key}),
                 QStringList({"note 1", "note 2", "note 3"}));
        const QString inst = QStringLiteral("SELECT * FROM Instruments WHERE InstrumentKey = ?");
        QCOMPARE(column(inst, QStringLiteral("Name"), {key}), QStringList{"Rig B2"});
        QCOMPARE(column(inst, QStringLiteral("Manufacturer"), {key}), QStringList{"Maker"});
        QCOMPARE(column(inst, QStringLiteral("UsedChannel"), {key}), QStringList{"3"});
    }

    // A save that fails anywhere leaves every table as it was and says once
    // what stopped it; a new instrument that was not stored has no key.
    void failedSaveWritesNothing_data() {
        // setup picks how the save fails, and cause is the text expected after the path in the
        // message. "last key" stores 32767 so key allocation overflows. An empty setup points an
        // existing save at key 9, which has no row. A trigger aborts the insert of channel 2 after
        // channel 1 went in. Dropping Unit removes a written column. A UsedChannel of 4 against
        // three definitions runs past the end of gChannelDefs.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("newInstrument");
        QTest::addColumn<QString>("cause");
        QTest::newRow("key allocation") << "last key" << true << "Overflow";
        QTest::newRow("instrument row gone") << "" << false << "No current record.";
        QTest::newRow("second channel refused")
            << "refuse channel 2" << true << "Channel 2 refused";
        QTest::newRow("column missing")
            << "no unit column" << true << "Item not found in this collection.";
        QTest::newRow("fewer definitions than channels")
            << "one definition short" << true << "Subscript out of range";
        QTest::newRow("existing instrument, second channel refused")
            << "refuse channel 2" << false << "Channel 2 refused";
    }
    void failedSaveWritesNothing() {
        QFETCH(QString, setup);
        QFETCH(bool, newInstrument);
        QFETCH(QString, cause);
        // Another instrument, key 7 with one channel row, must come through every failure
        // unchanged.
        addInstrumentRow(7, QStringLiteral("Other"));
        db().Execute(QStringLiteral("INSERT INTO Configration (InstrumentKey, Channel, \"Data "
                                    "Name\") VALUES (7, 1, 'Kept')"));
        if (setup == QLatin1String("last key")) addInstrumentRow(32767, QStringLiteral("Last"));
        if (setup == QLatin1String("refuse channel 2"))
            db().Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Configration "
                                        "WHEN NEW.Channel = 2 BEGIN SELECT RAISE(ABORT, "
                                        "'Channel 2 refused'); END"));
        if (setup == QLatin1String("no unit column"))
            db().Execute(QStringLiteral("ALTER TABLE Configration DROP COLUMN Unit"));
        setCurrent(QStringLiteral("Rig C"), QStringLiteral("Maker"),
                   {channel(1, QStringLiteral("A"), QStringLiteral("m")),
                    channel(2, QStringLiteral("B")), channel(3, QStringLiteral("C"))});
        if (setup == QLatin1String("one definition short")) gCurInstrument->setUsedChannel(4);
        gNewInstrument = newInstrument;
        // For an existing instrument, key 7 means the save overwrites that instrument's rows. For
        // a new one, the key is replaced by allocation.
        gInstrumentKey = 7; // the instrument shown before, or the one being saved
        if (setup.isEmpty()) gInstrumentKey = 9;
        const int32_t keyBefore = gInstrumentKey;
        // A snapshot of both tables; after the failed save, both must compare equal to it row for
        // row.
        const QStringList before = ovixtest::storedRows(db(), QStringLiteral("Instruments")) +
                                   ovixtest::storedRows(db(), QStringLiteral("Configration"));
        ScriptedResponder responder;
        // Exactly one box is expected: the path and the cause, an OK button, and "Monitor" as its
        // caption.
        responder.expectMsgBox(
            QStringLiteral("Nothing was saved in the database %1: %2").arg(m_path, cause),
            dialogs::vbOK, QStringLiteral("Monitor"));
        QVERIFY(!SaveInstrumentConfig());
        responder.verifyDone();
        QCOMPARE(ovixtest::storedRows(db(), QStringLiteral("Instruments")) +
                     ovixtest::storedRows(db(), QStringLiteral("Configration")),
                 before);
        // A new instrument that failed has its key cleared to 0; an existing one keeps the key it
        // had.
        QCOMPARE(gInstrumentKey, newInstrument ? 0 : keyBefore);
        if (!newInstrument) return;
        // Nothing goes under the old key afterwards either, and no second box.
        SavePortSetting();
        QVERIFY(column(QStringLiteral("SELECT * FROM Port"), QStringLiteral("InstrumentKey"))
                    .isEmpty());
    }

    // The first save runs with the new flag and inserts the port row. The second runs without it
    // and updates that same row, so only one row exists, with the newer baud rate 9600. An empty
    // serial port is stored as a single space. DataSeperator is kept as the number 9.
    void portSetting() {
        addInstrumentRow(4, QStringLiteral("Rig"));
        gInstrumentKey = 4;
        gNewInstrument = true;
        gPort.SerialPort = QStringLiteral("2");
        gPort.BaudRate = QStringLiteral("19200");
        gPort.DataBit = QStringLiteral("7");
        gPort.Parity = QStringLiteral("E");
        gPort.DataSeperator = 9;
        gPort.StopBit = QStringLiteral("1.5");
        ScriptedResponder noBoxes;
        SavePortSetting();
        gNewInstrument = false;
        gPort.BaudRate = QStringLiteral("9600");
        gPort.SerialPort = QString(); // none chosen: a blank
        SavePortSetting();
        auto rs = db().OpenRecordset(QStringLiteral("SELECT * FROM Port"));
        QCOMPARE(rs->RecordCount(), 1);
        QCOMPARE(rs->field(QStringLiteral("InstrumentKey")).toInt(), 4);
        QCOMPARE(rs->field(QStringLiteral("SerialPort")).toString(), QStringLiteral(" "));
        QCOMPARE(rs->field(QStringLiteral("BaudRate")).toString(), QStringLiteral("9600"));
        QCOMPARE(rs->field(QStringLiteral("DataBit")).toString(), QStringLiteral("7"));
        QCOMPARE(rs->field(QStringLiteral("Parity")).toString(), QStringLiteral("E"));
        QCOMPARE(rs->field(QStringLiteral("DataSeperator")).toInt(), 9);
        QCOMPARE(rs->field(QStringLiteral("StopBit")).toString(), QStringLiteral("1.5"));
    }

    // Key 0 means no instrument, so no port row is written even with the new flag set.
    void portSettingKeyZeroDoesNothing() {
        gInstrumentKey = 0;
        gNewInstrument = true;
        ScriptedResponder noBoxes;
        SavePortSetting();
        QVERIFY(column(QStringLiteral("SELECT * FROM Port"), QStringLiteral("InstrumentKey"))
                    .isEmpty());
    }

    // A stored instrument saved before without a port gets its row now.
    void portSettingWithoutPortRow() {
        // The instrument exists and the new flag is false, but there is no port row, so the save
        // inserts one rather than updating nothing.
        addInstrumentRow(6, QStringLiteral("No port"));
        gInstrumentKey = 6;
        gNewInstrument = false;
        gPort.SerialPort = QStringLiteral("2");
        gPort.BaudRate = QStringLiteral("4800");
        ScriptedResponder noBoxes;
        QVERIFY(SavePortSetting());
        QCOMPARE(column(QStringLiteral("SELECT * FROM Port"), QStringLiteral("InstrumentKey")),
                 QStringList{"6"});
        QCOMPARE(column(QStringLiteral("SELECT * FROM Port"), QStringLiteral("BaudRate")),
                 QStringList{"4800"});
        QVERIFY(SavePortSetting()); // and keeps that one row
        QCOMPARE(column(QStringLiteral("SELECT * FROM Port"), QStringLiteral("InstrumentKey")),
                 QStringList{"6"});
    }

    // With the Port table dropped, the save returns false and shows one box whose text names the
    // missing table.
    void missingTableIsReported() {
        addInstrumentRow(6, QStringLiteral("Rig"));
        db().Execute(QStringLiteral("DROP TABLE Port"));
        gInstrumentKey = 6;
        gNewInstrument = true;
        ScriptedResponder responder;
        responder.expectMsgBox(
            QStringLiteral("Nothing was saved in the database %1: Cannot find the input table or "
                           "query 'Port'.")
                .arg(m_path));
        QVERIFY(!SavePortSetting());
        responder.verifyDone();
    }

    // An unknown name looks up as key 0, so the delete acts on key 0. The stray row with key 0
    // goes from Instruments and Port, key 1 stays, and gInstrumentKey ends at 0.
    void deleteUnknownNameTouchesKeyZeroOnly() {
        addInstrumentRow(0, QStringLiteral("Stray"));
        addInstrumentRow(1, QStringLiteral("Kept"));
        db().Execute(QStringLiteral("INSERT INTO Port (InstrumentKey) VALUES (0), (1)"));
        gInstrumentKey = 1;
        ScriptedResponder noBoxes;
        DeleteInstrument(QStringLiteral("Nobody"));
        QCOMPARE(gInstrumentKey, 0);
        QCOMPARE(column(QStringLiteral("SELECT * FROM Instruments"), QStringLiteral("Name")),
                 QStringList{"Kept"});
        QCOMPARE(column(QStringLiteral("SELECT * FROM Port"), QStringLiteral("InstrumentKey")),
                 QStringList{"1"});
    }

    // The table starts empty, so "Doomed" gets key 1 and its configuration and port rows go under
    // it. "Other" is added at key 7 afterwards. The delete clears key 1 from all three tables, and
    // gInstrumentKey still holds 1.
    void deleteRemovesAllThreeTables() {
        setCurrent(QStringLiteral("Doomed"), QString(), {channel(1, QStringLiteral("A"))});
        gNewInstrument = true;
        ScriptedResponder noBoxes;
        SaveInstrumentConfig();
        SavePortSetting();
        addInstrumentRow(7, QStringLiteral("Other"));
        DeleteInstrument(QStringLiteral("Doomed"));
        QCOMPARE(gInstrumentKey, 1);
        QCOMPARE(column(QStringLiteral("SELECT * FROM Instruments"), QStringLiteral("Name")),
                 QStringList{"Other"});
        QVERIFY(column(QStringLiteral("SELECT * FROM Configration"), QStringLiteral("Channel"))
                    .isEmpty());
        QVERIFY(column(QStringLiteral("SELECT * FROM Port"), QStringLiteral("InstrumentKey"))
                    .isEmpty());
    }

    // The Null-named row at key 9 never matches. Of the two "RIG" rows, the one inserted first
    // (key 5) is returned, not the smaller key 2. "rig" and an empty name both give 0, so the
    // lookup is case-sensitive and exact.
    void keyLookupIsExactAndTakesFirstRow() {
        db().Execute(
            QStringLiteral("INSERT INTO Instruments (InstrumentKey, Name) VALUES (9, NULL)"));
        addInstrumentRow(5, QStringLiteral("RIG"));
        addInstrumentRow(2, QStringLiteral("RIG"));
        ScriptedResponder noBoxes;
        QCOMPARE(GetInstrumentKey(QStringLiteral("RIG")), 5);
        QCOMPARE(GetInstrumentKey(QStringLiteral("rig")), 0);
        QCOMPARE(GetInstrumentKey(QString()), 0);
        // The main window's selection compares without letter case.
        QCOMPARE(column(QStringLiteral("SELECT * FROM Instruments WHERE Name = ?"),
                        QStringLiteral("InstrumentKey"), {QStringLiteral("rig")}),
                 QStringList({"5", "2"}));
    }

    // Channel rows are read up to the first value that cannot be read: the
    // rows before it whole, that row as far as it got, none after it.
    void channelRowsStopAtTheFirstBadValue_data() {
        // Only the second of three rows varies. A Null YMin still reads all three rows without
        // failure, leaving yMin empty. Text "low" in YMin stops the reading at row two: two rows,
        // failed, and no yMin on the second. A Null name keeps only the first row.
        QTest::addColumn<QVariant>("secondName");
        QTest::addColumn<QVariant>("secondYMin");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("secondHasYMin");
        QTest::newRow("all readable") << QVariant("B") << QVariant(2) << 3 << false << true;
        QTest::newRow("Null range") << QVariant("B") << QVariant() << 3 << false << false;
        QTest::newRow("text in a range") << QVariant("B") << QVariant("low") << 2 << true << false;
        QTest::newRow("no name") << QVariant() << QVariant(2) << 1 << true << false;
    }
    void channelRowsStopAtTheFirstBadValue() {
        QFETCH(QVariant, secondName);
        QFETCH(QVariant, secondYMin);
        QFETCH(int, rows);
        QFETCH(bool, failed);
        QFETCH(bool, secondHasYMin);
        addInstrumentRow(1, QStringLiteral("Rig"));
        // Each entry gives name, unit, YMax and YMin, in the order the checks below read them
        // back.
        ovixtest::addChannels(db(), 1,
                              {{QStringLiteral("A"), QStringLiteral("m"), 10, 1},
                               {secondName, QVariant(), 20, secondYMin},
                               {QStringLiteral("C"), QVariant(), 30, 3}});
        const ChannelRecords read = ReadChannelRecords(1);
        QCOMPARE(int(read.rows.size()), rows);
        QCOMPARE(read.failed, failed);
        QCOMPARE(read.rows[0].dataName, QStringLiteral("A"));
        QCOMPARE(read.rows[0].unit, std::optional<QString>(QStringLiteral("m")));
        QCOMPARE(read.rows[0].yMin, std::optional<float>(1));
        // Only the "no name" row stops after one row, so there is no second row to check.
        if (rows < 2) return;
        QCOMPARE(read.rows[1].unit, std::optional<QString>());
        QCOMPARE(read.rows[1].yMax, std::optional<float>(20));
        QCOMPARE(read.rows[1].yMin.has_value(), secondHasYMin);
    }

    // Names with quotes, percent and underscore, semicolons and SQL text. All must be stored and
    // matched as literal values.
    void hostileNamesStoredAndFound_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes") << "Rig \"7\" O'Hara";
        QTest::newRow("percent") << "100%_rig";
        QTest::newRow("semicolon") << "Rig; DELETE FROM Instruments; --";
        QTest::newRow("sql") << "' OR 1=1 --";
    }
    // "Bystander" holds key 1, so the new instrument gets key 2. The same name also serves as the
    // manufacturer, channel name and unit. The delete by that name must leave "Bystander" alone.
    void hostileNamesStoredAndFound() {
        QFETCH(QString, name);
        addInstrumentRow(1, QStringLiteral("Bystander"));
        setCurrent(name, name, {channel(1, name, name)});
        gNewInstrument = true;
        ScriptedResponder noBoxes;
        SaveInstrumentConfig();
        QCOMPARE(gInstrumentKey, 2);
        QCOMPARE(GetInstrumentKey(name), 2);
        QCOMPARE(column(QStringLiteral("SELECT * FROM Configration WHERE InstrumentKey = ?"),
                        QStringLiteral("Unit"), {2}),
                 QStringList{name});
        DeleteInstrument(name);
        QCOMPARE(column(QStringLiteral("SELECT * FROM Instruments"), QStringLiteral("Name")),
                 QStringList{"Bystander"});
    }
};

// Creates the application object and runs every private slot, each data row separately, between
// init and cleanup.
QTEST_MAIN(tst_configdb)
#include "tst_configdb.moc"
