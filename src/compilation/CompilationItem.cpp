/*
 * Implements the compact compilation item: every column text, icon and tooltip is built from the
 * stored Data when a view asks for it, rather than kept as item text. The rare extras, a warning
 * mark and a file-system root's label, share one heap block that exists only while either is set,
 * and any change that empties both frees it. Edits go through rename(), setNameMark() or setData()
 * on the name column, and each ends in emitDataChanged() so views redraw. operator< gives the
 * folders-first, upper-cased-name order of the sort-key column.
 */
#include "compilation/CompilationItem.h"

#include "app/EventLog.h"
#include "compilation/Compilation.h"
#include "compilation/FileIcons.h"
#include "compilation/SizeText.h"

QString sortKeyFor(ItemType type, const QString &upperName)
{
    // The type number comes first, so every key of type 1 sorts before any key of type 2 whatever
    // the name: "1_ZIP" comes before "2_A".
    return QString::number(int(type)) + QLatin1Char('_') + upperName;
}

CompilationItem::CompilationItem(const Data &data, const QString &rootLabel)
    : QTreeWidgetItem(Type), m_data(data)
{
    if (!rootLabel.isEmpty())
        m_rare = std::make_unique<Rare>(Rare{QString(), rootLabel});
}

void CompilationItem::dropRootLabel()
{
    if (!m_rare)
        return;
    m_rare->rootLabel.clear();
    // The block is freed only when the mark is empty too.
    if (m_rare->mark.isEmpty())
        m_rare.reset();
}

void CompilationItem::rename(const QString &name, const QDateTime &when)
{
    m_data.name = name;
    dropRootLabel();
    m_data.modifiedMsecs = when.toMSecsSinceEpoch();
    emitDataChanged();
}

void CompilationItem::setNameMark(const QString &text)
{
    // Setting the same text again returns without signalling a change.
    if (text == nameMark())
        return;
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    m_rare->mark = text;
    if (text.isEmpty() && m_rare->rootLabel.isEmpty())
        m_rare.reset();
    emitDataChanged();
}

QString CompilationItem::columnText(int column) const
{
    const bool isFile = m_data.type == ItemTypeFile;
    switch (column) {
    // A root keeps showing its label until a rename or a name edit drops it.
    case ColumnName: return shownRootLabel() ? *shownRootLabel() : m_data.name;
    case ColumnSize: return isFile ? formatSizeText(m_data.size) : QString();
    case ColumnType: return QString::number(int(m_data.type));
    case ColumnId: return QString::number(m_data.id);
    case ColumnPath: return m_data.sourceDir;
    case ColumnBytes: return isFile ? QString::number(m_data.size) : QString();
    case ColumnSortKey: return sortKeyFor(m_data.type, upperCasedName(m_data.name));
    case ColumnDate: return itemDateText(QDateTime::fromMSecsSinceEpoch(m_data.modifiedMsecs));
    default: return QString();
    }
}

QVariant CompilationItem::data(int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Columns outside 0 to ItemColumnCount - 1 fall through to the base item.
        if (column >= 0 && column < ItemColumnCount)
            return columnText(column);
        break;
    case Qt::ToolTipRole:
        if (column == ColumnName && !nameMark().isEmpty())
            return nameMark();
        break;
    case Qt::DecorationRole:
        // Icon order: the warning icon while a mark is set, then an icon set on the item itself,
        // then the folder icon or one chosen from the file name.
        if (column == ColumnName) {
            if (!nameMark().isEmpty()) {
                static const QIcon warning(eventlog::iconPathForLevel(eventlog::Warning));
                return warning;
            }
            const QVariant own = QTreeWidgetItem::data(column, role);
            if (own.isValid())
                return own;
            return m_data.type == ItemTypeFolder ? fileicons::folderIcon()
                                                 : fileicons::iconForFileName(m_data.name);
        }
        break;
    case Qt::TextAlignmentRole:
        if (column == ColumnSize && m_data.type == ItemTypeFile)
            return int(Qt::AlignRight);
        break;
    default: break;
    }
    return QTreeWidgetItem::data(column, role);
}

void CompilationItem::setData(int column, int role, const QVariant &value)
{
    // The name is the only text that can be set; the other column texts are
    // derived from the item's data and are not overwritten.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        if (column == ColumnName) {
            m_data.name = value.toString();
            dropRootLabel();
            emitDataChanged();
        }
        // Display and edit texts for any other column are dropped, never stored on the base item.
        return;
    }
    QTreeWidgetItem::setData(column, role, value);
}

bool CompilationItem::operator<(const QTreeWidgetItem &other) const
{
    // Outside a view, the sort-key order applies. Against another item type, or on another column,
    // the base comparison is used.
    const int column = treeWidget() ? treeWidget()->sortColumn() : ColumnSortKey;
    if (column == ColumnSortKey && other.type() == Type) {
        const auto &that = static_cast<const CompilationItem &>(other).m_data;
        if (m_data.type != that.type)
            return m_data.type < that.type;
        QVarLengthArray<char16_t, 128> buffer, thatBuffer;
        QString spare, thatSpare;
        const QStringView upper = upperCasedView(m_data.name, buffer, spare);
        const QStringView thatUpper = upperCasedView(that.name, thatBuffer, thatSpare);
        // Equal upper-cased names are not less either way, so "readme" and "README" keep their
        // existing order in a stable sort.
        if (upper == thatUpper)
            return false;
        return QString::localeAwareCompare(upper, thatUpper) < 0;
    }
    return QTreeWidgetItem::operator<(other);
}
