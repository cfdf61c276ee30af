// The component's standard boxes, its print-to-file dialog and its windows
// in the language the host set, on a real X server: Qt's own texts come from
// Qt's catalogue of that language, and the host's translations stay as the
// host made them. Screenshots of every box are kept under the build folder.

#include "forms/dialogs.h"
#include "forms/form.h"
#include "frmOpen.h"
#include "iOvix.h"
#include "mMonitor.h"
#include "mdMultiLang.h"
#include "monitordb.h"
#include "screenshots.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <functional>

using namespace ovixtest;

namespace {

// A host that translated Qt's button texts its own way.
class HostTranslator final : public QTranslator {
public:
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override {
        if (qstrcmp(context, "QPlatformTheme") != 0) return QString();
        return QStringLiteral("Host ") + QString::fromUtf8(sourceText);
    }
    bool isEmpty() const override { return false; }
};

// A window of the host that counts the language changes it is told of.
class HostWindow final : public QWidget {
public:
    int languageChanges = 0;

protected:
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::LanguageChange) ++languageChanges;
        QWidget::changeEvent(event);
    }
};

QStringList buttonTexts(QWidget &box) {
    QStringList texts;
    for (const QAbstractButton *b : box.findChildren<QAbstractButton *>())
        if (b->isVisible() && !b->text().isEmpty()) texts << b->text();
    texts.sort();
    return texts;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

} // namespace

class TstLanguage : public QObject {
    Q_OBJECT

private:
    WindowFixture fx;
    ComPtr<iOvix> host;
    std::unique_ptr<HostTranslator> hostTranslator;

    void setHostLanguage(int lang) {
        LONG language = lang;
        QCOMPARE(host->put_LangID(&language), S_OK);
    }

