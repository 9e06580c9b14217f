#pragma once

#include "compilation/ItemColumns.h"

#include <QDateTime>
#include <QTreeWidgetItem>

#include <memory>

// A folder or file of the compilation. It keeps its data compactly and
// answers the eight column texts when asked, instead of holding eight
// prepared strings: compilations of hundreds of thousands of files are
// ordinary, and most items are never shown. text(column) gives the same
// texts a plain item would hold (see ItemColumns.h). Even the upper-cased
// name the items sort by is made when asked: kept, it cost about 70 bytes a
// file.
class CompilationItem : public QTreeWidgetItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;

    struct Data {
        ::ItemType type = ItemTypeFile;
        qint64 id = 0;
        QString name;          // the record name; empty for a file-system root
        QString sourceDir;     // directory holding the source; empty for a created folder
        qint64 size = 0;       // bytes; files only
        qint64 modifiedMsecs = 0; // last modified, ms since the epoch (UTC)
    };

    // `rootLabel` is the name a file-system root is shown with ("Local
    // disk (/)"); empty for every other item.
    explicit CompilationItem(const Data &data, const QString &rootLabel = QString());

    const Data &itemData() const { return m_data; }
    ::ItemType itemType() const { return m_data.type; }
    qint64 id() const { return m_data.id; }
    const QString &name() const { return m_data.name; }

    // A new name given in the program; the date becomes `when`.
    void rename(const QString &name, const QDateTime &when);

    // What the disc makes of the name (see NameCheck.h): shown as a warning
    // icon with this text as tooltip; empty clears it.
    void setNameMark(const QString &text);
    QString nameMark() const { return m_rare ? m_rare->mark : QString(); }

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;
    // Folders before files, then by upper-cased name, as the sort-key column orders them.
    bool operator<(const QTreeWidgetItem &other) const override;

    // The text of a column as a plain item would hold it.
    QString columnText(int column) const;

private:
    // What few items have, kept apart so that the others take no room for it.
    struct Rare {
        QString mark;      // see setNameMark()
        QString rootLabel; // see the constructor
    };
    const QString *shownRootLabel() const
    {
        return m_rare && !m_rare->rootLabel.isEmpty() ? &m_rare->rootLabel : nullptr;
    }
    void dropRootLabel();

    Data m_data;
    std::unique_ptr<Rare> m_rare;
};

// The sort key of a name: "1_NAME" for folders, "2_NAME" for files.
QString sortKeyFor(ItemType type, const QString &upperName);
