// ovix-host [--lang N] [--interval S] [--mode display|nondisplay|open]
//           [--poll-ms MS] [--for S]
//
// Creates qorRTStrDll.iOvix by its ProgID, sets its properties, connects,
// runs the event loop and prints the host items at every poll.

#include "automation/comhost.h"
#include "automation/comptr.h"
#include "automation/oleauto.h"
#include "automation/variant.h"
#include "forms/screen.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// Late binding: every member is looked up by name, then invoked.
class Late {
public:
    // The dispatch pointer is moved into m_d, so the Late object owns that reference for its
    // lifetime.
    explicit Late(ComPtr<IDispatch> d) : m_d(std::move(d)) {}

    // Passing both PROPERTYGET and METHOD lets one call read a property or run an argument-free
    // method that returns a value; poll reads every item field this way.
    HRESULT get(const QString &name, automation::Variant *result) {
        return invoke(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, result);
    }
    // invoke sends the value as the single argument, named DISPID_PROPERTYPUT.
    HRESULT put(const QString &name, const automation::Variant &value) {
        return invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr);
    }
    // Arguments are given left to right; invoke reverses them for IDispatch.
    HRESULT call(const QString &name, std::vector<automation::Variant> args = {},
                 automation::Variant *result = nullptr) {
        return invoke(name, DISPATCH_METHOD, std::move(args), result);
    }
    // Cleared at the start of every invoke, so after a successful call it is empty and after a
    // failure it holds that failure's reason.
    const QString &error() const { return m_error; }

private:
    // Looks up the member's DISPID by name on every call (there is no cache), builds DISPPARAMS
    // and invokes. Each failure goes through fail, so error() explains the returned HRESULT.
    HRESULT invoke(const QString &name, WORD flags, std::vector<automation::Variant> args,
                   automation::Variant *result) {
        m_error.clear();
        automation::BStr text(name);
        LPOLESTR names[] = {text.get()};
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = m_d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(hr)) return fail(hr, QStringLiteral("unknown member %1").arg(name));
        // IDispatch takes arguments right to left in rgvarg: args {a, b} become [b, a].
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        // Automation requires a property put to name its value DISPID_PROPERTYPUT; putId is a
        // local so the pointer stays valid through Invoke.
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        if (flags & DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &putId;
            params.cNamedArgs = 1;
        }
        // Zero-initialised so the three BSTR fields are null unless the server fills them;
        // SysFreeString on null does nothing.
        EXCEPINFO info{};
        UINT argErr = 0;
        // When the caller wants no result, the server still gets a place to write one, so Invoke
        // never receives a null result pointer.
        automation::Variant ignored;
        hr = m_d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                         result ? result : &ignored, &info, &argErr);
        // Only with DISP_E_EXCEPTION are the EXCEPINFO fields filled; the caller owns those
        // strings and must free all three.
        if (hr == DISP_E_EXCEPTION) {
            const QString why = automation::fromBSTR(info.bstrDescription);
            SysFreeString(info.bstrSource);
            SysFreeString(info.bstrDescription);
            SysFreeString(info.bstrHelpFile);
            return fail(hr, why);
        }
        // Other failures get a fixed text: hr 0x80004005 for "Interval" gives "Interval failed
        // (0x80004005)", the hex padded to eight digits.
        if (FAILED(hr))
            return fail(hr, QStringLiteral("%1 failed (0x%2)")
                                .arg(name)
                                .arg(uint32_t(hr), 8, 16, QLatin1Char('0')));
        return hr;
    }
    // Records the reason and passes hr through, so each failure path is a single return
    // expression.
    HRESULT fail(HRESULT hr, const QString &why) {
        m_error = why;
        return hr;
    }

    ComPtr<IDispatch> m_d;
    QString m_error;
};

// Callers build numbers with QVariant::fromValue<qint32>, so the integer type handed to the
// conversion is fixed.
automation::Variant of(const QVariant &v) {
    return automation::Variant(v);
}

// QVariant::toString gives an empty string for a value it cannot convert, so such a field prints
// as empty.
QString text(const automation::Variant &v) {
    return v.toQVariant().toString();
}

