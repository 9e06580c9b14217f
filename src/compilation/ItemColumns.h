#pragma once

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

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

// name.toUpper(): the sort key's text and the key of name conflicts. Most
// names are ASCII, whose upper case is A to Z for a to z alone; they spare
// Qt's Unicode case tables, about a thousand instructions a name.
inline QString upperCasedName(const QString &name)
{
    const QChar *units = name.constData();
    const qsizetype length = name.size();
    bool lower = false;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = units[i].unicode();
        if (unit >= 0x80)
            return name.toUpper();
        lower = lower || (unit >= u'a' && unit <= u'z');
    }
    if (!lower)
        return name;
    QString upper(length, Qt::Uninitialized);
    QChar *out = upper.data();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = units[i].unicode();
        out[i] = QChar(unit >= u'a' && unit <= u'z' ? char16_t(unit - 32) : unit);
    }
    return upper;
}

// upperCasedName(name) as a view: an ASCII name is upper-cased into
// `buffer`, any other into `spare`. Sorting compares names a dozen times
// each, and a copy on the heap for every comparison slowed it by a third.
inline QStringView upperCasedView(const QString &name, QVarLengthArray<char16_t, 128> &buffer,
                                  QString &spare)
{
    const QChar *units = name.constData();
    const qsizetype length = name.size();
    buffer.resize(length);
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = units[i].unicode();
        if (unit >= 0x80) {
            spare = name.toUpper();
            return spare;
        }
        buffer[i] = unit >= u'a' && unit <= u'z' ? char16_t(unit - 32) : unit;
    }
    return QStringView(buffer.constData(), length);
}

// Whether `upper` equals upperCasedName(name), without making that copy for
// an ASCII name: records keep their names only, and compare them this way.
inline bool isUpperCaseOf(const QString &upper, const QString &name)
{
    const QChar *units = name.constData();
    const qsizetype length = name.size();
    for (qsizetype i = 0; i < length; ++i)
        if (units[i].unicode() >= 0x80)
            return upper == name.toUpper();
    if (upper.size() != length)
        return false;
    const QChar *expected = upper.constData();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = units[i].unicode();
        if (expected[i].unicode() != (unit >= u'a' && unit <= u'z' ? char16_t(unit - 32) : unit))
            return false;
    }
    return true;
}
