#pragma once
// Channel grid columns that store single-precision numbers (Ymax and Ymin):
// what the user types there is taken only when a single holds it. A number
// beyond the single range, an infinity or NaN is refused as typed, with the
// message the windows give for numbers they cannot take.

#include <cstdint>
#include <initializer_list>

namespace grid {
class SpreadGrid;
}

namespace singleColumns {

void holdSingles(grid::SpreadGrid &grid, std::initializer_list<int32_t> cols);

} // namespace singleColumns
