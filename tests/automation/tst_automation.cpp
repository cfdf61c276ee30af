// The component as a host sees it: registration, creation by ProgID, the
// vtable and by-name bindings of _iOvix and _cData, the standard error codes
// and the unload query.
//
// The interfaces are this host's own reading of the type library table
// (hostinterfaces.h), so a slot out of order in the component shows here.

#include "automation/comhost.h"
#include "automation/comptr.h"
#include "automation/oleauto.h"
#include "automation/registry.h"
#include "automation/typeinfo.h"
#include "automation/variant.h"
#include "hostinterfaces.h"
#include "scriptedresponder.h"
#include "tempenv.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <thread>
#include <vector>

using automation::BStr;
using automation::Variant;

namespace {

// Interface identities, as the registration publishes them.
const IID kIID_iOvix = {
    0xE48D4AC4, 0x2582, 0x4F4C, {0xAA, 0xFD, 0x07, 0xDF, 0x7A, 0xA6, 0xB9, 0x5F}};
// These identities are the ones that QueryInterface is checked against when the vtable binding is
// used; the cData one is also expected to be refused by the iOvix object.
const IID kIID_cData = {
    0xE2925551, 0xEB3D, 0x415D, {0x91, 0x7E, 0xAB, 0x6A, 0x39, 0x8B, 0x0D, 0xC4}};
// The type library's key under TypeLib: initTestCase plants old version keys below it, and
// registration and unregistration check what remains there.
const QString kLibId = QStringLiteral("{EB5E86BF-A2F7-4906-B2C3-FEC4B945773F}");

// One by-name call with its outcome.
struct Call {
    HRESULT hr = S_OK;
    Variant result;
    QString description;
    // Preset to UINT(-1) so that a test can see whether Invoke named an argument at fault;
    // badCalls expects 0 for a refused put.
    UINT argErr = UINT(-1);
};

// Makes one IDispatch::Invoke call and collects its HRESULT, its result, the exception description
// and the argument error into a Call.
Call invoke(IDispatch *d, DISPID id, WORD flags, std::vector<Variant> args = {}) {
    Call c;
    // IDispatch takes arguments last to first, so the host's left-to-right list is reversed before
    // it is handed over.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
    // A property put must carry exactly one named argument, DISPID_PROPERTYPUT, or the dispatcher
    // treats the call as having no value.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    c.hr =
        d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &c.result, &info, &c.argErr);
    c.description = automation::fromBSTR(info.bstrDescription);
    // Only the description is kept; all three strings in EXCEPINFO are freed whether or not Invoke
    // filled them, since freeing a null BSTR does nothing.
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
    return c;
}

DISPID idOf(IDispatch *d, const QString &name, HRESULT *hr = nullptr) {
    BStr text(name);
    LPOLESTR names[] = {text.get()};
    // The preset is returned unchanged if the callee leaves the id unwritten; badCalls relies on
    // the callee writing DISPID_UNKNOWN for a name it does not know.
    DISPID id = 12345;
    const HRESULT r = d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (hr) *hr = r;
    return id;
}

Call byName(IDispatch *d, const QString &name, WORD flags, std::vector<Variant> args = {}) {
    HRESULT hr;
    const DISPID id = idOf(d, name, &hr);
    // When the name lookup fails, Invoke is not called and the Call carries only the lookup's
    // HRESULT, with an empty result.
    if (FAILED(hr)) {
        Call c;
        c.hr = hr;
        return c;
    }
    return invoke(d, id, flags, std::move(args));
}

// The same object as the C++ side declares it: the table comes first.
IDispatch *asDispatch(HostData *item) {
    // This cast holds only because HostData's table starts with the IDispatch slots, as its
    // comment above says.
    return reinterpret_cast<IDispatch *>(item);
}

Variant v(const QVariant &q) {
    return Variant(q);
}
Variant i2(int n) {
    return v(QVariant::fromValue<qint16>(qint16(n)));
}
Variant i4(int n) {
    return v(QVariant::fromValue<qint32>(n));
}

// values holds the six numbers that ovixTestReadSettings writes: four help context numbers, the
// caption language and the display mode.
struct Settings {
    int32_t values[6] = {};
    QString helpFile;
};

// Lists each item's "name" through the by-name binding, with "<empty>" for a null slot; hostItems
// uses it to see which channels were given items.
QStringList names(IDispatch *ovix) {
    Call c = byName(ovix, QStringLiteral("GetRTData"), DISPATCH_METHOD);
    QStringList out;
    SAFEARRAY *a = c.result.parray;
    // The presets describe an empty range, so if reading the bounds fails the loop does not run;
    // an empty array has the bounds 0 and -1.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(a, 1, &lo);
    SafeArrayGetUBound(a, 1, &hi);
    for (LONG i = lo; i <= hi; ++i) {
        IDispatch *item = nullptr;
        SafeArrayGetElement(a, &i, &item);
        if (!item) {
            out << QStringLiteral("<empty>");
            continue;
        }
        out << byName(item, QStringLiteral("name"), DISPATCH_PROPERTYGET)
                   .result.toQVariant()
                   .toString();
        // SafeArrayGetElement hands out an AddRef'ed interface pointer, so each item that is not
        // empty is released once its name has been read.
        item->Release();
    }
    return out;
}

// Writes n into an array element the way its type holds a number.
HRESULT putNumber(SAFEARRAY *a, LONG index, int n) {
    // Puts n in the array's own storage type: a LONG for I4, a new BSTR for BSTR arrays (the array
    // keeps its own copy, and BStr frees the temporary), and a VARIANT for any other type.
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(a, &vt);
    if (vt == VT_I4) {
        LONG value = n;
        return SafeArrayPutElement(a, &index, &value);
    }
    if (vt == VT_BSTR) {
        BStr text(QString::number(n));
        return SafeArrayPutElement(a, &index, text.get());
    }
    Variant value = i4(n);
    return SafeArrayPutElement(a, &index, &value);
}

