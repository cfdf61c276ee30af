// A minimal host in C++: what host.c does, with the host's own QApplication
// and its event loop, and the platform library linked (ovix::platform).
//
//   ovix-example-cpp [SECONDS]
//
// Register the component first (ovix-regsvr PREFIX/lib/libqorRTStrDll.so),
// then pick an instrument in the main window and press OK.

#include <ovix/qorRTStrDll.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

QString text(BSTR s) {
    return s ? QString::fromUtf16(s, SysStringLen(s)) : QString();
}

// A failed call leaves its reason in the thread's error information.
int fail(const char *what, HRESULT hr) {
    QString why;
    IErrorInfo *info = nullptr;
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (SUCCEEDED(info->GetDescription(&description))) why = text(description);
        SysFreeString(description);
        info->Release();
    }
    std::fprintf(stderr, "ovix-example-cpp: %s failed (0x%08X): %s\n", what, unsigned(hr),
                 qPrintable(why));
    return 1;
}

void printItem(LONG index, _cData *item) {
    BSTR name = nullptr, unit = nullptr;
    VARIANT value;
    VariantInit(&value);
    float factor = 0;
    item->get_name(&name);
    item->get_unit(&unit);
    item->get_value(&value);
    item->get_UnitCF(&factor);
    const QString shown = value.vt == VT_R8     ? QString::number(value.dblVal)
                          : value.vt == VT_BSTR ? text(value.bstrVal)
                                                : QString();
    std::printf("%d\t%s\t%s\t%s\t%g\n", int(index), qPrintable(text(name)), qPrintable(shown),
                qPrintable(text(unit)), double(factor));
    // Texts and variants handed out are the host's to free.
    SysFreeString(name);
    SysFreeString(unit);
    VariantClear(&value);
}

void poll(_iOvix *ovix) {
    VARIANT_BOOL started = VARIANT_FALSE;
    SHORT upbound = 0;
    ovix->get_flgStart(&started);
    ovix->get_DataArrayUpbound(&upbound);
    std::printf("flgStart=%d DataArrayUpbound=%d\n", started ? 1 : 0, upbound);
    VARIANT items;
    VariantInit(&items);
    if (SUCCEEDED(ovix->GetRTData(&items)) && items.vt == (VT_ARRAY | VT_DISPATCH)) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(items.parray, 1, &lower);
        SafeArrayGetUBound(items.parray, 1, &upper);
        for (LONG i = lower + 1; i <= upper; ++i) {
            IDispatch *element = nullptr;
            if (FAILED(SafeArrayGetElement(items.parray, &i, &element)) || !element) continue;
            void *item = nullptr;
            if (SUCCEEDED(element->QueryInterface(IID__cData, &item))) {
                printItem(i, static_cast<_cData *>(item));
                static_cast<_cData *>(item)->Release();
            }
            element->Release();
        }
    }
    VariantClear(&items); // destroys the array, releasing its references
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (argc > 2 || seconds < 1) {
        std::fprintf(stderr, "usage: ovix-example-cpp [SECONDS]\n");
        return 2;
    }
    // The component uses the host's application and its event loop.
    QApplication app(argc, argv);

    CLSID clsid;
    if (FAILED(CLSIDFromProgID(u"qorRTStrDll.iOvix", &clsid))) {
        std::fprintf(stderr,
                     "ovix-example-cpp: %s is not registered; register it with "
                     "ovix-regsvr LIBDIR/libqorRTStrDll.so\n",
                     PROGID_iOvix);
        return 1;
    }
    void *object = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID__iOvix, &object);
    if (FAILED(hr)) return fail("CoCreateInstance", hr);
    auto *ovix = static_cast<_iOvix *>(object);

    SHORT interval = 1;
    ovix->put_Interval(&interval);
    DisplayType mode = DisplayMonitor;
    hr = ovix->MakeConnection(&mode);
    if (FAILED(hr)) {
        ovix->Release();
        return fail("MakeConnection", hr);
    }

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [ovix] { poll(ovix); });
    timer.start(1000);
    int status = 0;
    QTimer::singleShot(seconds * 1000, &app, [&] {
        timer.stop();
        // Closes the main window and the acquisition; display windows stay.
        if (const HRESULT r = ovix->Disconnect(); FAILED(r)) status = fail("Disconnect", r);
        QCoreApplication::exit(status);
    });
    const int result = app.exec();
    ovix->Release();
    return result;
}
