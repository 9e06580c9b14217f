#pragma once

// Names the chosen file system cannot hold as they are, found as soon as
// items are added or the file system changes, rather than when a burn's
// assembly fails: what the disc will make of a name, or that the burn will
// be refused because of it.

#include <QString>

class QTreeWidgetItem;

// Image paths ("CD" for the root, then "/" and a name for each level) are
// limited to this many characters: the assembly refuses a longer one.
constexpr qsizetype kMaxImagePath = 256;
// Joliet (the names Windows reads) holds this many UCS-2 characters a name.
constexpr qsizetype kJolietMaxCharacters = 64;

// `name` with each character Joliet cannot hold (outside the Basic
// Multilingual Plane: emoji, rare CJK) as "_", as Windows will show it.
QString jolietCharacters(const QString &name);

struct NameMark {
    bool refused = false; // the burn is refused while the name stays
    QString text;         // what happens, for the item's tooltip; empty: fine
    bool isEmpty() const { return text.isEmpty(); }
};

// What the disc makes of `name`, an item whose path on the disc (the
// folders above it, "/" between them, and the name) is `pathLength`
// characters long, on `fileSystem` (0 ISO9660 + Joliet, 1 UDF).
NameMark nameMarkFor(const QString &name, qsizetype pathLength, int fileSystem);

struct NameMarkCount {
    qint64 refused = 0;
    qint64 changed = 0;
    qint64 total() const { return refused + changed; }
};

// Marks every compilation item below `root` with what the disc makes of
// its name (a warning icon and a tooltip; see CompilationItem::setNameMark)
// and clears the marks of names that fit.
NameMarkCount markNames(QTreeWidgetItem *root, int fileSystem);

// The event view's one line about the marks, empty when there are none.
QString nameMarkSummary(const NameMarkCount &count);
