// The engineering units catalogue and the unit lookup of a data item.
#include "dao/dao.h"
#include "mMonitor.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"

#include "monitordb.h"
#include "tempenv.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace mRTUnit;

// Registers UnitDef with Qt's meta-type system so it can be a QTest data column
// (addColumn<UnitDef>) and be read back with QFETCH in unitDef and unitByStoredName.
Q_DECLARE_METATYPE(UnitDef)

class tst_units : public QObject {
    Q_OBJECT

private:
    // Gives each test its paths and environment: the Monitor.mdb that init rebuilds, and the c/Qor
    // folder the caption loader reads through OVIX_DRIVE_C and the profile.
    TempEnv m_env;

    // Adds one DataItemList row to the open gMonitorDB, so init must have run first; a null
    // QVariant stores a NULL category, as for Gas.
    void addItem(const QString &name, const QVariant &category) {
        mMonitor::gMonitorDB->Execute(
            QStringLiteral(
                "INSERT INTO DataItemList (\"Data Name\", \"Unit Category\") VALUES (?, ?)"),
            {name, category});
    }

    // A UnitDef that no catalogue entry matches; rows expect it when a lookup must leave its
    // output untouched, and each call starts from it so that case can be seen.
    static UnitDef marker() {
        return UnitDef{QStringLiteral("untouched"), 7.0f, QStringLiteral("#")};
    }

    // A caption database with Chinese texts, loaded as the host's object does.
    void loadChinese() {
        const QString folder = m_env.path(QStringLiteral("c/Qor"));
        QVERIFY(QDir().mkpath(folder));
        m_env.setEnv("OVIX_DRIVE_C", m_env.path(QStringLiteral("c")));
        m_env.writeProfile(QStringLiteral("c:\\Qor\\"));
        const QString path = folder + QStringLiteral("/qorDllStr.mdb");
        // Removes any database left by an earlier test, so create starts from an empty file.
        QFile::remove(path);
        auto db = dao::Database::create(path);
        db->Execute(QStringLiteral("CREATE TABLE qorOvix (ID INTEGER, English TEXT, Chinese TEXT, "
                                   "Russian TEXT, Spanish TEXT)"));
        // Only these three English texts get Chinese; any other caption, Velocity for one, stays
        // English after loading.
        const QList<QPair<QString, QString>> rows = {
            {QStringLiteral("Length/Diameter"), QString::fromUtf8("长度/直径")},
            {QStringLiteral("m"), QString::fromUtf8("米")},
            {QStringLiteral("Pressure"), QString::fromUtf8("压力")}};
        int id = 0;
        for (const auto &[en, zh] : rows)
            db->Execute(QStringLiteral("INSERT INTO qorOvix VALUES (?, ?, ?, NULL, NULL)"),
                        {++id, en, zh});
        // Language 1 reads the Chinese column; it must be set before LoadCaptions, which fills
        // gCaptionTable from that column.
        mdMultiLang::gLangID = 1;
        mdMultiLang::LoadCaptions();
    }

private slots:
    // Clears the language and caption table before InitUnits, so the category names and unit names
    // start in English.
    void init() {
        mdMultiLang::gLangID = 0;
        mdMultiLang::gCaptionTable = mdMultiLang::CaptionTable();
        InitUnits();
        const QString path = m_env.path(QStringLiteral("Monitor.mdb"));
        // Monitor.mdb is deleted and made again, so rows from an earlier test never add to these.
        QFile::remove(path);
        dao::Database::create(path)->Execute(
            QStringLiteral("CREATE TABLE DataItemList (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "\"Data Name\" TEXT, \"Unit Category\" TEXT, Description TEXT)"));
        mMonitor::gMonitorDB = dao::Database::open(path);
        addItem(QStringLiteral("Depth"), QStringLiteral("Length/Diameter"));
        addItem(QStringLiteral("ROP"), QStringLiteral("Rop"));
        addItem(QStringLiteral("Inclination"), QStringLiteral("Degree"));
        addItem(QStringLiteral("Gas"), QVariant());
        // The Time item has a real category, yet unitDef and unitByStoredName expect it to give
        // nothing in any letter case.
        addItem(QStringLiteral("Time"), QStringLiteral("Length/Diameter"));
        // Twice is stored twice with different categories; the lookups use the first row,
        // Pressure, so unitDef index 3 gives Pa (psi, kPa, Pa) and not a Load unit.
        addItem(QStringLiteral("Twice"), QStringLiteral("Pressure"));
        addItem(QStringLiteral("Twice"), QStringLiteral("Load"));
    }
    // Closes the database and restores English captions, so the next test's init and InitUnits see
    // no Chinese or other language left behind.
    void cleanup() {
        mMonitor::gMonitorDB.reset();
        mdMultiLang::gLangID = 0;
        mdMultiLang::gCaptionTable = mdMultiLang::CaptionTable();
    }

