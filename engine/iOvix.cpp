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

const QString kErrorSource = QStringLiteral("qorRTStrDll.iOvix");

const automation::DispMember kMembers[] = {
    {u"HelpFile", dispid::HelpFile},
    {u"ConfigFormHelpID", dispid::ConfigFormHelpID},
    {u"OpenFormHelpID", dispid::OpenFormHelpID},
    {u"DisplayFormHelpID", dispid::DisplayFormHelpID},
    {u"TimeGraphFormHelpID", dispid::TimeGraphFormHelpID},
    {u"flgStart", dispid::flgStart},
    {u"AppRequest", dispid::AppRequest},
    {u"Interval", dispid::Interval},
    {u"DataArrayUpbound", dispid::DataArrayUpbound},
    {u"OvixConnection", dispid::OvixConnection},
    {u"GetRTData", dispid::GetRTData},
    {u"LangID", dispid::LangID},
    {u"MakeConnection", dispid::MakeConnection, u"mtype"},
    {u"Disconnect", dispid::Disconnect},
};

// A member's shape for Invoke: what it answers to and the type of its value.
struct Shape {
    bool get = false;
    bool put = false;
    bool method = false;
    bool returns = false;
    UINT params = 0;
    VARTYPE type = VT_EMPTY;
};

bool shapeOf(DISPID id, Shape *s) {
    switch (id) {
    case dispid::HelpFile:
        *s = {false, true, false, false, 1, VT_BSTR};
        return true;
    case dispid::ConfigFormHelpID:
    case dispid::OpenFormHelpID:
    case dispid::DisplayFormHelpID:
    case dispid::TimeGraphFormHelpID:
        *s = {false, true, false, false, 1, VT_I2};
        return true;
    case dispid::flgStart:
        *s = {true, false, false, true, 0, VT_BOOL};
        return true;
    case dispid::AppRequest:
        *s = {false, true, false, false, 1, VT_BOOL};
        return true;
    case dispid::Interval:
        *s = {true, true, false, true, 0, VT_I2};
        return true;
    case dispid::DataArrayUpbound:
        *s = {true, false, false, true, 0, VT_I2};
        return true;
    case dispid::OvixConnection:
    case dispid::Disconnect:
        *s = {false, false, true, false, 0, VT_EMPTY};
        return true;
    case dispid::GetRTData:
        *s = {false, false, true, true, 0, VT_VARIANT};
        return true;
    case dispid::LangID:
        *s = {false, true, false, false, 1, VT_I4};
        return true;
    case dispid::MakeConnection:
        *s = {false, false, true, false, 1, VT_I4};
        return true;
    default:
        return false;
    }
}

// HRESULT of a call made on a thread other than the one that owns the windows.
constexpr HRESULT RPC_E_WRONG_THREAD = static_cast<HRESULT>(0x8001010E);

// The windows need a QApplication, and only its thread may touch them: a
// host that has a mere QCoreApplication, or calls from another thread, gets
// an error instead of an abort inside the toolkit.
HRESULT CheckWindowThread() {
    auto *app = QCoreApplication::instance();
    if (!qobject_cast<QApplication *>(app))
        return automation::ReportError(
            IID__iOvix, kErrorSource,
            QStringLiteral("The component's windows need a QApplication; the host has a "
                           "QCoreApplication only."),
            E_UNEXPECTED);
    if (QThread::currentThread() != app->thread())
        return automation::ReportError(IID__iOvix, kErrorSource,
                                       QStringLiteral("The component's windows can only be used "
                                                      "from the host's user-interface thread."),
                                       RPC_E_WRONG_THREAD);
    return S_OK;
}

} // namespace

ComPtr<iOvix> iOvix::create() {
    // Owns itself from here: Release deletes it with the last reference.
    return ComPtr<iOvix>::adopt(new iOvix);
}

iOvix::iOvix() {
    ovixServer::objectCreated();
    // The caption table loads silently: on failure captions stay in English.
    try {
        mdMultiLang::LoadCaptions();
    } catch (...) {
    }
    mdMultiLang::ApplyLanguage();
}

iOvix::~iOvix() {
    ovixServer::objectDestroyed();
    // Nothing of the component left: take its translations out of the host.
    if (ovixServer::liveObjects() == 0 && forms::liveForms() == 0) forms::releaseLanguage();
}

HRESULT iOvix::QueryInterface(REFIID riid, void **ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__iOvix) {
        *ppv = static_cast<_iOvix *>(this);
    } else if (riid == IID_ISupportErrorInfo) {
        *ppv = static_cast<ISupportErrorInfo *>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG iOvix::AddRef() {
    return ++m_refs;
}

ULONG iOvix::Release() {
    const ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
}

HRESULT iOvix::InterfaceSupportsErrorInfo(REFIID riid) {
    return riid == IID__iOvix || riid == IID_IDispatch ? S_OK : S_FALSE;
}

HRESULT iOvix::GetTypeInfoCount(UINT *pctinfo) {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
}

HRESULT iOvix::GetTypeInfo(UINT iTInfo, LCID, ITypeInfo **ppTInfo) {
    return ovixTypeLib::typeInfo(iTInfo, IID__iOvix, ppTInfo);
}

HRESULT iOvix::GetIDsOfNames(REFIID riid, LPOLESTR *rgszNames, UINT cNames, LCID,
                             DISPID *rgDispId) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return automation::LookupNames(kMembers, rgszNames, cNames, rgDispId);
}

