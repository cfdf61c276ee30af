// ovix-db init: the files it makes and the files it leaves alone.
#include "dao/dao.h"
#include "mMonitor.h"
#include "mRTUnit.h"
#include "mdMultiLang.h"

#include "tempenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

// Each test runs a fresh copy of ovix-db from a folder of its own. That folder also holds the
// qorDllStr.mdb it copies, and the target folder is removed beforehand.
class tst_ovixdb : public QObject {
    Q_OBJECT

private:
    TempEnv m_env;
    QString m_tool;   // a copy of the program in a folder of its own
    QString m_target; // the folder it fills
    // Output of the last run, read only after the process has finished.
    QString m_stdout;
    QString m_stderr;

    // LD_LIBRARY_PATH points at the build's bin folder so the copied program still finds its
    // shared libraries. A run that takes over 30 seconds or crashes returns -1; otherwise the exit
    // code is returned.
    int run(const QStringList &args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(OVIX_BINARY_DIR "/bin"));
        p.setProcessEnvironment(env);
        p.start(m_tool, args);
        if (!p.waitForFinished(30000)) return -1;
        m_stdout = QString::fromUtf8(p.readAllStandardOutput());
        m_stderr = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // A file that cannot be opened yields an empty array, so a missing file compares equal to an
    // empty one.
    QByteArray contents(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    int count(dao::Database &db, const QString &table) {
        return db.OpenRecordset(table)->RecordCount();
    }

private slots:
    void init() {
        const QString toolDir = m_env.path(QStringLiteral("tool"));
        // QFile::copy does not overwrite an existing file, so the folder is cleared before the
        // copy.
        QDir(toolDir).removeRecursively();
        QVERIFY(QDir().mkpath(toolDir));
        m_tool = toolDir + QStringLiteral("/ovix-db");
        QVERIFY(QFile::copy(QStringLiteral(OVIX_BINARY_DIR "/bin/ovix-db"), m_tool));
        // A caption database with a qorOvix table of ID and four language columns, placed next to
        // the tool as its source.
        dao::Database::create(toolDir + QStringLiteral("/qorDllStr.mdb"))
            ->Execute(QStringLiteral("CREATE TABLE qorOvix (ID INTEGER, English TEXT, Chinese TEXT,"
                                     " Russian TEXT, Spanish TEXT)"));
        m_target = m_env.path(QStringLiteral("install"));
        QDir(m_target).removeRecursively();
    }

    // The caption file is copied byte for byte. Monitor.mdb starts with no instruments, channels
    // or ports but at least 20 data items. Exactly two files, hidden ones included, end up in the
    // target.
    void createsBothFiles() {
        QCOMPARE(run({QStringLiteral("init"), m_target}), 0);
        QCOMPARE(contents(m_target + QStringLiteral("/qorDllStr.mdb")),
                 contents(m_env.path(QStringLiteral("tool/qorDllStr.mdb"))));
        auto db = dao::Database::open(m_target + QStringLiteral("/Monitor.mdb"));
        QCOMPARE(count(*db, QStringLiteral("Instruments")), 0);
        QCOMPARE(count(*db, QStringLiteral("Configration")), 0);
        QCOMPARE(count(*db, QStringLiteral("Port")), 0);
        QVERIFY(count(*db, QStringLiteral("DataItemList")) >= 20);
        QVERIFY(QDir(m_target).entryList(QDir::Files | QDir::Hidden).size() == 2); // no leftovers
    }

    // With language 0 and units loaded, every category given in DataItemList must have a non-empty
    // unit list. Rows with a Null category are skipped.
    void seedCategoriesAreCatalogueNames() {
        QCOMPARE(run({QStringLiteral("init"), m_target}), 0);
        mdMultiLang::gLangID = 0;
        mRTUnit::InitUnits();
        auto db = dao::Database::open(m_target + QStringLiteral("/Monitor.mdb"));
        QStringList names;
        for (auto rs = db->OpenRecordset(QStringLiteral("DataItemList")); !rs->isEOF();
             rs->MoveNext()) {
            const QString name = rs->field(QStringLiteral("Data Name")).toString();
            const QVariant category = rs->field(QStringLiteral("Unit Category"));
            names << name;
            if (category.isValid())
                QVERIFY2(!mRTUnit::GetUnitList(category.toString()).isEmpty(), qPrintable(name));
        }
        QVERIFY(names.contains(QStringLiteral("DATE")));
        QVERIFY(names.contains(QStringLiteral("TIME")));
        QVERIFY(names.contains(QStringLiteral("MD")));
        QVERIFY(names.contains(QStringLiteral("ROP")));
    }

    // --demo adds one instrument, "Demo Rig", with its port and UsedChannel channel rows. Date and
    // time channels are skipped. Every other channel's unit must appear in the tab-separated unit
    // list of its data item's category.
    void demoInstrumentFitsTheCatalogue() {
        QCOMPARE(run({QStringLiteral("init"), m_target, QStringLiteral("--demo")}), 0);
        mdMultiLang::gLangID = 0;
        mRTUnit::InitUnits();
        mMonitor::gMonitorDB = dao::Database::open(m_target + QStringLiteral("/Monitor.mdb"));
        auto &db = *mMonitor::gMonitorDB;
        auto inst = db.OpenRecordset(QStringLiteral("Instruments"));
        QCOMPARE(inst->RecordCount(), 1);
        QCOMPARE(inst->field(QStringLiteral("Name")).toString(), QStringLiteral("Demo Rig"));
        const int key = inst->field(QStringLiteral("InstrumentKey")).toInt();
        const int used = inst->field(QStringLiteral("UsedChannel")).toInt();

        auto port =
            db.OpenRecordset(QStringLiteral("SELECT * FROM Port WHERE InstrumentKey = ?"), {key});
        QCOMPARE(port->field(QStringLiteral("SerialPort")).toString(), QStringLiteral("1"));
        QCOMPARE(port->field(QStringLiteral("BaudRate")).toString(), QStringLiteral("9600"));
        QCOMPARE(port->field(QStringLiteral("Parity")).toString(), QStringLiteral("N"));
        QCOMPARE(port->field(QStringLiteral("DataBit")).toString(), QStringLiteral("8"));
        QCOMPARE(port->field(QStringLiteral("StopBit")).toString(), QStringLiteral("1"));
        QCOMPARE(port->field(QStringLiteral("DataSeperator")).toInt(), 44);

        auto channels = db.OpenRecordset(
            QStringLiteral("SELECT * FROM Configration WHERE InstrumentKey = ?"), {key});
        QCOMPARE(channels->RecordCount(), used);
        for (; !channels->isEOF(); channels->MoveNext()) {
            const QString name = channels->field(QStringLiteral("Data Name")).toString();
            if (mMonitor::IsDateTimeName(name)) continue;
            // Each unit is one its data item's category offers.
            const QStringList units =
                mRTUnit::GetUnitList(mRTUnit::GetDataItemCategory(name)).split(QLatin1Char('\t'));
            QVERIFY2(units.contains(channels->field(QStringLiteral("Unit")).toString()),
                     qPrintable(name));
        }
        mMonitor::gMonitorDB.reset();
    }

    // An existing Monitor.mdb keeps its bytes, with or without --demo. The run still exits 0,
    // reports "already exists" and creates the caption file.
    void neverOverwrites() {
        QVERIFY(QDir().mkpath(m_target));
        QFile f(m_target + QStringLiteral("/Monitor.mdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("keep me");
        f.close();
        QCOMPARE(run({QStringLiteral("init"), m_target, QStringLiteral("--demo")}), 0);
        QCOMPARE(contents(f.fileName()), QByteArray("keep me"));
        QVERIFY(m_stdout.contains(QStringLiteral("already exists")));
        QVERIFY(
            QFile::exists(m_target + QStringLiteral("/qorDllStr.mdb"))); // the other file goes on

        QCOMPARE(run({QStringLiteral("init"), m_target}), 0);
        QCOMPARE(contents(f.fileName()), QByteArray("keep me"));
    }

    // Without the caption source the run exits 1 and names the file on stderr, but Monitor.mdb is
    // still made.
    void missingCaptionSourceIsReported() {
        QFile::remove(m_env.path(QStringLiteral("tool/qorDllStr.mdb")));
        QCOMPARE(run({QStringLiteral("init"), m_target}), 1);
        QVERIFY(m_stderr.contains(QStringLiteral("qorDllStr.mdb")));
        QVERIFY(QFile::exists(m_target + QStringLiteral("/Monitor.mdb")));
    }

    // No arguments, or a command other than init, exits 2 and creates no target folder.
    void usage() {
        QCOMPARE(run({}), 2);
        QCOMPARE(run({QStringLiteral("create"), m_target}), 2);
        QVERIFY(!QFile::exists(m_target));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_ovixdb)
#include "tst_ovixdb.moc"
