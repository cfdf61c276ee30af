/*
 * Clears every cell of a spread grid as one block, from cell 1,1 to its last row and column.
 */
#include "mMonitor.h"

#include "grid/spreadgrid.h"

namespace mMonitor {

void ClearSpread(grid::SpreadGrid &grid) {
    grid.setRow(1);
    grid.setCol(1);
    grid.setRow2(grid.MaxRows());
    grid.setCol2(grid.MaxCols());
    grid.setBlockMode(true);
    grid.setAction(grid::ActionClear);
    grid.setBlockMode(false);
}

} // namespace mMonitor
