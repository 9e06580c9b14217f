#pragma once

// The trees, the peers' timing and the virtual-recorder burn shared by the
// image benchmarks.

#include "Measure.h"
#include "engine/DiscEngine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace bench {

constexpr int kRuns = 5;

struct Engine {
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
};

// 16 files of 128 MiB.
inline void makeLargeTree(const QString &root)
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

// 100,000 files of 1 KiB in 100 folders.
inline void makeSmallTree(const QString &root)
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

inline void syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes out everything still dirty (the previous case's files, freed
// blocks of removed ones), so that no case pays for the one before it.
inline void settle()
{
    ::sync();
}

inline double shell(const QString &command)
{
    settle();
    QElapsedTimer timer;
    timer.start();
    QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    return seconds(timer);
}

// Virtual recorders CdRom1000, CdRom1001, ... writing into `images`, with
// room for anything.
inline void useVirtualRecorders(const QString &folder, const QStringList &images)
{
    QStringList drives;
    for (const QString &image : images)
        drives << QStringLiteral(R"({"discType":19,"capacityBytes":1099511627776,)"
                                 R"("trackFlag":1,"image":"%1"})")
                      .arg(image);
    QFile config(QDir(folder).filePath(QStringLiteral("drives.json")));
    config.open(QIODevice::WriteOnly);
    config.write(QStringLiteral(R"({"drives":[%1]})").arg(drives.join(QLatin1Char(','))).toUtf8());
    config.close();
    qputenv("PELLANDRA_VIRTUAL_DRIVES", config.fileName().toLocal8Bit());
    DiscEngine_UpStartEx();
}

// The physical limit: the large tree's bytes copied into one file, written
// over in place like our image (see burnAndVerify).
inline double copyRun(const QString &large, const QString &copy)
{
    return shell(QStringLiteral("cat '%1'/*.bin 1<> '%2' && sync '%2'").arg(large, copy));
}

struct Burned {
    double burn = 0;
    double verify = 0;
};

// Times assembling `root` with `assemble` and writing the tree to
// `recorder` (up to the image being on disk), then optionally verifying it.
// The image file is written over in place: the disk is mounted with online
// discard here, and freeing gigabytes before a run made single runs swing
// by a factor of three.
inline Burned burnAndVerify(const std::function<DiscEngineHandle(const QString &)> &assemble,
                            const QString &root, const char *recorder, const QString &image,
                            bool verify)
{
    Engine e;
    // Each run starts on an empty rewritable disc.
    DiscEngineHandle device = nullptr;
    DiscEngine_CdvdVadiduGrabber_CreateEx(&device, e.message, sizeof e.message, &e.status, e.sense,
                                          nullptr, nullptr, recorder, 0);
    DiscEngine_CdvdVadiduGrabber_Blank(device, e.message, sizeof e.message, &e.status, e.sense, 1);
    settle();
    QElapsedTimer timer;
    timer.start();
    DiscEngineHandle tree = assemble(root);
    // As the burn job does: an image verified next is written through the cache.
    DiscEngine_CdvdVadiduGrabber_SetVerifyAfterWrite(device, verify ? 1 : 0);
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

// Adds `folder` (recursively) below `parent` of an ISO9660 tree, as the
// assembly does: from the last name to the first, which libisofs inserts at
// the front of its sorted list of a folder's children (in ascending order
// each insertion walks the whole list, and a folder of 40,000 files took
// 13 s instead of well under one).
inline void addIsoFolder(DiscEngineHandle tree, DiscEngineNode parent, const QString &folder)
{
    Engine e;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QFileInfo &entry : entries) {
        DiscEngineNode node = nullptr;
        if (entry.isDir()) {
            DiscEngine_ISO9660JolietFileTree_Add(tree, e.message, sizeof e.message, &e.status,
                                                 nullptr, entry.fileName().toUtf8().constData(), 2,
                                                 &parent, &node);
            addIsoFolder(tree, node, entry.filePath());
        } else {
            DiscEngine_ISO9660JolietFileTree_Add(tree, e.message, sizeof e.message, &e.status,
                                                 QFile::encodeName(entry.filePath()).constData(),
                                                 nullptr, 2, &parent, &node);
        }
    }
}

// An ISO9660 + Joliet tree of `root`, built for the first sector; with
// `checksums`, carrying a SHA256SUMS file.
inline DiscEngineHandle assembleIso(const QString &root, bool checksums = false)
{
    Engine e;
    DiscEngineHandle tree = nullptr;
    DiscEngine_ISO9660JolietFileTree_Create(&tree, e.message, sizeof e.message, &e.status, nullptr,
                                            nullptr, 1, 1, 1, 1);
    addIsoFolder(tree, DiscEngine_ISO9660JolietFileTree_GetRoot(tree), root);
    if (checksums)
        DiscEngine_ISO9660JolietFileTree_AddChecksumList(tree, e.message, sizeof e.message);
    DiscEngine_ISO9660JolietFileTree_BuildImage(tree, e.message, sizeof e.message, &e.status, 0, 0,
                                                1, "BENCH", "", "");
    return tree;
}

// The work folder of one benchmark: both trees, our images on two virtual
// recorders (CdRom1000 for the large tree, CdRom1001 for the small one), and
// the peer's and the copy's files.
struct Workbench {
    explicit Workbench(const QString &name)
        : work(QDir::current().filePath(name + QStringLiteral("-XXXXXX")))
    {
        makeLargeTree(large);
        makeSmallTree(small);
        useVirtualRecorders(work.path(), {image, smallImage});
    }
    QString file(const char *name) const { return work.filePath(QLatin1String(name)); }

    QTemporaryDir work;
    const QString large = file("large");
    const QString small = file("small");
    const QString image = file("ours.img");
    const QString smallImage = file("ours-small.img");
    const QString peer = file("peer.img");
    const QString copy = file("copy.img");
};

} // namespace bench
