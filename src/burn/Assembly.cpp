// Turning the compilation into the engine's file tree, on cd_thread: the
// entry point and the ISO9660 + Joliet tree.

#include "burn/ImageAssembly.h"

#include "app/Operations.h"
#include "burn/AssemblyItems.h"
#include "burn/EngineCallback.h"
#include "burn/mynotifysystem.h"
#include "compilation/Compilation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace assembly;

namespace {

// The files below `folder` in the order the ISO9660 assembly meets them:
// depth first, each folder's children from the last.
void listFilesLastFirst(QTreeWidgetItem *folder, std::vector<QTreeWidgetItem *> &files)
{
    for (int i = folder ? folder->childCount() - 1 : -1; i >= 0; --i) {
        QTreeWidgetItem *child = folder->child(i);
        if (isFolder(child))
            listFilesLastFirst(child, files);
        else
            files.push_back(child);
    }
}

} // namespace

bool cd_devices::assembleFileTree(QTreeWidgetItem *root)
{
    // stopRequested is cleared by the interface thread when the burn is
    // started, so a Cancel pressed as the job starts is not lost.
    lastErrorText.clear();
    leftOutInAssembly = 0;
    DiscEngine_Destroy(&isoTree);
    DiscEngine_Destroy(&udfTree);
    ImageAssembly assembly(*this);
    const bool result = fileSystem == DISCENGINE_FS_UDF ? assembly.assembleUdf(root)
                                                        : assembly.assembleIso(root);
    if (result)
        log(0, tr("Assembling successfully completed"));
    else if (fileSystem == DISCENGINE_FS_UDF && !stopRequested)
        // The same line for every UDF failure: scripts match it.
        log(2, tr("Cannot assembly UDF File Tree"));
    emit makeFileTree_fromItem_complette(result);
    if (!result) {
        DiscEngine_Destroy(&isoTree);
        DiscEngine_Destroy(&udfTree);
    }
    return result;
}

ImageAssembly::ImageAssembly(cd_devices &devices) : d(devices) {}

QString ImageAssembly::tr(const char *text)
{
    return cd_devices::tr(text);
}

bool ImageAssembly::refusesLongPath(const QString &imagePath, bool fileInFolder,
                                    const char *failureLine)
{
    if (imagePath.size() <= kMaxImagePath)
        return false;
    // Both wordings are relied upon as they are (a file inside a folder has
    // its own).
    lastErrorText = fileInFolder
        ? tr("You have file with too long name:\n%1\nOperation will be cancelled.")
              .arg(shownImagePath(imagePath))
        : tr("You have a file which path exceeds 256 symbols (max):\n%1\nOperation cancelled.")
              .arg(shownImagePath(imagePath));
    d.log(2, tr(failureLine));
    return true;
}

bool ImageAssembly::assembleIso(QTreeWidgetItem *root)
{
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    if (DiscEngine_ISO9660JolietFileTree_Create(&d.isoTree, message, sizeof message, &status,
                                                engineCallback, &d, 1, 1, 1, 1)
        != 0) {
        lastErrorText = QString::fromUtf8(message);
        d.log(2, tr("Cannot create ISO9660JolietFileTree"));
        return false;
    }
    d.log(0, tr("ISO9660JolietFileTree created"));
    d.log(0, tr("Assembling ISO9660JolietFileTree"));
    itemsTotal = quint64(fileTreeEntries.size());
    std::vector<QTreeWidgetItem *> files;
    files.reserve(size_t(itemsTotal));
    listFilesLastFirst(root, files);
    sources = std::make_unique<SourceChecks>(std::move(files));
    DiscEngineNode rootNode = DiscEngine_ISO9660JolietFileTree_GetRoot(d.isoTree);
    // Children go in from the last: libisofs keeps a folder's children in
    // a sorted list and walks it from the start for every insertion, so the
    // view's ascending order made a folder of 40,000 photos take 20 s
    // (quadratic); descending, each lands at the front. The image is the
    // same either way.
    for (int i = root ? root->childCount() - 1 : -1; i >= 0; --i) {
        if (d.stopRequested) {
            d.cancelled = true;
            lastErrorText = tr("Operation cancelled by user");
            return false;
        }
        QTreeWidgetItem *child = root->child(i);
        const bool added = isFolder(child)
            ? addFolderToIsoTree(child, rootNode, QStringLiteral("CD"))
            : addFileToIsoTree(child, rootNode, QStringLiteral("CD"), true);
        if (!added)
            return false;
    }
    if (d.checksums
        && DiscEngine_ISO9660JolietFileTree_AddChecksumList(d.isoTree, message, sizeof message) != 0) {
        lastErrorText = QString::fromUtf8(message);
        d.log(2, tr("Cannot assembly ISO9660JolietFileTree"));
        return false;
    }
    return true;
}