// Reads an array element as text; "untouched" when the value handed in for
// the result was left as it was.
HRESULT getText(SAFEARRAY *a, LONG index, QString &text) {
    // Each branch presets the output to a marker value (-1, or the "untouched" string) so that a
    // refused read can be told from a stored value; every stored value is 100 or more, or 7.
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(a, &vt);
    HRESULT hr;
    if (vt == VT_I4) {
        LONG value = -1;
        hr = SafeArrayGetElement(a, &index, &value);
        text = value == -1 ? QStringLiteral("untouched") : QString::number(value);
    } else if (vt == VT_BSTR) {
        BStr mark(QStringLiteral("untouched"));
        BSTR value = mark.get();
        hr = SafeArrayGetElement(a, &index, &value);
        text = automation::fromBSTR(value);
        // A successful read replaces the marker with a new BSTR owned by the caller, which is
        // freed here; the marker itself stays owned by mark.
        if (value != mark.get()) SysFreeString(value);
    } else {
        // VARIANT arrays are read through a VT_I4 -1 preset, and VariantClear frees whatever the
        // copy brought in.
        VARIANT value{};
        value.vt = VT_I4;
        value.lVal = -1;
        hr = SafeArrayGetElement(a, &index, &value);
        text = value.vt == VT_I4 && value.lVal == -1 ? QStringLiteral("untouched")
                                                     : automation::toQVariant(value).toString();
        VariantClear(&value);
    }
    return hr;
}

} // namespace

// QtTest runs the slots in the order they are declared, all against one loaded library and one
// iOvix object, so later slots rely on earlier state: channels built in hostItems, Interval 10
// from intervalPutThenGet, and unregisterAndUnload, which must run last.
class tst_Automation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layouts();
    void arrayIndexBounds_data();
    void arrayIndexBounds();
    void registration();
    void unknownClassAndInterface();
    void dispids_data();
    void dispids();
    void startState();
    void settingsThroughBothBindings();
    void hostItems();
    void keptArraySeesLaterValues();
    void cDataThroughBothBindings();
    void intervalPutThenGet();
    void appRequestChangesNothing();
    void badCalls();
    void nullOutPointers();
    void connectionFailureReachesHost();
    void unregisterAndUnload();

private:
    // The buffer holds 256 UTF-16 units and starts zeroed; ovixTestReadSettings cuts the help file
    // to 255 units plus a terminator.
    Settings settings() const {
        Settings s;
        char16_t help[256] = {};
        m_readSettings(s.values, help, 256);
        s.helpFile = QString::fromUtf16(help);
        return s;
    }
    void buildChannels(const QStringList &list) { callWithUtf16(m_build, list); }
    void feed(const QStringList &list) { callWithUtf16(m_feed, list); }
    // Hands the strings to a test entry as an array of UTF-16 pointers.
    static void callWithUtf16(void (*entry)(const char16_t *const *, int),
                              const QStringList &list) {
        // All strings are copied into keep before any pointer is taken, because push_back can
        // reallocate and move short strings, which would invalidate pointers taken earlier.
        std::vector<std::u16string> keep;
        std::vector<const char16_t *> ptrs;
        for (const QString &s : list)
            keep.push_back(s.toStdU16String());
        for (const auto &s : keep)
            ptrs.push_back(s.c_str());
        entry(ptrs.data(), int(ptrs.size()));
    }

    // A temporary environment; registration expects the registry file to be under its config home.
    TempEnv m_env;
    QString m_library;
    void *m_handle = nullptr;
    PFN_DllRegisterServer m_register = nullptr;
    PFN_DllUnregisterServer m_unregister = nullptr;
    PFN_DllGetClassObject m_getClassObject = nullptr;
    PFN_DllCanUnloadNow m_canUnload = nullptr;
    // The three test entry points exported by the component, used to build channels, feed values
    // and read settings without going through the automation interfaces.
    void (*m_build)(const char16_t *const *, int) = nullptr;
    void (*m_feed)(const char16_t *const *, int) = nullptr;
    void (*m_readSettings)(int32_t *, char16_t *, int) = nullptr;
    // Two views of the same object: m_ovix calls through the vtable, and m_disp, obtained by
    // QueryInterface, calls by name.
    ComPtr<HostOvix> m_ovix;
    ComPtr<IDispatch> m_disp;
};

