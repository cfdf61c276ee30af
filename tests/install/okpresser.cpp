// Preloaded into an example host under test, this plays its user: once the
// application exists it presses OK in the component's main window as soon
// as OK can be pressed (the remembered instrument is selected).

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

void pressOkWhenReady() {
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("frmOpen") || !w->isVisible()) continue;
            auto *ok = w->findChild<QAbstractButton *>(QStringLiteral("cmdOk"));
            if (!ok || !ok->isVisible() || !ok->isEnabled()) continue;
            timer->stop();
            timer->deleteLater();
            ok->click();
            return;
        }
    });
    timer->start(200);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(pressOkWhenReady)
