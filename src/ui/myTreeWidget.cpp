#include "ui/myTreeWidget.h"

#include "compilation/ItemReader.h"

#include "compilation/ItemColumns.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QMimeData>

namespace {
QString trView(const char *text)
{
    return QCoreApplication::translate("myTreeWidgetClass", text);
}
} // namespace

myTreeWidget::myTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    auto *header = new QTreeWidgetItem;
    header->setIcon(ColumnName, QIcon(QStringLiteral(":/qorvPellandra/Resources/cd_add.png")));
    setHeaderItem(header);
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
    const bool sorting = isSortingEnabled();
    setSortingEnabled(false);
    root->setText(ColumnName, trView("Root of the File Tree"));
    setSortingEnabled(sorting);
    setWindowTitle(trView("myTreeWidget"));

    updateBackground();
}

QString myTreeWidget::emptyStyleSheet()
{
    return QStringLiteral(
        "QTreeWidget { background-image: url(:/qorvPellandra/Resources/fon.png);"
        "background-color: white;background-repeat: no-repeat;background-position: center;}");
}

QString myTreeWidget::filledStyleSheet()
{
    return QStringLiteral("QTreeWidget { background-color: white;}");
}

void myTreeWidget::updateBackground()
{
    QTreeWidgetItem *root = rootItem();
    setStyleSheet(root && root->childCount() > 0 ? filledStyleSheet() : emptyStyleSheet());
}

QTreeWidgetItem *myTreeWidget::dropTargetAt(const QPoint &position) const
{
    QTreeWidgetItem *item = itemAt(position);
    if (!item)
        return rootItem();
    if (items::isFile(item) && item->parent())
        return item->parent();
    return item;
}

QStringList myTreeWidget::pathsOfUrls(const QList<QUrl> &urls, QStringList *ignored)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
        else if (ignored)
            ignored->append(url.toDisplayString());
    }
    return paths;
}

void myTreeWidget::clearHighlight()
{
    if (highlightedItem)
        highlightedItem->setBackground(ColumnName, QBrush());
    highlightedItem = nullptr;
}

void myTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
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
    if (under != highlightedItem) {
        clearHighlight();
        if (under) {
            under->setBackground(ColumnName, QBrush(Qt::darkGray, Qt::SolidPattern));
            highlightedItem = under;
        }
    }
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
    QTreeWidgetItem *target = dropTargetAt(event->position().toPoint());
    clearHighlight();
    QStringList ignored;
    droppedPaths = pathsOfUrls(event->mimeData()->urls(), &ignored);
    if (!ignored.isEmpty())
        emit nonLocalLinksIgnored(ignored);
    if (!droppedPaths.isEmpty())
        emit hasItemsToCopy(target);
}