void tst_Automation::initTestCase() {
    QVERIFY(m_env.isValid());
    m_library = QStringLiteral(OVIX_COMPONENT);
    // RTLD_NOW resolves every symbol at load, so a library with a missing dependency fails here
    // with dlerror's text instead of failing later in a test.
    m_handle = dlopen(m_library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(m_handle, dlerror());
    const auto sym = [this](const char *name) { return dlsym(m_handle, name); };
    m_register = reinterpret_cast<PFN_DllRegisterServer>(sym("DllRegisterServer"));
    m_unregister = reinterpret_cast<PFN_DllUnregisterServer>(sym("DllUnregisterServer"));
    m_getClassObject = reinterpret_cast<PFN_DllGetClassObject>(sym("DllGetClassObject"));
    m_canUnload = reinterpret_cast<PFN_DllCanUnloadNow>(sym("DllCanUnloadNow"));
    m_build = reinterpret_cast<decltype(m_build)>(sym("ovixTestBuildChannels"));
    m_feed = reinterpret_cast<decltype(m_feed)>(sym("ovixTestFeedValues"));
    m_readSettings = reinterpret_cast<decltype(m_readSettings)>(sym("ovixTestReadSettings"));
    QVERIFY(m_register && m_unregister && m_getClassObject && m_canUnload);
    QVERIFY(m_build && m_feed && m_readSettings);

    // Someone else's entry shares the file and must survive our unregistration;
    // an earlier build's type library key (decimal version) must not.
    QVERIFY(automation::registry::write(
        {{QStringLiteral("Other.Thing\\CLSID"),
          {},
          QStringLiteral("{00000000-0000-0000-0000-000000000001}")},
         {"TypeLib\\" + kLibId + "\\43.2", {}, QStringLiteral("qorRTStrDll")},
         {"TypeLib\\" + kLibId + "\\43.2\\409\\linux64", {}, QStringLiteral("/old/lib.so")}}));
    void *p = nullptr;
    // Before DllRegisterServer the ProgID is unknown, so creation fails and leaves p null.
    QVERIFY(FAILED(CreateObjectByProgID(u"qorRTStrDll.iOvix", IID_IDispatch, &p)));
    QVERIFY(!p);
    QCOMPARE(m_register(), S_OK);
    QCOMPARE(CreateObjectByProgID(u"qorRTStrDll.iOvix", kIID_iOvix, &p), S_OK);
    m_ovix = ComPtr<HostOvix>::adopt(static_cast<HostOvix *>(p));
    // The IDispatch pointer comes from the same object, so both bindings act on shared state.
    QCOMPARE(m_ovix->QueryInterface(IID_IDispatch, &p), S_OK);
    m_disp = ComPtr<IDispatch>::adopt(static_cast<IDispatch *>(p));
}

void tst_Automation::layouts() {
    // A BSTR is preceded by its length in bytes and keeps embedded zeros.
    const char16_t raw[] = {u'a', 0, u'b'};
    BSTR b = SysAllocStringLen(raw, 3);
    uint32_t prefix = 0;
    // The 4 bytes before the characters hold the byte length: 3 UTF-16 units times 2 bytes gives
    // 6, and the embedded zero at position 1 does not shorten it.
    std::memcpy(&prefix, reinterpret_cast<char *>(b) - 4, 4);
    QCOMPARE(prefix, 6u);
    QCOMPARE(SysStringLen(b), 3u);
    QCOMPARE(b[3], char16_t(0));
    SysFreeString(b);
    QCOMPARE(SysStringLen(nullptr), 0u);

    // These sizes and offsets match the 64-bit Windows layout, so that structures pass between the
    // host and the component unchanged.
    QCOMPARE(sizeof(VARIANT), size_t(24));
    QCOMPARE(offsetof(VARIANT, bstrVal), size_t(8));
    QCOMPARE(offsetof(SAFEARRAY, rgsabound), size_t(24));
    QCOMPARE(sizeof(EXCEPINFO), size_t(64));

    // Coercion rounds halves to even and refuses what does not fit.
    Variant in, out;
    in.vt = VT_R8;
    // Banker's rounding: 2.5 goes to 2, 3.5 to 4 and -2.5 to -2.
    for (const auto &[from, to] : {std::pair{2.5, 2}, {3.5, 4}, {-2.5, -2}}) {
        in.dblVal = from;
        QCOMPARE(VariantChangeType(&out, &in, 0, VT_I2), S_OK);
        QCOMPARE(out.iVal, SHORT(to));
    }
    // 40000 is above the largest 16-bit value, 32767, so converting it to VT_I2 overflows.
    in.dblVal = 40000;
    QCOMPARE(VariantChangeType(&out, &in, 0, VT_I2), DISP_E_OVERFLOW);

    // A vector with lower bound 1 and 2 elements has the indices 1 and 2: index 0 is refused and
    // index 2 is the second slot, which is data[1].
    SAFEARRAY *a = SafeArrayCreateVector(VT_BSTR, 1, 2);
    LONG bad = 0, good = 2;
    BStr text(QStringLiteral("x"));
    QCOMPARE(SafeArrayPutElement(a, &bad, text.get()), DISP_E_BADINDEX);
    QCOMPARE(SafeArrayPutElement(a, &good, text.get()), S_OK);
    void *data = nullptr;
    QCOMPARE(SafeArrayAccessData(a, &data), S_OK);
    QCOMPARE(automation::fromBSTR(static_cast<BSTR *>(data)[1]), QStringLiteral("x"));
    // SafeArrayAccessData holds a lock, so destroying the array fails until SafeArrayUnaccessData
    // releases it.
    QCOMPARE(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    QCOMPARE(SafeArrayUnaccessData(a), S_OK);
    QCOMPARE(SafeArrayDestroy(a), S_OK);
    // Arrays have one dimension: an index has one number to check.
    SAFEARRAYBOUND two[2] = {{2, 0}, {3, 1}};
    // A SAFEARRAYBOUND is {count, lower bound}, so the one-dimension array made from two[0] has 2
    // elements starting at 0.
    QCOMPARE(SafeArrayCreate(VT_I4, 2, two), nullptr);
    SAFEARRAY *one = SafeArrayCreate(VT_I4, 1, two);
    QVERIFY(one);
    QCOMPARE(SafeArrayDestroy(one), S_OK);
}

// Each element read and write checks the index against both bounds; one
// outside leaves the array and the caller's value as they were.
void tst_Automation::arrayIndexBounds_data() {
    QTest::addColumn<int>("vt");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("inside");
    // Both sides of each bound; where indices coincide, one row names them all.
    const auto around = [](int vt, const char *type, LONG lower, ULONG count) {
        const int64_t upper = int64_t(lower) + count - 1;
        const std::pair<int64_t, const char *> sides[] = {{int64_t(lower) - 1, "lower - 1"},
                                                          {lower, "lower"},
                                                          {upper, "upper"},
                                                          {upper + 1, "upper + 1"}};
        // Keyed by index, so sides that fall on the same index share one row. Example: 0 elements
        // from 0 gives upper -1, so the rows are "-1: lower - 1 = upper" and "0: lower = upper +
        // 1", and neither row is inside.
        std::map<int64_t, QStringList> rows;
        for (const auto &[index, name] : sides)
            // Bounds at the ends of the index range have nothing beyond them.
            if (index >= INT32_MIN && index <= INT32_MAX) rows[index] << QLatin1String(name);
        for (const auto &[index, names] : rows)
            QTest::addRow("%s from %d, %u elements, %s", type, int(lower), unsigned(count),
                          qPrintable(names.join(QLatin1String(" = "))))
                << vt << int(lower) << int(count) << int(index)
                << (index >= lower && index <= upper);
    };
    for (const auto &[vt, type] :
         {std::pair{int(VT_I4), "I4"}, {int(VT_BSTR), "BSTR"}, {int(VT_VARIANT), "VARIANT"}}) {
        around(vt, type, 0, 3);
        around(vt, type, 5, 3);
        around(vt, type, 1, 1);
    }
    // Edge cases: a negative lower bound, two empty arrays, and bounds at INT32_MIN and INT32_MAX,
    // where the side beyond the range is dropped.
    around(VT_I4, "I4", -2, 3);
    around(VT_I4, "I4", 0, 0);
    around(VT_I4, "I4", 7, 0);
    around(VT_I4, "I4", INT32_MIN, 2);
    around(VT_I4, "I4", INT32_MAX - 1, 2);
}

void tst_Automation::arrayIndexBounds() {
    QFETCH(int, vt);
    QFETCH(int, lower);
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(bool, inside);
    SAFEARRAY *a = SafeArrayCreateVector(VARTYPE(vt), lower, ULONG(count));
    QVERIFY(a);
    // The guard destroys the array even when a QCOMPARE returns early.
    const auto destroy = qScopeGuard([a] { SafeArrayDestroy(a); });
    for (int k = 0; k < count; ++k)
        QCOMPARE(putNumber(a, lower + k, 100 + k), S_OK);

    // A refused read leaves the "untouched" marker and a refused write changes no element, which
    // the loop then checks slot by slot against 100 + k, or 7 at the written index.
    const HRESULT expected = inside ? S_OK : DISP_E_BADINDEX;
    QString text;
    QCOMPARE(getText(a, index, text), expected);
    QCOMPARE(text, inside ? QString::number(100 + (index - lower)) : QStringLiteral("untouched"));
    QCOMPARE(putNumber(a, index, 7), expected);
    for (int k = 0; k < count; ++k) {
        QCOMPARE(getText(a, lower + k, text), S_OK);
        QCOMPARE(text, QString::number(inside && lower + k == index ? 7 : 100 + k));
    }

    // One dimension, numbered from 1.
    LONG bound = 12345;
    for (UINT dim : {0u, 2u}) {
        QCOMPARE(SafeArrayGetLBound(a, dim, &bound), DISP_E_BADINDEX);
        QCOMPARE(SafeArrayGetUBound(a, dim, &bound), DISP_E_BADINDEX);
    }
    // Asking for dimension 0 or 2 fails without writing, so bound still holds its preset.
    QCOMPARE(bound, 12345);
    QCOMPARE(SafeArrayGetLBound(a, 1, &bound), S_OK);
    QCOMPARE(bound, LONG(lower));
    QCOMPARE(SafeArrayGetUBound(a, 1, &bound), S_OK);
    QCOMPARE(int64_t(bound), int64_t(lower) + count - 1);
}

void tst_Automation::registration() {
    using automation::registry::value;
    QCOMPARE(automation::registry::filePath(), m_env.configHome() + "/ovix/registry.ini");
    const QString clsid = value(QStringLiteral("qorRTStrDll.iOvix\\CLSID")).value_or(QString());
    QVERIFY(automation::guidFromString(clsid).has_value());
    // The server path is the library file that was loaded, and the CLSID key points back to its
    // ProgID.
    QCOMPARE(value("CLSID\\" + clsid + "\\InprocServer32"), std::optional(m_library));
    QCOMPARE(value("CLSID\\" + clsid + "\\ProgID"),
             std::optional(QStringLiteral("qorRTStrDll.iOvix")));
    QVERIFY(value(QStringLiteral("qorRTStrDll.cData\\CLSID")).has_value());
    // Type library versions in hexadecimal, as Windows keys them.
    QCOMPARE(value("TypeLib\\" + kLibId + "\\2b.2"), std::optional(QStringLiteral("qorRTStrDll")));
    QCOMPARE(value("TypeLib\\" + kLibId + "\\2b.2\\409\\linux64"), std::optional(m_library));
    QVERIFY(!value("TypeLib\\" + kLibId + "\\43.2").has_value());
    QVERIFY(!value("TypeLib\\" + kLibId + "\\43.2\\409\\linux64").has_value());
    const QString iid = automation::guidToString(kIID_iOvix);
    QCOMPARE(value("Interface\\" + iid + "\\TypeLib", QStringLiteral("Version")),
             std::optional(QStringLiteral("2b.2")));
    QCOMPARE(value("CLSID\\" + clsid + "\\VERSION"), std::optional(QStringLiteral("43.2")));
    // Look-ups ignore letter case, as the registry does.
    QVERIFY(value(QStringLiteral("QORRTSTRDLL.IOVIX\\clsid")).has_value());
    // S_FALSE because m_ovix and m_disp still hold the object.
    QCOMPARE(m_canUnload(), S_FALSE);
}

void tst_Automation::unknownClassAndInterface() {
    // Preset to a non-null value so that the test sees the failed call clear the output.
    void *p = reinterpret_cast<void *>(1);
    const CLSID unknown = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    QCOMPARE(m_getClassObject(unknown, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    QVERIFY(!p);
    CLSID clsid;
    QCOMPARE(CLSIDFromProgID(u"qorRTStrDll.iOvix", &clsid), S_OK);
    QCOMPARE(m_getClassObject(clsid, unknown, &p), E_NOINTERFACE);
    QCOMPARE(m_getClassObject(clsid, IID_IClassFactory, nullptr), E_POINTER);
    QCOMPARE(m_ovix->QueryInterface(unknown, &p), E_NOINTERFACE);
    QVERIFY(!p);
    // The iOvix object exposes its own interface and IDispatch, but not cData's.
    QCOMPARE(m_ovix->QueryInterface(kIID_cData, &p), E_NOINTERFACE);

    QCOMPARE(m_getClassObject(clsid, IID_IClassFactory, &p), S_OK);
    auto factory = ComPtr<IClassFactory>::adopt(static_cast<IClassFactory *>(p));
    // Passing an outer unknown asks for aggregation, which the factory refuses.
    QCOMPARE(factory->CreateInstance(reinterpret_cast<IUnknown *>(m_ovix.get()), IID_IUnknown, &p),
             CLASS_E_NOAGGREGATION);
    QCOMPARE(factory->CreateInstance(nullptr, unknown, &p), E_NOINTERFACE);
    QVERIFY(!p);
    // A ProgID that is not registered cannot be turned into a class.
    QCOMPARE(CreateObjectByProgID(u"qorRTStrDll.Nothing", IID_IDispatch, &p), CO_E_CLASSSTRING);
}

void tst_Automation::dispids_data() {
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("dispid");
    const QString o = QStringLiteral("qorRTStrDll.iOvix");
    const QString d = QStringLiteral("qorRTStrDll.cData");
    // The upper- and lower-case rows check that lookups ignore letter case for both objects.
    const struct {
        const QString &progId;
        const char *name;
        uint32_t id;
    } rows[] = {
        {o, "HelpFile", 0x68030008},
        {o, "ConfigFormHelpID", 0x68030007},
        {o, "OpenFormHelpID", 0x68030006},
        {o, "DisplayFormHelpID", 0x68030005},
        {o, "TimeGraphFormHelpID", 0x68030004},
        {o, "flgStart", 0x68030003},
        {o, "AppRequest", 0x68030002},
        {o, "Interval", 0x68030001},
        {o, "DataArrayUpbound", 0x68030000},
        {o, "OvixConnection", 0x60030009},
        {o, "GetRTData", 0x6003000A},
        {o, "LangID", 0x6803000B},
        {o, "MakeConnection", 0x6003000C},
        {o, "Disconnect", 0x6003000D},
        {o, "getrtdata", 0x6003000A},
        {o, "INTERVAL", 0x68030001},
        {d, "value", 0x68030003},
        {d, "unit", 0x68030002},
        {d, "UnitCF", 0x68030001},
        {d, "name", 0x68030000},
        {d, "NAME", 0x68030000},
        {d, "unitcf", 0x68030001},
    };
    // Rows are named after the part of the ProgID after the dot, for example "iOvix HelpFile".
    for (const auto &r : rows)
        QTest::addRow("%s %s", qPrintable(r.progId.section('.', 1)), r.name)
            << r.progId << QString::fromLatin1(r.name) << int(r.id);
}

void tst_Automation::dispids() {
    QFETCH(QString, progId);
    QFETCH(QString, name);
    QFETCH(int, dispid);
    void *p = nullptr;
    QCOMPARE(CreateObjectByProgID(progId.toStdU16String().c_str(), IID_IDispatch, &p), S_OK);
    auto d = ComPtr<IDispatch>::adopt(static_cast<IDispatch *>(p));
    HRESULT hr;
    QCOMPARE(idOf(d.get(), name, &hr), DISPID(dispid));
    QCOMPARE(hr, S_OK);
    // Preset so that the test sees GetTypeInfoCount write 1.
    UINT count = 7;
    QCOMPARE(d->GetTypeInfoCount(&count), S_OK);
    QCOMPARE(count, 1u);
    // The object's type information binds the name to the same DISPID.
    ITypeInfo *raw = nullptr;
    QCOMPARE(d->GetTypeInfo(0, LOCALE_USER_DEFAULT, &raw), S_OK);
    auto info = ComPtr<ITypeInfo>::adopt(raw);
    BStr text(name);
    LPOLESTR names[] = {text.get()};
    MEMBERID id = 0;
    QCOMPARE(info->GetIDsOfNames(names, 1, &id), S_OK);
    QCOMPARE(id, MEMBERID(dispid));
}

// Runs before any channels are built, so the array is empty (bounds 0 and -1), the upper bound is
// 0 and the started flag is false through both bindings.
void tst_Automation::startState() {
    Call c = byName(m_disp.get(), QStringLiteral("GetRTData"), DISPATCH_METHOD);
    QCOMPARE(c.hr, S_OK);
    QCOMPARE(c.result.vt, VARTYPE(VT_ARRAY | VT_DISPATCH));
    LONG lo = -9, hi = -9;
    QCOMPARE(SafeArrayGetLBound(c.result.parray, 1, &lo), S_OK);
    QCOMPARE(SafeArrayGetUBound(c.result.parray, 1, &hi), S_OK);
    QCOMPARE(lo, 0);
    QCOMPARE(hi, -1);
    QCOMPARE(byName(m_disp.get(), "DataArrayUpbound", DISPATCH_PROPERTYGET).result.toQVariant(),
             QVariant::fromValue<qint16>(0));
    QCOMPARE(byName(m_disp.get(), "flgStart", DISPATCH_PROPERTYGET).result.toQVariant(),
             QVariant(false));

    Variant vt;
    QCOMPARE(m_ovix->GetRTData(&vt), S_OK);
    QCOMPARE(vt.vt, VARTYPE(VT_ARRAY | VT_DISPATCH));
    QCOMPARE(vt.parray->rgsabound[0].cElements, 0u);
    SHORT upbound = 9;
    QCOMPARE(m_ovix->get_DataArrayUpbound(&upbound), S_OK);
    QCOMPARE(upbound, SHORT(0));
    VARIANT_BOOL started = VARIANT_TRUE;
    QCOMPARE(m_ovix->get_flgStart(&started), S_OK);
    QCOMPARE(started, VARIANT_FALSE);
}

void tst_Automation::settingsThroughBothBindings() {
    BStr help(QStringLiteral("ovix.hlp"));
    BSTR h = help.get();
    // Vtable puts take their values by pointer; the settings are read back through the test entry
    // point instead of through the interface.
    SHORT a = 1, b = 2, c = 3, d = 4;
    LONG lang = 2;
    QCOMPARE(m_ovix->put_HelpFile(&h), S_OK);
    QCOMPARE(m_ovix->put_ConfigFormHelpID(&a), S_OK);
    QCOMPARE(m_ovix->put_OpenFormHelpID(&b), S_OK);
    QCOMPARE(m_ovix->put_DisplayFormHelpID(&c), S_OK);
    QCOMPARE(m_ovix->put_TimeGraphFormHelpID(&d), S_OK);
    QCOMPARE(m_ovix->put_LangID(&lang), S_OK);
    Settings s = settings();
    QCOMPARE(s.helpFile, QStringLiteral("ovix.hlp"));
    QCOMPARE(QList<int32_t>(s.values, s.values + 5), QList<int32_t>({1, 2, 3, 4, 2}));

    IDispatch *o = m_disp.get();
    const WORD put = DISPATCH_PROPERTYPUT;
    QCOMPARE(byName(o, "helpfile", put, {v(QStringLiteral("other.hlp"))}).hr, S_OK);
    QCOMPARE(byName(o, "ConfigFormHelpID", put, {i2(11)}).hr, S_OK);
    // A by-name put coerces the argument to the member's type: a 32-bit 12, a double 13.0 and the
    // string "14" all end up as 16-bit numbers.
    QCOMPARE(byName(o, "OpenFormHelpID", put, {i4(12)}).hr, S_OK); // coerced to 16 bits
    QCOMPARE(byName(o, "DisplayFormHelpID", put, {v(13.0)}).hr, S_OK);
    QCOMPARE(byName(o, "TimeGraphFormHelpID", put, {v(QStringLiteral("14"))}).hr, S_OK);
    QCOMPARE(byName(o, "LangID", put, {i4(0)}).hr, S_OK);
    s = settings();
    QCOMPARE(s.helpFile, QStringLiteral("other.hlp"));
    QCOMPARE(QList<int32_t>(s.values, s.values + 5), QList<int32_t>({11, 12, 13, 14, 0}));
}

void tst_Automation::hostItems() {
    // DATE gets no item: the array holds an empty slot 0, then Depth and Torque, so the upper
    // bound is 2.
    buildChannels({"Depth", "DATE", "Torque"});
    const QStringList want{"<empty>", "Depth", "Torque"};
    QCOMPARE(names(m_disp.get()), want);
    SHORT upbound = 0;
    QCOMPARE(m_ovix->get_DataArrayUpbound(&upbound), S_OK);
    QCOMPARE(upbound, SHORT(2));

    // The vtable binding sees the same objects.
    Variant data;
    QCOMPARE(m_ovix->GetRTData(&data), S_OK);
    LONG i = 2;
    IDispatch *item = nullptr;
    QCOMPARE(SafeArrayGetElement(data.parray, &i, &item), S_OK);
    void *p = nullptr;
    QCOMPARE(item->QueryInterface(kIID_cData, &p), S_OK);
    item->Release();
    auto torque = ComPtr<HostData>::adopt(static_cast<HostData *>(p));
    BStr name;
    QCOMPARE(torque->get_name(name.out()), S_OK);
    QCOMPARE(name.toString(), QStringLiteral("Torque"));
    Variant value;
    QCOMPARE(torque->get_value(&value), S_OK);
    QCOMPARE(value.vt, VARTYPE(VT_EMPTY)); // unset until the first refresh
}

void tst_Automation::keptArraySeesLaterValues() {
    Variant kept;
    QCOMPARE(m_ovix->GetRTData(&kept), S_OK);
    // The kept array keeps the item objects themselves, so values fed after GetRTData show through
    // it.
    feed({"1500.5", "20240101", "3.25"});
    LONG one = 1;
    IDispatch *depth = nullptr;
    QCOMPARE(SafeArrayGetElement(kept.parray, &one, &depth), S_OK);
    auto hold = ComPtr<IDispatch>::adopt(depth);
    Call c = byName(depth, QStringLiteral("value"), DISPATCH_PROPERTYGET);
    QCOMPARE(c.result.vt, VARTYPE(VT_R8));
    QCOMPARE(c.result.dblVal, 1500.5);
    // The third field is not a number, so it is stored as text and read back later as a BSTR.
    feed({"1501", "20240101", "12:30:15"});
    QCOMPARE(byName(depth, QStringLiteral("value"), DISPATCH_PROPERTYGET).result.dblVal, 1501.0);

    // After the next OK the kept array still refers to the old items, which
    // keep their last values.
    buildChannels({"Depth", "DATE", "Torque"});
    feed({"2000", "20240101", "7"});
    // Depth still reads 1501, the value from before the rebuild, and ignores the new feed of 2000.
    QCOMPARE(byName(depth, QStringLiteral("value"), DISPATCH_PROPERTYGET).result.dblVal, 1501.0);
    LONG two = 2;
    IDispatch *torque = nullptr;
    QCOMPARE(SafeArrayGetElement(kept.parray, &two, &torque), S_OK);
    Call t = byName(torque, QStringLiteral("value"), DISPATCH_PROPERTYGET);
    torque->Release();
    QCOMPARE(t.result.vt, VARTYPE(VT_BSTR));
    QCOMPARE(t.result.toQVariant().toString(), QStringLiteral("12:30:15"));
}

void tst_Automation::cDataThroughBothBindings() {
    void *p = nullptr;
    QCOMPARE(CreateObjectByProgID(u"qorRTStrDll.cData", kIID_cData, &p), S_OK);
    auto item = ComPtr<HostData>::adopt(static_cast<HostData *>(p));
    IDispatch *const disp = asDispatch(item.get());
    // Preset to 1 so that the test sees a fresh item report a UnitCF of 0.
    float cf = 1;
    QCOMPARE(item->get_UnitCF(&cf), S_OK);
    QCOMPARE(cf, 0.0f);
    BStr unit(QStringLiteral("ft"));
    QCOMPARE(item->put_unit(unit.get()), S_OK);
    QCOMPARE(item->put_UnitCF(0.3048f), S_OK);
    QCOMPARE(byName(disp, "unit", DISPATCH_PROPERTYGET).result.toQVariant(), QVariant("ft"));
    QCOMPARE(byName(disp, "UnitCF", DISPATCH_PROPERTYGET).result.fltVal, 0.3048f);
    QCOMPARE(byName(disp, "name", DISPATCH_PROPERTYPUT, {v(QStringLiteral("Hookload"))}).hr, S_OK);
    BStr name;
    QCOMPARE(item->get_name(name.out()), S_OK);
    QCOMPARE(name.toString(), QStringLiteral("Hookload"));

    // The value is a copy in and a copy out, read through a reference.
    double d = 4.5;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_R8 | VT_BYREF;
    byRef.pdblVal = &d;
    QCOMPARE(item->put_value(byRef), S_OK);
    // Changing d after the put does not change the stored value, because the put copied 4.5 out of
    // the reference.
    d = 9;
    Variant got;
    QCOMPARE(item->get_value(&got), S_OK);
    QCOMPARE(got.vt, VARTYPE(VT_R8));
    QCOMPARE(got.dblVal, 4.5);
    // The value accepts any type: a string put by name comes back as the same string.
    QCOMPARE(byName(disp, "value", DISPATCH_PROPERTYPUT, {v(QStringLiteral("abc"))}).hr, S_OK);
    QCOMPARE(byName(disp, "value", DISPATCH_PROPERTYGET).result.toQVariant(), QVariant("abc"));
}

void tst_Automation::intervalPutThenGet() {
    SHORT five = 5;
    QCOMPARE(m_ovix->put_Interval(&five), S_OK);
    QCOMPARE(byName(m_disp.get(), "Interval", DISPATCH_PROPERTYGET).result.toQVariant(),
             QVariant::fromValue<qint16>(5));
    // A put by name is seen by a get through the vtable, and the other way round.
    QCOMPARE(byName(m_disp.get(), "Interval", DISPATCH_PROPERTYPUT, {i2(10)}).hr, S_OK);
    SHORT got = 0;
    QCOMPARE(m_ovix->get_Interval(&got), S_OK);
    QCOMPARE(got, SHORT(10));
    // Script hosts read properties with both flags set.
    QCOMPARE(byName(m_disp.get(), "Interval", DISPATCH_PROPERTYGET | DISPATCH_METHOD).result.iVal,
             SHORT(10));
}

void tst_Automation::appRequestChangesNothing() {
    // Takes the three readable properties, the six settings, the help file and the item names, so
    // that any change AppRequest makes would show.
    const auto snapshot = [this] {
        QStringList s;
        for (const char *n : {"flgStart", "Interval", "DataArrayUpbound"})
            s << byName(m_disp.get(), QString::fromLatin1(n), DISPATCH_PROPERTYGET)
                     .result.toQVariant()
                     .toString();
        const Settings st = settings();
        for (int32_t x : st.values)
            s << QString::number(x);
        s << st.helpFile << names(m_disp.get());
        return s;
    };
    const QStringList before = snapshot();
    VARIANT_BOOL yes = VARIANT_TRUE;
    QCOMPARE(m_ovix->put_AppRequest(&yes), S_OK);
    QCOMPARE(byName(m_disp.get(), "AppRequest", DISPATCH_PROPERTYPUT, {v(true)}).hr, S_OK);
    QCOMPARE(snapshot(), before);
}

void tst_Automation::badCalls() {
    IDispatch *o = m_disp.get();
    const WORD get = DISPATCH_PROPERTYGET;
    const WORD put = DISPATCH_PROPERTYPUT;
    // An unknown DISPID and DISPID_VALUE, which this object does not answer, are both reported as
    // not found.
    QCOMPARE(invoke(o, 0x12345, get).hr, DISP_E_MEMBERNOTFOUND);
    QCOMPARE(invoke(o, DISPID_VALUE, get).hr, DISP_E_MEMBERNOTFOUND);
    // Members without the asked face.
    QCOMPARE(byName(o, "HelpFile", get).hr, DISP_E_MEMBERNOTFOUND);
    QCOMPARE(byName(o, "flgStart", put, {v(true)}).hr, DISP_E_MEMBERNOTFOUND);
    QCOMPARE(byName(o, "DataArrayUpbound", put, {i2(3)}).hr, DISP_E_MEMBERNOTFOUND);
    QCOMPARE(byName(o, "Disconnect", get).hr, DISP_E_MEMBERNOTFOUND);

    HRESULT hr;
    QCOMPARE(idOf(o, QStringLiteral("NoSuchMember"), &hr), DISPID_UNKNOWN);
    QCOMPARE(hr, DISP_E_UNKNOWNNAME);
    // Parameter names: MakeConnection's one is mtype.
    BStr member(QStringLiteral("MakeConnection")), param(QStringLiteral("MTYPE")),
        wrong(QStringLiteral("kind"));
    LPOLESTR two[] = {member.get(), param.get()};
    DISPID ids[2] = {};
    // Parameter names are matched without regard to case; ids[1] gets mtype's position, 0, and a
    // name that does not match gives DISPID_UNKNOWN.
    QCOMPARE(o->GetIDsOfNames(IID_NULL, two, 2, 0, ids), S_OK);
    QCOMPARE(ids[1], 0);
    two[1] = wrong.get();
    QCOMPARE(o->GetIDsOfNames(IID_NULL, two, 2, 0, ids), DISP_E_UNKNOWNNAME);
    QCOMPARE(ids[1], DISPID_UNKNOWN);
    const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // GetIDsOfNames takes only IID_NULL as its interface argument.
    QCOMPARE(o->GetIDsOfNames(other, two, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);

    // Argument counts.
    QCOMPARE(byName(o, "Interval", get, {i2(1)}).hr, DISP_E_BADPARAMCOUNT);
    QCOMPARE(byName(o, "GetRTData", DISPATCH_METHOD, {i2(1)}).hr, DISP_E_BADPARAMCOUNT);
    QCOMPARE(byName(o, "MakeConnection", DISPATCH_METHOD).hr, DISP_E_BADPARAMCOUNT);
    QCOMPARE(byName(o, "MakeConnection", DISPATCH_METHOD, {i4(0), i4(1)}).hr, DISP_E_BADPARAMCOUNT);
    // A put with no value is refused as a wrong argument count.
    DISPPARAMS noValue{nullptr, nullptr, 0, 0};
    QCOMPARE(o->Invoke(0x68030001, IID_NULL, 0, put, &noValue, nullptr, nullptr, nullptr),
             DISP_E_BADPARAMCOUNT);
    // Named arguments: a parameter the member does not have, a property
    // without parameters, and MakeConnection's mtype by name.
    Variant arg = i4(0);
    DISPID named = 7;
    DISPPARAMS withName{&arg, &named, 1, 1};
    // DISPID 7 is not a parameter of GetRTData, and a property get takes no named arguments.
    QCOMPARE(
        o->Invoke(0x6003000A, IID_NULL, 0, DISPATCH_METHOD, &withName, nullptr, nullptr, nullptr),
        DISP_E_PARAMNOTFOUND);
    QCOMPARE(o->Invoke(0x68030001, IID_NULL, 0, get, &withName, nullptr, nullptr, nullptr),
             DISP_E_NONAMEDARGS);
    named = 0;
    // Passed by name as mtype, the string "display" cannot be converted to the parameter's type.
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(u"display");
    QCOMPARE(
        o->Invoke(0x6003000C, IID_NULL, 0, DISPATCH_METHOD, &withName, nullptr, nullptr, nullptr),
        DISP_E_TYPEMISMATCH);

    // Argument types.
    Call c = byName(o, "Interval", put, {v(QStringLiteral("abc"))});
    QCOMPARE(c.hr, DISP_E_TYPEMISMATCH);
    // argErr names the argument at fault, and this put has only one argument, at position 0.
    QCOMPARE(c.argErr, 0u);
    QCOMPARE(byName(o, "HelpFile", put, {v(QVariant())}).hr, S_OK); // empty reads as ""
    Variant object;
    object.vt = VT_DISPATCH;
    object.pdispVal = o;
    o->AddRef();
    QCOMPARE(byName(o, "LangID", put, {object}).hr, DISP_E_TYPEMISMATCH);
    // 70000 does not fit in 16 bits; the Interval of 10 seen afterwards was set in
    // intervalPutThenGet.
    QCOMPARE(byName(o, "Interval", put, {i4(70000)}).hr, DISP_E_OVERFLOW);
    SHORT interval = 0;
    m_ovix->get_Interval(&interval);
    QCOMPARE(interval, SHORT(10)); // unchanged by the refused puts

    // Arguments by reference are read through.
    SHORT eight = 8;
    Variant ref;
    ref.vt = VT_I2 | VT_BYREF;
    ref.piVal = &eight;
    // The 16-bit value behind the reference is read and stored, so Interval becomes 8.
    QCOMPARE(byName(o, "Interval", put, {ref}).hr, S_OK);
    m_ovix->get_Interval(&interval);
    QCOMPARE(interval, SHORT(8));
}

void tst_Automation::nullOutPointers() {
    // Every member given a null pointer returns E_POINTER instead of using it.
    QCOMPARE(m_ovix->put_HelpFile(nullptr), E_POINTER);
    QCOMPARE(m_ovix->put_ConfigFormHelpID(nullptr), E_POINTER);
    QCOMPARE(m_ovix->put_OpenFormHelpID(nullptr), E_POINTER);
    QCOMPARE(m_ovix->put_DisplayFormHelpID(nullptr), E_POINTER);
    QCOMPARE(m_ovix->put_TimeGraphFormHelpID(nullptr), E_POINTER);
    QCOMPARE(m_ovix->get_flgStart(nullptr), E_POINTER);
    QCOMPARE(m_ovix->put_AppRequest(nullptr), E_POINTER);
    QCOMPARE(m_ovix->get_Interval(nullptr), E_POINTER);
    QCOMPARE(m_ovix->put_Interval(nullptr), E_POINTER);
    QCOMPARE(m_ovix->get_DataArrayUpbound(nullptr), E_POINTER);
    QCOMPARE(m_ovix->GetRTData(nullptr), E_POINTER);
    QCOMPARE(m_ovix->put_LangID(nullptr), E_POINTER);
    QCOMPARE(m_ovix->MakeConnection(nullptr), E_POINTER);
    QCOMPARE(m_ovix->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    QCOMPARE(m_disp->GetTypeInfoCount(nullptr), E_POINTER);

    void *p = nullptr;
    QCOMPARE(CreateObjectByProgID(u"qorRTStrDll.cData", kIID_cData, &p), S_OK);
    auto item = ComPtr<HostData>::adopt(static_cast<HostData *>(p));
    QCOMPARE(item->get_value(nullptr), E_POINTER);
    QCOMPARE(item->get_unit(nullptr), E_POINTER);
    QCOMPARE(item->get_UnitCF(nullptr), E_POINTER);
    QCOMPARE(item->get_name(nullptr), E_POINTER);
}

void tst_Automation::connectionFailureReachesHost() {
    // The temporary install folder has no Monitor.mdb, so the main window
    // cannot load: the connection calls fail with a description through both
    // bindings, without any box, and the mode is not stored.
    ScriptedResponder noBoxes;
    // values[5] is the display mode; it stays 0 after each failed connection.
    DisplayType nonDisplay = NonDisplay;
    const HRESULT hr = m_ovix->MakeConnection(&nonDisplay);
    QVERIFY(FAILED(hr));
    void *p = nullptr;
    QCOMPARE(m_ovix->QueryInterface(IID_ISupportErrorInfo, &p), S_OK);
    auto support = ComPtr<ISupportErrorInfo>::adopt(static_cast<ISupportErrorInfo *>(p));
    // The object reports error info for iOvix, so TakeErrorDescription can collect the failure's
    // text after the vtable call.
    QCOMPARE(support->InterfaceSupportsErrorInfo(kIID_iOvix), S_OK);
    const QString description = automation::TakeErrorDescription();
    QVERIFY(!description.isEmpty());
    QCOMPARE(settings().values[5], 0);

    // By name, the same failure becomes DISP_E_EXCEPTION, with the same description in EXCEPINFO.
    Call c = byName(m_disp.get(), "MakeConnection", DISPATCH_METHOD, {i4(1)});
    QCOMPARE(c.hr, DISP_E_EXCEPTION);
    QCOMPARE(c.description, description);
    QCOMPARE(settings().values[5], 0);
    QCOMPARE(byName(m_disp.get(), "OvixConnection", DISPATCH_METHOD).hr, DISP_E_EXCEPTION);
    QVERIFY(FAILED(m_ovix->OvixConnection()));
    QVERIFY(!automation::TakeErrorDescription().isEmpty());

    // From a thread other than the user-interface one no window is touched.
    HRESULT fromThread = S_OK;
    QString threadDescription;
    // The call runs on a new thread and is refused there; the thread is joined before its result
    // is read.
    std::thread([&] {
        fromThread = m_ovix->OvixConnection();
        threadDescription = automation::TakeErrorDescription();
    }).join();
    QCOMPARE(fromThread, HRESULT(0x8001010E)); // RPC_E_WRONG_THREAD
    QVERIFY(threadDescription.contains(QStringLiteral("thread")));
    // Checks the scripted responder at the end of the test.
    noBoxes.verifyDone();
}

void tst_Automation::unregisterAndUnload() {
    QCOMPARE(m_canUnload(), S_FALSE);
    void *p = nullptr;
    CLSID clsid;
    QCOMPARE(CLSIDFromProgID(u"qorRTStrDll.iOvix", &clsid), S_OK);
    // The class factory is taken before unregistering, so it can still be used for LockServer
    // after the registry entries are gone.
    QCOMPARE(m_getClassObject(clsid, IID_IClassFactory, &p), S_OK);
    auto factory = ComPtr<IClassFactory>::adopt(static_cast<IClassFactory *>(p));

    QCOMPARE(m_unregister(), S_OK);
    QCOMPARE(CreateObjectByProgID(u"qorRTStrDll.iOvix", IID_IDispatch, &p), CO_E_CLASSSTRING);
    QVERIFY(!automation::registry::value("TypeLib\\" + kLibId + "\\2b.2").has_value());
    // Exactly our entries went: the other one stays, alone.
    QFile file(automation::registry::filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.contains("[Other.Thing\\CLSID]"));
    // Only one section header is left in the file: the foreign entry planted in initTestCase.
    QCOMPARE(text.count('['), 1);

    // Objects alive: a held item, the host objects, a server lock.
    buildChannels({"Depth", "Torque"});
    Variant data;
    QCOMPARE(m_ovix->GetRTData(&data), S_OK);
    // The array from GetRTData still holds items after both host pointers are released, so
    // unloading is refused.
    m_disp.reset();
    m_ovix.reset();
    QCOMPARE(m_canUnload(), S_FALSE); // the array still holds items
    // Unloading stays refused while the server lock is held, and then while the factory is
    // referenced, and only after the factory is released does it return S_OK, even though the
    // channels from buildChannels still exist.
    QCOMPARE(factory->LockServer(1), S_OK);
    VariantClear(&data);
    QCOMPARE(m_canUnload(), S_FALSE);
    QCOMPARE(factory->LockServer(0), S_OK);
    QCOMPARE(m_canUnload(), S_FALSE); // the class object is still held
    factory.reset();
    // The engine's own items do not keep the library.
    QCOMPARE(m_canUnload(), S_OK);
}

// Creates the application object and runs the slots in the order they are declared.
QTEST_MAIN(tst_Automation)
#include "tst_automation.moc"
