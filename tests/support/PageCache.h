#pragma once

// The page cache as tests meet it: what of a file sits in it, for tests of
// writes meant to pass it by, and where large sparse files stay out of it.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace pagecache {

// Whether the file system under `folder` takes direct (O_DIRECT) writes.
inline bool takesDirectWrites(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/direct-probe"));
    const int descriptor = ::open(probe.constData(), O_WRONLY | O_CREAT | O_DIRECT, 0644);
    if (descriptor < 0)
        return false;
    void *block = std::aligned_alloc(4096, 4096);
    bool wrote = false;
    if (block) {
        std::fill_n(static_cast<char *>(block), 4096, 'p');
        wrote = ::write(descriptor, block, 4096) == 4096;
    }
    std::free(block);
    ::close(descriptor);
    ::unlink(probe.constData());
    return wrote;
}

// One flag per page of `path`, from its start: in the cache or not.
inline QList<bool> cachedPages(const QString &path)
{
    QFile file(path);
    QList<bool> pages;
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return pages;
    void *mapped = ::mmap(nullptr, size_t(file.size()), PROT_READ, MAP_SHARED, file.handle(), 0);
    if (mapped == MAP_FAILED)
        return pages;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident(size_t((file.size() + page - 1) / page));
    if (::mincore(mapped, size_t(file.size()), resident.data()) == 0)
        for (const unsigned char flag : resident)
            pages.append((flag & 1) != 0);
    ::munmap(mapped, size_t(file.size()));
    return pages;
}

// Where tests keep large sparse files: a tmpfs where there is one, since a
// hole there reads as the shared zero page, where a disk file system fills
// fresh page cache for it; gigabytes of fresh pages take minutes on a machine
// whose memory is cold. What is written in full belongs on disk instead: on a
// tmpfs it would be held in memory.
inline QString sparseFolder()
{
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    return memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
}

} // namespace pagecache
