// Assembling and burning UDF volumes (with their ISO 9660 + Joliet bridge) to
// a virtual recorder, against genisoimage -udf -J on the same trees and
// against copying the same bytes into one file (the disk's own limit).
//
// Prints BENCH lines; see bench/run.

#include "BenchTrees.h"

#include <QCoreApplication>

#include <vector>

using namespace bench;

namespace {

// Adds `folder` (recursively) below `parent`, as the UDF assembly does.
void addFolder(DiscEngineNode parent, const QString &folder)
{
    const QDir dir(folder);
    for (const QFileInfo &entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        DiscEngineNode node = nullptr;
        const std::u16string name = entry.fileName().toStdU16String();
        if (entry.isDir()) {
            DiscEngine_UDF2_DirectoryUnicodeCreate(&node, name.c_str(), nullptr, parent);
            addFolder(node, entry.filePath());
        } else {
            DiscEngine_UDF2_FileUnicodeCreate(&node, name.c_str(),
                                              entry.filePath().toStdU16String().c_str(), nullptr,
                                              parent);
        }
    }
}

DiscEngineHandle assemble(const QString &root, bool checksums)
{
    DiscEngineHandle folders = nullptr, volume = nullptr, tree = nullptr;
    DiscEngine_UDF2_DirectoryRootCreate(&folders, nullptr);
    addFolder(folders, root);
    if (checksums)
        DiscEngine_UDF2_ChecksumListCreate(folders);
    const unsigned char stamp[DISCENGINE_UDF_TIMESTAMP_SIZE] = {0xEA, 0x07, 12, 12, 12, 0, 0, 0, 0, 0};
    if (DiscEngine_UDF2_VolumeUnicodeCreate(&volume, folders, u"BENCH", 1, 0, stamp, 5, 0) != 0
        || DiscEngine_UDF2_ISO9660FileTreeCreate(&tree, volume) != 0) {
        char message[DISCENGINE_MESSAGE_SIZE] = {};
        DiscEngine_UDF2_GetLastErrorText(message, sizeof message);
        std::fprintf(stderr, "assembly failed: %s\n", message);
    }
    DiscEngine_Destroy(&volume);
    DiscEngine_Destroy(&folders);
    return tree;
}

DiscEngineHandle plain(const QString &root)
{
    return assemble(root, false);
}

DiscEngineHandle withChecksums(const QString &root)
{
    return assemble(root, true);
}

double genisoimageRun(const QString &root, const QString &image)
{
    QFile::remove(image);
    return shell(QStringLiteral("genisoimage -quiet -udf -J -o '%1' '%2' 2>/dev/null && sync '%1'")
                     .arg(image, root));
}

// One folder of `count` camera files sharing their first eight characters
// ("IMG_20230101_000001.jpg", ...), so that every ISO 9660 short name of
// the UDF bridge starts alike.
void makeSamePrefixTree(const QString &root, int count)
{
    QDir().mkpath(root);
    const QByteArray photo(512, 'p');
    for (int i = 1; i <= count; ++i) {
        QFile f(QStringLiteral("%1/IMG_20230101_%2.jpg").arg(root).arg(i, 6, 10, QLatin1Char('0')));
        f.open(QIODevice::WriteOnly);
        f.write(photo);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Workbench bench(QStringLiteral("udf-bench"));
    const QString &large = bench.large, &small = bench.small, &image = bench.image,
                  &smallImage = bench.smallImage, &peer = bench.peer, &copy = bench.copy;

    // Warm-up: every case starts from the same (cached) sources.
    burnAndVerify(plain, large, "CdRom1000", image, false);
    genisoimageRun(large, peer);

    std::vector<double> ours, theirs, copies, oursSmall, theirsSmall, summed;
    for (int run = 0; run < kRuns; ++run) {
        // The copy and our burn go back to back, so that both meet the
        // disk in the same state.
        copies.push_back(copyRun(large, copy));
        ours.push_back(burnAndVerify(plain, large, "CdRom1000", image, false).burn);
        // The same burn with a checksum list, written the same way.
        summed.push_back(burnAndVerify(withChecksums, large, "CdRom1000", image, false).burn);
        theirs.push_back(genisoimageRun(large, peer));
        std::fprintf(stderr, "run %d: copy %.2f ours %.2f with checksums %.2f genisoimage %.2f\n", run,
                     copies.back(), ours.back(), summed.back(), theirs.back());
        oursSmall.push_back(burnAndVerify(plain, small, "CdRom1001", smallImage, false).burn);
        theirsSmall.push_back(genisoimageRun(small, peer));
    }
    std::printf("BENCH udf.burn_seconds %.3f\n", median(ours));
    std::printf("BENCH udf.genisoimage_seconds %.3f\n", median(theirs));
    std::printf("BENCH udf.copy_seconds %.3f\n", median(copies));
    std::printf("BENCH udf.small_seconds %.3f\n", median(oursSmall));
    std::printf("BENCH udf.small_genisoimage_seconds %.3f\n", median(theirsSmall));
    std::printf("BENCH udf.burn_vs_genisoimage %.3f\n", median(ours) / median(theirs));
    std::printf("BENCH udf.small_vs_genisoimage %.3f\n", median(oursSmall) / median(theirsSmall));
    std::printf("BENCH udf.burn_vs_copy %.3f\n", median(ours) / median(copies));
    std::printf("BENCH udf.checksums_seconds %.3f\n", median(summed));
    std::printf("BENCH udf.checksums_vs_plain %.3f\n", median(summed) / median(ours));

    // 40,000 photos in one folder: UDF (with its bridge's unique short
    // names) against ISO9660 of the same folder, same recorder, same way.
    const QString photos = bench.file("photos");
    makeSamePrefixTree(photos, 40000);
    burnAndVerify(plain, photos, "CdRom1001", smallImage, false);
    const auto isoPlain = [](const QString &root) { return assembleIso(root); };
    std::vector<double> udfPhotos, isoPhotos;
    for (int run = 0; run < kRuns; ++run) {
        udfPhotos.push_back(burnAndVerify(plain, photos, "CdRom1001", smallImage, false).burn);
        isoPhotos.push_back(burnAndVerify(isoPlain, photos, "CdRom1001", smallImage, false).burn);
        std::fprintf(stderr, "photos run %d: udf %.2f iso %.2f\n", run, udfPhotos.back(), isoPhotos.back());
    }
    std::printf("BENCH udf.same_prefix_seconds %.3f\n", median(udfPhotos));
    std::printf("BENCH udf.same_prefix_iso_seconds %.3f\n", median(isoPhotos));
    std::printf("BENCH udf.same_prefix_vs_iso %.3f\n", median(udfPhotos) / median(isoPhotos));
    return 0;
}
