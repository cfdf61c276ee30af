#pragma once
// One value handed to the host: name, unit, unit factor and the latest value.
// Reference-counted; an item the host still holds stays alive, unchanged,
// after the engine lets it go.

#include "automation/comobject.h"
#include "automation/comptr.h"
#include "automation/variant.h"
#include "qorRTStrDll.h"

#include <QString>
#include <QVariant>

template <> inline constexpr GUID automation::kIidOf<qorRTStrDll::_cData> = qorRTStrDll::IID__cData;

class cData final : public automation::DispatchObject<cData, qorRTStrDll::_cData> {
public:
    // A new item: empty texts, factor 0, value unset.
    static ComPtr<cData> create();

    static const automation::DispatchClass kClass;

    // _cData
    HRESULT put_value(VARIANT rhs) override;
    HRESULT get_value(VARIANT *result) override;
    HRESULT put_unit(BSTR rhs) override;
    HRESULT get_unit(BSTR *result) override;
    HRESULT put_UnitCF(float rhs) override;
    HRESULT get_UnitCF(float *result) override;
    HRESULT put_name(BSTR rhs) override;
    HRESULT get_name(BSTR *result) override;

    // For the engine.
    const QString &name() const { return mName; }
    void setName(const QString &v) { mName = v; }
    QString unit() const { return mUnit; }
    void setUnit(const QString &v) { mUnit = v; }
    float unitCF() const { return mUnitCF; }
    void setUnitCF(float v) { mUnitCF = v; }
    // Invalid = unset; otherwise a double or a QString as the engine stored it.
    QVariant value() const { return mValue.toQVariant(); }
    void setValue(const QVariant &v) { automation::fromQVariant(v, &mValue); }
    void setValue(double v) {
        if (mValue.vt != VT_R8) VariantClear(&mValue);
        mValue.vt = VT_R8;
        mValue.dblVal = v;
    }

private:
    friend ComObject;
    friend DispatchObject;
    cData();
    ~cData();
    HRESULT invoke(DISPID id, automation::DispCall &call);

    QString mName;
    QString mUnit;
    automation::Variant mValue;
    float mUnitCF = 0;
};
