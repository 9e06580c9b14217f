#include "engine/IsoFileStream.h"

#include "engine/ImageTree.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {

// libisofs' own stream record; its header hides it from C++ because one
// member is called "class".
struct StreamRecord {
    IsoStreamIface *interface;
    int refcount;
    void *data;
};

struct FileData {
    QByteArray path;
    off_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
    ImageTree *owner = nullptr;
    int descriptor = -1;
    std::vector<char> buffer;
    size_t filled = 0;
    size_t taken = 0;
    off_t delivered = 0;
};

constexpr size_t kPiece = 1024 * 1024;
constexpr unsigned int kFileSystemId = 0x50454C4C; // our own; tells our files from libisofs' kinds

FileData &dataOf(IsoStream *stream)
{
    return *static_cast<FileData *>(reinterpret_cast<StreamRecord *>(stream)->data);
}

int fail(FileData &file, const QString &why)
{
    file.owner->noteSourceFailure(QStringLiteral("%1: %2").arg(QFile::decodeName(file.path), why));
    return ISO_FILE_READ_ERROR;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("DiscEngine", text);
}

int openFile(IsoStream *stream)
{
    FileData &file = dataOf(stream);
    // A source replaced by a pipe or device since it was added must not
    // block the write (O_NONBLOCK) nor be read (the type check).
    file.descriptor = ::open(file.path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat facts {};
    if (file.descriptor < 0 || ::fstat(file.descriptor, &facts) != 0)
        return fail(file, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(facts.st_mode))
        return fail(file, tr("not a regular file any more"));
    if (facts.st_size != file.size)
        return fail(file, tr("the file changed size after it was added (%1 bytes then, %2 now)")
                              .arg(file.size)
                              .arg(facts.st_size));
    ::posix_fadvise(file.descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    file.filled = file.taken = 0;
    file.delivered = 0;
    return ISO_SUCCESS;
}

// Gives back the descriptor and the buffer; libisofs may keep many streams
// open at once, so this happens as soon as the last byte is delivered.
void letGo(FileData &file)
{
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    file.descriptor = -1;
    std::vector<char>().swap(file.buffer);
}

int closeFile(IsoStream *stream)
{
    letGo(dataOf(stream));
    return ISO_SUCCESS;
}

off_t sizeOf(IsoStream *stream)
{
    return dataOf(stream).size;
}

int readFile(IsoStream *stream, void *out, size_t count)
{
    FileData &file = dataOf(stream);
    if (file.delivered >= file.size)
        return 0;
    if (file.descriptor < 0)
        return ISO_FILE_NOT_OPENED;
    if (file.buffer.empty())
        file.buffer.resize(size_t(std::min<off_t>(off_t(kPiece), file.size)));
    size_t done = 0;
    while (done < count && file.delivered + off_t(done) < file.size) {
        if (file.taken == file.filled) {
            const ssize_t got = ::read(file.descriptor, file.buffer.data(), file.buffer.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(file, QString::fromLocal8Bit(std::strerror(errno)));
            if (got == 0)
                return fail(file, tr("the file became shorter after it was added"));
            file.filled = size_t(got);
            file.taken = 0;
        }
        const size_t step = std::min(count - done, file.filled - file.taken);
        std::memcpy(static_cast<char *>(out) + done, file.buffer.data() + file.taken, step);
        file.taken += step;
        done += step;
    }
    file.delivered += off_t(done);
    if (file.delivered >= file.size)
        letGo(file);
    return int(done);
}

int isRepeatable(IsoStream *)
{
    return 1;
}

void identify(IsoStream *stream, unsigned int *fileSystem, dev_t *device, ino_t *inode)
{
    const FileData &file = dataOf(stream);
    *fileSystem = kFileSystemId;
    *device = file.device;
    *inode = file.inode;
}

void release(IsoStream *stream)
{
    delete &dataOf(stream);
}

int updateSize(IsoStream *)
{
    return ISO_SUCCESS;
}

IsoStreamIface fileStreamInterface = {1,       {'p', 'f', 'i', 'l'}, openFile, closeFile,
                                      sizeOf,  readFile,             isRepeatable, identify,
                                      release, updateSize,           nullptr,      nullptr,
                                      nullptr};

} // namespace

IsoStream *newFileStream(const QByteArray &path, const struct stat &facts, ImageTree *owner)
{
    // libisofs frees the record itself with free().
    auto *record = static_cast<StreamRecord *>(std::malloc(sizeof(StreamRecord)));
    record->interface = &fileStreamInterface;
    record->refcount = 1;
    auto *file = new FileData;
    file->path = path;
    file->size = facts.st_size;
    file->device = facts.st_dev;
    file->inode = facts.st_ino;
    file->owner = owner;
    record->data = file;
    return reinterpret_cast<IsoStream *>(record);
}

} // namespace engine
