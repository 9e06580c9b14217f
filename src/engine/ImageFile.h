#pragma once

#include <QString>

namespace engine {

// An image file written front to back in large pieces, as an image
// recorder writes its disc.
//
// Written `direct`, the pieces go to the disk without passing through the
// page cache (O_DIRECT): filling gigabytes of fresh cache pages costs more
// than the disk itself on many machines, the cache then has to be written
// out anyway, and it pushes out what other programs had cached. Where the
// file system refuses it, or a piece's length, address or memory is not
// aligned as it requires (the image's last piece, a session that starts
// inside a disk block), the file goes on through the cache: every byte is
// written either way. An image read back at once (verification) is better
// written through the cache, where the comparison finds it.
class ImageFile {
public:
    // The alignment pieces, their memory and their file offsets need for
    // direct writes.
    static constexpr qint64 kDirectAlignment = 4096;

    ImageFile() = default;
    ~ImageFile();
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;

    // Opens `path` for writing from byte `offset` on, creating it when it is
    // missing and keeping what it holds elsewhere.
    bool open(const QString &path, qint64 offset, bool direct, QString &error);
    // Writes all of `data`; false with `error` set when the disk refuses.
    bool write(const char *data, qint64 length, QString &error);
    // Closes the file; false when the system reports a late write error.
    bool close(QString &error);

    // Whether pieces still go past the cache.
    bool isDirect() const { return m_direct; }

private:
    void stopDirect();
    QString failure(int errorNumber) const;

    QString m_path;
    int m_descriptor = -1;
    bool m_direct = false;
};

} // namespace engine