// Prints the two state properties, then one line per element of GetRTData's array. Failed gets are
// not reported; the line shows whatever the variants hold.
void poll(Late &ovix) {
    automation::Variant started, upbound, data;
    ovix.get(QStringLiteral("flgStart"), &started);
    ovix.get(QStringLiteral("DataArrayUpbound"), &upbound);
    std::printf("flgStart=%d DataArrayUpbound=%d\n", started.toQVariant().toBool() ? 1 : 0,
                upbound.toQVariant().toInt());
    // Only an array of dispatch pointers with a non-null SAFEARRAY is walked; anything else prints
    // just the state line.
    if (SUCCEEDED(ovix.call(QStringLiteral("GetRTData"), {}, &data)) &&
        data.vt == (VT_ARRAY | VT_DISPATCH) && data.parray) {
        // If a bound query fails, hi stays at -1 and the loop below never runs, since i starts at
        // 1 or more.
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(data.parray, 1, &lo);
        SafeArrayGetUBound(data.parray, 1, &hi);
        // Index 0 is never printed: bounds 0..3 print elements 1, 2 and 3.
        for (LONG i = std::max<LONG>(lo, 1); i <= hi; ++i) {
            IDispatch *raw = nullptr;
            // For a VT_DISPATCH array SafeArrayGetElement returns an AddRef'd pointer, which the
            // Late below takes over and releases at the end of the iteration.
            if (FAILED(SafeArrayGetElement(data.parray, &i, &raw)) || !raw) continue;
            Late item(ComPtr<IDispatch>::adopt(raw));
            // Each of the four gets does its own name lookup and Invoke on the item.
            automation::Variant name, value, unit, factor;
            item.get(QStringLiteral("name"), &name);
            item.get(QStringLiteral("value"), &value);
            item.get(QStringLiteral("unit"), &unit);
            item.get(QStringLiteral("UnitCF"), &factor);
            std::printf("%d\t%s\t%s\t%s\t%s\n", int(i), qPrintable(text(name)),
                        qPrintable(text(value)), qPrintable(text(unit)), qPrintable(text(factor)));
        }
    }
    // Flushed so each poll shows at once when stdout is a pipe or file.
    std::fflush(stdout);
}

// What the host was asked to do, checked before any window can open.
struct Options {
    // An unset optional means that property is never put and the component keeps its own value.
    QString mode = QStringLiteral("display");
    std::optional<int> lang;
    std::optional<int> interval;
    int pollMs = 1000;
    // Unset means no timed disconnect: the host runs until the event loop ends otherwise.
    std::optional<double> seconds;
};

const char kHelp[] =
    "usage: ovix-host [--lang N] [--interval S] [--mode display|nondisplay|open]\n"
    "                 [--poll-ms MS] [--for S]\n"
    "\n"
    "Example host of qorRTStrDll.iOvix: creates the component by its ProgID (register it\n"
    "first with ovix-regsvr), sets its properties, opens its main window and prints at\n"
    "every poll \"flgStart=<0|1> DataArrayUpbound=<n>\" and one tab-separated line per\n"
    "host item: index, name, value, unit, factor.\n"
    "\n"
    "  --lang N         caption language: 0 English, 1 Chinese, 2 Russian, 3 Spanish\n"
    "  --interval S     display refresh period in whole seconds, 1 to 65\n"
    "  --mode MODE      display: OK in the main window opens the single-parameter\n"
    "                   window (default); nondisplay: OK acquires without a window;\n"
    "                   open: the main window only (OvixConnection)\n"
    "  --poll-ms MS     poll period in milliseconds, 1 to 86400000 (default 1000)\n"
    "  --for S          disconnect and exit 0 after S seconds (0 to 2000000)\n"
    "  --help           this text\n"
    "  --version        print the version\n"
    "\n"
    "The component needs a display server for its windows; nothing is shown without\n"
    "one, and no instrument can be picked.\n"
    "\n"
    "Where the component looks for things:\n"
    "  WINDIR           folder of the profile file VRNQOR.INI (name case-sensitive),\n"
    "                   /etc when unset; its [VRNQOR] VRNPath= names the install\n"
    "                   folder that holds Monitor.mdb and qorDllStr.mdb\n"
    "  OVIX_DRIVE_<X>   folder standing for drive letter X in Windows-form paths such\n"
    "                   as VRNPath=C:\\Vrnqor\\ (and the fallback c:\\Vrnqor\\)\n"
    "  XDG_DATA_HOME    drive X is $XDG_DATA_HOME/ovix/drive_x when OVIX_DRIVE_<X> is\n"
    "                   unset (default ~/.local/share)\n"
    "  XDG_CONFIG_HOME  per-user settings (ovix/qorRtWits.conf: port number and\n"
    "                   [Ports] ComN= device paths; ovix/qorOvix.conf: last\n"
    "                   instrument) and the registration (ovix/registry.ini);\n"
    "                   default ~/.config\n";

