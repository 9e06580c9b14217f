#pragma once

#include <QByteArray>

#include <libisofs/libisofs.h>
#include <sys/stat.h>

namespace engine {

class ImageTree;

// A libisofs stream over a local file that reads it in large pieces:
// libisofs asks for one 2048-byte block at a time, and a system call per
// block halved the speed of writing an image. The file is expected to keep
// the size `facts` gives; when it cannot be opened, has another size or
// ends early, the stream fails and tells `owner` which file it was.
IsoStream *newFileStream(const QByteArray &path, const struct stat &facts, ImageTree *owner);

} // namespace engine
