/*
 * Checks item names against the chosen file system and marks those items. nameMarkFor() applies
 * the rules in a fixed order: first the image path length, then the UDF rules when fileSystem is
 * 1, and otherwise the Joliet shortening. markBelow() walks the tree, adding "/" and the name to
 * the path length at each level. markNames() starts it at the root with length 0, and
 * nameMarkSummary() turns the counts into one line.
 */
#include "compilation/NameCheck.h"

#include "compilation/CompilationItem.h"

#include <QCoreApplication>

#include <algorithm>

namespace {

// Free functions have no QObject::tr, so translations use the "NameCheck" context.
QString tr(const char *text)
{
    return QCoreApplication::translate("NameCheck", text);
}

constexpr qsizetype kRootPrefix = 2; // "CD" before an image path

// The name as Joliet keeps it: surrogates replaced, at most 64 characters
// with the extension kept.
QString jolietShown(const QString &name)
{
    const QString shown = jolietCharacters(name);
    if (shown.size() <= kJolietMaxCharacters)
        return shown;
    // Example: a 70-character "….txt" has its dot at 66, and 70 − 66 = 4 ≤ 16, so left(60) +
    // ".txt" gives 64 characters. A dot at index 0, or an extension over 16 characters, is cut off
    // with the rest.
    const qsizetype dot = shown.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 && shown.size() - dot <= 16 ? shown.mid(dot) : QString();
    return shown.left(kJolietMaxCharacters - extension.size()) + extension;
}

} // namespace

QString jolietCharacters(const QString &name)
{
    // Asked for every item after each add and for every file of an
    // assembly: a name without surrogates (nearly all) comes back shared,
    // not copied.
    if (std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSurrogate(); }))
        return name;
    // Each surrogate unit is replaced on its own, so one emoji (a pair) becomes "__".
    QString joliet = name;
    for (QChar &unit : joliet)
        if (unit.isSurrogate())
            unit = QLatin1Char('_');
    return joliet;
}

NameMark nameMarkFor(const QString &name, qsizetype pathLength, int fileSystem)
{
    // The image path is "CD" followed by the item's path. A path of 255 gives 257 > 256 and is
    // refused; 254 gives 256 and passes.
    if (pathLength + kRootPrefix > kMaxImagePath)
        return {true, tr("Its path on the disc is longer than %1 characters: the burn is refused "
                         "until a folder above it or the name is shortened")
                          .arg(kMaxImagePath)};
    if (fileSystem == 1) {
        if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20; }))
            return {true, tr("UDF cannot hold control characters in a name: the burn is refused "
                             "until it is renamed")};
        if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSurrogate(); }))
            return {true, tr("UDF cannot hold characters such as emoji (outside the Basic "
                             "Multilingual Plane): the burn is refused until it is renamed")};
        const bool narrow = std::all_of(name.cbegin(), name.cend(),
                                        [](QChar c) { return c.unicode() < 0x100; });
        // One byte plus one per character if all are below U+0100, otherwise two per character. So
        // 254 narrow characters give 255 and fit, 255 give 256 and do not; 127 wide characters
        // give 255 and fit, 128 give 257 and do not.
        const qsizetype bytes = 1 + (narrow ? 1 : 2) * name.size();
        if (bytes > 255)
            return {true, tr("The name is longer than UDF holds (%1 characters here): the burn is "
                             "refused until it is shortened")
                              .arg(narrow ? 254 : 127)};
        return {};
    }
    const QString shown = jolietShown(name);
    // Not refused: only the Joliet view of the name differs.
    if (shown != name)
        return {false, tr("Windows shows this name as \"%1\" (Joliet); Linux and macOS see it "
                          "whole")
                           .arg(shown)};
    return {};
}

namespace {

void markBelow(QTreeWidgetItem *folder, qsizetype pathLength, int fileSystem, NameMarkCount &count)
{
    for (int i = 0; i < folder->childCount(); ++i) {
        auto *item = dynamic_cast<CompilationItem *>(folder->child(i));
        // Children that are not CompilationItems are skipped together with everything below them.
        if (!item)
            continue;
        // Example: "/docs" has length 5 below the root, and "a.txt" inside it gets 5 + 1 + 5 = 11.
        const qsizetype length = pathLength + 1 + item->name().size();
        const NameMark mark = nameMarkFor(item->name(), length, fileSystem);
        // This is set even when the mark is empty, which clears an earlier mark on a name that now
        // fits.
        item->setNameMark(mark.text);
        if (!mark.isEmpty())
            ++(mark.refused ? count.refused : count.changed);
        if (item->itemType() == ItemTypeFolder)
            markBelow(item, length, fileSystem, count);
    }
}

} // namespace

NameMarkCount markNames(QTreeWidgetItem *root, int fileSystem)
{
    NameMarkCount count;
    if (root)
        markBelow(root, 0, fileSystem, count);
    return count;
}

QString nameMarkSummary(const NameMarkCount &count)
{
    // With no marks there is no line at all, rather than a line of zeros.
    if (count.total() == 0)
        return QString();
    return tr("%1 names in the compilation need attention on this disc (marked; see their "
              "tooltips): %2 would refuse the burn, %3 will show differently")
        .arg(count.total())
        .arg(count.refused)
        .arg(count.changed);
}
