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

    const auto withChecksums = [](const QString &root) { return assembleIso(root, true); };
    const auto plain = [](const QString &root) { return assembleIso(root, false); };
    // Warm-up: every case starts from the same (cached) sources.
    burnAndVerify(plain, large, "CdRom1000", image, false);
    xorrisoRun(large, peer);

    std::vector<double> ours, theirs, copies, verifies, reads, oursSmall, theirsSmall, summed;
    for (int run = 0; run < kRuns; ++run) {
        const Burned burned = burnAndVerify(plain, large, "CdRom1000", image, true);
        // The same burn with a checksum list, written the same way.
        summed.push_back(burnAndVerify(withChecksums, large, "CdRom1000", image, false).burn);
        ours.push_back(burned.burn);
        verifies.push_back(burned.verify);
        theirs.push_back(xorrisoRun(large, peer));
        std::fprintf(stderr, "run %d: ours %.2f with checksums %.2f verify %.2f\n", run, ours.back(),
                     summed.back(), verifies.back());
        copies.push_back(copyRun(large, copy));
        reads.push_back(
            shell(QStringLiteral("cat '%1' '%2'/*.bin > /dev/null").arg(image, large)));
        oursSmall.push_back(burnAndVerify(plain, small, "CdRom1001", smallImage, false).burn);
        theirsSmall.push_back(xorrisoRun(small, peer));
    }
    std::printf("BENCH iso.burn_seconds %.3f\n", median(ours));
    std::printf("BENCH iso.xorriso_seconds %.3f\n", median(theirs));
    std::printf("BENCH iso.copy_seconds %.3f\n", median(copies));
    std::printf("BENCH iso.burn_vs_xorriso %.3f\n", median(ours) / median(theirs));
    std::printf("BENCH iso.small_vs_xorriso %.3f\n", median(oursSmall) / median(theirsSmall));
    std::printf("BENCH iso.burn_vs_copy %.3f\n", median(ours) / median(copies));
    std::printf("BENCH iso.verify_vs_read %.3f\n", median(verifies) / median(reads));
    std::printf("BENCH iso.checksums_seconds %.3f\n", median(summed));
    std::printf("BENCH iso.checksums_vs_plain %.3f\n", median(summed) / median(ours));
    return 0;
}
