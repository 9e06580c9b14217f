#pragma once

#include <QTreeWidget>

// The compilation view: a tree with a fixed header, the root item, and a
// hint to drop files while the compilation is empty.
class myTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit myTreeWidget(QWidget *parent = nullptr);

    // The root item, the view's first top-level item.
    QTreeWidgetItem *rootItem() const { return topLevelItem(0); }

    // Shows the drop hint while the root has no children.
    void updateBackground();
    bool showsDropHint() const { return dropHint; }

    // The item that receives a drop at `position`: the item there, its
    // folder when it is a file, the root over empty space.
    QTreeWidgetItem *dropTargetAt(const QPoint &position) const;
    // Local paths of dropped URLs, in the drop's order. Only "file:" URLs
    // are local files: a browser link such as https://host/etc/passwd must
    // never add the local /etc/passwd. The others go to `ignored`.
    static QStringList pathsOfUrls(const QList<QUrl> &urls, QStringList *ignored = nullptr);

    QTreeWidgetItem *highlighted() const { return highlightedItem; }

    // Paths of the last drop; the main window takes them.
    QStringList droppedPaths;

signals:
    void hasItemsToCopy(QTreeWidgetItem *target);
    // The view changed size: the columns are shared out again.
    void resized();
    // Dropped links that are not local files, left out.
    void nonLocalLinksIgnored(QStringList links);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void clearHighlight();

    QTreeWidgetItem *highlightedItem = nullptr;
    bool dropHint = true;
};
