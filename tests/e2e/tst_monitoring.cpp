// Monitoring end to end, as a host sees it: the simulator on a
// pseudo-terminal, a demo install folder, the component created by its ProgID
// through the per-user registration, MakeConnection without a display, OK in
// the main window, and the simulator's values arriving through GetRTData and
// at both display windows' depth read-outs.

#include "automation/comhost.h"
#include "automation/comptr.h"
#include "automation/oleauto.h"
#include "automation/variant.h"
#include "dao/dao.h"
#include "engine/qorRTStrDll.h"
#include "monitordb.h"
#include "ptypair.h"
#include "scriptedresponder.h"
#include "tempenv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLCDNumber>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace qorRTStrDll;

namespace {

const QString kBin = QStringLiteral(OVIX_BINARY_DIR "/bin");

// The demo instrument's poll period (its Interval is 1 s).
constexpr int kPollMs = 1000;

int run(const QString &tool, const QStringList &args, QString *output = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QDir(kBin).filePath(tool), args);
    if (!p.waitForFinished(30000)) return -1;
    if (output) *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QWidget *topLevel(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name) return w;
    return nullptr;
}

// The window of that name on screen (an unloaded one may still exist).
QWidget *shown(const QString &name) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

struct Item {
    QString name;
    QVariant value;
};

// The host items of a GetRTData result, from index 1.
QList<Item> items(_iOvix *ovix, LONG *upperBound = nullptr) {
    QList<Item> out;
    automation::Variant data;
    if (FAILED(ovix->GetRTData(&data)) || data.vt != (VT_ARRAY | VT_DISPATCH) || !data.parray)
        return out;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(data.parray, 1, &lo);
    SafeArrayGetUBound(data.parray, 1, &hi);
    if (upperBound) *upperBound = hi;
    for (LONG i = std::max<LONG>(lo, 1); i <= hi; ++i) {
        IDispatch *raw = nullptr;
        if (FAILED(SafeArrayGetElement(data.parray, &i, &raw)) || !raw) continue;
        ComPtr<IDispatch> element = ComPtr<IDispatch>::adopt(raw);
        _cData *item = nullptr;
        if (FAILED(element->QueryInterface(IID__cData, reinterpret_cast<void **>(&item)))) continue;
        ComPtr<_cData> held = ComPtr<_cData>::adopt(item);
        BSTR name = nullptr;
        automation::Variant value;
        held->get_name(&name);
        held->get_value(&value);
        out.push_back({automation::fromBSTR(name), value.toQVariant()});
        SysFreeString(name);
    }
    return out;
}

// Every one of the demo instrument's seven items holds a number.
bool allNumbers(_iOvix *ovix) {
    const QList<Item> now = items(ovix);
    if (now.size() != 7) return false;
    for (const Item &i : now)
        if (i.value.typeId() != QMetaType::Double) return false;
    return true;
}

// A caption as the component shows it in language lang (0 English), from
// the caption table it is built from.
QString caption(const QString &english, int lang) {
    QFile table(QStringLiteral(OVIX_SOURCE_DIR "/data/captions.tsv"));
    if (!table.open(QIODevice::ReadOnly)) return {};
    for (const QString &row : QString::fromUtf8(table.readAll()).split(u'\n')) {
        const QStringList cells = QString(row).remove(u'\r').split(u'\t');
        if (cells.size() > lang && cells.first() == english)
            return cells.at(lang).isEmpty() ? english : cells.at(lang);
    }
    return english;
}

// The host object, created by its ProgID as a host does; null on failure.
ComPtr<_iOvix> createOvix() {
    _iOvix *raw = nullptr;
    if (CreateObjectByProgID(u"qorRTStrDll.iOvix", IID__iOvix, reinterpret_cast<void **>(&raw)) !=
        S_OK)
        return {};
    return ComPtr<_iOvix>::adopt(raw);
}

} // namespace

class TstMonitoring : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempEnv> env;
    QString demo;
    QProcess sim;
    QString link;