    // Seventeen categories fill positions 1 to 17; position 0 is an empty string, so the list
    // holds eighteen and the loop below reads index i + 1.
    void categoriesInListOrder() {
        QCOMPARE(gUnitCategoryCount, 17);
        QCOMPARE(int(gUnitCategories.size()), 18);
        QCOMPARE(gUnitCategories[0], QString());
        const QStringList expected = {
            "Length/Diameter", "Velocity", "Rop",         "RPM",    "Flow Rate",   "Torque",
            "Force",           "Pressure", "Stress",      "Load",   "Mud Weight",  "Temperature",
            "DogLeg",          "Degree",   "Pump Stroke", "Volume", "Conductivity"};
        for (int i = 0; i < 17; ++i)
            QCOMPARE(gUnitCategories[size_t(i) + 1], expected.at(i));
    }

    // Each list is the category's units in catalogue order, each followed by a tab, the last one
    // too; the category must match exactly, so other letter case, a trailing blank, an empty name
    // or an unknown name each give an empty string.
    void unitList_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("list");
        QTest::newRow("length") << "Length/Diameter"
                                << "ft\tm\tmi\tyd\tin\tkm\tdm\tcm\tmm\t";
        QTest::newRow("velocity") << "Velocity"
                                  << "ft/min\tm/min\tft/s\tft/h\tm/s\tm/h\t";
        QTest::newRow("rop") << "Rop"
                             << "ft/h\tm/h\tft/s\tft/min\tm/s\tm/min\t";
        QTest::newRow("rpm") << "RPM"
                             << "rpm\trad/sec\t";
        QTest::newRow("flow") << "Flow Rate"
                              << "gpm\tL/min\tgal/h\tbbl/min\tbbl/hr\tft3/min\tm3/h\tm3/min\tL/h\t";
        QTest::newRow("torque") << "Torque"
                                << "ft-lb\tN-m\tkN-m\tkg-m\t";
        QTest::newRow("force") << "Force"
                               << "lbf\tN\tton\tkN\tkg\tT\tdaN\t";
        QTest::newRow("pressure") << "Pressure"
                                  << "psi\tkPa\tPa\tkg/cm2\tATM\tBar\tMPa\t";
        QTest::newRow("stress") << "Stress"
                                << "psi\tkPa\tPa\tkg/cm2\tMPa\t";
        QTest::newRow("load") << "Load"
                              << "lb\tkg\tklb\ttn\t";
        QTest::newRow("mud weight") << "Mud Weight"
                                    << "ppg\tkg/m3\tpsi/100ft\tlb/ft3\tS.G.\tkPa/m\tkg/L\tg/cm3\t";
        QTest::newRow("temperature") << "Temperature"
                                     << "F\tC\t";
        QTest::newRow("dogleg") << "DogLeg"
                                << "deg/100ft\tdeg/30m\t";
        QTest::newRow("degree") << "Degree"
                                << "deg\trad\t";
        QTest::newRow("pump stroke") << "Pump Stroke"
                                     << "stk/min\tstk/h\t";
        QTest::newRow("volume") << "Volume"
                                << "bbl\tm3\tgal\tft3\tin3\tL\tmL\tcm3\t";
        QTest::newRow("conductivity") << "Conductivity"
                                      << "darcy-in\tmu.m2-m\t";
        QTest::newRow("other case") << "length/diameter"
                                    << "";
        QTest::newRow("trailing blank") << "Rop "
                                        << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("unknown") << "Viscosity"
                                 << "";
    }
    void unitList() {
        QFETCH(QString, category);
        QFETCH(QString, list);
        QCOMPARE(GetUnitList(category), list);
    }

    // Unit indices count from 1 in list order, so Depth 2 is m at 0.3048 and 9 is mm at 304.8;
    // index 0 returns the catalogue's empty element with factor 0.
    void unitDef_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("index");
        QTest::addColumn<UnitDef>("expected");
        QTest::newRow("first unit") << "Depth" << 1 << UnitDef{"ft", 1.0f, "0.00"};
        QTest::newRow("m") << "Depth" << 2 << UnitDef{"m", 0.3048f, "0.00"};
        // Factors are per foot: a mile is 5280 ft, so 1/5280; a kilometre is 0.3048/1000.
        QTest::newRow("mi quotient")
            << "Depth" << 3 << UnitDef{"mi", float(1.0 / 5280), "0.000000"};
        QTest::newRow("km quotient")
            << "Depth" << 6 << UnitDef{"km", float(0.3048 / 1000), "0.00000"};
        QTest::newRow("last length") << "Depth" << 9 << UnitDef{"mm", 304.8f, "0.0"};
        QTest::newRow("rop m/h") << "ROP" << 2 << UnitDef{"m/h", 0.3048f, "0.00"};
        QTest::newRow("rop ft/s") << "ROP" << 3
                                  << UnitDef{"ft/s", float((1.0 / 60) / 60), "0.00000"};
        QTest::newRow("rop m/s") << "ROP" << 5
                                 << UnitDef{"m/s", float((0.3048 / 60) / 60), "0.000000"};
        QTest::newRow("rad") << "Inclination" << 2 << UnitDef{"rad", 0.01745f, "0.0000"};
        QTest::newRow("index 0") << "Depth" << 0 << UnitDef{"", 0.0f, ""};
        // An index past the list or below 1 leaves the result as it was.
        QTest::newRow("index 10") << "Depth" << 10 << marker();
        QTest::newRow("index -1") << "Depth" << -1 << marker();
        // No category (Gas), an unknown name, another letter case and a Time item each leave the
        // result as it was.
        QTest::newRow("null category") << "Gas" << 1 << marker();
        QTest::newRow("unknown item") << "Nothing" << 1 << marker();
        QTest::newRow("other case item") << "depth" << 1 << marker();
        QTest::newRow("time item") << "Time" << 1 << marker();
        QTest::newRow("TIME") << "TIME" << 1 << marker();
        QTest::newRow("tIMe") << "tIMe" << 1 << marker();
        QTest::newRow("first of two rows") << "Twice" << 3 << UnitDef{"Pa", 6895.0f, "0"};
    }
    void unitDef() {
        QFETCH(QString, item);
        QFETCH(int, index);
        QFETCH(UnitDef, expected);
        UnitDef result = marker();
        GetUnitDef(item, int16_t(index), result);
        QCOMPARE(result.Unit, expected.Unit);
        QCOMPARE(result.UnitCF, expected.UnitCF); // exact: the single nearest the factor
        QCOMPARE(result.UnitFmt, expected.UnitFmt);
    }

    // A channel's stored unit, looked up in its parameter's category.
    void unitByStoredName_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<UnitDef>("expected");
        QTest::newRow("m") << "Depth"
                           << "m" << UnitDef{"m", 0.3048f, "0.00"};
        QTest::newRow("first unit") << "Depth"
                                    << "ft" << UnitDef{"ft", 1.0f, "0.00"};
        // The same name means another factor in another category.
        QTest::newRow("ft/h in Rop") << "ROP"
                                     << "ft/h" << UnitDef{"ft/h", 1.0f, "0.0"};
        // Unit names match only in the same letter case.
        QTest::newRow("other letter case") << "Depth"
                                           << "M" << marker();
        QTest::newRow("unit not in the category") << "Depth"
                                                  << "psi" << marker();
        QTest::newRow("unknown unit") << "Depth"
                                      << "furlong" << marker();
        QTest::newRow("no unit") << "Depth"
                                 << "" << marker();
        QTest::newRow("item without category") << "Gas"
                                               << "m" << marker();
        QTest::newRow("item not in the catalogue") << "Nothing"
                                                   << "m" << marker();
        QTest::newRow("time item") << "Time"
                                   << "ft" << marker();
    }
    // FindUnitDef must return true exactly when a unit was found; the expected flag comes from
    // whether the row expects something other than the marker.
    void unitByStoredName() {
        QFETCH(QString, item);
        QFETCH(QString, unit);
        QFETCH(UnitDef, expected);
        UnitDef result = marker();
        QCOMPARE(FindUnitDef(item, unit, result), expected.Unit != marker().Unit);
        QCOMPARE(result.Unit, expected.Unit);
        QCOMPARE(result.UnitCF, expected.UnitCF);
        QCOMPARE(result.UnitFmt, expected.UnitFmt);
    }

    // The seeded catalogue stores categories in English; the data-item
    // editor stores the displayed name of the language it ran under.
    void categoriesMatchInEveryLanguage_data() { ovixtest::addLanguageRows(); }
    // Installs the shipped captions for the row's language and rebuilds the units, so
    // gUnitCategories now holds that language's displayed names.
    void categoriesMatchInEveryLanguage() {
        QFETCH(int, lang);
        const QString folder = m_env.path(QStringLiteral("c/Qor"));
        QVERIFY(QDir().mkpath(folder));
        m_env.setEnv("OVIX_DRIVE_C", m_env.path(QStringLiteral("c")));
        m_env.writeProfile(QStringLiteral("c:\\Qor\\"));
        QVERIFY(ovixtest::copyShippedCaptions(folder));
        mdMultiLang::gLangID = lang;
        mdMultiLang::LoadCaptions();
        InitUnits();
        const QStringList english = {
            "Length/Diameter", "Velocity", "Rop",         "RPM",    "Flow Rate",   "Torque",
            "Force",           "Pressure", "Stress",      "Load",   "Mud Weight",  "Temperature",
            "DogLeg",          "Degree",   "Pump Stroke", "Volume", "Conductivity"};
        for (int k = 0; k < english.size(); ++k) {
            const QString shown = gUnitCategories[size_t(k) + 1];
            QVERIFY2(!GetUnitList(english.at(k)).isEmpty(), qPrintable(english.at(k)));
            // An English category name and its displayed name must give the same list, since
            // seeded items store English and the editor stores displayed names.
            QCOMPARE(GetUnitList(english.at(k)), GetUnitList(shown));
        }
        // For every language but English the first category is shown translated, so the comparison
        // above really tests two different names.
        if (lang != 0) QVERIFY(gUnitCategories[1] != QStringLiteral("Length/Diameter"));
        // A category stored under another language than the one in force
        // still matches nothing.
        const QString otherLanguage =
            lang == 1 ? QStringLiteral("Давление") : QString::fromUtf8("压力");
        QCOMPARE(GetUnitList(otherLanguage), QString());
        // GetUnitDef of a seeded item (category in English).
        UnitDef result = marker();
        GetUnitDef(QStringLiteral("Depth"), 2, result);
        // Depth's English category still resolves, and the unit name is the catalogue's own,
        // translated in that language if a caption exists.
        QCOMPARE(result.UnitCF, 0.3048f);
        QCOMPARE(result.Unit, gUnitCatalogue.LengthUnits[2].Unit);
    }

    void catalogueRecordFields() {
        // The record keeps its own field order: pump strokes sixth, element 0 empty.
        QCOMPARE(gUnitCatalogue.PumpStrokeUnits[2].Unit, QStringLiteral("stk/h"));
        QCOMPARE(gUnitCatalogue.PumpStrokeUnits[2].UnitCF, 60.0f);
        // Indices count from 1 as in the unit lists, so FlowRateUnits[5] is bbl/hr; the factors
        // are compared exactly as single floats.
        QCOMPARE(gUnitCatalogue.FlowRateUnits[5].UnitCF, float(60.0 / 42));
        QCOMPARE(gUnitCatalogue.FlowRateUnits[6].UnitCF, float(1.0 / 5.165));
        QCOMPARE(gUnitCatalogue.TemperatureUnits[2].UnitCF, float(5.0 / 9));
        QCOMPARE(gUnitCatalogue.LoadUnits[3].UnitCF, 1.0f); // klb as the table states
        QCOMPARE(gUnitCatalogue.VolumeUnits[0].Unit, QString());
        QCOMPARE(gUnitCatalogue.VolumeUnits[0].UnitCF, 0.0f);
    }

    void categoryLookup() {
        // With two rows for Twice the category of the first inserted row wins.
        QCOMPARE(GetDataItemCategory(QStringLiteral("Twice")), QStringLiteral("Pressure"));
        QCOMPARE(GetDataItemCategory(QStringLiteral("Gas")), QString());
        QCOMPARE(GetDataItemCategory(QStringLiteral("date")), QString());
        mMonitor::gMonitorDB.reset();
        // Second is answered with an empty category even with no database open, so it is settled
        // before any read.
        QCOMPARE(GetDataItemCategory(QStringLiteral("Second")), QString()); // no database read
        // Depth needs a read; with no database it throws vb::Error, while GetUnitDef below catches
        // the failure and leaves its result untouched.
        QVERIFY_THROWS_EXCEPTION(vb::Error, GetDataItemCategory(QStringLiteral("Depth")));
        UnitDef result = marker();
        GetUnitDef(QStringLiteral("Depth"), 1, result); // never fails
        QCOMPARE(result.Unit, marker().Unit);
    }

    void missingTableIsAFailure() {
        // A missing table fails the same way as a missing database: the category lookup throws and
        // GetUnitDef does not.
        mMonitor::gMonitorDB->Execute(QStringLiteral("DROP TABLE DataItemList"));
        QVERIFY_THROWS_EXCEPTION(vb::Error, GetDataItemCategory(QStringLiteral("Depth")));
        UnitDef result = marker();
        GetUnitDef(QStringLiteral("Depth"), 1, result);
        QCOMPARE(result.Unit, marker().Unit);
    }

    void chineseInForce() {
        loadChinese();
        InitUnits();
        const QString length = QString::fromUtf8("长度/直径");
        QCOMPARE(gUnitCategories[1], length);
        // Categories with no caption keep their English names after InitUnits.
        QCOMPARE(gUnitCategories[2], QStringLiteral("Velocity")); // no translation: English
        QCOMPARE(gUnitCatalogue.LengthUnits[2].Unit, QString::fromUtf8("米"));
        // Stores a category under its Chinese name, as an item edited under Chinese would have it.
        addItem(QStringLiteral("Hole"), length);
        UnitDef result = marker();

        // The list starts with ft, so entry 1 is the metre, here shown under its Chinese caption.
        QCOMPARE(GetUnitList(length).split(QLatin1Char('\t')).value(1), QString::fromUtf8("米"));
        // The seeded catalogue stores categories in English: they match too.
        QCOMPARE(GetUnitList(QStringLiteral("Length/Diameter")), GetUnitList(length));
        result = marker();
        GetUnitDef(QStringLiteral("Depth"), 2, result);
        QCOMPARE(result.Unit, QString::fromUtf8("米"));
        QCOMPARE(result.UnitCF, 0.3048f);
        // A unit stored in English is found by its English name.
        QVERIFY(FindUnitDef(QStringLiteral("Depth"), QStringLiteral("m"), result));
        QCOMPARE(result.Unit, QStringLiteral("m"));
        QCOMPARE(result.UnitCF, 0.3048f);
        // Velocity's six units each end with a tab, so six tabs whatever the language.
        QCOMPARE(GetUnitList(QStringLiteral("Velocity")).count(QLatin1Char('\t')), 6);
        GetUnitDef(QStringLiteral("Hole"), 2, result);
        QCOMPARE(result.Unit, QString::fromUtf8("米"));
        QCOMPARE(result.UnitCF, 0.3048f);

        // Back to English: the stored Chinese name matches no category.
        mdMultiLang::gLangID = 0;
        QCOMPARE(GetUnitList(length), QString());
        result = marker();
        GetUnitDef(QStringLiteral("Hole"), 2, result);
        QCOMPARE(result.Unit, marker().Unit);
    }
};

// The unit lookups need no windows, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(tst_units)
#include "tst_units.moc"
