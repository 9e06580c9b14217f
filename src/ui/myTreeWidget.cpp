/*
 * Implements the compilation view: a tree whose first top-level item is the root, a painted hint
 * while the root is empty, and drag-and-drop of local files. Drag events track one highlighted
 * item under the cursor. A drop picks a target item, turns the URLs into local paths kept in
 * droppedPaths, then signals the window, which reads them. The hint flag changes only in
 * updateBackground, so it must be called after the root's children change.
 */
#include "ui/myTreeWidget.h"

#include "compilation/ItemReader.h"

#include "compilation/ItemColumns.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>

#include <algorithm>

namespace {
QString trView(const char *text)
{
    // Translations share the context "myTreeWidgetClass", whatever object name the view ends with.
    return QCoreApplication::translate("myTreeWidgetClass", text);
}
} // namespace

myTreeWidget::myTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    auto *header = new QTreeWidgetItem;
    header->setIcon(ColumnName, QIcon(QStringLiteral(":/qorvPellandra/Resources/cd_add.png")));
    setHeaderItem(header);
    // Created as the first top-level item, which rootItem relies on.
    auto *root = new QTreeWidgetItem(this);
    root->setIcon(ColumnName, QIcon(QStringLiteral(":/qorvPellandra/Resources/DVD.png")));

    if (objectName().isEmpty())
        setObjectName(QStringLiteral("myTreeWidgetClass"));
    resize(400, 300);
    setMinimumSize(400, 0);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAllColumnsShowFocus(true);

    setHeaderLabels({trView("Items to burn"), trView("Size"), trView("Type"), trView("ID"),
                     trView("path"), trView("sz"), trView("comboName"), trView("Date Modified")});
    // Sorting is turned off while the root's text is set, so the change cannot reorder items, and
    // is then restored.
    const bool sorting = isSortingEnabled();
    setSortingEnabled(false);
    root->setText(ColumnName, trView("Root of the File Tree"));
    setSortingEnabled(sorting);
    setWindowTitle(trView("myTreeWidget"));

    // dropHint starts true and the root is empty, so this first call changes nothing.
    updateBackground();
}

void myTreeWidget::updateBackground()
{
    QTreeWidgetItem *root = rootItem();
    const bool empty = !root || root->childCount() == 0;
    // Repaints only when the hint turns on or off.
    if (empty != dropHint) {
        dropHint = empty;
        viewport()->update();
    }
}

void myTreeWidget::resizeEvent(QResizeEvent *event)
{
    QTreeWidget::resizeEvent(event);
    // Emitted after the base class has resized, so receivers read the new header width.
    emit resized();
}

void myTreeWidget::paintEvent(QPaintEvent *event)
{
    QTreeWidget::paintEvent(event);
    if (!dropHint)
        return;
    // Drawn in the palette's colours, so that a dark desktop keeps it
    // readable, and in words a translation reaches.
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area = viewport()->rect();
    QFont title = font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.4);
    const QFontMetrics titleMetrics(title);
    // With a 300-pixel viewport and a 16-pixel font the disc is clamp(100, 32, 128) = 100 pixels.
    const int disc = std::clamp(area.height() / 3, 32, 8 * fontMetrics().height());
    const int lines = titleMetrics.height() + 2 * fontMetrics().height() + 8;
    // The disc and its text are centred as a block but keep two lines' room from the top: with a
    // 22-pixel title line, lines is 62 and top is max(32, 149 - 81) = 68.
    const int top = std::max(area.top() + 2 * fontMetrics().height(),
                             area.center().y() - (disc + lines) / 2);
    // A disc in outline, in the text's colour faded, on any background.
    QColor outline = palette().color(QPalette::Text);
    outline.setAlphaF(0.3);
    QColor fill = outline;
    fill.setAlphaF(0.06);
    const QPointF centre(area.center().x(), top + disc / 2.0);
    painter.setPen(QPen(outline, 1.5));
    painter.setBrush(fill);
    painter.drawEllipse(centre, disc / 2.0, disc / 2.0);
    // A small circle in the Base colour reads as the hole; the next ring is outline only.
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawEllipse(centre, disc / 9.0, disc / 9.0);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, disc / 4.5, disc / 4.5);
    QColor text = palette().color(QPalette::Text);
    text.setAlphaF(0.75);
    painter.setPen(text);
    painter.setFont(title);
    // The title starts 8 pixels below the disc, and the two-line note 4 pixels below the title.
    QRect line(area.left(), top + disc + 8, area.width(), titleMetrics.height());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop, trView("Drop files and folders here"));
    painter.setFont(font());
    line.translate(0, titleMetrics.height() + 4);
    line.setHeight(2 * fontMetrics().height());
    painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop,
                     trView("or use Add file and Add folder on the toolbar\nthen press Burn Data"));
}

QTreeWidgetItem *myTreeWidget::dropTargetAt(const QPoint &position) const
{
    QTreeWidgetItem *item = itemAt(position);
    // Empty space drops onto the root.
    if (!item)
        return rootItem();
    // A file hands the drop to its parent folder; an item without a parent is kept as the target.
    if (items::isFile(item) && item->parent())
        return item->parent();
    return item;
}

QStringList myTreeWidget::pathsOfUrls(const QList<QUrl> &urls, QStringList *ignored)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        // Only local files become paths; the others are collected only when ignored is non-null.
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
        else if (ignored)
            ignored->append(url.toDisplayString());
    }
    return paths;
}

void myTreeWidget::clearHighlight()
{
    // Resets the name column's background to the default brush.
    if (highlightedItem)
        highlightedItem->setBackground(ColumnName, QBrush());
    highlightedItem = nullptr;
}

void myTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Drags without URLs are refused, so no move or drop follows for them.
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    clearHighlight();
    event->acceptProposedAction();
}

void myTreeWidget::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidgetItem *under = itemAt(event->position().toPoint());
    // Changes the highlight only when the item under the cursor changes; empty space leaves none.
    if (under != highlightedItem) {
        clearHighlight();
        if (under) {
            under->setBackground(ColumnName, QBrush(Qt::darkGray, Qt::SolidPattern));
            highlightedItem = under;
        }
    }
    // Scrolls the view near its edges while dragging.
    startAutoScroll();
    event->acceptProposedAction();
}

void myTreeWidget::dragLeaveEvent(QDragLeaveEvent *event)
{
    clearHighlight();
    event->accept();
}

void myTreeWidget::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    // The target is found before the highlight is cleared.
    QTreeWidgetItem *target = dropTargetAt(event->position().toPoint());
    clearHighlight();
    QStringList ignored;
    // Each drop replaces the previous paths.
    droppedPaths = pathsOfUrls(event->mimeData()->urls(), &ignored);
    // Non-local links are reported first; hasItemsToCopy comes only when at least one local path
    // remains.
    if (!ignored.isEmpty())
        emit nonLocalLinksIgnored(ignored);
    if (!droppedPaths.isEmpty())
        emit hasItemsToCopy(target);
}
