#pragma once

#include <QByteArray>

#include <memory>
#include <string_view>

#include <libisofs/libisofs.h>
#include <sys/stat.h>

namespace engine {

class ChecksumList;
class FilesAhead;
class ImageTree;

// A libisofs stream over a local file that reads it in large pieces:
// libisofs asks for one 2048-byte block at a time, and a system call per
// block halved the speed of writing an image. The file is expected to keep
// the size `facts` gives; when it cannot be opened, has another size or
// ends early, the stream fails and tells `owner` which file it was.
// The file is `name` in `folder` (its path as SourceFolder::split() splits
// it); `folder` is shared by the folder's files and must outlive the
// stream.
IsoStream *newFileStream(const char *folder, std::string_view name, const struct stat &facts,
                         ImageTree *owner);

// Lets `ahead` read the file of a stream of newFileStream() before the
// stream is opened, as one of the image folder `folder`'s files (any key
// naming it). Nothing for a stream of another kind.
void readAhead(IsoStream *stream, FilesAhead &ahead, const void *folder);

// Makes a stream of newFileStream() hand the bytes it delivers to `list`
// as file `entry`. False for a stream of another kind. The stream does not
// keep `list` alive: its tree does.
bool attachChecksum(IsoStream *stream, ChecksumList &list, int entry);
// What the checksum list needs of a stream of newFileStream().
struct FileStreamFacts {
    QByteArray path;
    off_t size = 0;
    // The file's identity: the image holds the data of one file once,
    // whatever names and links lead to it.
    dev_t device = 0;
    ino_t inode = 0;
};
// False for a stream of another kind.
bool fileStreamFacts(IsoStream *stream, FileStreamFacts &facts);

// A libisofs stream that produces `list` (see ChecksumList); a failure to
// produce it is told to `owner`.
IsoStream *newChecksumListStream(const std::shared_ptr<ChecksumList> &list, ImageTree *owner);

} // namespace engine
