/*
 * Converts between Qt values and the automation types: BSTR and OLE text to and from QString,
 * GUIDs to and from their braced text, and VARIANT to and from QVariant, with dates counted as
 * days from midnight 1899-12-30. Reading a VARIANT goes through an owning copy, so by-reference
 * values are read through and the copy is cleared on return. Writing one clears the destination
 * before filling it.
 */
#include "variant.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

namespace automation {

// Reads the stored length rather than stopping at the first null, so embedded null characters
// survive; a null BSTR gives an empty string.
QString fromBSTR(BSTR b) {
    if (!b) return {};
    return QString::fromUtf16(b, SysStringLen(b));
}

QString fromOleStr(LPCOLESTR s) {
    if (!s) return {};
    return QString::fromUtf16(s);
}

// The length is counted in UTF-16 units, the same units a BSTR counts.
BSTR allocBSTR(const QString &s) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR *>(s.utf16()), UINT(s.size()));
}

QString guidToString(REFGUID g) {
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                             g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                             g.Data4[5], g.Data4[6], g.Data4[7]);
}

std::optional<GUID> guidFromString(const QString &text) {
    static const QRegularExpression re(
        QStringLiteral("^\\{?([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-"
                       "([0-9A-Fa-f]{12})\\}?$"));
    const QString s = text.trimmed();
    const auto m = re.match(s);
    // The pattern makes each brace optional on its own, so this rejects text with only one of
    // them, such as an opening brace with no closing one.
    if (!m.hasMatch() || s.startsWith(QLatin1Char('{')) != s.endsWith(QLatin1Char('}')))
        return std::nullopt;
    GUID g{};
    g.Data1 = m.captured(1).toUInt(nullptr, 16);
    g.Data2 = static_cast<uint16_t>(m.captured(2).toUInt(nullptr, 16));
    g.Data3 = static_cast<uint16_t>(m.captured(3).toUInt(nullptr, 16));
    // The last two groups hold 4 + 12 = 16 hex digits, read two at a time into the eight bytes of
    // Data4 in order.
    const QString tail = m.captured(4) + m.captured(5);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<uint8_t>(tail.mid(i * 2, 2).toUInt(nullptr, 16));
    return g;
}

namespace {

QDateTime fromDays(double days) {
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    // Rounded to whole milliseconds; for example 1.5 days gives 1899-12-31 12:00.
    return base.addMSecs(qint64(std::llround(days * 86400000.0)));
}

double toDays(const QDateTime &when) {
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return double(base.msecsTo(when)) / 86400000.0;
}

} // namespace

QVariant toQVariant(const VARIANT &in) {
    Variant v;
    // The copy drops any by-reference level and is cleared when v goes out of scope; a failed copy
    // gives an invalid QVariant.
    if (FAILED(VariantCopyInd(&v, &in))) return {};
    switch (v.vt) {
    case VT_BSTR:
        return fromBSTR(v.bstrVal);
    case VT_R8:
        return v.dblVal;
    case VT_R4:
        return v.fltVal;
    case VT_BOOL:
        return v.boolVal != VARIANT_FALSE;
    case VT_I1:
        return QVariant::fromValue<qint8>(v.cVal);
    case VT_UI1:
        return QVariant::fromValue<quint8>(v.bVal);
    case VT_I2:
        return QVariant::fromValue<qint16>(v.iVal);
    case VT_UI2:
        return QVariant::fromValue<quint16>(v.uiVal);
    case VT_I4:
    case VT_INT:
        return QVariant::fromValue<qint32>(v.lVal);
    case VT_UI4:
    case VT_UINT:
        return QVariant::fromValue<quint32>(v.ulVal);
    case VT_I8:
        return QVariant::fromValue<qint64>(v.llVal);
    case VT_UI8:
        return QVariant::fromValue<quint64>(v.ullVal);
    case VT_CY:
        // Currency is a 64-bit integer scaled by 10000, so 12345 gives 1.2345.
        return double(v.cyVal.int64) / 10000.0;
    case VT_DATE:
        return fromDays(v.date);
    default:
        return {};
    }
}

void fromQVariant(const QVariant &value, VARIANT *dest) {
    VariantClear(dest);
    if (!value.isValid()) return;
    switch (value.typeId()) {
    case QMetaType::Double:
        dest->vt = VT_R8;
        dest->dblVal = value.toDouble();
        return;
    case QMetaType::Float:
        dest->vt = VT_R4;
        dest->fltVal = value.toFloat();
        return;
    case QMetaType::Bool:
        dest->vt = VT_BOOL;
        dest->boolVal = value.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
        return;
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::UChar:
        dest->vt = VT_I2;
        dest->iVal = static_cast<SHORT>(value.toInt());
        return;
    case QMetaType::Int:
    case QMetaType::UShort:
        dest->vt = VT_I4;
        dest->lVal = value.toInt();
        return;
    // Unsigned 32-bit values go to VT_I8 because values above 2147483647 would not fit VT_I4.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        dest->vt = VT_I8;
        dest->llVal = value.toLongLong();
        return;
    case QMetaType::QDateTime:
        dest->vt = VT_DATE;
        dest->date = toDays(value.toDateTime());
        return;
    // QString lands here too, as does every other type, through its toString form.
    default:
        dest->vt = VT_BSTR;
        dest->bstrVal = allocBSTR(value.toString());
        return;
    }
}

QString TakeErrorDescription() {
    IErrorInfo *info = nullptr;
    // Anything but S_OK, including S_FALSE when the thread has no error object, counts as no
    // description.
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BStr text;
    info->GetDescription(text.out());
    info->Release();
    return text.toString();
}

} // namespace automation
