#pragma once

#include "engine/core/Math.h"

#include <algorithm>

/// Where the button of index `index` sits in a grid of rows `rowLength` long that fill left to right
/// from the top-left of their content, downwards: its centre, in the content's canvas units (y up,
/// so rows go to negative y).
inline eng::Vec2 GridCellCentre(int index, int rowLength, float topOffset, float leftOffset, float width,
                                float height, float gapWidth, float gapHeight) {
    const int n = std::max(rowLength, 1);
    const int row = index / n;
    const int column = index - row * n;
    return {leftOffset + gapWidth * float(column) + width * (float(column) + 0.5f),
            -(topOffset + gapHeight * float(row) + height * (float(row) + 0.5f))};
}
