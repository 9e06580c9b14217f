#pragma once

#include <QTreeWidget>

// The compilation view: a tree with a fixed header, the root item, and a
// background picture while the compilation is empty.
class myTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit myTreeWidget(QWidget *parent = nullptr);

    // The root item, the view's first top-level item.
    QTreeWidgetItem *rootItem() const { return topLevelItem(0); }

    // Shows the hint picture while the root has no children.
    void updateBackground();

    static QString emptyStyleSheet();
    static QString filledStyleSheet();
};
