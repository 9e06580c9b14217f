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
    burnAndVerify(assembleIso, large, "CdRom1000", image, false);
    xorrisoRun(large, peer);

    std::vector<double> ours, theirs, copies, verifies, reads, oursSmall, theirsSmall;
    for (int run = 0; run < kRuns; ++run) {
        const Burned burned = burnAndVerify(assembleIso, large, "CdRom1000", image, true);
        ours.push_back(burned.burn);
        verifies.push_back(burned.verify);
        theirs.push_back(xorrisoRun(large, peer));
        copies.push_back(copyRun(large, copy));
        reads.push_back(
            shell(QStringLiteral("cat '%1' '%2'/*.bin > /dev/null").arg(image, large)));
        oursSmall.push_back(burnAndVerify(assembleIso, small, "CdRom1001", smallImage, false).burn);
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
