// ovix-host [--lang N] [--interval S] [--mode display|nondisplay|open]
//           [--poll-ms MS] [--for S]
//
// Creates qorRTStrDll.iOvix by its ProgID, sets its properties, connects,
// runs the event loop and prints the host items at every poll.

#include "automation/comhost.h"
#include "automation/comptr.h"
#include "automation/oleauto.h"
#include "automation/variant.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <vector>

namespace {

// Late binding: every member is looked up by name, then invoked.
class Late {
public:
    explicit Late(ComPtr<IDispatch> d) : m_d(std::move(d)) {}

    HRESULT get(const QString &name, automation::Variant *result) {
        return invoke(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, result);
    }
    HRESULT put(const QString &name, const automation::Variant &value) {
        return invoke(name, DISPATCH_PROPERTYPUT, {value}, nullptr);
    }
    HRESULT call(const QString &name, std::vector<automation::Variant> args = {},
                 automation::Variant *result = nullptr) {
        return invoke(name, DISPATCH_METHOD, std::move(args), result);
    }
    const QString &error() const { return m_error; }

private:
    HRESULT invoke(const QString &name, WORD flags, std::vector<automation::Variant> args,
                   automation::Variant *result) {
        m_error.clear();
        automation::BStr text(name);
        LPOLESTR names[] = {text.get()};
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = m_d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
        if (FAILED(hr)) return fail(hr, QStringLiteral("unknown member %1").arg(name));
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID putId = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
        if (flags & DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &putId;
            params.cNamedArgs = 1;
        }
        EXCEPINFO info{};
        UINT argErr = 0;
        automation::Variant ignored;
        hr = m_d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params,
                         result ? result : &ignored, &info, &argErr);
        if (hr == DISP_E_EXCEPTION) {
            const QString why = automation::fromBSTR(info.bstrDescription);
            SysFreeString(info.bstrSource);
            SysFreeString(info.bstrDescription);
            SysFreeString(info.bstrHelpFile);
            return fail(hr, why);
        }
        if (FAILED(hr))
            return fail(hr, QStringLiteral("%1 failed (0x%2)")
                                .arg(name)
                                .arg(uint32_t(hr), 8, 16, QLatin1Char('0')));
        return hr;
    }
    HRESULT fail(HRESULT hr, const QString &why) {
        m_error = why;
        return hr;
    }

    ComPtr<IDispatch> m_d;
    QString m_error;
};

automation::Variant of(const QVariant &v) {
    return automation::Variant(v);
}

QString text(const automation::Variant &v) {
    return v.toQVariant().toString();
}