// Why a value was refused, naming the option and what it takes.
QString refusal(const char *option, const QString &value, const char *accepted) {
    // refusal("--lang", "7", "0 (English), ...") gives: ovix-host: --lang takes 0 (English), ...,
    // not "7".
    return QStringLiteral("ovix-host: %1 takes %2, not \"%3\"")
        .arg(QLatin1String(option), QLatin1String(accepted), value);
}

// A whole number in [lo, hi], or nothing.
std::optional<long long> wholeNumber(const QString &text, long long lo, long long hi) {
    bool ok = false;
    // Surrounding spaces are trimmed, but any other text fails: " 5 " gives 5, "5s" and "" give
    // nothing. Both bounds are inclusive.
    const long long n = text.trimmed().toLongLong(&ok);
    if (!ok || n < lo || n > hi) return std::nullopt;
    return n;
}

// Parses the command line; nullopt with *exitCode set when the host must
// stop (help shown, or a value refused with its reason on standard error).
std::optional<Options> parseOptions(const QStringList &arguments, int *exitCode) {
    // Help and version are plain options, so the text printed is kHelp and the exit code goes
    // through exitCode instead of the parser's own handlers, which end the process.
    QCommandLineParser parser;
    const QCommandLineOption helpOpt({QStringLiteral("h"), QStringLiteral("help")},
                                     QStringLiteral("Help."));
    const QCommandLineOption langOpt(QStringLiteral("lang"), QString(), QStringLiteral("N"));
    const QCommandLineOption intervalOpt(QStringLiteral("interval"), QString(),
                                         QStringLiteral("S"));
    const QCommandLineOption modeOpt(QStringLiteral("mode"), QString(), QStringLiteral("MODE"));
    const QCommandLineOption pollOpt(QStringLiteral("poll-ms"), QString(), QStringLiteral("MS"));
    const QCommandLineOption forOpt(QStringLiteral("for"), QString(), QStringLiteral("S"));
    const QCommandLineOption versionOpt(QStringLiteral("version"), QString());
    parser.addOptions({helpOpt, langOpt, intervalOpt, modeOpt, pollOpt, forOpt, versionOpt});
    *exitCode = 2;
    // Returns std::nullopt, which converts to an empty optional<Options> at each return; exitCode
    // is still 2 on every refusal.
    const auto refuse = [](const QString &why) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return std::nullopt;
    };
    // Fails on an unknown option or an option missing its value.
    if (!parser.parse(arguments))
        return refuse(
            QStringLiteral("ovix-host: %1 (see ovix-host --help)").arg(parser.errorText()));
    // Help and version are checked before any value, so "--help --lang 9" prints the help and
    // exits 0.
    if (parser.isSet(helpOpt)) {
        std::fputs(kHelp, stdout);
        *exitCode = 0;
        return std::nullopt;
    }
    if (parser.isSet(versionOpt)) {
        std::printf("ovix-host %s\n", OVIX_VERSION);
        *exitCode = 0;
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("ovix-host: unexpected argument \"%1\" (see ovix-host --help)")
                          .arg(parser.positionalArguments().constFirst()));

    Options o;
    if (parser.isSet(modeOpt)) {
        o.mode = parser.value(modeOpt);
        // Mode names are compared case-sensitively: "Display" is refused.
        if (o.mode != QLatin1String("display") && o.mode != QLatin1String("nondisplay") &&
            o.mode != QLatin1String("open"))
            return refuse(refusal("--mode", o.mode, "display, nondisplay or open"));
    }
    if (parser.isSet(langOpt)) {
        const auto n = wholeNumber(parser.value(langOpt), 0, 3);
        if (!n)
            return refuse(refusal("--lang", parser.value(langOpt),
                                  "0 (English), 1 (Chinese), 2 (Russian) or 3 (Spanish)"));
        o.lang = int(*n);
    }
    if (parser.isSet(intervalOpt)) {
        // The display windows time their refresh in whole seconds up to 65.
        const auto n = wholeNumber(parser.value(intervalOpt), 1, 65);
        if (!n)
            return refuse(
                refusal("--interval", parser.value(intervalOpt), "whole seconds from 1 to 65"));
        o.interval = int(*n);
    }
    // The upper bound is one day in milliseconds and fits QTimer's int interval.
    if (parser.isSet(pollOpt)) {
        const auto n = wholeNumber(parser.value(pollOpt), 1, 86400000);
        if (!n)
            return refuse(refusal("--poll-ms", parser.value(pollOpt),
                                  "whole milliseconds from 1 to 86400000"));
        o.pollMs = int(*n);
    }
    if (parser.isSet(forOpt)) {
        bool ok = false;
        const double s = parser.value(forOpt).trimmed().toDouble(&ok);
        // The negated form also refuses NaN, since any comparison with NaN is false. The 2e6 cap
        // keeps seconds * 1000 at most 2e9, below INT_MAX (2147483647), for the int conversion in
        // main.
        if (!ok || !(s >= 0 && s <= 2e6))
            return refuse(refusal("--for", parser.value(forOpt), "seconds from 0 to 2000000"));
        o.seconds = s;
    }
    *exitCode = 0;
    return o;
}

} // namespace

