#include "engine/IsoFileStream.h"

#include "engine/ChecksumList.h"
#include "engine/FilesAhead.h"
#include "engine/ImageTree.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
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

// A file being read: held only from its opening to its last byte, so the
// record every file of a large compilation keeps stays small.
struct OpenFile {
    ~OpenFile()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    int descriptor = -1;
    std::unique_ptr<char[]> buffer;
    size_t bufferSize = 0;
    size_t filled = 0;
    size_t taken = 0;
    off_t delivered = 0;
    off_t fetched = 0; // bytes read from the file so far
};

// One per file of the image, for as long as the tree lives: kept small (a
// million files are ordinary), so it lies in one allocation with libisofs'
// stream record and the file's name (see newFileStream()), and the
// checksum list is the tree's own, not shared. Its path and size are in
// the base.
struct FileData : FilesAhead::Source {
    dev_t device = 0;
    ino_t inode = 0;
    ImageTree *owner = nullptr;
    // With a checksum list: the list (the tree holds it) and this file's entry.
    ChecksumList *sums = nullptr;
    std::unique_ptr<OpenFile> open;
    int entry = -1;
    bool finished = false; // every byte went out since the last opening
};

constexpr size_t kPiece = 1024 * 1024;
constexpr size_t kDirectRead = 64 * 1024;
constexpr unsigned int kFileSystemId = 0x50454C4C; // our own; tells our files from libisofs' kinds

FileData &dataOf(IsoStream *stream)
{
    return *static_cast<FileData *>(reinterpret_cast<StreamRecord *>(stream)->data);
}

int fail(FileData &file, const QString &why)
{
    file.owner->noteSourceFailure(
        QStringLiteral("%1: %2").arg(QFile::decodeName(QByteArray::fromStdString(file.path())),
                                      why));
    return ISO_FILE_READ_ERROR;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("DiscEngine", text);
}

