/*
 * Exposes the host's automation class. The kMembers table maps each member name to a dispid, and
 * invoke sends each dispid to a typed accessor. The accessors read or write the engine's shared
 * monitor state. Steps that show or disconnect windows run through guarded, which first checks the
 * thread and then turns any exception into an HRESULT with error information. The property
 * accessors only check for null pointers. Construction and destruction keep the server's object
 * count, and the last object out releases the translations once no forms remain.
 */
#include "iOvix.h"

#include "automation/dispatch.h"
#include "automation/variant.h"
#include "cData.h"
#include "forms/form.h"
#include "forms/language.h"
#include "forms/vb.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "ovixConnect.h"
#include "ovixServer.h"
#include "ovixTypeLib.h"

#include <QApplication>
#include <QThread>
#include <exception>

namespace {

using namespace qorRTStrDll;

// Serves both as the source named in error information and as the class's source in kClass.
constexpr char16_t kSource[] = u"qorRTStrDll.iOvix";
const QString kErrorSource = QString::fromUtf16(kSource);

using automation::DispFunction;
using automation::DispGet;
using automation::DispProperty;
using automation::DispPut;
using automation::DispSub;

// Each entry gives the name, dispid, call form and value type. MakeConnection also names its one
// parameter, mtype.
constexpr automation::DispMember kMembers[] = {
    {u"HelpFile", dispid::HelpFile, DispPut, VT_BSTR},
    {u"ConfigFormHelpID", dispid::ConfigFormHelpID, DispPut, VT_I2},
    {u"OpenFormHelpID", dispid::OpenFormHelpID, DispPut, VT_I2},
    {u"DisplayFormHelpID", dispid::DisplayFormHelpID, DispPut, VT_I2},
    {u"TimeGraphFormHelpID", dispid::TimeGraphFormHelpID, DispPut, VT_I2},
    {u"flgStart", dispid::flgStart, DispGet, VT_BOOL},
    {u"AppRequest", dispid::AppRequest, DispPut, VT_BOOL},
    {u"Interval", dispid::Interval, DispProperty, VT_I2},
    {u"DataArrayUpbound", dispid::DataArrayUpbound, DispGet, VT_I2},
    {u"OvixConnection", dispid::OvixConnection, DispSub},
    {u"GetRTData", dispid::GetRTData, DispFunction, VT_VARIANT},
    {u"LangID", dispid::LangID, DispPut, VT_I4},
    {u"MakeConnection", dispid::MakeConnection, DispSub, VT_I4, u"mtype"},
    {u"Disconnect", dispid::Disconnect, DispSub},
};

// HRESULT of a call made on a thread other than the one that owns the windows.
constexpr HRESULT RPC_E_WRONG_THREAD = static_cast<HRESULT>(0x8001010E);

// The windows need a QApplication, and only its thread may touch them: a
// host that has a mere QCoreApplication, or calls from another thread, gets
// an error instead of an abort inside the toolkit.
HRESULT CheckWindowThread() {
    auto *app = QCoreApplication::instance();
    // qobject_cast gives null both for a QCoreApplication and for no application at all, so both
    // cases report this error.
    if (!qobject_cast<QApplication *>(app))
        return automation::ReportError(
            IID__iOvix, kErrorSource,
            QStringLiteral("The component's windows need a QApplication; the host has a "
                           "QCoreApplication only."),
            E_UNEXPECTED);
    // Reached only with a QApplication, so app is not null here.
    if (QThread::currentThread() != app->thread())
        return automation::ReportError(IID__iOvix, kErrorSource,
                                       QStringLiteral("The component's windows can only be used "
                                                      "from the host's user-interface thread."),
                                       RPC_E_WRONG_THREAD);
    return S_OK;
}

} // namespace

const automation::DispatchClass iOvix::kClass{kMembers, &ovixTypeLib::library, kSource};

ComPtr<iOvix> iOvix::create() {
    // Owns itself from here: Release deletes it with the last reference.
    return ComPtr<iOvix>::adopt(new iOvix);
}