int main(int argc, char **argv) {
    // Options first: help and refusals need no display and open no window.
    QStringList arguments;
    // Every argument, including the program name, which QCommandLineParser expects first.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int exitCode = 0;
    const std::optional<Options> options = parseOptions(arguments, &exitCode);
    if (!options) return exitCode;
    // Without a display the toolkit would abort; say why instead.
    if (QString why; !forms::canStartWidgets(&why)) {
        std::fprintf(stderr,
                     "ovix-host: no display (%s): the component's main window cannot be shown, so "
                     "no instrument can be picked. Run it in a desktop session; "
                     "QT_QPA_PLATFORM=offscreen runs it showing nothing.\n",
                     qPrintable(why));
        return 1;
    }

    // Created only after options and display are checked, so those exits never touch the toolkit.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ovix-host"));

    // The object is requested as IDispatch, since every member is reached by name through Late.
    IDispatch *raw = nullptr;
    HRESULT hr =
        CreateObjectByProgID(u"qorRTStrDll.iOvix", IID_IDispatch, reinterpret_cast<void **>(&raw));
    if (FAILED(hr)) {
        std::fprintf(stderr, "ovix-host: cannot create qorRTStrDll.iOvix (0x%08X): %s\n",
                     unsigned(hr), qPrintable(automation::TakeErrorDescription()));
        return 1;
    }
    // The reference from creation goes to Late's ComPtr through adopt.
    Late ovix(ComPtr<IDispatch>::adopt(raw));

    // Only properties given on the command line are put, all before the connection call. A refused
    // value exits with 2, the same code as a refused option.
    if (options->lang) {
        if (FAILED(ovix.put(QStringLiteral("LangID"),
                            of(QVariant::fromValue<qint32>(*options->lang))))) {
            std::fprintf(stderr, "ovix-host: cannot set LangID: %s\n", qPrintable(ovix.error()));
            return 2;
        }
    }
    if (options->interval) {
        if (FAILED(ovix.put(QStringLiteral("Interval"),
                            of(QVariant::fromValue<qint32>(*options->interval))))) {
            std::fprintf(stderr, "ovix-host: cannot set Interval: %s\n", qPrintable(ovix.error()));
            return 2;
        }
    }

    // "open" calls OvixConnection with no argument; the other modes call MakeConnection with 0 for
    // display and 1 for nondisplay.
    const QString &mode = options->mode;
    if (mode == QLatin1String("open"))
        hr = ovix.call(QStringLiteral("OvixConnection"));
    else
        hr = ovix.call(QStringLiteral("MakeConnection"),
                       {of(QVariant::fromValue<qint32>(mode == QLatin1String("display") ? 0 : 1))});
    if (FAILED(hr)) {
        std::fprintf(stderr, "ovix-host: %s\n", qPrintable(ovix.error()));
        return 1;
    }

    // One poll at once, so the first lines do not wait a full poll period.
    poll(ovix);
    QTimer timer;
    // Captures ovix by reference; it lives in main until app.exec returns.
    QObject::connect(&timer, &QTimer::timeout, &app, [&ovix] { poll(ovix); });
    timer.start(options->pollMs);

    int status = 0;
    if (options->seconds) {
        // Fractional seconds become milliseconds: --for 2.5 fires after 2500 ms.
        QTimer::singleShot(int(*options->seconds * 1000), &app, [&] {
            // The poll timer stops before Disconnect, so no poll runs after the disconnect.
            timer.stop();
            if (FAILED(ovix.call(QStringLiteral("Disconnect")))) {
                std::fprintf(stderr, "ovix-host: %s\n", qPrintable(ovix.error()));
                status = 1;
            }
            // exit(status) makes app.exec return status, 1 if Disconnect failed.
            QCoreApplication::exit(status);
        });
    }
    return app.exec();
}
