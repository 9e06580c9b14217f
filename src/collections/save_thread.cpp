/*
 * Writes the item tree below the prepared root to a collection file on the worker thread. run()
 * calls save(), which first walks the whole tree through findUnfitItem() and refuses the save if
 * any name or source directory fails collection::fitsInLine. Only then does it open a QSaveFile
 * and walk the tree again: a start line for each folder, a line for each file, and an end line
 * after each folder's contents, emitting progress as it goes. prepare() must be called before the
 * thread starts.
 */
#include "collections/save_thread.h"

#include "collections/CollectionFormat.h"
#include "compilation/Compilation.h"
#include "compilation/ItemColumns.h"
#include "platform/SafeWrite.h"

#include <QDir>
#include <QSaveFile>
#include "compilation/ItemReader.h"

#include <QTreeWidgetItem>

#include <vector>

namespace {

using items::isFile;
using items::isFolder;

// Visits the items below `root` depth first, without recursion (a
// compilation may nest deeply): `enter` for every folder and file, `leave`
// after a folder's contents.
template<typename Enter, typename Leave>
void walk(QTreeWidgetItem *root, Enter enter, Leave leave)
{
    // One open folder: its item, and the index of the child to visit next.
    struct Level {
        QTreeWidgetItem *folder;
        int next;
    };
    std::vector<Level> stack{{root, 0}};
    while (!stack.empty()) {
        Level &level = stack.back();
        if (level.next >= level.folder->childCount()) {
            QTreeWidgetItem *done = level.folder;
            stack.pop_back();
            // The root itself was never entered, so it gets no leave call; only folders pushed
            // below it do.
            if (!stack.empty())
                leave(done);
            continue;
        }
        QTreeWidgetItem *item = level.folder->child(level.next++);
        // Items that are neither folder nor file are passed over, along with anything below them.
        if (isFolder(item)) {
            enter(item);
            stack.push_back({item, 0});
        } else if (isFile(item)) {
            enter(item);
        }
    }
}

QString itemPath(const QTreeWidgetItem *item)
{
    QStringList names;
    // Stops before the first item with no parent, so that item's name is left out: for b inside A
    // inside a parentless root, the path is "A/b".
    for (const QTreeWidgetItem *at = item; at && at->parent(); at = at->parent())
        names.prepend(items::nameOf(at));
    return names.join(QLatin1Char('/'));
}

} // namespace

save_thread::save_thread(QObject *parent) : QThread(parent) {}

save_thread::~save_thread()
{
    wait();
}

void save_thread::prepare(QTreeWidgetItem *rootItem, const QString &name)
{
    root = rootItem;
    fileName = name;
}

void save_thread::run()
{
    emit saveItemFromFileTreeFinished(save());
}

bool save_thread::findUnfitItem()
{
    m_unfitItem.clear();
    walk(
        root,
        [this](QTreeWidgetItem *item) {
            const bool fits = collection::fitsInLine(items::nameOf(item))
                && (!isFile(item) || collection::fitsInLine(items::sourceDirOf(item)));
            // Only the first unfit item in walk order is kept, though the walk still runs to the
            // end.
            if (!fits && m_unfitItem.isEmpty()) {
                m_unfitItem = isFile(item)
                    ? QDir::toNativeSeparators(items::sourceDirOf(item) + QLatin1Char('/')
                                               + items::nameOf(item))
                    : itemPath(item);
            }
        },
        [](QTreeWidgetItem *) {});
    return !m_unfitItem.isEmpty();
}

int save_thread::save()
{
    m_errorText.clear();
    // A name with a line feed would read back as two lines: refuse before
    // touching the file.
    if (findUnfitItem())
        return NameDoesNotFit;

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_errorText = file.errorString();
        return CannotWrite;
    }
    const double total = double(fileTreeEntries.size());
    quint64 written = 0;
    qint64 bytes = 0;
    auto put = [&](const QByteArray &line) {
        file.write(line);
        bytes += line.size();
    };
    int lastPercent = -1;
    auto report = [&] {
        // Each file counts once, and each folder counts once at its end line. With 200 records and
        // 50 counted, int(100.0 / 200 * 50) gives 25. An empty record list stays at 0.
        const int percent = total > 0 ? int(100.0 / total * double(written)) : 0;
        if (percent != lastPercent) {
            lastPercent = percent;
            emit setProgressBarProc(percent);
        }
    };
    walk(
        root,
        [&](QTreeWidgetItem *item) {
            if (isFolder(item)) {
                put(collection::folderStartLine(items::nameOf(item)));
            } else {
                put(collection::fileLine(items::sourceDirOf(item), items::nameOf(item)));
                ++written;
            }
            report();
        },
        [&](QTreeWidgetItem *) {
            put(collection::folderEndLine());
            ++written;
            report();
        });
    // The running byte total is handed to platform::commitComplete along with the file, and
    // m_errorText receives the reason. The result is Saved only when that call succeeds, otherwise
    // CannotWrite.
    return platform::commitComplete(file, bytes, &m_errorText) ? Saved : CannotWrite;
}
