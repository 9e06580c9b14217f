// Turning the compilation into a UDF volume, on cd_thread. The volume's
// ISO9660 view goes into isoTree, so the burn job sizes, writes and verifies
// it like an ISO9660 tree.

#include "burn/ImageAssembly.h"

#include "app/Operations.h"
#include "burn/AssemblyItems.h"
#include "burn/UdfTimestamp.h"
#include "compilation/Compilation.h"

#include <QDir>
#include <QFileInfo>

namespace {

using namespace assembly;

using items::nameOf;

// The files below `folder` in the order the UDF assembly meets them: depth
// first, each folder's children from the first, leaving out nameless items
// with all they hold.
void listFilesInOrder(QTreeWidgetItem *folder, std::vector<QTreeWidgetItem *> &files)
{
    for (int i = 0; folder && i < folder->childCount(); ++i) {
        QTreeWidgetItem *child = folder->child(i);
        if (nameOf(child).isEmpty())
            continue;
        if (isFolder(child))
            listFilesInOrder(child, files);
        else
            files.push_back(child);
    }
}

QString engineFailureText()
{
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    DiscEngine_UDF2_GetLastErrorText(message, sizeof message);
    return QString::fromUtf8(message);
}

} // namespace

bool ImageAssembly::addItemToUdfTree(QTreeWidgetItem *item, DiscEngineNode parent,
                                  const QString &parentPath)
{
    const QString name = nameOf(item);
    DiscEngineNode node = nullptr;
    DiscEngineHandle unused = nullptr;
    if (isFolder(item)) {
        if (DiscEngine_UDF2_DirectoryUnicodeCreate(&node, name.toStdU16String().c_str(), &unused,
                                                   parent)
            != 0)
            return refuseUdfItem();
        return addFolderToUdfTree(item, node, parentPath);
    }
    // A source that is gone or cannot be read is left out and said so now,
    // rather than failing the write halfway through a write-once disc.
    const SourceChecks::Checked checked = sources->take(item);
    if (!checked.problem.isEmpty()) {
        d.log(2, checked.problem);
        ++d.leftOutInAssembly;
        return true;
    }
    if (DiscEngine_UDF2_FileUnicodeCreateExamined(&node, name.toStdU16String().c_str(),
                                                  checked.encoded.constData(), &checked.facts, parent)
        != 0)
        return refuseUdfItem();
    return true;
}

bool ImageAssembly::refuseUdfItem()
{
    lastErrorText = engineFailureText();
    // The same wording as a failed assembly as a whole; logs are matched on it.
    d.log(2, tr("Cannot assembly UDF File Tree"));
    return false;
}

bool ImageAssembly::assembleUdf(QTreeWidgetItem *root)
{
    bool result = true;
    DiscEngineHandle unused = nullptr;
    DiscEngine_UDF2_DirectoryRootCreate(&d.udfTree, &unused);
    d.log(0, tr("Assembling UDF File Tree"));
    itemsTotal = quint64(fileTreeEntries.size());
    lastPercent = -1;
    itemsDone = 0;
    std::vector<QTreeWidgetItem *> files;
    files.reserve(size_t(itemsTotal));
    listFilesInOrder(root, files);
    sources = std::make_unique<SourceChecks>(std::move(files));
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem *child = root->child(i);
        if (nameOf(child).isEmpty())
            continue;
        result = addItemToUdfTree(child, d.udfTree, QStringLiteral("CD"));
        if (!result && !d.stopRequested)
            break;
        countAssembled();
        if (d.stopRequested) {
            result = false;
            break;
        }
    }
    if (result && d.checksums && DiscEngine_UDF2_ChecksumListCreate(d.udfTree) != 0)
        return refuseUdfItem();
    DiscEngineHandle volume = nullptr;
    if (result) {
        const UdfTimestampRecord stamp = udfTimestampRecord(QDateTime::currentDateTime());
        if (DiscEngine_UDF2_VolumeUnicodeCreate(&volume, d.udfTree, d.volumeLabel.toStdU16String().c_str(),
                                                1, 0, stamp.data(), 5, 0)
            != 0) {
            result = false;
            lastErrorText = QStringLiteral("DiscEngine_UDF2_VolumeUnicodeCreate() failed");
            d.log(2, engineFailureText());
        }
    }
    if (result && DiscEngine_UDF2_ISO9660FileTreeCreate(&d.isoTree, volume) != 0) {
        result = false;
        // The volume's text for the image-tree step too: callers match it.
        lastErrorText = QStringLiteral("DiscEngine_UDF2_VolumeUnicodeCreate() failed");
        d.log(2, engineFailureText());
    }
    // The image tree keeps what it needs of the volume.
    DiscEngine_Destroy(&volume);
    if (d.stopRequested) {
        d.cancelled = true;
        lastErrorText = tr("Operation cancelled by user");
        result = false;
    }
    return result;
}

bool ImageAssembly::addFolderToUdfTree(QTreeWidgetItem *folder, DiscEngineNode node,
                                    const QString &parentPath)
{
    const QString imagePath = parentPath + QLatin1Char('/') + nameOf(folder);
    if (refusesLongPath(imagePath, false, QT_TR_NOOP("Cannot assembly UDF File Tree")))
        return false;
    bool result = true;
    for (int i = 0; i < folder->childCount(); ++i) {
        QTreeWidgetItem *child = folder->child(i);
        if (nameOf(child).isEmpty())
            continue;
        if (!addItemToUdfTree(child, node, imagePath))
            return false;
        countAssembled();
        if (d.stopRequested) {
            result = false;
            break;
        }
    }
    return result;
}