void poll(Late &ovix) {
    automation::Variant started, upbound, data;
    ovix.get(QStringLiteral("flgStart"), &started);
    ovix.get(QStringLiteral("DataArrayUpbound"), &upbound);
    std::printf("flgStart=%d DataArrayUpbound=%d\n", started.toQVariant().toBool() ? 1 : 0,
                upbound.toQVariant().toInt());
    if (SUCCEEDED(ovix.call(QStringLiteral("GetRTData"), {}, &data)) &&
        data.vt == (VT_ARRAY | VT_DISPATCH) && data.parray) {
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(data.parray, 1, &lo);
        SafeArrayGetUBound(data.parray, 1, &hi);
        for (LONG i = std::max<LONG>(lo, 1); i <= hi; ++i) {
            IDispatch *raw = nullptr;
            if (FAILED(SafeArrayGetElement(data.parray, &i, &raw)) || !raw) continue;
            Late item(ComPtr<IDispatch>::adopt(raw));
            automation::Variant name, value, unit, factor;
            item.get(QStringLiteral("name"), &name);
            item.get(QStringLiteral("value"), &value);
            item.get(QStringLiteral("unit"), &unit);
            item.get(QStringLiteral("UnitCF"), &factor);
            std::printf("%d\t%s\t%s\t%s\t%s\n", int(i), qPrintable(text(name)),
                        qPrintable(text(value)), qPrintable(text(unit)), qPrintable(text(factor)));
        }
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ovix-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Example host of qorRTStrDll.iOvix"));
    parser.addHelpOption();
    const QCommandLineOption langOpt(QStringLiteral("lang"),
                                     QStringLiteral("Caption language (0 English, 1 Chinese, "
                                                    "2 Russian, 3 Spanish)."),
                                     QStringLiteral("N"));
    const QCommandLineOption intervalOpt(QStringLiteral("interval"),
                                         QStringLiteral("Display interval in seconds."),
                                         QStringLiteral("S"));
    const QCommandLineOption modeOpt(QStringLiteral("mode"),
                                     QStringLiteral("display, nondisplay or open."),
                                     QStringLiteral("MODE"), QStringLiteral("display"));
    const QCommandLineOption pollOpt(QStringLiteral("poll-ms"),
                                     QStringLiteral("Poll period in milliseconds."),
                                     QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption forOpt(QStringLiteral("for"),
                                    QStringLiteral("Disconnect and exit after S seconds."),
                                    QStringLiteral("S"));
    parser.addOptions({langOpt, intervalOpt, modeOpt, pollOpt, forOpt});
    parser.process(app);

    const auto number = [&](const QCommandLineOption &o, bool *ok) {
        return parser.value(o).toDouble(ok);
    };
    bool ok = true;
    const QString mode = parser.value(modeOpt);
    if (mode != QLatin1String("display") && mode != QLatin1String("nondisplay") &&
        mode != QLatin1String("open")) {
        std::fprintf(stderr, "ovix-host: unknown mode %s\n", qPrintable(mode));
        return 2;
    }
    const int pollMs = int(number(pollOpt, &ok));
    if (!ok || pollMs <= 0) {
        std::fprintf(stderr, "ovix-host: --poll-ms needs a positive number\n");
        return 2;
    }

    IDispatch *raw = nullptr;
    HRESULT hr =
        CreateObjectByProgID(u"qorRTStrDll.iOvix", IID_IDispatch, reinterpret_cast<void **>(&raw));
    if (FAILED(hr)) {
        std::fprintf(stderr, "ovix-host: cannot create qorRTStrDll.iOvix (0x%08X): %s\n",
                     unsigned(hr), qPrintable(automation::TakeErrorDescription()));
        return 1;
    }
    Late ovix(ComPtr<IDispatch>::adopt(raw));

    if (parser.isSet(langOpt)) {
        const int lang = parser.value(langOpt).toInt(&ok);
        if (!ok ||
            FAILED(ovix.put(QStringLiteral("LangID"), of(QVariant::fromValue<qint32>(lang))))) {
            std::fprintf(stderr, "ovix-host: cannot set LangID: %s\n", qPrintable(ovix.error()));
            return 2;
        }
    }
    if (parser.isSet(intervalOpt)) {
        // Handed over as 32 bits: the component refuses what its 16 bits cannot hold.
        const int interval = parser.value(intervalOpt).toInt(&ok);
        if (!ok || FAILED(ovix.put(QStringLiteral("Interval"),
                                   of(QVariant::fromValue<qint32>(interval))))) {
            std::fprintf(stderr, "ovix-host: cannot set Interval: %s\n", qPrintable(ovix.error()));
            return 2;
        }
    }

    if (mode == QLatin1String("open"))
        hr = ovix.call(QStringLiteral("OvixConnection"));
    else
        hr = ovix.call(QStringLiteral("MakeConnection"),
                       {of(QVariant::fromValue<qint32>(mode == QLatin1String("display") ? 0 : 1))});
    if (FAILED(hr)) {
        std::fprintf(stderr, "ovix-host: %s\n", qPrintable(ovix.error()));
        return 1;
    }

    poll(ovix);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&ovix] { poll(ovix); });
    timer.start(pollMs);

    int exitCode = 0;
    if (parser.isSet(forOpt)) {
        const double seconds = number(forOpt, &ok);
        if (!ok || !(seconds >= 0 && seconds <= 2e6)) {
            std::fprintf(stderr, "ovix-host: --for needs a number of seconds\n");
            return 2;
        }
        QTimer::singleShot(int(seconds * 1000), &app, [&] {
            timer.stop();
            if (FAILED(ovix.call(QStringLiteral("Disconnect")))) {
                std::fprintf(stderr, "ovix-host: %s\n", qPrintable(ovix.error()));
                exitCode = 1;
            }
            QCoreApplication::exit(exitCode);
        });
    }
    return app.exec();
}
