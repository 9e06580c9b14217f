// Assembling and burning ISO9660 + Joliet images to a virtual recorder,
// against xorriso on the same trees, against copying the same bytes (the
// disk's own limit), and verifying against reading everything once.
//
// Prints BENCH lines; see bench/run.

#include "Measure.h"
#include "engine/DiscEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 5;

struct Engine {
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
};

void makeLargeTree(const QString &root)
{
    QDir().mkpath(root);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int file = 0; file < 16; ++file) {
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = char((i * 31 + file * 7) % 251);
        QFile f(QStringLiteral("%1/large_%2.bin").arg(root).arg(file));
        f.open(QIODevice::WriteOnly);
        for (int mb = 0; mb < 128; ++mb)
            f.write(block);
    }
}

void makeSmallTree(const QString &root)
{
    const QByteArray kib(1024, 's');
    for (int folder = 0; folder < 100; ++folder) {
        const QString dir = QStringLiteral("%1/d%2").arg(root).arg(folder);
        QDir().mkpath(dir);
        for (int file = 0; file < 1000; ++file) {
            QFile f(QStringLiteral("%1/f%2.txt").arg(dir).arg(file));
            f.open(QIODevice::WriteOnly);
            f.write(kib);
        }
    }
}

void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

double shell(const QString &command)
{
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    return seconds(timer);
}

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

struct Burned {
    double burn = 0;
    double verify = 0;
};

Burned burnAndVerify(const QString &root, const QString &image, bool verify)
{
    Engine e;
    QFile::remove(image);
    QElapsedTimer timer;
    timer.start();
    DiscEngineHandle tree = assemble(root);
    DiscEngineHandle device = nullptr;
    DiscEngine_CdvdVadiduGrabber_CreateEx(&device, e.message, sizeof e.message, &e.status, e.sense,
                                          nullptr, nullptr, "CdRom1000", 0);
    if (DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, e.message, sizeof e.message,
                                                         &e.status, e.sense, tree, 0, 0, 0, 1, 5)
        != 0)
        std::fprintf(stderr, "write failed: %s\n", e.message);
    syncFile(image);
    Burned result;
    result.burn = seconds(timer);
    if (verify) {
        int percent = 0;
        timer.restart();
        if (DiscEngine_CdvdVadiduGrabber_VerifyTree(device, e.message, sizeof e.message, &e.status,
                                                    e.sense, tree, 0, &percent, 100)
            != 0)
            std::fprintf(stderr, "verify failed: %s\n", e.message);
        result.verify = seconds(timer);
    }
    DiscEngine_Destroy(&device);
    DiscEngine_Destroy(&tree);
    return result;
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
    QTemporaryDir work(QDir::current().filePath(QStringLiteral("iso-bench-XXXXXX")));
    const QString large = work.filePath(QStringLiteral("large"));
    const QString small = work.filePath(QStringLiteral("small"));
    const QString image = work.filePath(QStringLiteral("ours.img"));
    const QString peer = work.filePath(QStringLiteral("peer.img"));
    const QString copy = work.filePath(QStringLiteral("copy.img"));
    makeLargeTree(large);
    makeSmallTree(small);

    QFile config(work.filePath(QStringLiteral("drives.json")));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral(R"({"drives":[{"discType":19,"capacityBytes":1099511627776,)"
                                R"("trackFlag":1,"image":"%1"}]})")
                     .arg(image)
                     .toUtf8());
    config.close();
    qputenv("PELLANDRA_VIRTUAL_DRIVES", config.fileName().toLocal8Bit());
    DiscEngine_UpStartEx();

    // Warm-up: every case starts from the same (cached) sources.
    burnAndVerify(large, image, false);
    xorrisoRun(large, peer);

    std::vector<double> ours, theirs, copies, verifies, reads, oursSmall, theirsSmall;
    for (int run = 0; run < kRuns; ++run) {
        const Burned burned = burnAndVerify(large, image, true);
        ours.push_back(burned.burn);
        verifies.push_back(burned.verify);
        theirs.push_back(xorrisoRun(large, peer));
        QFile::remove(copy);
        copies.push_back(shell(QStringLiteral("cat '%1'/*.bin > '%2' && sync '%2'").arg(large, copy)));
        reads.push_back(
            shell(QStringLiteral("cat '%1' '%2'/*.bin > /dev/null").arg(image, large)));
        oursSmall.push_back(burnAndVerify(small, image, false).burn);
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