void ImageAssembly::countAssembled()
{
    ++itemsDone;
    const int percent = itemsTotal ? int(100.0 / double(itemsTotal) * double(itemsDone)) : 0;
    if (percent != lastPercent && notifySystem) {
        lastPercent = percent;
        notifySystem->sendProgress(percent);
    }
}

bool ImageAssembly::addFileToIsoTree(QTreeWidgetItem *file, DiscEngineNode parent,
                                  const QString &parentPath, bool topLevel)
{
    const QString imagePath = parentPath + QLatin1Char('/') + items::nameOf(file);
    if (refusesLongPath(imagePath, !topLevel, QT_TR_NOOP("Cannot assembly ISO9660JolietFileTree")))
        return false;
    const SourceChecks::Checked checked = sources->take(file);
    if (!checked.problem.isEmpty()) {
        d.log(2, checked.problem);
        ++d.leftOutInAssembly;
    } else {
        char message[DISCENGINE_MESSAGE_SIZE] = {};
        DiscEngineNode node = nullptr;
        if (DiscEngine_ISO9660JolietFileTree_AddExamined(d.isoTree, message, sizeof message,
                                                         checked.encoded.constData(), &checked.facts,
                                                         &parent, &node)
            != 0) {
            lastErrorText = QString::fromUtf8(message);
            d.log(2, tr("Cannot assembly ISO9660JolietFileTree"));
            return false;
        }
        if (!node) {
            lastErrorText = tr("Cannot add file: ") + shownImagePath(imagePath).mid(1);
            d.log(2, tr("Cannot assembly ISO9660JolietFileTree"));
            return false;
        }
        if (const QString note = jolietNameNote(imagePath, items::nameOf(file)); !note.isEmpty())
            d.log(1, note);
    }
    countAssembled();
    return true;
}

bool ImageAssembly::addFolderToIsoTree(QTreeWidgetItem *folder, DiscEngineNode parent,
                                    const QString &parentPath)
{
    const QString imagePath = parentPath + QLatin1Char('/') + items::nameOf(folder);
    if (refusesLongPath(imagePath, false, QT_TR_NOOP("Cannot assembly ISO9660JolietFileTree")))
        return false;
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    DiscEngineNode node = nullptr;
    if (DiscEngine_ISO9660JolietFileTree_Add(d.isoTree, message, sizeof message, &status, nullptr,
                                             items::nameOf(folder).toUtf8().constData(), 2,
                                             &parent, &node)
        != 0) {
        lastErrorText = QString::fromUtf8(message);
        d.log(2, tr("Cannot assembly ISO9660JolietFileTree"));
        return false;
    }
    if (const QString note = jolietNameNote(imagePath, items::nameOf(folder)); !note.isEmpty())
        d.log(1, note);
    if (const std::optional<qint64> modified = modifiedSecondsOf(folder))
        DiscEngine_ISO9660JolietFileTree_SetNodeTime(d.isoTree, node, *modified);
    countAssembled();
    bool result = true;
    for (int i = folder->childCount() - 1; i >= 0; --i) { // from the last, as above
        if (d.stopRequested) {
            d.cancelled = true;
            // Shorter than "Operation cancelled by user" used elsewhere, and
            // relied upon as it is: scripts match the text inside folders.
            lastErrorText = tr("Cancelled by user");
            return false;
        }
        QTreeWidgetItem *child = folder->child(i);
        result = isFolder(child) ? addFolderToIsoTree(child, node, imagePath)
                                     : addFileToIsoTree(child, node, imagePath, false);
        if (!result)
            return false;
    }
    return result;
}
