#pragma once

#include "engine/DiscEngine.h"
#include "engine/Handles.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace engine {

// A file-system image that recorders write and verify: laid out once, then
// produced as a stream of known size as often as asked, always the same
// bytes. ISO9660 trees (libisofs) and UDF volumes (our writer) are the two
// kinds.
class ImageTree : public Handle {
public:
    ImageTree(DiscEngineCallback callback, void *context) : m_callback(callback), m_context(context) {}

    virtual bool isBuilt() const = 0;
    virtual qint64 size() const = 0;
    virtual std::uint32_t startAddress() const = 0;
    // True for images whose structures are found only from the disc's first
    // sector; they cannot be appended behind other sessions.
    virtual bool startsTheDisc() const { return false; }
    // The volume label, as the image holds it.
    virtual QString label() const { return {}; }

    // Streams the image to `sink` in pieces of whole 2048-byte blocks (which
    // answers false to stop); progress goes to the tree's callback. False on
    // a failure, whose text (naming the source file where known) is in `error`.
    using Sink = std::function<bool(const char *data, qint64 offset, qint64 length)>;
    virtual bool stream(const Sink &sink, QString &error) = 0;
    static constexpr qint64 kStreamPiece = 1024 * 1024;

    // A new libburn source of the image (freed with burn_source_free), or
    // null with `error` set.
    virtual void *createBurnSource(QString &error) = 0;
    // The text of the last failure met while a burn source was read.
    virtual QString takeFailureText() = 0;
    // A source that could not be read as it was when added, recorded by the
    // image's own readers (and taken, so the next pass starts clean). A pass
    // that recorded one has failed, whatever the library that drove it says.
    QString takeSourceFailure();
    void noteSourceFailure(const QString &text);

    // Compares what `read` gives back (bytes read into `buffer` from the
    // image's `offset`, relative to the start address) with a new pass over
    // the tree. False on a difference (naming the first differing block), a
    // cancel or a failure, with `error` set.
    using Reader = std::function<qint64(qint64 offset, char *buffer, qint64 length)>;
    bool compareWith(const Reader &read, const std::atomic<bool> &cancel, QString &error);

    // What the image holds at `block` (relative to its start), for telling
    // the user what a failed verification touched: a file's path, or empty
    // where the layout is not known.
    virtual QString contentAt(qint64 block) const
    {
        Q_UNUSED(block);
        return {};
    }

    // Tells the tree's callback how far a pass has come.
    void reportProgress(qint64 done) const;
    // Progress goes to `callback` when the tree was made without one.
    void adoptCallback(DiscEngineCallback callback, void *context);

protected:
    // Runs one pass: `pull` fills the next piece, `sink` takes it.
    using Pull = std::function<bool(char *buffer, qint64 length, QString &error)>;
    bool pump(const Pull &pull, const Sink &sink, QString &error) const;

private:
    DiscEngineCallback m_callback;
    void *m_context;
    std::mutex m_failureLock;
    QString m_failure;
};

// The first 2048-byte block in which `expected` and `actual` differ (only
// `actualLength` bytes of `actual` could be read), or nothing.
std::optional<qint64> firstDifferingBlock(const char *expected, const char *actual, qint64 length,
                                          qint64 actualLength);

} // namespace engine
