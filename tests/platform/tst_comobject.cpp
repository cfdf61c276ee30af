// The shared IUnknown/IDispatch plumbing, on small objects of its own: which
// face of a member each Invoke flag reaches, where failures carry error
// information, and the two lifetimes.

#include "automation/comobject.h"
#include "automation/comptr.h"
#include "automation/variant.h"

#include <QTest>

namespace {

// Checks the shared COM object bases on two small objects of its own: Probe, a dispatch object
// over the IProbe interface, and Held, an object with a static lifetime. Probe's invoke answers 7
// for every member except kFails. The kMembers table, not invoke, decides which Invoke flags and
// argument counts reach a member, so every failing row in faces comes from the dispatch layer.
// failures compares Probe with and without SupportErrorInfo. identity checks that all interface
// pointers lead to one object with one reference count. staticLifetime checks Held's clamped count
// and its held/released notifications.
constexpr IID kIID_Probe = {0x5A1E0001, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

// The protected destructor stops code from deleting a Probe through an IProbe pointer, so its
// lifetime goes only through Release.
class IProbe : public IDispatch {
protected:
    ~IProbe() = default;
};

} // namespace

// Maps IProbe to kIID_Probe, which is why QueryInterface(kIID_Probe) in identity returns the
// IProbe face.
template <> inline constexpr GUID automation::kIidOf<IProbe> = kIID_Probe;

namespace {

// faces_data uses 99 as an id outside this set, to reach the unknown-member path.
constexpr DISPID kGetOnly = 1, kPutOnly = 2, kSub = 3, kFunction = 4, kFails = 5;

// Each entry gives a name, a DISPID, the kind of member, a result type, and for Function one
// parameter name. That single parameter is why Function accepts one argument and answers two with
// DISP_E_BADPARAMCOUNT. Sub and Fails declare no result type.
constexpr automation::DispMember kMembers[] = {
    {u"GetOnly", kGetOnly, automation::DispGet, VT_I4},
    {u"PutOnly", kPutOnly, automation::DispPut, VT_I4},
    {u"Sub", kSub, automation::DispSub},
    {u"Function", kFunction, automation::DispFunction, VT_I4, u"x"},
    {u"Fails", kFails, automation::DispSub},
};

// A function-level static, built on first call, so every Probe instantiation shares one empty
// library.
const automation::typelib::Library &noLibrary() {
    static const automation::typelib::Library lib{};
    return lib;
}

// Answers 7 from a get or a function, fails with a description from kFails.
template <class... More>
class Probe final : public automation::DispatchObject<Probe<More...>, IProbe, More...> {
public:
    // Binds the member table, the shared empty library and the name "probe" for each
    // instantiation.
    static inline const automation::DispatchClass kClass{kMembers, &noLibrary, u"probe"};
    // Incremented in the constructor and decremented in the destructor, one counter per
    // instantiation. identity sums both counters to prove that the last Release destroys each
    // object.
    static inline int live = 0;
    Probe() { ++live; }

private:
    // The bases get friendship so they can reach the private destructor and invoke.
    friend automation::ComObject<Probe, automation::Lifetime::Owned, IProbe, More...>;
    friend automation::DispatchObject<Probe, IProbe, More...>;
    ~Probe() { --live; }
    // Reports kFails with the interface IID, the source "probe", the description "no sensor" and
    // E_FAIL. With SupportErrorInfo these reach the caller as EXCEPINFO fields; without it only
    // E_FAIL returns.
    HRESULT invoke(DISPID id, automation::DispCall &call) {
        if (id == kFails)
            return automation::ReportError(kIID_Probe, QStringLiteral("probe"),
                                           QStringLiteral("no sensor"), E_FAIL);
        // This runs for puts and subs too, yet faces expects VT_EMPTY for those rows. So what the
        // caller receives follows the member's declared kind, not this assignment.
        call.result.vt = VT_I4;
        call.result.lVal = 7;
        return S_OK;
    }
};

using PlainProbe = Probe<>;
using ReportingProbe = Probe<automation::SupportErrorInfo<IProbe>>;

// Each IDispatch method returns E_NOTIMPL; only the Static lifetime's counting and the onHeld
// calls are tested.
class Held final : public automation::ComObject<Held, automation::Lifetime::Static, IDispatch> {
public:
    HRESULT GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                   UINT *) override {
        return E_NOTIMPL;
    }
    // Records every onHeld argument in order of the calls.
    QList<bool> changes;

private:
    friend ComObject;
    // staticLifetime expects exactly true then false across the counts 0→1→2→1→0, so this runs on
    // the first reference and on the last release, not on every change.
    void onHeld(bool held) { changes.append(held); }
};

} // namespace

