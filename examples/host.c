/* A minimal host in C: creates qorRTStrDll.iOvix by its ProgID, opens the
 * component's main window, runs an event loop and prints the live values
 * every second; after SECONDS (default 60) it disconnects and releases.
 *
 *   ovix-example-c [SECONDS]
 *
 * Register the component first (ovix-regsvr PREFIX/lib/libqorRTStrDll.so),
 * then pick an instrument in the main window and press OK.
 *
 * It needs the public header and dlopen only: the platform library
 * (libovixplatform.so) gives CLSIDFromProgID, CoCreateInstance and the
 * functions that free what the component hands out; the component itself is
 * loaded by CoCreateInstance from its registration.
 *
 * The event loop: the component runs on Qt, which on Linux dispatches its
 * events (windows, timers, serial polling) through the GLib main context of
 * the thread. A C host therefore runs a GLib main loop, as a GTK host does
 * anyway; GLib is already in the process, loaded with Qt. */

#include <ovix/qorRTStrDll.h>

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

#ifndef OVIX_PLATFORM_LIBRARY
#define OVIX_PLATFORM_LIBRARY "libovixplatform.so"
#endif

/* The platform library's functions, typed from their declarations. */
#define PLATFORM_FUNCTIONS(X)                                                                      \
    X(CLSIDFromProgID)                                                                             \
    X(CoCreateInstance)                                                                            \
    X(GetErrorInfo)                                                                                \
    X(SysFreeString)                                                                               \
    X(VariantInit)                                                                                 \
    X(VariantClear)                                                                                \
    X(SafeArrayGetLBound)                                                                          \
    X(SafeArrayGetUBound)                                                                          \
    X(SafeArrayGetElement)

static struct {
#define MEMBER(f) __typeof__(&f) f;
    PLATFORM_FUNCTIONS(MEMBER)
#undef MEMBER
} P;

/* The few GLib functions a main loop needs. */
typedef struct GMainLoop GMainLoop;
typedef int (*GSourceFunc)(void *data);
static struct {
    GMainLoop *(*main_loop_new)(void *context, int is_running);
    void (*main_loop_run)(GMainLoop *loop);
    void (*main_loop_quit)(GMainLoop *loop);
    void (*main_loop_unref)(GMainLoop *loop);
    unsigned (*timeout_add)(unsigned interval_ms, GSourceFunc function, void *data);
} G;

typedef struct {
    _iOvix *ovix;
    GMainLoop *loop;
    int status;
} Host;

/* UTF-16 to UTF-8 on stdout or stderr. */
static void printText(FILE *out, BSTR s) {
    for (const OLECHAR *p = s; p && *p; ++p) {
        unsigned c = *p;
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
        if (c < 0x80) {
            fputc((int)c, out);
        } else if (c < 0x800) {
            fputc(0xC0 | (c >> 6), out);
            fputc(0x80 | (c & 0x3F), out);
        } else if (c < 0x10000) {
            fputc(0xE0 | (c >> 12), out);
            fputc(0x80 | ((c >> 6) & 0x3F), out);
            fputc(0x80 | (c & 0x3F), out);
        } else {
            fputc(0xF0 | (c >> 18), out);
            fputc(0x80 | ((c >> 12) & 0x3F), out);
            fputc(0x80 | ((c >> 6) & 0x3F), out);
            fputc(0x80 | (c & 0x3F), out);
        }
    }
}

/* A failed call leaves its reason in the thread's error information. */
static int fail(const char *what, HRESULT hr) {
    IErrorInfo *info = NULL;
    fprintf(stderr, "ovix-example-c: %s failed (0x%08X)", what, (unsigned)hr);
    if (P.GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = NULL;
        if (SUCCEEDED(info->lpVtbl->GetDescription(info, &description)) && description) {
            fputs(": ", stderr);
            printText(stderr, description);
        }
        P.SysFreeString(description);
        info->lpVtbl->Release(info);
    }
    fputc('\n', stderr);
    return 1;
}

/* One host item: index, name, value, unit, factor. */
static void printItem(LONG index, _cData *item) {
    BSTR name = NULL, unit = NULL;
    VARIANT value;
    float factor = 0;
    P.VariantInit(&value);
    item->lpVtbl->get_name(item, &name);
    item->lpVtbl->get_unit(item, &unit);
    item->lpVtbl->get_value(item, &value);
    item->lpVtbl->get_UnitCF(item, &factor);
    printf("%d\t", (int)index);
    printText(stdout, name);
    putchar('\t');
    if (value.vt == VT_R8)
        printf("%g", value.dblVal);
    else if (value.vt == VT_BSTR)
        printText(stdout, value.bstrVal);
    putchar('\t');
    printText(stdout, unit);
    printf("\t%g\n", factor);
    /* Texts and variants handed out are the host's to free. */
    P.SysFreeString(name);
    P.SysFreeString(unit);
    P.VariantClear(&value);
}

