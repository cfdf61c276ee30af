#pragma once
// Qt-side helpers over the automation types: text <-> BSTR, QVariant <->
// VARIANT, GUID text, and owning wrappers.

#include "oleauto.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

namespace automation {

QString fromBSTR(BSTR b);
QString fromOleStr(LPCOLESTR s);
// A new BSTR with the text (the caller frees it).
BSTR allocBSTR(const QString &s);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString guidToString(REFGUID g);
// Accepts the text with or without braces, any letter case.
std::optional<GUID> guidFromString(const QString &s);

// VT_EMPTY gives an invalid QVariant, texts QString, numbers their C++ type,
// Boolean bool, date QDateTime; by-reference values are read through.
// Objects and arrays give an invalid QVariant.
QVariant toQVariant(const VARIANT &v);
// Clears dest first. Invalid -> VT_EMPTY, double -> VT_R8, float -> VT_R4,
// QString -> VT_BSTR, bool -> VT_BOOL, 16/32/64-bit integers -> VT_I2/VT_I4/VT_I8,
// QDateTime -> VT_DATE; anything else is its text form.
void fromQVariant(const QVariant &value, VARIANT *dest);

// Owns one BSTR.
class BStr {
public:
    BStr() = default;
    explicit BStr(const QString &s) : m_b(allocBSTR(s)) {}
    BStr(const BStr &) = delete;
    BStr &operator=(const BStr &) = delete;
    BStr(BStr &&o) noexcept : m_b(std::exchange(o.m_b, nullptr)) {}
    BStr &operator=(BStr &&o) noexcept {
        std::swap(m_b, o.m_b);
        return *this;
    }
    ~BStr() { SysFreeString(m_b); }
    BSTR get() const { return m_b; }
    // For out-parameters: frees the current text first.
    BSTR *out() {
        SysFreeString(std::exchange(m_b, nullptr));
        return &m_b;
    }
    BSTR detach() { return std::exchange(m_b, nullptr); }
    QString toString() const { return fromBSTR(m_b); }

private:
    BSTR m_b = nullptr;
};

// A VARIANT that clears itself.
struct Variant : VARIANT {
    Variant() { VariantInit(this); }
    explicit Variant(const QVariant &v) {
        VariantInit(this);
        fromQVariant(v, this);
    }
    Variant(const Variant &o) {
        VariantInit(this);
        VariantCopy(this, &o);
    }
    Variant &operator=(const Variant &o) {
        VariantCopy(this, &o);
        return *this;
    }
    ~Variant() { VariantClear(this); }
    QVariant toQVariant() const { return automation::toQVariant(*this); }
};

// Takes the calling thread's error information and returns its description;
// empty when there is none.
QString TakeErrorDescription();

} // namespace automation