class tst_ComObject : public QObject {
    Q_OBJECT
private slots:
    void faces_data();
    void faces();
    void failures();
    void identity();
    void staticLifetime();
};

// Columns: member, Invoke flags, number of positional arguments, expected HRESULT, and whether a
// VT_I4 result comes back. For example, "function as get" with one argument succeeds because a
// function is reachable as a property get.
void tst_ComObject::faces_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("args");
    QTest::addColumn<HRESULT>("hr");
    QTest::addColumn<bool>("result");
    const int get = DISPATCH_PROPERTYGET, put = DISPATCH_PROPERTYPUT, call = DISPATCH_METHOD;
    QTest::newRow("get") << int(kGetOnly) << get << 0 << S_OK << true;
    QTest::newRow("get as method") << int(kGetOnly) << call << 0 << S_OK << true;
    QTest::newRow("put on get-only") << int(kGetOnly) << put << 1 << DISP_E_MEMBERNOTFOUND << false;
    QTest::newRow("put") << int(kPutOnly) << put << 1 << S_OK << false;
    QTest::newRow("put without value")
        << int(kPutOnly) << put << 0 << DISP_E_BADPARAMCOUNT << false;
    QTest::newRow("get on put-only") << int(kPutOnly) << get << 0 << DISP_E_MEMBERNOTFOUND << false;
    QTest::newRow("sub") << int(kSub) << call << 0 << S_OK << false;
    QTest::newRow("sub as get") << int(kSub) << get << 0 << DISP_E_MEMBERNOTFOUND << false;
    QTest::newRow("function") << int(kFunction) << call << 1 << S_OK << true;
    QTest::newRow("function as get") << int(kFunction) << get << 1 << S_OK << true;
    QTest::newRow("function, extra argument")
        << int(kFunction) << call << 2 << DISP_E_BADPARAMCOUNT << false;
    QTest::newRow("unknown member") << 99 << call << 0 << DISP_E_MEMBERNOTFOUND << false;
}

void tst_ComObject::faces() {
    QFETCH(int, id);
    QFETCH(int, flags);
    QFETCH(int, args);
    QFETCH(HRESULT, hr);
    QFETCH(bool, result);
    auto o = ComPtr<PlainProbe>::adopt(new PlainProbe);
    // Both slots hold VT_I4 3; args decides how many of them the call passes, from 0 to 2.
    VARIANT argv[2];
    for (VARIANT &a : argv) {
        VariantInit(&a);
        a.vt = VT_I4;
        a.lVal = 3;
    }
    // Following the IDispatch convention, a put passes its value as the named argument
    // DISPID_PROPERTYPUT. This is set only when exactly one argument is given, so "put without
    // value" passes none at all.
    DISPID named = DISPID_PROPERTYPUT;
    const bool isPut = flags == DISPATCH_PROPERTYPUT && args == 1;
    // In field order: the argument array, the named-ID array, the argument count, then the named
    // count.
    DISPPARAMS params{argv, isPut ? &named : nullptr, UINT(args), isPut ? 1u : 0u};
    automation::Variant out;
    out.vt = VT_I2; // a stale value the call must not leave behind
    QCOMPARE(o->Invoke(id, IID_NULL, 0, WORD(flags), &params, &out, nullptr, nullptr), hr);
    // On a failing row only the HRESULT is checked, not what remains in out.
    if (FAILED(hr)) return;
    QCOMPARE(out.vt, VARTYPE(result ? VT_I4 : VT_EMPTY));
}

