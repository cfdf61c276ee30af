/*
 * Makes each listed grid column accept typed text only when mMonitor::TypedSingle accepts it, and
 * connects one EditRefused handler per call that shows the numbers message in an OK-only box.
 */
#include "singleColumns.h"

#include "forms/dialogs.h"
#include "grid/spreadgrid.h"
#include "mMonitor.h"
#include "mdMultiLang.h"

namespace singleColumns {

void holdSingles(grid::SpreadGrid &grid, std::initializer_list<int32_t> cols) {
    for (const int32_t col : cols)
        grid.setColCheck(col, [](const QString &text) { return mMonitor::TypedSingle(text); });
    QObject::connect(&grid, &grid::SpreadGrid::EditRefused, &grid, [] {
        dialogs::MsgBox(mdMultiLang::GetCaption(QStringLiteral("YMax and YMin must be numbers!")),
                        dialogs::vbOKOnly);
    });
}

} // namespace singleColumns