int openFile(IsoStream *stream)
{
    FileData &file = dataOf(stream);
    if (!file.owner->awaitPass()) // the source is dropped unread
        return ISO_FILE_READ_ERROR;
    file.open = std::make_unique<OpenFile>();
    file.finished = false;
    OpenFile &reading = *file.open;
    if (std::unique_ptr<char[]> early = FilesAhead::take(file)) {
        reading.buffer = std::move(early);
        reading.bufferSize = reading.filled = size_t(file.size);
        reading.fetched = file.size;
    } else {
        struct stat facts {};
        SourceFolder::Found found {};
        reading.descriptor =
            file.owner->openSource(file.folderPath, file.name, file.size, facts, found);
        if (found == SourceFolder::Found::Unopened)
            return fail(file, QString::fromLocal8Bit(std::strerror(errno)));
        if (found == SourceFolder::Found::NotAFile)
            return fail(file, tr("not a regular file any more"));
        if (found == SourceFolder::Found::Resized)
            return fail(file, tr("the file changed size after it was added (%1 bytes then, %2 now)")
                                  .arg(file.size)
                                  .arg(facts.st_size));
        if (file.size > off_t(kPiece)) // a smaller file is taken in one read
            ::posix_fadvise(reading.descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    if (file.sums) {
        file.sums->beginFile(file.entry);
        if (reading.filled > 0) // read ahead: summed as it is taken
            file.sums->hashPiece(reading.buffer.get(), reading.filled);
        if (file.size == 0) // nothing will be read
            file.sums->endFile();
    }
    return ISO_SUCCESS;
}

// Gives back the descriptor and the buffer; libisofs may keep many streams
// open at once, so this happens as soon as the last byte is delivered.
void letGo(FileData &file)
{
    file.open.reset();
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
    if (file.finished || file.size == 0)
        return 0;
    // A file read ahead is closed already; its bytes are in the buffer.
    if (!file.open || (file.open->descriptor < 0 && file.open->taken == file.open->filled))
        return ISO_FILE_NOT_OPENED;
    OpenFile &reading = *file.open;
    size_t done = 0;
    while (done < count && reading.delivered + off_t(done) < file.size) {
        if (reading.taken == reading.filled) {
            // A caller asking for many blocks at once (a comparison reading
            // the sources itself) gets them without the copy through the
            // buffer; libisofs asks for one block at a time.
            const size_t left = size_t(std::min<off_t>(off_t(count - done),
                                                       file.size - reading.delivered - off_t(done)));
            const bool direct = left >= kDirectRead;
            if (!direct && !reading.buffer) {
                reading.bufferSize = size_t(std::min<off_t>(off_t(kPiece), file.size));
                reading.buffer = std::make_unique_for_overwrite<char[]>(reading.bufferSize);
            }
            char *into = direct ? static_cast<char *>(out) + done : reading.buffer.get();
            const ssize_t got = ::read(reading.descriptor, into, direct ? left : reading.bufferSize);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail(file, QString::fromLocal8Bit(std::strerror(errno)));
            if (got == 0)
                return fail(file, tr("the file became shorter after it was added"));
            if (file.sums) // only the bytes the image takes: a file may have grown
                file.sums->hashPiece(into, size_t(std::min<off_t>(got, file.size - reading.fetched)));
            reading.fetched += got;
            if (direct) {
                done += size_t(got);
                continue;
            }
            reading.filled = size_t(got);
            reading.taken = 0;
        }
        const size_t step = std::min(count - done, reading.filled - reading.taken);
        std::memcpy(static_cast<char *>(out) + done, reading.buffer.get() + reading.taken, step);
        reading.taken += step;
        done += step;
    }
    reading.delivered += off_t(done);
    if (reading.delivered >= file.size) {
        if (file.sums)
            file.sums->endFile();
        letGo(file);
        file.finished = true;
    }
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
    dataOf(stream).~FileData(); // libisofs frees the memory with the record
}

int updateSize(IsoStream *)
{
    return ISO_SUCCESS;
}

IsoStreamIface fileStreamInterface = {1,       {'p', 'f', 'i', 'l'}, openFile, closeFile,
                                      sizeOf,  readFile,             isRepeatable, identify,
                                      release, updateSize,           nullptr,      nullptr,
                                      nullptr};

// The checksum list's stream.
struct ListData {
    std::shared_ptr<ChecksumList> list;
    ImageTree *owner = nullptr;
    off_t size = 0;
    off_t delivered = 0;
};

ListData &listOf(IsoStream *stream)
{
    return *static_cast<ListData *>(reinterpret_cast<StreamRecord *>(stream)->data);
}

int openList(IsoStream *stream)
{
    listOf(stream).delivered = 0;
    return ISO_SUCCESS;
}

int closeList(IsoStream *)
{
    return ISO_SUCCESS;
}

off_t listSize(IsoStream *stream)
{
    return listOf(stream).size;
}

int readList(IsoStream *stream, void *out, size_t count)
{
    ListData &list = listOf(stream);
    const size_t wanted = size_t(std::min<off_t>(off_t(count), list.size - list.delivered));
    std::string error;
    if (!list.list->read(std::uint64_t(list.delivered), static_cast<char *>(out), wanted, error)) {
        list.owner->noteSourceFailure(QString::fromStdString(error));
        return ISO_FILE_READ_ERROR;
    }
    list.delivered += off_t(wanted);
    return int(wanted);
}

void identifyList(IsoStream *, unsigned int *fileSystem, dev_t *device, ino_t *inode)
{
    // No file of the system has this device number.
    *fileSystem = kFileSystemId;
    *device = dev_t(-1);
    *inode = 1;
}

void releaseList(IsoStream *stream)
{
    delete &listOf(stream);
}

IsoStreamIface listStreamInterface = {1,           {'p', 's', 'u', 'm'}, openList,     closeList,
                                      listSize,    readList,             isRepeatable, identifyList,
                                      releaseList, updateSize,           nullptr,      nullptr,
                                      nullptr};

IsoStream *newStream(IsoStreamIface *interface, void *data)
{
    // libisofs frees the record itself with free().
    auto *record = static_cast<StreamRecord *>(std::malloc(sizeof(StreamRecord)));
    record->interface = interface;
    record->refcount = 1;
    record->data = data;
    return reinterpret_cast<IsoStream *>(record);
}

bool isFileStream(IsoStream *stream)
{
    return reinterpret_cast<StreamRecord *>(stream)->interface == &fileStreamInterface;
}

} // namespace

void readAhead(IsoStream *stream, FilesAhead &ahead, const void *folder)
{
    if (isFileStream(stream))
        ahead.join(dataOf(stream), folder);
}

bool attachChecksum(IsoStream *stream, ChecksumList &list, int entry)
{
    if (!isFileStream(stream))
        return false;
    FileData &file = dataOf(stream);
    file.sums = &list;
    file.entry = entry;
    return true;
}

bool fileStreamFacts(IsoStream *stream, FileStreamFacts &facts)
{
    if (!isFileStream(stream))
        return false;
    const FileData &file = dataOf(stream);
    facts.path = QByteArray::fromStdString(file.path());
    facts.size = file.size;
    facts.device = file.device;
    facts.inode = file.inode;
    return true;
}

IsoStream *newChecksumListStream(const std::shared_ptr<ChecksumList> &list, ImageTree *owner)
{
    return newStream(&listStreamInterface, new ListData{list, owner, off_t(list->size()), 0});
}

IsoStream *newFileStream(const char *folder, std::string_view name, const struct stat &facts,
                         ImageTree *owner)
{
    // The record, the file's data and its name in one block, which libisofs
    // frees with free() after release(): two allocations fewer a file.
    struct Block {
        StreamRecord record;
        FileData file;
    };
    void *memory = std::malloc(sizeof(Block) + name.size() + 1);
    if (!memory)
        throw std::bad_alloc();
    auto *block = static_cast<Block *>(memory);
    char *nameCopy = static_cast<char *>(memory) + sizeof(Block);
    std::memcpy(nameCopy, name.data(), name.size());
    nameCopy[name.size()] = '\0';
    auto *file = new (&block->file) FileData;
    block->record = {&fileStreamInterface, 1, file};
    file->folderPath = folder;
    file->name = nameCopy;
    file->size = facts.st_size;
    file->device = facts.st_dev;
    file->inode = facts.st_ino;
    file->owner = owner;
    return reinterpret_cast<IsoStream *>(&block->record);
}

} // namespace engine