iOvix::iOvix() {
    // Counted before anything can throw, so the destructor's objectDestroyed always has a matching
    // increment.
    ovixServer::objectCreated();
    // The caption table loads silently: on failure captions stay in English.
    try {
        mdMultiLang::LoadCaptions();
    } catch (...) {
    }
    // Runs even when loading failed, applying gLangID with whatever captions are present.
    mdMultiLang::ApplyLanguage();
}

iOvix::~iOvix() {
    // Decremented first, so this object no longer counts when liveObjects is tested.
    ovixServer::objectDestroyed();
    // Nothing of the component left: take its translations out of the host.
    if (ovixServer::liveObjects() == 0 && forms::liveForms() == 0) forms::releaseLanguage();
}

HRESULT iOvix::invoke(DISPID id, automation::DispCall &call) {
    VARIANT &arg = call.arg;
    VARIANT &result = call.result;
    // Getters set result.vt before filling the matching union member. A dispid not in the switch
    // returns DISP_E_MEMBERNOTFOUND.
    switch (id) {
    case dispid::HelpFile:
        return put_HelpFile(&arg.bstrVal);
    case dispid::ConfigFormHelpID:
        return put_ConfigFormHelpID(&arg.iVal);
    case dispid::OpenFormHelpID:
        return put_OpenFormHelpID(&arg.iVal);
    case dispid::DisplayFormHelpID:
        return put_DisplayFormHelpID(&arg.iVal);
    case dispid::TimeGraphFormHelpID:
        return put_TimeGraphFormHelpID(&arg.iVal);
    case dispid::flgStart:
        result.vt = VT_BOOL;
        return get_flgStart(&result.boolVal);
    case dispid::AppRequest:
        return put_AppRequest(&arg.boolVal);
    case dispid::Interval:
        // Interval is the only member that is both read and written. Any face other than Put reads
        // it.
        if (call.face == automation::DispFace::Put) return put_Interval(&arg.iVal);
        result.vt = VT_I2;
        return get_Interval(&result.iVal);
    case dispid::DataArrayUpbound:
        result.vt = VT_I2;
        return get_DataArrayUpbound(&result.iVal);
    case dispid::OvixConnection:
        return OvixConnection();
    case dispid::GetRTData:
        return GetRTData(&result);
    case dispid::LangID:
        return put_LangID(&arg.lVal);
    case dispid::MakeConnection: {
        // The mode arrives as a 32-bit integer (VT_I4 in the table) and is cast to the library's
        // enum so it can be passed by pointer.
        auto mode = static_cast<qorRTStrDll::DisplayType>(arg.lVal);
        return MakeConnection(&mode);
    }
    case dispid::Disconnect:
        return Disconnect();
    }
    return DISP_E_MEMBERNOTFOUND;
}

template <class F> HRESULT iOvix::guarded(F &&step) {
    // Clears this thread's error information, so a success leaves no description from an earlier
    // failure.
    SetErrorInfo(0, nullptr);
    // The thread check has already filled in the error information, so its HRESULT is returned as
    // it is.
    if (HRESULT hr = CheckWindowThread(); FAILED(hr)) return hr;
    QString text;
    HRESULT hr = S_OK;
    try {
        step();
        return S_OK;
    } catch (const vb::Error &e) {
        text = e.description();
        // A vb::Error keeps its own number, mapped by ErrorHResult. Standard exceptions give
        // E_FAIL and anything else gives E_UNEXPECTED.
        hr = automation::ErrorHResult(e.number());
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
        hr = E_FAIL;
    } catch (...) {
        // Nothing may unwind into the host.
        text = QStringLiteral("Unexpected error in the component.");
        hr = E_UNEXPECTED;
    }
    return automation::ReportError(IID__iOvix, kErrorSource, text, hr);
}

HRESULT iOvix::put_HelpFile(BSTR *rhs) {
    if (!rhs) return E_POINTER;
    // Kept in shared state and also handed to the forms, so their help requests use the new file.
    mMonitor::gHelpFile = automation::fromBSTR(*rhs);
    forms::setHelpFile(mMonitor::gHelpFile);
    return S_OK;
}

