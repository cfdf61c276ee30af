/*
 * Keeps a catalogue of engineering units by category and answers which unit a data item may use.
 * Initialisation fills the category name list and, for each category, an array whose element 0 is
 * empty and whose later elements hold a unit's displayed name, factor and number format. It also
 * keeps the English unit names beside each array. Lookups find a data item's category in the
 * DataItemList table, then match the category and unit by English or displayed name. Names are
 * translated with the caption language in force when initialising, and stay so until initialised
 * again.
 */
#include "mRTUnit.h"

#include "dao/dao.h"
#include "mMonitor.h"
#include "mdMultiLang.h"

#include <QHash>
#include <QStringList>
#include <span>

namespace mRTUnit {

// Filled by InitUnitTable; each array holds exactly one more element than the units Fill writes
// into it, the extra one being the empty element 0.
UnitCatalogue gUnitCatalogue;
// Displayed category names at 1..17 in CategoryNames order, set by InitUnitCategories.
std::vector<QString> gUnitCategories;
// 17 once InitUnitCategories has run, 0 before.
int16_t gUnitCategoryCount = 0;
UnitDef gSelectedUnit;

namespace {

// One unit as InitUnitTable writes it: English name, factor relative to the category's first unit
// (factor 1), and display format; e.g. 1.0 / 3 is stored as the float 0.33333334.
struct UnitRow {
    const char *name;
    double factor; // quotients are formed in double; stored as single
    const char *format;
};

using Units = std::initializer_list<UnitRow>;

// Category names in list order; the list and the record are tied by name only.
const char *const CategoryNames[] = {
    "Length/Diameter", "Velocity", "Rop",         "RPM",    "Flow Rate",   "Torque",
    "Force",           "Pressure", "Stress",      "Load",   "Mud Weight",  "Temperature",
    "DogLeg",          "Degree",   "Pump Stroke", "Volume", "Conductivity"};
// 17, the number of entries in gUnitCategories after its empty entry 0.
constexpr int CategoryCount = int(std::size(CategoryNames));

// The record's array for an English category name; empty when there is none.
std::span<UnitDef> UnitsOf(const QString &english) {
    UnitCatalogue &c = gUnitCatalogue;
    // Looked up by exact English text only, so this map's order (Pump Stroke sits elsewhere) need
    // not follow CategoryNames.
    const std::pair<const char *, std::span<UnitDef>> map[] = {
        {"Length/Diameter", c.LengthUnits},
        {"Velocity", c.VelocityUnits},
        {"Rop", c.RopUnits},
        {"RPM", c.RpmUnits},
        {"Flow Rate", c.FlowRateUnits},
        {"Pump Stroke", c.PumpStrokeUnits},
        {"Torque", c.TorqueUnits},
        {"Force", c.ForceUnits},
        {"Pressure", c.PressureUnits},
        {"Stress", c.StressUnits},
        {"Load", c.LoadUnits},
        {"Mud Weight", c.MudWeightUnits},
        {"Temperature", c.TemperatureUnits},
        {"DogLeg", c.DogLegUnits},
        {"Degree", c.DegreeUnits},
        {"Volume", c.VolumeUnits},
        {"Conductivity", c.ConductivityUnits}};
    for (const auto &[name, units] : map)
        if (english == QLatin1String(name)) return units;
    return {};
}

// English unit names of each category's array, by the array's first element:
// a unit stored in English is found under any language.
QHash<const UnitDef *, QStringList> &EnglishUnitNames() {
    // Created on first use; the keys are start addresses of arrays inside the global
    // gUnitCatalogue, so they stay valid for the program's life.
    static QHash<const UnitDef *, QStringList> names;
    return names;
}

void Fill(std::span<UnitDef> target, Units rows) {
    // Element 0 is reset to an empty unit with factor 0, so index 0 stands for no unit; calling
    // again overwrites rather than appends.
    target[0] = UnitDef();
    QStringList &english = EnglishUnitNames()[target.data()];
    // The list starts with an empty name so its indexes line up with the array's: english[i] names
    // target[i].
    english = QStringList{QString()};
    size_t i = 1;
    for (const UnitRow &r : rows) {
        english.append(QString::fromUtf8(r.name));
        // Displayed name in the current caption language; with gLangID 0 GetCaption returns the
        // English name unchanged.
        target[i].Unit = mdMultiLang::GetCaption(QString::fromUtf8(r.name));
        target[i].UnitCF = float(r.factor);
        target[i].UnitFmt = QString::fromLatin1(r.format);
        ++i;
    }
}

// The whole array (element 0 included) of the first category whose English
// name or displayed name in the language in force now is exactly the given
// text: the seeded catalogue stores categories in English, the data-item
// editor in the language it ran under. Empty when no category matches.
std::span<UnitDef> MatchCategory(const QString &category) {
    // Compares exactly, letter case included, first with the English name, then with its caption;
    // under language 0 both are the same text, so "Rop" matches and "ROP" does not.
    for (const char *english : CategoryNames) {
        const QString name = QString::fromLatin1(english);
        if (category == name || category == mdMultiLang::GetCaption(name)) return UnitsOf(name);
    }
    return {};
}

} // namespace

void InitUnits() {
    InitUnitCategories();
    InitUnitTable();
}

void InitUnitCategories() {
    gUnitCategoryCount = int16_t(CategoryCount);
    // Entry 0 stays empty, so a category's entry here is its 1-based position in CategoryNames:
    // "Velocity" is entry 2.
    gUnitCategories.assign(size_t(CategoryCount) + 1, QString());
    for (int i = 0; i < CategoryCount; ++i)
        gUnitCategories[size_t(i) + 1] =
            mdMultiLang::GetCaption(QString::fromLatin1(CategoryNames[i]));
}

void InitUnitTable() {
    UnitCatalogue &c = gUnitCatalogue;
    // Each factor converts from the category's first unit: 10 ft times 0.3048 gives 3.048 m, and
    // 10 ft times 12 gives 120 in.
    Fill(c.LengthUnits, Units{{"ft", 1, "0.00"},
                              {"m", 0.3048, "0.00"},
                              {"mi", 1.0 / 5280, "0.000000"},
                              {"yd", 1.0 / 3, "0.00"},
                              {"in", 12, "0.0"},
                              {"km", 0.3048 / 1000, "0.00000"},
                              {"dm", 3.048, "0.0"},
                              {"cm", 30.48, "0.0"},
                              {"mm", 304.8, "0.0"}});
    Fill(c.VelocityUnits, Units{{"ft/min", 1, "0.00"},
                                {"m/min", 0.3048, "0.000"},
                                {"ft/s", 1.0 / 60, "0.0000"},
                                {"ft/h", 60, "0.0"},
                                {"m/s", 0.3048 / 60, "0.00000"},
                                {"m/h", 18.288, "0.0"}});
    Fill(c.RopUnits, Units{{"ft/h", 1, "0.0"},
                           {"m/h", 0.3048, "0.00"},
                           {"ft/s", (1.0 / 60) / 60, "0.00000"},
                           {"ft/min", 1.0 / 60, "0.000"},
                           {"m/s", (0.3048 / 60) / 60, "0.000000"},
                           {"m/min", 0.3048 / 60, "0.0000"}});
    Fill(c.RpmUnits, Units{{"rpm", 1, "0"}, {"rad/sec", 0.1047, "0.0"}});
    Fill(c.FlowRateUnits, Units{{"gpm", 1, "0.00"},
                                {"L/min", 3.7854, "0.00"},
                                {"gal/h", 60, "0.0"},
                                {"bbl/min", 1.0 / 42, "0.0000"},
                                {"bbl/hr", 60.0 / 42, "0.00"},
                                {"ft3/min", 1.0 / 5.165, "0.000"},
                                {"m3/h", 0.227124, "0.000"},
                                {"m3/min", 0.0037854, "0.0000"},
                                {"L/h", 227.124, "0"}});
    Fill(c.PumpStrokeUnits, Units{{"stk/min", 1, "0.0"}, {"stk/h", 60, "0"}});
    Fill(c.TorqueUnits, Units{{"ft-lb", 1, "0"},
                              {"N-m", 1.35582, "0"},
                              {"kN-m", 0.00135582, "0.000"},
                              {"kg-m", 0.13826, "0.0"}});
    Fill(c.ForceUnits, Units{{"lbf", 1, "0"},
                             {"N", 4.44822, "0"},
                             {"ton", 1.0 / 2000, "0.0000"},
                             {"kN", 0.00444822, "0.000"},
                             {"kg", 0.454, "0.0"},
                             {"T", 0.000454, "0.0000"},
                             {"daN", 0.444822, "0.0"}});
    Fill(c.PressureUnits, Units{{"psi", 1, "0.0"},
                                {"kPa", 6.895, "0.0"},
                                {"Pa", 6895, "0"},
                                {"kg/cm2", 0.07031, "0.000"},
                                {"ATM", 0.06804, "0.000"},
                                {"Bar", 0.06895, "0.000"},
                                {"MPa", 0.006895, "0.0000"}});
    Fill(c.StressUnits, Units{{"psi", 1, "0"},
                              {"kPa", 6.895, "0"},
                              {"Pa", 6895, "0"},
                              {"kg/cm2", 0.07031, "0.00"},
                              {"MPa", 0.006895, "0.000"}});
    Fill(c.LoadUnits, Units{{"lb", 1, "0.00"},
                            {"kg", 0.454, "0.00"},
                            {"klb", 1, "0.00"},
                            {"tn", 1.0 / 2000, "0.000000"}});
    Fill(c.MudWeightUnits, Units{{"ppg", 1, "0.00"},
                                 {"kg/m3", 119.82, "0.0"},
                                 {"psi/100ft", 5.197, "0.00"},
                                 {"lb/ft3", 7.481, "0.00"},
                                 {"S.G.", 0.11982, "0.000"},
                                 {"kPa/m", 1.1756, "0.00"},
                                 {"kg/L", 0.11982, "0.000"},
                                 {"g/cm3", 0.11982, "0.000"}});
    Fill(c.TemperatureUnits, Units{{"F", 1, "0.00"}, {"C", 5.0 / 9, "0.00"}});
    Fill(c.DogLegUnits, Units{{"deg/100ft", 1, "0.00"}, {"deg/30m", 0.9843, "0.00"}});
    Fill(c.DegreeUnits, Units{{"deg", 1, "0.00"}, {"rad", 0.01745, "0.0000"}});
    Fill(c.VolumeUnits, Units{{"bbl", 1, "0.00"},
                              {"m3", 0.159, "0.000"},
                              {"gal", 41.997, "0.0"},
                              {"ft3", 5.615, "0.00"},
                              {"in3", 9702, "0"},
                              {"L", 159, "0.0"},
                              {"mL", 159000, "0"},
                              {"cm3", 159000, "0"}});
    Fill(c.ConductivityUnits, Units{{"darcy-in", 1, "0.00"}, {"mu.m2-m", 22.7838, "0.00"}});
}

// Displayed names of the category's units after element 0, each followed by a tab: "Temperature"
// under language 0 gives "F\tC\t". A category that matches nothing gives an empty string.
QString GetUnitList(const QString &category) {
    QString list;
    const std::span<UnitDef> units = MatchCategory(category);
    // The empty check comes first because subspan(1) on an empty span would be out of its bounds.
    for (const UnitDef &u : units.empty() ? units : units.subspan(1)) {
        list += u.Unit;
        list += QLatin1Char('\t');
    }
    return list;
}

QString GetDataItemCategory(const QString &dataName) {
    // Date and time names get no category, and the table is not opened for them.
    if (mMonitor::IsDateTimeName(dataName)) return QString();
    auto rs = mMonitor::MonitorDB().OpenRecordset(QStringLiteral("DataItemList"));
    // Scans rows in stored order; the first whose Data Name equals the text exactly, letter case
    // included, decides.
    for (; !rs->isEOF(); rs->MoveNext()) {
        const QVariant name = rs->field(QStringLiteral("Data Name"));
        if (name.isValid() && name.toString() == dataName) {
            const QVariant category = rs->field(QStringLiteral("Unit Category"));
            // An invalid category value gives an empty string, as does a name found in no row.
            return category.isValid() ? category.toString() : QString();
        }
    }
    return QString();
}

void GetUnitDef(const QString &dataName, int16_t unitIndex, UnitDef &result) {
    QString category;
    // A std::exception from the lookup returns with result unchanged; any other exception leaves
    // this function.
    try {
        category = GetDataItemCategory(dataName);
    } catch (const std::exception &) {
        return;
    }
    if (category.isEmpty()) return;
    const std::span<UnitDef> units = MatchCategory(category);
    // Index 0 is in range and copies the empty element. Index 2 of Length/Diameter gives m with
    // factor 0.3048 and format 0.00, while index 10 or a negative index leaves result unchanged.
    if (unitIndex >= 0 && size_t(unitIndex) < units.size()) result = units[size_t(unitIndex)];
}

bool FindUnitDef(const QString &dataName, const QString &unit, UnitDef &result) {
    // Returns before the database is read.
    if (unit.isEmpty()) return false;
    QString category;
    try {
        category = GetDataItemCategory(dataName);
    } catch (const std::exception &) {
        return false;
    }
    const std::span<UnitDef> units = MatchCategory(category);
    // Also false when the category text is empty or names no known category.
    if (units.empty()) return false;
    // value() gives an empty list for an array Fill never saw, so only displayed names can match
    // then.
    const QStringList english = EnglishUnitNames().value(units.data());
    // Element 0 is skipped; english[i] names the same unit as units[i], so a unit stored in
    // English matches under any caption language.
    for (size_t i = 1; i < units.size(); ++i) {
        const bool named = units[i].Unit == unit ||
                           (qsizetype(i) < english.size() && english.at(qsizetype(i)) == unit);
        if (!named) continue;
        result = units[i];
        // The stored name stays as it was entered.
        result.Unit = unit;
        return true;
    }
    return false;
}

} // namespace mRTUnit
