/*
 * Describes the server's automation type library: a DisplayType enumeration, two dual dispatch
 * interfaces with their properties and methods, and two creatable classes, each naming its default
 * interface. build() assembles the description with small helpers for property puts, property gets
 * and methods. library() builds it on first call and hands out that same object afterwards. Lock
 * requests made through the library go to ovixServer::lockServer.
 */
#include "ovixTypeLib.h"

#include "ovixServer.h"
#include "qorRTStrDll.h"

namespace ovixTypeLib {

namespace {

using namespace automation::typelib;
using namespace qorRTStrDll;

// Positions in lib.types as build() assigns them: enum 0, _cData 1, cData 2, _iOvix 3, iOvix 4.
// Reordering the types breaks these references.
constexpr int kDisplayType = 0;
constexpr int kIData = 1;
constexpr int kIOvix = 3;

// Hidden, dual, non-extensible automation interfaces that can be called through dispatch.
constexpr WORD kDualFlags = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE |
                            TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;

Elem byVal(VARTYPE vt) {
    return {vt, false};
}
// A by-reference element; every _iOvix property put and the mtype parameter use it.
Elem byRef(VARTYPE vt) {
    return {vt, true};
}

// A property put takes its value as the single parameter rhs and returns nothing.
Func put(const char *name, DISPID id, Elem value) {
    return {QString::fromLatin1(name),
            id,
            INVOKE_PROPERTYPUT,
            {{QStringLiteral("rhs"), value}},
            byVal(VT_VOID)};
}
// A property get has no parameters and returns its type by value.
Func get(const char *name, DISPID id, VARTYPE result) {
    return {QString::fromLatin1(name), id, INVOKE_PROPERTYGET, {}, byVal(result)};
}
Func method(const char *name, DISPID id, std::vector<Param> params = {},
            Elem result = byVal(VT_VOID)) {
    return {QString::fromLatin1(name), id, INVOKE_FUNC, std::move(params), result};
}

Type typeOf(const char *name, TYPEKIND kind, REFGUID guid, WORD flags) {
    Type t;
    t.name = QString::fromLatin1(name);
    t.kind = kind;
    t.guid = guid;
    t.flags = flags;
    return t;
}

// Creatable; defaultInterface is the interface's position in lib.types.
Type coclass(const char *name, REFCLSID clsid, int defaultInterface) {
    Type t = typeOf(name, TKIND_COCLASS, clsid, TYPEFLAG_FCANCREATE);
    t.defaultInterface = defaultInterface;
    return t;
}

Library build() {
    Library lib;
    lib.name = QStringLiteral("qorRTStrDll");
    lib.guid = LIBID_qorRTStrDll;
    lib.major = kVersionMajor;
    lib.minor = kVersionMinor;
    lib.lcid = kLocale;
    lib.hold = &ovixServer::lockServer;

    Type displayType = typeOf("DisplayType", TKIND_ENUM, IID_NULL, 0);
    displayType.consts = {{QStringLiteral("DisplayMonitor"), 0x40000000, DisplayMonitor},
                          {QStringLiteral("NonDisplay"), 0x40000001, NonDisplay}};

    // Each property has a put and a get under one dispatch ID.
    Type iData = typeOf("_cData", TKIND_DISPATCH, IID__cData, kDualFlags);
    iData.funcs = {
        put("value", dispid::value, byVal(VT_VARIANT)), get("value", dispid::value, VT_VARIANT),
        put("unit", dispid::unit, byVal(VT_BSTR)),      get("unit", dispid::unit, VT_BSTR),
        put("UnitCF", dispid::UnitCF, byVal(VT_R4)),    get("UnitCF", dispid::UnitCF, VT_R4),
        put("name", dispid::name, byVal(VT_BSTR)),      get("name", dispid::name, VT_BSTR),
    };

    // Only Interval has both a put and a get here; the other properties are set-only or read-only.
    // MakeConnection's mtype refers to DisplayType through kDisplayType.
    Type iOvix = typeOf("_iOvix", TKIND_DISPATCH, IID__iOvix, kDualFlags);
    iOvix.funcs = {
        put("HelpFile", dispid::HelpFile, byRef(VT_BSTR)),
        put("ConfigFormHelpID", dispid::ConfigFormHelpID, byRef(VT_I2)),
        put("OpenFormHelpID", dispid::OpenFormHelpID, byRef(VT_I2)),
        put("DisplayFormHelpID", dispid::DisplayFormHelpID, byRef(VT_I2)),
        put("TimeGraphFormHelpID", dispid::TimeGraphFormHelpID, byRef(VT_I2)),
        get("flgStart", dispid::flgStart, VT_BOOL),
        put("AppRequest", dispid::AppRequest, byRef(VT_BOOL)),
        get("Interval", dispid::Interval, VT_I2),
        put("Interval", dispid::Interval, byRef(VT_I2)),
        get("DataArrayUpbound", dispid::DataArrayUpbound, VT_I2),
        method("OvixConnection", dispid::OvixConnection),
        method("GetRTData", dispid::GetRTData, {}, byVal(VT_VARIANT)),
        put("LangID", dispid::LangID, byRef(VT_I4)),
        method("MakeConnection", dispid::MakeConnection,
               {{QStringLiteral("mtype"), Elem{VT_USERDEFINED, true, kDisplayType}}}),
        method("Disconnect", dispid::Disconnect),
    };
    // The library lists LangID first; hosts calling through the table find
    // it in its slot after GetRTData.
    iOvix.listOrder = {12, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14};

    // Each class follows its interface in lib.types, which keeps kIData and kIOvix pointing at
    // _cData and _iOvix.
    const Type data = coclass("cData", CLSID_cData, kIData);
    const Type ovix = coclass("iOvix", CLSID_iOvix, kIOvix);
    lib.types = {displayType, iData, data, iOvix, ovix};
    return lib;
}

} // namespace

// A function-local static: the library is built once, on the first call, and the reference stays
// valid for the rest of the program.
const Library &library() {
    static const Library lib = build();
    return lib;
}

} // namespace ovixTypeLib