HRESULT iOvix::put_ConfigFormHelpID(SHORT *rhs) {
    if (!rhs) return E_POINTER;
    mMonitor::gConfigFormHelpID = *rhs;
    return S_OK;
}

HRESULT iOvix::put_OpenFormHelpID(SHORT *rhs) {
    if (!rhs) return E_POINTER;
    mMonitor::gOpenFormHelpID = *rhs;
    return S_OK;
}

HRESULT iOvix::put_DisplayFormHelpID(SHORT *rhs) {
    if (!rhs) return E_POINTER;
    mMonitor::gDisplayFormHelpID = *rhs;
    return S_OK;
}

HRESULT iOvix::put_TimeGraphFormHelpID(SHORT *rhs) {
    if (!rhs) return E_POINTER;
    mMonitor::gTimeGraphFormHelpID = *rhs;
    return S_OK;
}

HRESULT iOvix::get_flgStart(VARIANT_BOOL *result) {
    if (!result) return E_POINTER;
    *result = mMonitor::gStarted ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT iOvix::put_AppRequest(VARIANT_BOOL *rhs) {
    // Accepted; the value has no effect.
    return rhs ? S_OK : E_POINTER;
}

HRESULT iOvix::get_Interval(SHORT *result) {
    if (!result) return E_POINTER;
    *result = mMonitor::gDisplayInterval;
    return S_OK;
}

HRESULT iOvix::put_Interval(SHORT *rhs) {
    if (!rhs) return E_POINTER;
    mMonitor::gDisplayInterval = *rhs;
    return S_OK;
}

HRESULT iOvix::get_DataArrayUpbound(SHORT *result) {
    if (!result) return E_POINTER;
    *result = mMonitor::gDataArrayUpbound;
    return S_OK;
}

HRESULT iOvix::OvixConnection() {
    return guarded([] {
        // The window is shown before the flag is set. If showing throws, the connected state stays
        // as it was and the error is reported.
        ShowMainWindow();
        ovixServer::setConnected(true);
    });
}

HRESULT iOvix::GetRTData(VARIANT *result) {
    if (!result) return E_POINTER;
    // Initialised before any failure, so on out-of-memory the caller gets VT_EMPTY.
    VariantInit(result);
    const auto &items = mMonitor::gRTData;
    // One element per gRTData slot, lower bound 0. Slot 0 is never filled by BuildRTDataArray, so
    // two items give a three-element array whose element 0 stays null.
    SAFEARRAY *array = SafeArrayCreateVector(VT_DISPATCH, 0, ULONG(items.size()));
    if (!array) return E_OUTOFMEMORY;
    for (size_t i = 0; i < items.size(); ++i) {
        // A null item leaves its element empty, since a new array of dispatch pointers starts
        // zeroed.
        if (!items[i]) continue;
        LONG index = LONG(i);
        // The array takes its own reference on each item it stores.
        SafeArrayPutElement(array, &index, static_cast<IDispatch *>(items[i].get()));
    }
    result->vt = VT_ARRAY | VT_DISPATCH;
    result->parray = array;
    return S_OK;
}

HRESULT iOvix::put_LangID(LONG *rhs) {
    if (!rhs) return E_POINTER;
    mdMultiLang::gLangID = *rhs;
    // Reapplied at once, so open windows follow the new language.
    mdMultiLang::ApplyLanguage();
    return S_OK;
}

HRESULT iOvix::MakeConnection(qorRTStrDll::DisplayType *mtype) {
    if (!mtype) return E_POINTER;
    // Capturing mtype by pointer holds because guarded runs the step before it returns.
    return guarded([mtype] {
        ShowMainWindow();
        ovixServer::setConnected(true);
        // Only once the window is shown: events run while it loads act with
        // the previous mode.
        mMonitor::gDisplayMode = static_cast<::DisplayType>(*mtype);
    });
}

HRESULT iOvix::Disconnect() {
    return guarded([] {
        // The windows are disconnected before the flag is cleared, so a throw during disconnection
        // leaves the connection marked as open.
        DisconnectWindows();
        ovixServer::setConnected(false);
    });
}
