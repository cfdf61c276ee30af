#pragma once
// The one place that shows message boxes, input boxes and the printer dialog.
// Windows never call QMessageBox directly: tests install a Responder.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QPrinter;

namespace dialogs {

enum Buttons : int { vbOKOnly = 0, vbOKCancel = 1, vbYesNoCancel = 3, vbYesNo = 4 };
enum Answer : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// The component's product name, the default title of every box.
QString productName(); // "qorRTStrDll"

// Shows a message box; an empty title means the product name.
int MsgBox(const QString &prompt, int buttons = vbOKOnly, const QString &title = QString());

// Shows an OK-only message box and returns at once: the caller, the timers
// and the other windows go on while it is up. The pointer turns null when
// the user has closed it (null at once under a responder).
QPointer<QWidget> Notify(const QString &prompt, const QString &title = QString());

// Shows an input box; Cancel gives an empty text.
QString InputBox(const QString &prompt, const QString &title = QString(),
                 const QString &defaultText = QString());

// The printer the component prints to (the toolkit's Printer object).
// Configured by ShowPrinter; with no printer installed it writes a PDF file
// whose path this service decides.
QPrinter &Printer();

// Where a print to a PDF file goes unless the user picks another place: the
// component's install folder when it can be written to, else the home folder.
void setDocumentFolder(const QString &folder);
QString defaultPdfFile();

// Shows the printer dialog for Printer(); false when the user cancelled.
bool ShowPrinter();

// Rejects every box this service is showing, as the user's Cancel (or
// Escape) would; each call then returns that answer.
void CancelOpenBoxes();

// What tests install instead of real dialogs.
class Responder {
public:
    virtual ~Responder() = default;
    virtual int msgBox(const QString &prompt, int buttons, const QString &title) = 0;
    // nullopt = Cancel
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                            const QString &defaultText) = 0;
    // Returns false for Cancel; may set the printer's output file.
    virtual bool printerDialog(QPrinter &printer) = 0;
};

// Installs (or with nullptr removes) the responder; not owned.
void setResponder(Responder *responder);
Responder *responder();

} // namespace dialogs
