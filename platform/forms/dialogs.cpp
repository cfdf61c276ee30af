#include "dialogs.h"

#include "form.h"
#include "language.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <memory>
#include <vector>

namespace dialogs {

namespace {

Responder *g_responder = nullptr;

QString titleOr(const QString &title) {
    return title.isEmpty() ? productName() : title;
}

QWidget *dialogParent() {
    return QApplication::activeWindow();
}

// Boxes in their modal loop, innermost last.
std::vector<QPointer<QDialog>> g_openBoxes;

// Runs a box's modal loop where CancelOpenBoxes can reach it. A box may be
// the only window shown (the main window hides after OK when nothing is
// displayed): closing it must not end the host's loop.
int execBox(QDialog &box) {
    box.setAttribute(Qt::WA_QuitOnClose, false);
    g_openBoxes.emplace_back(&box);
    forms::NestedLoop nested;
    const int result = box.exec();
    std::erase_if(g_openBoxes, [&](const QPointer<QDialog> &b) { return !b || b == &box; });
    return result;
}

// While the application quits, a box shown would cancel the quit: say what
// would have been asked, and answer as the user's Cancel does.
bool quitting(const QString &what) {
    if (!forms::applicationQuitting()) return false;
    qWarning("ovix: the application is quitting; not asked: %s", qPrintable(what));
    return true;
}

// Without a widget application (a console host, a test without a responder)
// no box can show: say what would have been asked, and answer the default.
bool canShowBoxes(const QString &what) {
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) return true;
    qWarning("ovix: no widget application to show a box: %s", qPrintable(what));
    return false;
}

// Escape's answer: No for Yes/No, OK for OK only, else Cancel.
int cancelAnswer(int buttons) {
    return (buttons & 7) == vbYesNo ? vbNo : ((buttons & 7) == vbOKOnly ? vbOK : vbCancel);
}

} // namespace

QString productName() {
    return QStringLiteral("qorRTStrDll");
}

void CancelOpenBoxes() {
    for (const QPointer<QDialog> &box : std::vector(g_openBoxes))
        if (box) box->reject();
}

void setResponder(Responder *r) {
    g_responder = r;
}
Responder *responder() {
    return g_responder;
}

int MsgBox(const QString &prompt, int buttons, const QString &title) {
    if (quitting(prompt)) return cancelAnswer(buttons);
    if (g_responder) return g_responder->msgBox(prompt, buttons, titleOr(title));
    if (!canShowBoxes(prompt)) return cancelAnswer(buttons);

    forms::LanguageScope texts;
    QMessageBox box(dialogParent());
    box.setWindowTitle(titleOr(title));
    box.setText(prompt);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowModality(Qt::ApplicationModal);
    switch (buttons & 7) {
    case vbOKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
    case vbYesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    case vbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (execBox(box)) {
    case QMessageBox::Yes:
        return vbYes;
    case QMessageBox::No:
        return vbNo;
    case QMessageBox::Cancel:
        return vbCancel;
    case QMessageBox::Ok:
        return vbOK;
    default:
        return cancelAnswer(buttons);
    }
}

QPointer<QWidget> Notify(const QString &prompt, const QString &title) {
    if (quitting(prompt)) return {};
    if (g_responder) {
        g_responder->msgBox(prompt, vbOKOnly, titleOr(title));
        return {};
    }
    if (!canShowBoxes(prompt)) return {};
    forms::LanguageScope texts; // the buttons take their texts now, once
    auto *box = new QMessageBox(QMessageBox::NoIcon, titleOr(title), prompt, QMessageBox::Ok,
                                dialogParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_QuitOnClose, false);
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText) {
    if (quitting(prompt)) return QString();
    if (g_responder)
        return g_responder->inputBox(prompt, titleOr(title), defaultText).value_or(QString());
    if (!canShowBoxes(prompt)) return QString();
    forms::LanguageScope texts;
    QInputDialog box(dialogParent());
    box.setWindowTitle(titleOr(title));
    box.setLabelText(prompt);
    box.setTextEchoMode(QLineEdit::Normal);
    box.setTextValue(defaultText);
    return execBox(box) == QDialog::Accepted ? box.textValue() : QString();
}

QPrinter &Printer() {
    static std::unique_ptr<QPrinter> printer;
    if (!printer) printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer;
}

namespace {
QString g_documentFolder;
}

void setDocumentFolder(const QString &folder) {
    g_documentFolder = folder;
}

QString defaultPdfFile() {
    const QFileInfo folder(g_documentFolder);
    const QDir dir = !g_documentFolder.isEmpty() && folder.isDir() && folder.isWritable()
                         ? QDir(g_documentFolder)
                         : QDir::home();
    return dir.filePath(QStringLiteral("ovix.pdf"));
}

// With a printer installed: the system's printer dialog. Without one: the
// user names a PDF file and printing goes there.
bool ShowPrinter() {
    QPrinter &printer = Printer();
    if (quitting(QStringLiteral("printer dialog"))) return false;
    if (g_responder) return g_responder->printerDialog(printer);
    if (!canShowBoxes(QStringLiteral("printer dialog"))) return false;
    forms::LanguageScope texts;

    if (!QPrinterInfo::availablePrinters().isEmpty()) {
        if (printer.outputFormat() == QPrinter::PdfFormat) {
            printer.setOutputFileName(QString());
            printer.setOutputFormat(QPrinter::NativeFormat);
        }
        QPrintDialog dialog(&printer, dialogParent());
        return execBox(dialog) == QDialog::Accepted;
    }
    const QString start =
        printer.outputFileName().isEmpty() ? defaultPdfFile() : printer.outputFileName();
    QFileDialog dialog(dialogParent(), forms::caption(QStringLiteral("Print to PDF file")), start,
                       forms::caption(QStringLiteral("PDF files (*.pdf)")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The desktop's own dialog speaks the desktop's language.
    if (!forms::desktopSpeaksLanguage()) dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (execBox(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    QString file = dialog.selectedFiles().constFirst();
    if (file.isEmpty()) return false;
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) file += QStringLiteral(".pdf");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return true;
}

} // namespace dialogs