static int onPoll(void *data) {
    Host *host = data;
    _iOvix *ovix = host->ovix;
    VARIANT_BOOL started = VARIANT_FALSE;
    SHORT upbound = 0;
    VARIANT items;
    P.VariantInit(&items);
    ovix->lpVtbl->get_flgStart(ovix, &started);
    ovix->lpVtbl->get_DataArrayUpbound(ovix, &upbound);
    printf("flgStart=%d DataArrayUpbound=%d\n", started ? 1 : 0, upbound);
    /* An array of the engine's own items, element 0 empty. */
    if (SUCCEEDED(ovix->lpVtbl->GetRTData(ovix, &items)) && items.vt == (VT_ARRAY | VT_DISPATCH)) {
        LONG lower = 0, upper = -1;
        P.SafeArrayGetLBound(items.parray, 1, &lower);
        P.SafeArrayGetUBound(items.parray, 1, &upper);
        for (LONG i = lower + 1; i <= upper; ++i) {
            IDispatch *element = NULL;
            _cData *item = NULL;
            if (FAILED(P.SafeArrayGetElement(items.parray, &i, &element)) || !element) continue;
            if (SUCCEEDED(element->lpVtbl->QueryInterface(element, &IID__cData, (void **)&item))) {
                printItem(i, item);
                item->lpVtbl->Release(item);
            }
            element->lpVtbl->Release(element);
        }
    }
    P.VariantClear(&items); /* destroys the array, releasing its references */
    fflush(stdout);
    return 1; /* keep polling */
}

static int onStop(void *data) {
    Host *host = data;
    /* Closes the main window and the acquisition; display windows stay. */
    HRESULT hr = host->ovix->lpVtbl->Disconnect(host->ovix);
    if (FAILED(hr)) host->status = fail("Disconnect", hr);
    G.main_loop_quit(host->loop);
    return 0;
}

int main(int argc, char **argv) {
    const int seconds = argc > 1 ? atoi(argv[1]) : 60;
    if (argc > 2 || seconds < 1) {
        fprintf(stderr, "usage: ovix-example-c [SECONDS]\n");
        return 2;
    }

    void *platform = dlopen(OVIX_PLATFORM_LIBRARY, RTLD_NOW);
    void *glib = dlopen("libglib-2.0.so.0", RTLD_NOW);
    if (!platform || !glib) {
        fprintf(stderr, "ovix-example-c: %s\n", dlerror());
        return 1;
    }
#define LOAD(f)                                                                                    \
    if (!(*(void **)&P.f = dlsym(platform, #f))) {                                                 \
        fprintf(stderr, "ovix-example-c: %s missing\n", #f);                                       \
        return 1;                                                                                  \
    }
    PLATFORM_FUNCTIONS(LOAD)
#undef LOAD
    *(void **)&G.main_loop_new = dlsym(glib, "g_main_loop_new");
    *(void **)&G.main_loop_run = dlsym(glib, "g_main_loop_run");
    *(void **)&G.main_loop_quit = dlsym(glib, "g_main_loop_quit");
    *(void **)&G.main_loop_unref = dlsym(glib, "g_main_loop_unref");
    *(void **)&G.timeout_add = dlsym(glib, "g_timeout_add");
    if (!G.main_loop_new || !G.main_loop_run || !G.main_loop_quit || !G.main_loop_unref ||
        !G.timeout_add) {
        fprintf(stderr, "ovix-example-c: GLib main loop functions missing\n");
        return 1;
    }

    /* The registration (ovix-regsvr) maps the ProgID to the CLSID and the
     * CLSID to the library file. */
    CLSID clsid;
    HRESULT hr = P.CLSIDFromProgID(u"qorRTStrDll.iOvix", &clsid);
    if (FAILED(hr)) {
        fprintf(stderr,
                "ovix-example-c: %s is not registered; register it with "
                "ovix-regsvr LIBDIR/libqorRTStrDll.so\n",
                PROGID_iOvix);
        return 1;
    }
    Host host = {NULL, NULL, 0};
    /* Creating the first object makes the Qt application when the host has
     * none; without a display server this fails with the reason. */
    hr = P.CoCreateInstance(&clsid, NULL, CLSCTX_INPROC_SERVER, &IID__iOvix, (void **)&host.ovix);
    if (FAILED(hr)) return fail("CoCreateInstance", hr);

    LONG language = 0; /* 0 English, 1 Chinese, 2 Russian, 3 Spanish */
    SHORT interval = 1;
    host.ovix->lpVtbl->put_LangID(host.ovix, &language);
    host.ovix->lpVtbl->put_Interval(host.ovix, &interval);
    DisplayType mode = DisplayMonitor;
    hr = host.ovix->lpVtbl->MakeConnection(host.ovix, &mode);
    if (FAILED(hr)) {
        host.ovix->lpVtbl->Release(host.ovix);
        return fail("MakeConnection", hr);
    }

    host.loop = G.main_loop_new(NULL, 0);
    G.timeout_add(1000, onPoll, &host);
    G.timeout_add((unsigned)seconds * 1000u, onStop, &host);
    G.main_loop_run(host.loop);
    G.main_loop_unref(host.loop);

    host.ovix->lpVtbl->Release(host.ovix);
    return host.status;
}
