#pragma once

// Turning the compilation into the engine's file-system tree, for one run
// of cd_devices' assembly job (on cd_thread). The result goes into the
// recorder list's isoTree (and udfTree for UDF); failures set lastErrorText
// and log a line; a stop request ends the run as a cancellation; sources
// that cannot be read are left out, logged and counted in
// leftOutInAssembly.

#include "burn/SourceChecks.h"
#include "drives/cd_devices.h"

#include <memory>
#include <vector>

class ImageAssembly {
public:
    explicit ImageAssembly(cd_devices &devices);

    // ISO9660 + Joliet (+ Rock Ridge), into isoTree.
    bool assembleIso(QTreeWidgetItem *root);
    // A UDF volume, whose image tree goes into isoTree.
    bool assembleUdf(QTreeWidgetItem *root);

private:
    static QString tr(const char *text);
    bool addFolderToIsoTree(QTreeWidgetItem *folder, DiscEngineNode parent, const QString &parentPath);
    bool addFileToIsoTree(QTreeWidgetItem *file, DiscEngineNode parent, const QString &parentPath,
                          bool topLevel);
    bool addFolderToUdfTree(QTreeWidgetItem *folder, DiscEngineNode node, const QString &parentPath);
    bool addItemToUdfTree(QTreeWidgetItem *item, DiscEngineNode parent, const QString &parentPath);
    bool refuseUdfItem();
    // An image path over the disc's limit: the refusal's texts, logged with
    // `failureLine`; false when the path fits.
    bool refusesLongPath(const QString &imagePath, bool fileInFolder, const char *failureLine);
    // One more item assembled: the progress window's percentage.
    void countAssembled();

    cd_devices &d;
    quint64 itemsTotal = 0;
    quint64 itemsDone = 0;
    int lastPercent = -1;
    std::unique_ptr<SourceChecks> sources; // made ahead of the walk over the items
};
