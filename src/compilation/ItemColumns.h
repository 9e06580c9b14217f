#pragma once

// The text columns every compilation item carries. Columns 2 to 6 are hidden
// bookkeeping: saving a collection and assembling a disc image read an
// item's data from them.
enum ItemColumn {
    ColumnName = 0,    // shown name
    ColumnSize = 1,    // size text (files only)
    ColumnType = 2,    // "0" root, "1" folder, "2" file
    ColumnId = 3,      // identifier, decimal
    ColumnPath = 4,    // source directory holding the item; "//Root" for the root
    ColumnBytes = 5,   // size in bytes, decimal, no grouping
    ColumnSortKey = 6, // "1_" or "2_" + upper-cased name: folders before files
    ColumnDate = 7,    // last-modified (or creation) time, short locale format
    ItemColumnCount = 8
};

enum ItemType { ItemTypeRoot = 0, ItemTypeFolder = 1, ItemTypeFile = 2 };
