/*
 * Builds the compilation view's fixed header and its one root item. It then switches the style
 * sheet between a centred background picture and plain white, depending on whether the root has
 * children.
 */
#include "compilation/myTreeWidget.h"

#include "compilation/ItemColumns.h"

#include <QCoreApplication>

namespace {
// Translates under the "myTreeWidgetClass" context, the same string the constructor uses as the
// default object name.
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
    // Created as the first top-level item, this is the item rootItem() later returns.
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
    // Sorting is switched off while the root's text is set, so the item is not re-sorted, and is
    // then restored to its previous state.
    const bool sorting = isSortingEnabled();
    setSortingEnabled(false);
    root->setText(ColumnName, trView("Root of the File Tree"));
    setSortingEnabled(sorting);
    setWindowTitle(trView("myTreeWidget"));

    // The root starts without children, so this first call picks the empty style sheet with the
    // picture.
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
    // A missing root counts as empty and also shows the picture.
    setStyleSheet(root && root->childCount() > 0 ? filledStyleSheet() : emptyStyleSheet());
}