HRESULT iOvix::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS *pDispParams,
                      VARIANT *pVarResult, EXCEPINFO *pExcepInfo, UINT *puArgErr) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    Shape shape;
    if (!shapeOf(dispIdMember, &shape)) return DISP_E_MEMBERNOTFOUND;

    // Which of the member's faces the caller asks for.
    enum { Get, Put, Method } face;
    if (wFlags & DISPATCH_PROPERTYPUT) {
        if (!shape.put) return DISP_E_MEMBERNOTFOUND;
        face = Put;
    } else if (shape.method && (wFlags & DISPATCH_METHOD)) {
        face = Method;
    } else if (shape.method && shape.returns && (wFlags & DISPATCH_PROPERTYGET)) {
        face = Method;
    } else if (shape.get && (wFlags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) {
        face = Get;
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }

    automation::DispArgs args;
    const UINT params = face == Put ? 1 : face == Method ? shape.params : 0;
    if (HRESULT hr = args.bind(wFlags, pDispParams, params, face == Method); FAILED(hr)) return hr;
    automation::Variant arg;
    if (params)
        if (HRESULT hr = args.get(0, shape.type, &arg, puArgErr); FAILED(hr)) return hr;

    // Error information left by an earlier call must not describe this one.
    SetErrorInfo(0, nullptr);
    automation::Variant result;
    HRESULT hr = S_OK;
    switch (dispIdMember) {
    case dispid::HelpFile:
        hr = put_HelpFile(&arg.bstrVal);
        break;
    case dispid::ConfigFormHelpID:
        hr = put_ConfigFormHelpID(&arg.iVal);
        break;
    case dispid::OpenFormHelpID:
        hr = put_OpenFormHelpID(&arg.iVal);
        break;
    case dispid::DisplayFormHelpID:
        hr = put_DisplayFormHelpID(&arg.iVal);
        break;
    case dispid::TimeGraphFormHelpID:
        hr = put_TimeGraphFormHelpID(&arg.iVal);
        break;
    case dispid::flgStart:
        result.vt = VT_BOOL;
        hr = get_flgStart(&result.boolVal);
        break;
    case dispid::AppRequest:
        hr = put_AppRequest(&arg.boolVal);
        break;
    case dispid::Interval:
        if (face == Put) {
            hr = put_Interval(&arg.iVal);
        } else {
            result.vt = VT_I2;
            hr = get_Interval(&result.iVal);
        }
        break;
    case dispid::DataArrayUpbound:
        result.vt = VT_I2;
        hr = get_DataArrayUpbound(&result.iVal);
        break;
    case dispid::OvixConnection:
        hr = OvixConnection();
        break;
    case dispid::GetRTData:
        hr = GetRTData(&result);
        break;
    case dispid::LangID:
        hr = put_LangID(&arg.lVal);
        break;
    case dispid::MakeConnection: {
        auto mode = static_cast<qorRTStrDll::DisplayType>(arg.lVal);
        hr = MakeConnection(&mode);
        break;
    }
    case dispid::Disconnect:
        hr = Disconnect();
        break;
    }

    if (FAILED(hr)) {
        // A connection step left its description in the thread's error
        // information; other failures have only their code.
        IErrorInfo *info = nullptr;
        QString description =
            QStringLiteral("Automation error 0x%1").arg(uint32_t(hr), 8, 16, QLatin1Char('0'));
        if (GetErrorInfo(0, &info) == S_OK) {
            automation::BStr text;
            info->GetDescription(text.out());
            description = text.toString();
            SetErrorInfo(0, info); // leave it for callers that look
            info->Release();
        }
        automation::FillExcepInfo(pExcepInfo, kErrorSource, description, hr);
        return DISP_E_EXCEPTION;
    }
    if (pVarResult) {
        VariantInit(pVarResult);
        if (face != Put && shape.returns) {
            *pVarResult = result;
            VariantInit(&result);
        }
    }
    return S_OK;
}

template <class F> HRESULT iOvix::guarded(F &&step) {
    SetErrorInfo(0, nullptr);
    if (HRESULT hr = CheckWindowThread(); FAILED(hr)) return hr;
    QString text;
    HRESULT hr = S_OK;
    try {
        step();
        return S_OK;
    } catch (const vb::Error &e) {
        text = e.description();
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
        ShowMainWindow();
        ovixServer::setConnected(true);
    });
}

HRESULT iOvix::GetRTData(VARIANT *result) {
    if (!result) return E_POINTER;
    VariantInit(result);
    const auto &items = mMonitor::gRTData;
    SAFEARRAY *array = SafeArrayCreateVector(VT_DISPATCH, 0, ULONG(items.size()));
    if (!array) return E_OUTOFMEMORY;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i]) continue;
        LONG index = LONG(i);
        SafeArrayPutElement(array, &index, static_cast<IDispatch *>(items[i].get()));
    }
    result->vt = VT_ARRAY | VT_DISPATCH;
    result->parray = array;
    return S_OK;
}

HRESULT iOvix::put_LangID(LONG *rhs) {
    if (!rhs) return E_POINTER;
    mdMultiLang::gLangID = *rhs;
    mdMultiLang::ApplyLanguage();
    return S_OK;
}

HRESULT iOvix::MakeConnection(qorRTStrDll::DisplayType *mtype) {
    if (!mtype) return E_POINTER;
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
        DisconnectWindows();
        ovixServer::setConnected(false);
    });
}