    // Runs act once on the modal box of type T as soon as it waits for the
    // user with the keyboard focus; a box that never gets it is cancelled.
    template <typename T> void whenUp(std::function<void(T &)> act) {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [poll, act] {
            auto *box = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            const auto focused = [box] {
                return QApplication::focusWidget() &&
                       box->isAncestorOf(QApplication::focusWidget());
            };
            if (!QTest::qWaitForWindowActive(box) || !QTest::qWaitFor(focused)) {
                qWarning("the box never got the focus");
                box->reject();
                return;
            }
            act(*box);
        });
        poll->start(10);
    }

    static bool activate(QWidget &window) {
        if (!window.isVisible()) {
            window.resize(300, 200);
            window.show();
        }
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    static void addLanguageColumns() {
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("suffix");
    }

private slots:
    void initTestCase() {
        const QString folder = fx.install(Install::Demo, QStringLiteral("demo"));
        QVERIFY(!folder.isEmpty());
        QVERIFY(copyShippedCaptions(folder));
        dialogs::setDocumentFolder(fx.path());
        host = iOvix::create(); // loads the caption table
    }

    void cleanupTestCase() {
        host.reset();
        mMonitor::ResetSharedStateForTests();
    }

    void cleanup() {
        const bool closed = WindowFixture::closeWindows();
        setHostLanguage(0);
        if (hostTranslator) QCoreApplication::removeTranslator(hostTranslator.get());
        hostTranslator.reset();
        QVERIFY(closed);
    }

    // Yes/No/Cancel, OK/Cancel and the input box speak the host's language,
    // also in a host that translates Qt's buttons itself; the host's windows
    // and boxes keep the host's texts and hear of no language change.
    void boxesSpeakLanguage_data() {
        addLanguageColumns();
        QTest::addColumn<bool>("hostTranslates");
        QTest::addColumn<QStringList>("yesNoCancel");
        QTest::addColumn<QStringList>("okCancel");
        QTest::addColumn<QString>("ok");
        const struct {
            int lang;
            const char *suffix;
            QStringList yesNoCancel;
            QString ok, cancel;
        } languages[] = {
            {0, "en", {"&Yes", "&No", "Cancel"}, "OK", "Cancel"},
            {1, "zh", {"是(&Y)", "否(&N)", "取消"}, "确定", "取消"},
            {2, "ru", {"&Да", "&Нет", "Отмена"}, "OK", "Отмена"},
            {3, "es", {"&Sí", "&No", "Cancelar"}, "Aceptar", "Cancelar"},
        };
        for (bool hostTranslates : {false, true})
            for (const auto &l : languages)
                QTest::addRow("%s%s", l.suffix, hostTranslates ? " host translates" : "")
                    << l.lang << QString::fromLatin1(l.suffix) << hostTranslates
                    << sorted(l.yesNoCancel) << sorted({l.ok, l.cancel}) << l.ok;
    }
    void boxesSpeakLanguage() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        QFETCH(bool, hostTranslates);
        QFETCH(QStringList, yesNoCancel);
        QFETCH(QStringList, okCancel);
        QFETCH(QString, ok);
        if (hostTranslates) {
            hostTranslator = std::make_unique<HostTranslator>();
            QCoreApplication::installTranslator(hostTranslator.get());
        }
        const QString hostYes =
            hostTranslates ? QStringLiteral("Host &Yes") : QStringLiteral("&Yes");
        HostWindow hostWindow;
        QVERIFY(activate(hostWindow));
        setHostLanguage(lang);

        QStringList seen;
        QString inBox; // what the host's own code would get while the box is up
        whenUp<QMessageBox>([&](QMessageBox &box) {
            seen = buttonTexts(box);
            saveScreenshot(box, QStringLiteral("box-yesnocancel-%1%2.png")
                                    .arg(suffix, hostTranslates ? "-host" : ""));
            QTest::mouseClick(box.button(QMessageBox::No), Qt::LeftButton);
        });
        QCOMPARE(dialogs::MsgBox(QStringLiteral("Save changes?"), dialogs::vbYesNoCancel),
                 int(dialogs::vbNo));
        QCOMPARE(seen, yesNoCancel);

        whenUp<QMessageBox>([&](QMessageBox &box) {
            seen = buttonTexts(box);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        QCOMPARE(dialogs::MsgBox(QStringLiteral("Go on?"), dialogs::vbOKCancel),
                 int(dialogs::vbCancel));
        QCOMPARE(seen, okCancel);

        whenUp<QInputDialog>([&](QInputDialog &box) {
            seen = buttonTexts(box);
            saveScreenshot(
                box,
                QStringLiteral("box-input-%1%2.png").arg(suffix, hostTranslates ? "-host" : ""));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rig 7"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(dialogs::InputBox(QStringLiteral("Name:")), QStringLiteral("Rig 7"));
        QCOMPARE(seen, okCancel);

        // The box that stays up while the caller goes on.
        QPointer<QWidget> note = dialogs::Notify(QStringLiteral("Saved."));
        QVERIFY(note);
        QCOMPARE(buttonTexts(*note), QStringList{ok});
        inBox = QCoreApplication::translate("QPlatformTheme", "&Yes");
        note->close();
        QTRY_VERIFY(!note);

        // The host's texts are the host's again, and were never retranslated.
        QCOMPARE(inBox, hostYes);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), hostYes);
        QMessageBox hostBox(QMessageBox::NoIcon, QStringLiteral("Host"), QStringLiteral("?"),
                            QMessageBox::Yes);
        QCOMPARE(hostBox.button(QMessageBox::Yes)->text(), hostYes);
        QCOMPARE(hostWindow.languageChanges, 0);
    }

    // The print-to-file dialog: its title, labels and buttons in the
    // language; the file typed there is where the printout goes.
    void printToFile_data() {
        addLanguageColumns();
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("folder");
        QTest::addRow("en") << 0 << "en"
                            << "Print to PDF file"
                            << "File &name:"
                            << "&Save"
                            << "Folder";
        QTest::addRow("zh") << 1 << "zh"
                            << "打印到 PDF 文件"
                            << "文件名称(&N)："
                            << "保存(&S)"
                            << "文件夹";
        QTest::addRow("ru") << 2 << "ru"
                            << "Печать в файл PDF"
                            << "&Имя файла:"
                            << "&Сохранить"
                            << "Папка";
        QTest::addRow("es") << 3 << "es"
                            << "Imprimir en archivo PDF"
                            << "&Nombre de fichero:"
                            << "&Guardar"
                            << "Carpeta";
    }
    void printToFile() {
        QFETCH(int, lang);
        QFETCH(QString, suffix);
        QFETCH(QString, title);
        QFETCH(QString, fileName);
        QFETCH(QString, save);
        QFETCH(QString, folder);
        if (!QPrinterInfo::availablePrinters().isEmpty())
            QSKIP("a printer is installed: the system's printer dialog shows instead");
        setHostLanguage(lang);
        dialogs::Printer().setOutputFileName(QString());
        QString seenTitle, seenLabel, seenFolder;
        QStringList seenButtons;
        whenUp<QFileDialog>([&](QFileDialog &d) {
            seenTitle = d.windowTitle();
            if (auto *l = d.findChild<QLabel *>(QStringLiteral("fileNameLabel")))
                seenLabel = l->text();
            seenButtons = buttonTexts(d);
            if (auto *files = d.findChild<QFileSystemModel *>())
                seenFolder = files->type(files->index(fx.folder()));
            saveScreenshot(d, QStringLiteral("print-to-file-%1.png").arg(suffix));
            QWidget *edit = QApplication::focusWidget();
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, QStringLiteral("graph-%1").arg(suffix));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QVERIFY(dialogs::ShowPrinter());
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenLabel, fileName);
        QVERIFY2(seenButtons.contains(save), qPrintable(seenButtons.join(u'|')));
        QCOMPARE(seenFolder, folder);
        QCOMPARE(QFileInfo(dialogs::Printer().outputFileName()).fileName(),
                 QStringLiteral("graph-%1.pdf").arg(suffix));
    }

    // While a window of the component has the focus, Qt's texts made then
    // (an edit menu, a combo's list) speak its language; a host window
    // getting the focus back gets the host's.
    void windowsSpeakLanguage() {
        HostWindow hostWindow;
        QVERIFY(activate(hostWindow));
        setHostLanguage(2);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

        frmOpen &w = frmOpen::get();
        w.Show();
        QVERIFY(activate(w));
        QTRY_COMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                     QStringLiteral("Отмена"));
        // Changing the language while the window has the focus replaces Qt's texts too.
        setHostLanguage(3);
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                 QStringLiteral("Cancelar"));

        QVERIFY(activate(hostWindow));
        QTRY_COMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                     QStringLiteral("Cancel"));
        QCOMPARE(hostWindow.languageChanges, 0);
    }

    // Releasing the component takes its translations out of the application.
    void releaseTakesTranslationsOut() {
        setHostLanguage(2);
        frmOpen &w = frmOpen::get();
        w.Show();
        QVERIFY(activate(w));
        QTRY_COMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                     QStringLiteral("Отмена"));
        frmOpen::unloadIfLoaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(forms::liveForms(), 0);
        host.reset();
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
        host = iOvix::create();
    }
};

QTEST_MAIN(TstLanguage)
#include "tst_language.moc"
