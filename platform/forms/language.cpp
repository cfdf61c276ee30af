#include "language.h"

#include "form.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QWindow>
#include <memory>

namespace forms {

namespace {

// Contexts of Qt's own classes: "QPlatformTheme", "QFileDialog", ...
bool isQtContext(const char *context) {
    return context && context[0] == 'Q' && context[1] >= 'A' && context[1] <= 'Z';
}

// Answers for Qt's own texts only, and answers all of them: a text its
// catalogue lacks stays Qt's English instead of falling through to a
// catalogue of the host's in another language.
class QtTextTranslator final : public QTranslator {
public:
    explicit QtTextTranslator(const QLocale &locale) {
        if (locale.language() != QLocale::English && locale.language() != QLocale::C)
            (void)load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override {
        if (!isQtContext(context) || !sourceText) return QString();
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        // The file types ("Folder", "Drive") moved to another class; the
        // catalogues still carry them under the file dialog.
        if (text.isEmpty() && qstrcmp(context, "QAbstractFileIconProvider") == 0)
            text = QTranslator::translate("QFileDialog", sourceText, nullptr, n);
        return text.isEmpty() ? QString::fromUtf8(sourceText) : text;
    }
    bool isEmpty() const override { return false; }
};

// Swallows the language change Qt announces to every window when a
// translator comes or goes: the host's windows keep their texts.
class LanguageChangeSink final : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        return watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange;
    }
};

bool haveWidgets() {
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}

bool isComponentWindow(QWindow *window) {
    if (!window || !haveWidgets()) return false;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window) continue;
        // A menu or a list that drops down belongs to the widget it opened from.
        for (QWidget *w = top; w; w = w->parentWidget())
            if (qobject_cast<Form *>(w)) return true;
        return false;
    }
    return false;
}

struct State {
    QLocale locale{QLocale::English};
    QString (*caption)(const QString &) = nullptr;
    std::unique_ptr<QtTextTranslator> translator;
    QPointer<QObject> focusWatch;
    bool focused = false;
    int scopes = 0;
    bool installed = false;
};

State &state() {
    static State s;
    return s;
}

void setInstalled(bool on) {
    State &s = state();
    if (on == s.installed || !s.translator || !haveWidgets()) return;
    LanguageChangeSink sink;
    QCoreApplication::instance()->installEventFilter(&sink);
    if (on)
        QCoreApplication::installTranslator(s.translator.get());
    else
        QCoreApplication::removeTranslator(s.translator.get());
    QCoreApplication::instance()->removeEventFilter(&sink);
    s.installed = on;
}

void update() {
    const State &s = state();
    setInstalled(s.translator && (s.scopes > 0 || s.focused));
}

void watchFocus() {
    State &s = state();
    if (s.focusWatch || !haveWidgets()) return;
    auto *watch = new QObject(QCoreApplication::instance());
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, watch, [](QWindow *window) {
        state().focused = isComponentWindow(window);
        update();
    });
    s.focusWatch = watch;
    s.focused = isComponentWindow(QGuiApplication::focusWindow());
}

} // namespace

void setLanguage(const QLocale &locale, QString (*lookup)(const QString &)) {
    State &s = state();
    s.caption = lookup;
    if (s.translator && s.locale == locale) {
        watchFocus();
        update();
        return;
    }
    setInstalled(false);
    s.locale = locale;
    s.translator = std::make_unique<QtTextTranslator>(locale);
    watchFocus();
    update();
}

bool desktopSpeaksLanguage() {
    const QLocale::Language desktop = QLocale::system().language();
    const QLocale::Language ours = state().locale.language();
    if (ours == QLocale::English) return desktop == QLocale::English || desktop == QLocale::C;
    return desktop == ours;
}

QString caption(const QString &english) {
    const State &s = state();
    return s.caption ? s.caption(english) : english;
}

void releaseLanguage() {
    State &s = state();
    setInstalled(false);
    delete s.focusWatch.data();
    s.focused = false;
    s.translator.reset();
    s.caption = nullptr;
    s.locale = QLocale(QLocale::English);
}

LanguageScope::LanguageScope() {
    ++state().scopes;
    update();
}

LanguageScope::~LanguageScope() {
    --state().scopes;
    update();
}

} // namespace forms
