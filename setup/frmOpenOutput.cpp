// What the main window prints: the instrument's channel report.

#include "frmOpen.h"

#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/vb.h"
#include "grid/pagecodes.h"
#include "grid/spreadgrid.h"
#include "mdMultiLang.h"

#include <QDateTime>
#include <QLabel>

using mdMultiLang::GetCaption;

void frmOpen::mnuPrint_Click() {
    // A cancelled printer dialog cancels the print.
    if (!dialogs::ShowPrinter() || isUnloaded()) return;
    PrintSpread(*sprChannelDef);
}

void frmOpen::PrintSpread(grid::SpreadGrid &grid) {
    // Texts go into the code string as literals, so a slash typed in a name
    // or maker prints as typed instead of turning into a code.
    const auto T = [](const char *text) {
        return grid::literalPageText(GetCaption(QString::fromUtf8(text)));
    };
    const auto L = [](const QString &text) { return grid::literalPageText(text); };
    const QString nl = QStringLiteral("/n");
    vb::ErrorTrap trap; // a failing statement is skipped; nothing is reported

    QString header;
    header += QStringLiteral(" /fz\"12\" /fb1/fs1");
    header += QStringLiteral("/f1/c") + T("QOR Ovix") + nl;
    header += QStringLiteral("/f1/c") + T("General Information") + nl;
    header += QStringLiteral("/f0") + nl;
    header += QStringLiteral("      ") + T("Instrument Name: ") + L(cboInstrument->text()) + nl;
    header += QStringLiteral("     ") + T("Manufacter:        ") + L(lblManufacturer->text()) + nl;
    header += QStringLiteral("     ") + T("Tatol Channels:   ") + L(lblNoChannel->text()) + nl;
    header += QStringLiteral("     ") + T("ID Number:         ") + L(lblInstrumentID->text()) + nl;

    QString footer;
    footer += QStringLiteral(" /fz\"10\" /fb1/fs1");
    trap.run([&] {
        footer += QStringLiteral("/c") + T("Printed on ") +
                  mdMultiLang::PrintedDate(QDateTime::currentDateTime()) + T("using Ovix");
    });
    footer += QStringLiteral(" ") + QChar(169) + T("Ovix monitoring");
    footer += QStringLiteral("/n/n/c/p");

    trap.run([&] { grid.PageHeader = header; });
    trap.run([&] { grid.PageFooter = footer; });
    trap.run([&] { grid.PrintOutline = true; });
    trap.run([&] { grid.MarginLeft = 1000; });
    trap.run([&] { grid.MarginTop = 720; });
    trap.run([&] { grid.MarginBottom = 300; });
    trap.run([&] { grid.MarginRight = 1000; });
    trap.run([&] { grid.PrintShading = false; });
    trap.run([&] { grid.setAction(grid::ActionPrint); });
}
