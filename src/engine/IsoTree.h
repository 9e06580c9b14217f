#pragma once

#include "engine/DiscEngine.h"
#include "engine/Handles.h"

#include <QString>
#include <cstdint>
#include <atomic>
#include <functional>
#include <optional>

struct Iso_Image;
struct iso_write_opts;

namespace engine {

// An ISO9660 + Joliet (+ Rock Ridge) tree on libisofs. Laid out once by
// build(); after that it yields its image as a stream of known size, as often
// as asked, always the same bytes (time stamps are fixed when the tree is made).
class IsoTree : public Handle {
public:
    IsoTree(DiscEngineCallback callback, void *context);
    ~IsoTree() override;

    bool isValid() const { return m_image != nullptr; }
    void *root() const;
    // Adds a file from `sourcePath` (named as the source) or, with
    // `sourcePath` empty, a folder called `name`, below `parent`.
    int add(void *parent, const QByteArray &sourcePath, const QByteArray &name, void **node,
            QString &error);
    int build(std::uint32_t startAddress, const QByteArray &label, const QByteArray &publisher,
              const QByteArray &preparer, QString &error);
    bool isBuilt() const { return m_built; }
    qint64 size() const { return m_size; }
    std::uint32_t startAddress() const { return m_start; }

    // Streams the image to `sink` in pieces of whole 2048-byte blocks (which
    // answers false to stop); progress goes to the tree's callback. False on
    // a failure, whose text (naming the source file where libisofs does) is
    // in `error`.
    using Sink = std::function<bool(const char *data, qint64 offset, qint64 length)>;
    bool stream(const Sink &sink, QString &error);
    static constexpr qint64 kStreamPiece = 1024 * 1024;

    // Compares what `read` gives back (bytes read into `buffer` from the
    // image's `offset`, relative to the start address) with a new pass over
    // the tree. False on a difference (naming the first differing block), a
    // cancel or a failure, with `error` set.
    using Reader = std::function<qint64(qint64 offset, char *buffer, qint64 length)>;
    bool compareWith(const Reader &read, const std::atomic<bool> &cancel, QString &error);

    // A new libburn source of the image (the caller frees it with
    // burn_source_free), or null with `error` set.
    void *createBurnSource(QString &error);
    // Tells the tree's callback how far a pass has come.
    void reportProgress(qint64 done) const;

    // The text of libisofs' most serious queued message, if any.
    static QString takeLibraryMessage();

private:
    int makeOptions(bool sizeOnly, iso_write_opts **made) const;

    Iso_Image *m_image = nullptr;
    bool m_built = false;
    DiscEngineCallback m_callback;
    void *m_context;
    std::int64_t m_timestamp = 0;
    qint64 m_size = 0;
    std::uint32_t m_start = 0;
};

// The first 2048-byte block in which `expected` and `actual` differ (only
// `actualLength` bytes of `actual` could be read), or nothing.
std::optional<qint64> firstDifferingBlock(const char *expected, const char *actual, qint64 length,
                                          qint64 actualLength);

} // namespace engine