void tst_ComObject::failures() {
    // Without ISupportErrorInfo the failure is the call's own code; with it,
    // an exception whose description the call left behind.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Zeroed first, so the plain call's untouched bstrDescription reads as null.
    EXCEPINFO info{};
    auto plain = ComPtr<PlainProbe>::adopt(new PlainProbe);
    QCOMPARE(plain->Invoke(kFails, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &info, nullptr),
             E_FAIL);
    QVERIFY(!info.bstrDescription);
    // Clears any thread error object left over from the plain call, so the reporting half starts
    // with none pending.
    SetErrorInfo(0, nullptr);

    auto reporting = ComPtr<ReportingProbe>::adopt(new ReportingProbe);
    QCOMPARE(
        reporting->Invoke(kFails, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, &info, nullptr),
        DISP_E_EXCEPTION);
    // The call itself returns DISP_E_EXCEPTION while scode carries invoke's own E_FAIL.
    QCOMPARE(info.scode, E_FAIL);
    QCOMPARE(automation::fromBSTR(info.bstrDescription), QStringLiteral("no sensor"));
    QCOMPARE(automation::fromBSTR(info.bstrSource), QStringLiteral("probe"));
    // The caller owns the BSTRs filled into EXCEPINFO and must free them.
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    // A later successful call clears what the failure left.
    QCOMPARE(
        reporting->Invoke(kSub, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        S_OK);
    IErrorInfo *left = nullptr;
    // S_FALSE from GetErrorInfo means that no error object is pending on the thread.
    QCOMPARE(GetErrorInfo(0, &left), S_FALSE);
}

void tst_ComObject::identity() {
    const int before = PlainProbe::live + ReportingProbe::live;
    {
        auto plain = ComPtr<PlainProbe>::adopt(new PlainProbe);
        // Preset to a non-null value so the check can see QueryInterface set the out pointer to
        // null on failure.
        void *p = reinterpret_cast<void *>(1);
        QCOMPARE(plain->QueryInterface(IID_ISupportErrorInfo, &p), E_NOINTERFACE);
        QVERIFY(!p);

        auto o = ComPtr<ReportingProbe>::adopt(new ReportingProbe);
        void *unknown = nullptr, *dispatch = nullptr, *own = nullptr, *support = nullptr;
        QCOMPARE(o->QueryInterface(IID_IUnknown, &unknown), S_OK);
        QCOMPARE(o->QueryInterface(IID_IDispatch, &dispatch), S_OK);
        QCOMPARE(o->QueryInterface(kIID_Probe, &own), S_OK);
        QCOMPARE(o->QueryInterface(IID_ISupportErrorInfo, &support), S_OK);
        // The IUnknown answer is the address of the IProbe base, the object's single identity.
        QCOMPARE(unknown, static_cast<void *>(static_cast<IProbe *>(o.get())));
        QCOMPARE(dispatch, unknown);
        QCOMPARE(own, unknown);
        // ISupportErrorInfo lives at a separate address, yet its own QueryInterface(IID_IUnknown)
        // returns the same identity.
        QVERIFY(support != unknown);
        auto *s = static_cast<ISupportErrorInfo *>(support);
        QCOMPARE(s->InterfaceSupportsErrorInfo(kIID_Probe), S_OK);
        QCOMPARE(s->InterfaceSupportsErrorInfo(IID_ITypeLib), S_FALSE);
        // The same object behind every interface: one identity, one count.
        void *back = nullptr;
        QCOMPARE(s->QueryInterface(IID_IUnknown, &back), S_OK);
        QCOMPARE(back, unknown);
        // 6 is the ComPtr's one reference plus five successful QueryInterface calls: unknown,
        // dispatch, own and support on o, and back on s.
        QCOMPARE(o->refCount(), ULONG(6));
        for (void *q : {unknown, dispatch, own, back})
            static_cast<IUnknown *>(static_cast<IProbe *>(q))->Release();
        s->Release();
        QCOMPARE(o->refCount(), ULONG(1));
    }
    // Leaving the block releases both ComPtrs, and the two counters return to their starting sum.
    QCOMPARE(PlainProbe::live + ReportingProbe::live, before);
}

void tst_ComObject::staticLifetime() {
    // A stack object: under the Static lifetime the count reaching zero must not delete it.
    Held h;
    QCOMPARE(h.Release(), ULONG(0)); // surplus: no wrap-around
    QCOMPARE(h.AddRef(), ULONG(1));
    QCOMPARE(h.AddRef(), ULONG(2));
    QCOMPARE(h.Release(), ULONG(1));
    QCOMPARE(h.Release(), ULONG(0));
    QCOMPARE(h.Release(), ULONG(0));
    QCOMPARE(h.changes, QList<bool>({true, false}));
}

QTEST_GUILESS_MAIN(tst_ComObject)
#include "tst_comobject.moc"