private slots:
    void initTestCase() {
        env = std::make_unique<TempEnv>();
        QVERIFY(env->isValid());
        demo = ovixtest::makeInstall(*env, QStringLiteral("demo"), ovixtest::Install::Demo);
        QVERIFY(!demo.isEmpty());

        // The simulator's device stands in for a USB serial adapter.
        QVERIFY(QDir().mkpath(env->path(QStringLiteral("dev"))));
        link = env->path(QStringLiteral("dev/ttyUSB0"));
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        sim.start(
            QDir(kBin).filePath(QStringLiteral("ovix-sim")),
            {QStringLiteral("--link"), link, QStringLiteral("--interval"), QStringLiteral("0.2")});
        QVERIFY(sim.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(link), 10000);
        // The port map written by hand, as the README shows it.
        QVERIFY(QDir().mkpath(env->configHome() + QStringLiteral("/ovix")));
        QFile conf(env->configHome() + QStringLiteral("/ovix/qorRtWits.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[Comm]\nSerialPort=1\n\n[Ports]\nCom1=" + link.toLocal8Bit() + "\n");
        conf.close();

        QString out;
        QCOMPARE(run(QStringLiteral("ovix-regsvr"),
                     {QDir(kBin).filePath(QStringLiteral("libqorRTStrDll.so"))}, &out),
                 0);
    }

    void cleanupTestCase() {
        if (sim.state() != QProcess::NotRunning) {
            sim.terminate();
            if (!sim.waitForFinished(5000)) sim.kill();
        }
        env.reset();
    }

    void valuesArriveThroughGetRTData() {
        ScriptedResponder r;
        ComPtr<_iOvix> ovix = createOvix();
        QVERIFY(ovix);

        LONG upper = 0;
        QVERIFY(items(ovix.get(), &upper).isEmpty());
        QCOMPARE(upper, LONG(-1)); // no elements before the first OK

        DisplayType mode = NonDisplay;
        QCOMPARE(ovix->MakeConnection(&mode), S_OK);
        QWidget *main = topLevel(QStringLiteral("frmOpen"));
        QVERIFY(main);
        QVERIFY(main->isVisible());

        // The user picks the demo instrument and presses OK.
        auto *list = main->findChild<QComboBox *>(QStringLiteral("cboInstrument"));
        QVERIFY(list);
        const int entry = list->findText(QStringLiteral("Demo Rig"));
        QVERIFY(entry >= 0);
        list->setCurrentIndex(entry);
        auto *ok = main->findChild<QPushButton *>(QStringLiteral("cmdOk"));
        QVERIFY(ok);
        QElapsedTimer sinceOk;
        sinceOk.start();
        ok->click();
        QVERIFY(!main->isVisible());
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));

        SHORT upbound = 0;
        QCOMPARE(ovix->get_DataArrayUpbound(&upbound), S_OK);
        QCOMPARE(upbound, SHORT(7)); // nine channels less DATE and TIME

        // Within two poll periods every item holds a number from the line.
        QTRY_VERIFY_WITH_TIMEOUT(allNumbers(ovix.get()), 2 * kPollMs);
        qInfo("first values after %lld ms", static_cast<long long>(sinceOk.elapsed()));
        const QList<Item> got = items(ovix.get());
        QCOMPARE(got.at(0).name, QStringLiteral("MD"));
        QCOMPARE(got.at(6).name, QStringLiteral("Flow In"));
        QVERIFY(got.at(0).value.toDouble() > 1000); // the model drills from 1850 m

        QCOMPARE(ovix->Disconnect(), S_OK);
        QVERIFY(!topLevel(QStringLiteral("frmOpen")) ||
                !topLevel(QStringLiteral("frmOpen"))->isVisible());
        r.verifyDone();
    }

    // Both depth read-outs show the demo's measured depth in every caption
    // language, and the single-parameter list offers no date or time channel.
    void depthReadOutsOfTheDemo_data() {
        QTest::addColumn<int>("lang");
        for (int lang = 0; lang <= 3; ++lang)
            QTest::addRow("language %d", lang) << lang;
    }
    void depthReadOutsOfTheDemo() {
        QFETCH(int, lang);
        ScriptedResponder r;
        ComPtr<_iOvix> ovix = createOvix();
        QVERIFY(ovix);
        LONG language = lang;
        QCOMPARE(ovix->put_LangID(&language), S_OK);
        DisplayType mode = DisplayMonitor;
        QCOMPARE(ovix->MakeConnection(&mode), S_OK);
        QWidget *main = topLevel(QStringLiteral("frmOpen"));
        QVERIFY(main);
        auto *list = main->findChild<QComboBox *>(QStringLiteral("cboInstrument"));
        list->setCurrentIndex(list->findText(QStringLiteral("Demo Rig")));
        main->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();

        QWidget *single = topLevel(QStringLiteral("frmDisplay"));
        QVERIFY(single && single->isVisible());
        auto *names = single->findChild<QListWidget *>(QStringLiteral("lstName"));
        QVERIFY(names);
        QStringList offered;
        for (int i = 0; i < names->count(); ++i)
            offered << names->item(i)->text();
        QCOMPARE(offered,
                 (QStringList{"MD", "Hookload", "WOB", "RPM", "Torque", "SPP", "Flow In"}));
        // The user presses Start when the button offers it: the display the
        // last time graph left running behind it runs on, and says Pause.
        auto *startPause = single->findChild<QPushButton *>(QStringLiteral("cmdStartPause"));
        const QString start = caption(QStringLiteral("&Start"), lang);
        const QString pause = caption(QStringLiteral("&Pause"), lang);
        QVERIFY2(startPause->text() == start || startPause->text() == pause,
                 qPrintable(startPause->text()));
        if (startPause->text() == start) startPause->click();
        QCOMPARE(startPause->text(), pause);
        auto *singleDepth = single->findChild<QLCDNumber *>(QStringLiteral("numDepth"));
        QVERIFY(singleDepth);
        // Start empties the receive buffer, so the first whole line may be a
        // period away; a sanitizer build on a busy machine needs more.
        QTRY_VERIFY_WITH_TIMEOUT(singleDepth->value() >= 1850, 10 * kPollMs);

        // Back to the main window, then Multiple Tracking.
        single->findChild<QPushButton *>(QStringLiteral("cmdReturn"))->click();
        QVERIFY(main->isVisible());
        auto *multiple = main->findChild<QAction *>(QStringLiteral("mnuMultiple"));
        QVERIFY(multiple && multiple->isEnabled());
        multiple->trigger();
        QWidget *graph = topLevel(QStringLiteral("frmTimeGraph"));
        QVERIFY(graph && graph->isVisible());
        auto *graphDepth = graph->findChild<QLCDNumber *>(QStringLiteral("numDepth"));
        QVERIFY(graphDepth);
        QTRY_VERIFY_WITH_TIMEOUT(graphDepth->value() >= 1850, 10 * kPollMs);

        graph->findChild<QPushButton *>(QStringLiteral("cmdReturn"))->click();
        QCOMPARE(ovix->Disconnect(), S_OK);
        r.verifyDone();
    }

    // A display-mode host that disconnects and connects again gets values
    // after every OK, while the display window it left stays open. Then the
    // display's Close, another instrument stored at 2400 baud, OK: the device
    // runs at 2400, as stty reads it.
    void displayHostReconnectsAndSwitches() {
        {
            // "Slow Rig": the demo instrument's channels, stored at 2400 baud.
            auto db = dao::Database::open(QDir(demo).filePath(QStringLiteral("Monitor.mdb")));
            db->Execute(QStringLiteral(
                "INSERT INTO Instruments (InstrumentKey, \"Instrument ID\", Name, Manufacturer, "
                "NoOfChannel, UsedChannel, Interval) SELECT 2, 'SLOW-02', 'Slow Rig', "
                "Manufacturer, NoOfChannel, UsedChannel, Interval FROM Instruments "
                "WHERE InstrumentKey = 1"));
            db->Execute(QStringLiteral(
                "INSERT INTO Configration (InstrumentKey, Channel, \"Data Name\", Unit, YMax, "
                "YMin, AllowedMax, AllowedMin, Description) SELECT 2, Channel, \"Data Name\", "
                "Unit, YMax, YMin, AllowedMax, AllowedMin, Description FROM Configration "
                "WHERE InstrumentKey = 1 ORDER BY rowid"));
            db->Execute(QStringLiteral(
                "INSERT INTO Port (InstrumentKey, SerialPort, BaudRate, DataBit, Parity, "
                "DataSeperator, StopBit) SELECT 2, SerialPort, '2400', DataBit, Parity, "
                "DataSeperator, StopBit FROM Port WHERE InstrumentKey = 1"));
        }
        ScriptedResponder r;
        ComPtr<_iOvix> ovix = createOvix();
        QVERIFY(ovix);
        const auto press = [](QWidget *window, const char *button) {
            auto *b = window->findChild<QPushButton *>(QString::fromLatin1(button));
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        };
        const auto stty = [&] {
            QProcess p;
            p.start(QStringLiteral("stty"), {QStringLiteral("-F"), link});
            p.waitForFinished(10000);
            return QString::fromLocal8Bit(p.readAllStandardOutput());
        };

        for (int connection = 1; connection <= 3; ++connection) {
            DisplayType mode = DisplayMonitor;
            QCOMPARE(ovix->MakeConnection(&mode), S_OK);
            QWidget *main = shown(QStringLiteral("frmOpen"));
            QVERIFY(main);
            auto *list = main->findChild<QComboBox *>(QStringLiteral("cboInstrument"));
            if (connection == 1) list->setCurrentIndex(list->findText(QStringLiteral("Demo Rig")));
            // The remembered instrument is loaded, not just named.
            QCOMPARE(list->currentText(), QStringLiteral("Demo Rig"));
            QCOMPARE(main->findChild<QLabel *>(QStringLiteral("lblNoChannel"))->text(),
                     QStringLiteral("9"));
            press(main, "cmdOk");
            QVERIFY(shown(QStringLiteral("frmDisplay")));
            // Items are made afresh by every OK, so numbers are new values.
            QTRY_VERIFY_WITH_TIMEOUT(allNumbers(ovix.get()), 10 * kPollMs);
            QVERIFY(stty().contains(QStringLiteral("speed 9600 baud")));
            if (connection < 3) QCOMPARE(ovix->Disconnect(), S_OK);
        }

        press(shown(QStringLiteral("frmDisplay")), "cmdReturn");
        QWidget *main = shown(QStringLiteral("frmOpen"));
        QVERIFY(main);
        auto *list = main->findChild<QComboBox *>(QStringLiteral("cboInstrument"));
        list->setCurrentIndex(list->findText(QStringLiteral("Slow Rig")));
        press(main, "cmdOk");
        QTRY_VERIFY_WITH_TIMEOUT(allNumbers(ovix.get()), 10 * kPollMs);
        const QString line = stty();
        qInfo("stty -F %s: %s", qPrintable(link), qPrintable(line.section(QLatin1Char(';'), 0, 0)));
        QVERIFY2(line.contains(QStringLiteral("speed 2400 baud")), qPrintable(line));

        // The host is done: it disconnects, which leaves the display window
        // open, and quits. Its loop ends with the quit's status; a quit that
        // something undid is ended from outside after a while, with another.
        QCOMPARE(ovix->Disconnect(), S_OK);
        QVERIFY(shown(QStringLiteral("frmDisplay")));
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        QTimer undone;
        undone.setSingleShot(true);
        QObject::connect(&undone, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        undone.start(20000);
        QCOMPARE(QCoreApplication::exec(), 0);
        undone.stop();
        QVERIFY(!shown(QStringLiteral("frmDisplay")));
        QVERIFY(!shown(QStringLiteral("frmOpen")));
        r.verifyDone();
    }
};

QTEST_MAIN(TstMonitoring)
#include "tst_monitoring.moc"
