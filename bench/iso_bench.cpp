// Assembling and burning ISO9660 + Joliet images to a virtual recorder,
// against xorriso on the same trees, against copying the same bytes (the
// disk's own limit), and verifying against reading everything once.
//
// Prints BENCH lines; see bench/run.

#include "BenchTrees.h"

#include <QCoreApplication>

#include <vector>

using namespace bench;

namespace {

// Adds `folder` (recursively) below `parent`, as the assembly does.
void addFolder(DiscEngineHandle tree, DiscEngineNode parent, const QString &folder)
{
    Engine e;
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        DiscEngineNode node = nullptr;
        if (entry.isDir()) {
            DiscEngine_ISO9660JolietFileTree_Add(tree, e.message, sizeof e.message, &e.status,
                                                 nullptr, entry.fileName().toUtf8().constData(), 2,
                                                 &parent, &node);
            addFolder(tree, node, entry.filePath());
        } else {
            DiscEngine_ISO9660JolietFileTree_Add(tree, e.message, sizeof e.message, &e.status,
                                                 QFile::encodeName(entry.filePath()).constData(),
                                                 nullptr, 2, &parent, &node);
        }
    }
}

DiscEngineHandle assemble(const QString &root)
{
    Engine e;
    DiscEngineHandle tree = nullptr;
    DiscEngine_ISO9660JolietFileTree_Create(&tree, e.message, sizeof e.message, &e.status, nullptr,
                                            nullptr, 1, 1, 1, 1);
    addFolder(tree, DiscEngine_ISO9660JolietFileTree_GetRoot(tree), root);
    DiscEngine_ISO9660JolietFileTree_BuildImage(tree, e.message, sizeof e.message, &e.status, 0, 0, 1,
                                                "BENCH", "", "");
    return tree;
}

double xorrisoRun(const QString &root, const QString &image)
{
    QFile::remove(image);
    return shell(QStringLiteral("xorriso -as mkisofs -J -R -iso-level 3 -quiet -o '%1' '%2' "
                                "2>/dev/null && sync '%1'")
                     .arg(image, root));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Workbench bench(QStringLiteral("iso-bench"));
    const QString &large = bench.large, &small = bench.small, &image = bench.image,
                  &smallImage = bench.smallImage, &peer = bench.peer, &copy = bench.copy;

    // Warm-up: every case starts from the same (cached) sources.
    burnAndVerify(assemble, large, "CdRom1000", image, false);
    xorrisoRun(large, peer);

    std::vector<double> ours, theirs, copies, verifies, reads, oursSmall, theirsSmall;
    for (int run = 0; run < kRuns; ++run) {
        const Burned burned = burnAndVerify(assemble, large, "CdRom1000", image, true);
        ours.push_back(burned.burn);
        verifies.push_back(burned.verify);
        theirs.push_back(xorrisoRun(large, peer));
        copies.push_back(copyRun(large, copy));
        reads.push_back(
            shell(QStringLiteral("cat '%1' '%2'/*.bin > /dev/null").arg(image, large)));
        oursSmall.push_back(burnAndVerify(assemble, small, "CdRom1001", smallImage, false).burn);
        theirsSmall.push_back(xorrisoRun(small, peer));
    }
    std::printf("BENCH iso.burn_seconds %.3f\n", median(ours));
    std::printf("BENCH iso.xorriso_seconds %.3f\n", median(theirs));
    std::printf("BENCH iso.copy_seconds %.3f\n", median(copies));
    std::printf("BENCH iso.burn_vs_xorriso %.3f\n", median(ours) / median(theirs));
    std::printf("BENCH iso.small_vs_xorriso %.3f\n", median(oursSmall) / median(theirsSmall));
    std::printf("BENCH iso.burn_vs_copy %.3f\n", median(ours) / median(copies));
    std::printf("BENCH iso.verify_vs_read %.3f\n", median(verifies) / median(reads));
    return 0;
}
