#pragma once
// What the grid's source files share: the item roles a cell keeps its kind
// and its items under, and the delegate that edits the cells.

#include <Qt>

class QAbstractItemDelegate;

namespace grid {

class SpreadGrid;

constexpr int KindRole = Qt::UserRole + 1;
constexpr int ItemsRole = Qt::UserRole + 2;

// The grid's cell editors, owned by the grid.
QAbstractItemDelegate *newCellDelegate(SpreadGrid *grid);

} // namespace grid
