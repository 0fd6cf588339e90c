// Where a window without a fixed position opens: next to the calling window's active field.
#include "runtime/console/console.h"
#include "runtime/screen/window.h"

namespace rt {

namespace {

int centred(int size, int screen) {
    return size >= screen ? 1 : (screen - size) / 2 + 1;
}

}  // namespace

Placement place(int rows, int cols, int field_row, int field_col, int field_width) {
    Placement p{};
    if (field_row + rows <= kRows)
        p.row = field_row + 1;  // below the field
    else if (field_row - rows >= 1)
        p.row = field_row - rows;  // above it
    else
        p.row = centred(rows, kRows);

    int after = field_col + field_width;  // the column after the field's end
    if (after + cols - 1 <= kCols)
        p.col = after;
    else if (field_col - cols + 1 >= 1)
        p.col = field_col - cols + 1;  // right edge on the field's column
    else
        p.col = centred(cols, kCols);
    return p;
}

}  // namespace rt
