#pragma once
// Engineering units catalogue.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

struct UnitDef {
    QString Unit;
    float UnitCF = 0;
    QString UnitFmt;
};

struct UnitCatalogue {
    std::array<UnitDef, 10> LengthUnits;
    std::array<UnitDef, 7> VelocityUnits;
    std::array<UnitDef, 7> RopUnits;
    std::array<UnitDef, 3> RpmUnits;
    std::array<UnitDef, 10> FlowRateUnits;
    std::array<UnitDef, 3> PumpStrokeUnits;
    std::array<UnitDef, 5> TorqueUnits;
    std::array<UnitDef, 8> ForceUnits;
    std::array<UnitDef, 8> PressureUnits;
    std::array<UnitDef, 6> StressUnits;
    std::array<UnitDef, 5> LoadUnits;
    std::array<UnitDef, 9> MudWeightUnits;
    std::array<UnitDef, 3> TemperatureUnits;
    std::array<UnitDef, 3> DogLegUnits;
    std::array<UnitDef, 3> DegreeUnits;
    std::array<UnitDef, 9> VolumeUnits;
    std::array<UnitDef, 3> ConductivityUnits;
};

namespace mRTUnit {

extern UnitCatalogue gUnitCatalogue;
extern std::vector<QString> gUnitCategories; // 0..17, entry 0 empty
extern int16_t gUnitCategoryCount;
extern UnitDef gSelectedUnit;

void InitUnits();
void InitUnitCategories();
void InitUnitTable();
QString GetUnitList(const QString &category);
// Throws vb::Error when the configuration database is not open or lacks the table.
QString GetDataItemCategory(const QString &dataName);
void GetUnitDef(const QString &dataName, int16_t unitIndex, UnitDef &result);
// The unit of the data item's category whose displayed or English name is
// `unit`: its factor and format, with `unit` as its name. False (result
// unchanged) when the item has no category or the category no such unit.
bool FindUnitDef(const QString &dataName, const QString &unit, UnitDef &result);

} // namespace mRTUnit
