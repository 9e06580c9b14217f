// Turning the compilation into the engine's file tree, on cd_thread: the
// entry point and the ISO9660 + Joliet tree.

#include "drives/cd_devices.h"

#include "app/Operations.h"
#include "burn/AssemblyItems.h"
#include "burn/EngineCallback.h"
#include "burn/mynotifysystem.h"
#include "compilation/Compilation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace assembly;

bool cd_devices::assembleFileTree(QTreeWidgetItem *root)
{
    // stopRequested is cleared by the interface thread when the burn is
    // started, so a Cancel pressed as the job starts is not lost.
    bool result = true;
    lastErrorText.clear();
    leftOutInAssembly = 0;
    DiscEngine_Destroy(&isoTree);
    DiscEngine_Destroy(&udfTree);

    if (fileSystem == DISCENGINE_FS_UDF) {
        result = assembleUdfTree(root);
        if (!result) {
            DiscEngine_Destroy(&isoTree);
            DiscEngine_Destroy(&udfTree);
        }
        if (result)
            log(0, tr("Assembling successfully completed"));
        else if (!stopRequested)
            log(2, tr("Cannot assembly UDF File Tree"));
        emit makeFileTree_fromItem_complette(result);
        return result;
    }

    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    if (DiscEngine_ISO9660JolietFileTree_Create(&isoTree, message, sizeof message, &status,
                                                engineCallback, this, 1, 1, 1, 1)
        != 0) {
        result = false;
        lastErrorText = QString::fromUtf8(message);
        log(2, tr("Cannot create ISO9660JolietFileTree"));
    } else {
        log(0, tr("ISO9660JolietFileTree created"));
    }
    if (result) {
        log(0, tr("Assembling ISO9660JolietFileTree"));
        itemsTotal = quint64(fileTreeEntries.size());
        itemsDone = 0;
        lastPercent = -1;
        DiscEngineNode rootNode = DiscEngine_ISO9660JolietFileTree_GetRoot(isoTree);
        for (int i = 0; root && i < root->childCount(); ++i) {
            if (stopRequested) {
                cancelled = true;
                lastErrorText = tr("Operation cancelled by user");
                result = false;
                break;
            }
            if (!rootNode)
                rootNode = DiscEngine_ISO9660JolietFileTree_GetRoot(isoTree);
            QTreeWidgetItem *child = root->child(i);
            result = isFolderItem(child) ? addFolderToIsoTree(child, rootNode, QStringLiteral("CD"))
                                         : addFileToIsoTree(child, rootNode, QStringLiteral("CD"), true);
            if (!result)
                break;
        }
    }
    if (result)
        log(0, tr("Assembling successfully completed"));
    emit makeFileTree_fromItem_complette(result);
    if (!result)
        DiscEngine_Destroy(&isoTree);
    return result;
}

void cd_devices::countAssembled()
{
    ++itemsDone;
    const int percent = itemsTotal ? int(100.0 / double(itemsTotal) * double(itemsDone)) : 0;
    if (percent != lastPercent && notifySystem) {
        lastPercent = percent;
        notifySystem->sendProgress(percent);
    }
}

bool cd_devices::addFileToIsoTree(QTreeWidgetItem *file, DiscEngineNode parent,
                                  const QString &parentPath, bool topLevel)
{
    const QString imagePath = parentPath + QLatin1Char('/') + file->text(ColumnName);
    if (imagePath.size() > kMaxImagePath) {
        lastErrorText = topLevel
            ? tr("You have a file which path exceeds 256 symbols (max):\n%1\nOperation cancelled.")
                  .arg(shownImagePath(imagePath))
            : tr("You have file with too long name:\n%1\nOperation will be cancelled.")
                  .arg(shownImagePath(imagePath));
        log(2, tr("Cannot assembly ISO9660JolietFileTree"));
        return false;
    }
    const QString source = sourcePathOf(file);
    if (const QString problem = sourceProblem(source); !problem.isEmpty()) {
        log(2, problem);
        ++leftOutInAssembly;
    } else {
        char message[DISCENGINE_MESSAGE_SIZE] = {};
        int status = 0;
        DiscEngineNode node = nullptr;
        if (DiscEngine_ISO9660JolietFileTree_Add(isoTree, message, sizeof message, &status,
                                                 QFile::encodeName(source).constData(), nullptr, 2,
                                                 &parent, &node)
            != 0) {
            lastErrorText = QString::fromUtf8(message);
            log(2, tr("Cannot assembly ISO9660JolietFileTree"));
            return false;
        }
        if (!node) {
            lastErrorText = tr("Cannot add file: ") + shownImagePath(imagePath).mid(1);
            log(2, tr("Cannot assembly ISO9660JolietFileTree"));
            return false;
        }
        if (const QString note = jolietNameNote(imagePath, file->text(ColumnName)); !note.isEmpty())
            log(1, note);
    }
    countAssembled();
    return true;
}

bool cd_devices::addFolderToIsoTree(QTreeWidgetItem *folder, DiscEngineNode parent,
                                    const QString &parentPath)
{
    const QString imagePath = parentPath + QLatin1Char('/') + folder->text(ColumnName);
    if (imagePath.size() > kMaxImagePath) {
        lastErrorText =
            tr("You have a file which path exceeds 256 symbols (max):\n%1\nOperation cancelled.")
                .arg(shownImagePath(imagePath));
        log(2, tr("Cannot assembly ISO9660JolietFileTree"));
        return false;
    }
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    DiscEngineNode node = nullptr;
    if (DiscEngine_ISO9660JolietFileTree_Add(isoTree, message, sizeof message, &status, nullptr,
                                             folder->text(ColumnName).toUtf8().constData(), 2,
                                             &parent, &node)
        != 0) {
        lastErrorText = QString::fromUtf8(message);
        log(2, tr("Cannot assembly ISO9660JolietFileTree"));
        return false;
    }
    if (const QString note = jolietNameNote(imagePath, folder->text(ColumnName)); !note.isEmpty())
        log(1, note);
    if (const std::optional<qint64> modified = modifiedSecondsOf(folder))
        DiscEngine_ISO9660JolietFileTree_SetNodeTime(isoTree, node, *modified);
    countAssembled();
    bool result = true;
    for (int i = 0; i < folder->childCount(); ++i) {
        if (stopRequested) {
            cancelled = true;
            lastErrorText = tr("Cancelled by user");
            return false;
        }
        QTreeWidgetItem *child = folder->child(i);
        result = isFolderItem(child) ? addFolderToIsoTree(child, node, imagePath)
                                     : addFileToIsoTree(child, node, imagePath, false);
        if (!result)
            return false;
    }
    return result;
}
