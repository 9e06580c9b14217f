#pragma once

#include "engine/DiscEngine.h"
#include "engine/Handles.h"
#include "engine/SourceFolder.h"

#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace engine {

class ChecksumList;

// The refusal of a checksum list when the root already holds a SHA256SUMS.
QString checksumNameTakenText();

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

    // A source made before its pass begins (to learn the image's size)
    // already produces; the sources' bytes must still be the ones of the
    // pass, so its file readers wait here before opening a file. True when
    // the pass has begun, false when the source is dropped unread.
    bool awaitPass();
    // Opens a source file of the running pass, `name` in `folder` (see
    // SourceFolder::openAsAdded()).
    int openSource(std::string_view folder, const char *name, off_t size, struct stat &facts,
                   SourceFolder::Found &found)
    {
        return m_passFolder.openAsAdded(folder, name, size, facts, found);
    }
    // Whether a file reader of the running pass got past awaitPass(): the
    // image's structures before its first file have been produced.
    bool filesBegun() const { return m_filesBegun; }

    // The next pass is written to be read back and compared at once: the
    // tree may keep what it needs to compare without producing the image
    // again.
    virtual void keepForComparison(bool keep) { Q_UNUSED(keep); }

    // Compares what `read` gives back with a new pass over the tree, to the
    // end: every file that differs or cannot be read is named in
    // lastVerification(). `read` fills `buffer` from the image's `offset`
    // (relative to the start address, a multiple of 2048) and returns how
    // many bytes it read; fewer than asked means the block after them could
    // not be read. False on a difference (the error names the first one), a
    // cancel or a failure, with `error` set.
    using Reader = std::function<qint64(qint64 offset, char *buffer, qint64 length)>;
    bool compareWith(const Reader &read, const std::atomic<bool> &cancel, QString &error);

    struct Finding {
        enum Kind { Differs, Unreadable, ChecksumDisagrees };
        Kind kind = Differs;
        QString what;          // "/folder/file", or the structure's description
        bool isFile = false;
        qint64 sector = 0;     // the first bad sector of the disc
        qint64 byteOffset = -1; // a file's first differing byte, else -1
    };
    struct Verification {
        qint64 files = 0;      // the files the image writes, all compared
        qint64 bytes = 0;      // the image bytes compared
        qint64 checksums = 0;  // files the disc's checksum list was checked for
        QList<Finding> findings;
    };
    const Verification &lastVerification() const { return m_verification; }

    // A file whose data holds `block` (relative to the image's start): its
    // path on the disc and the block where its data starts.
    struct FileExtent {
        QString path;
        qint64 firstBlock = 0;
    };
    // The file at `block`, when the layout is known; otherwise what else the
    // block holds in words, in `structure` (empty when not known).
    virtual std::optional<FileExtent> fileAt(qint64 block, QString &structure) const
    {
        Q_UNUSED(block);
        structure.clear();
        return std::nullopt;
    }
    // Learns where the files lie from the image as `read` gives it back,
    // where the tree does not know it by itself. Called at the first
    // difference only, so a clean verification costs nothing extra.
    virtual void learnLayout(const Reader &read) { Q_UNUSED(read); }
    // A structure made from the files' bytes (libisofs' MD5 records): it
    // differs whenever a file does, so it is named only when no file is.
    virtual QString recordsOfTheFiles() const { return {}; }
    // How many files the image writes.
    virtual qint64 fileCount() const = 0;

    // Tells the tree's callback how far a pass has come.
    void reportProgress(qint64 done) const;
    // Progress goes to `callback` when the tree was made without one.
    void adoptCallback(DiscEngineCallback callback, void *context);

protected:
    // Holds file readers at awaitPass() until openPass() lets them read
    // (`read` true) or fail (false).
    void holdPass();
    void openPass(bool read);
    // A pass begins: its sources are looked up afresh.
    void newPass()
    {
        m_passFolder.forget();
        m_filesBegun = false;
    }
    // Produces the image for compareWith(); `read` reads the image back.
    // The image's own pass unless the tree has a cheaper way to the same
    // bytes.
    virtual bool streamToCompare(const Reader &read, const Sink &sink, QString &error)
    {
        Q_UNUSED(read);
        return stream(sink, error);
    }

    // The SHA256SUMS the image carries, if any. After a comparison the
    // files whose bytes do not match it are findings.
    std::shared_ptr<ChecksumList> m_checksums;

    // Runs one pass: `pull` fills the next piece, `sink` takes it.
    using Pull = std::function<bool(char *buffer, qint64 length, QString &error)>;
    bool pump(const Pull &pull, const Sink &sink, QString &error) const;
    // The same, with `pull` on a thread of its own a few pieces ahead of
    // `sink`: a comparison that reads the sources itself reads them while
    // the image is read back and compared.
    bool pumpAhead(const Pull &pull, const Sink &sink, QString &error) const;
    // Reports `done` when it is a new whole percent of the image.
    void reportPercent(qint64 done, int &lastPercent) const;

private:
    DiscEngineCallback m_callback;
    void *m_context;
    // Names the files whose bytes do not match the checksum list.
    void checkChecksums();
    // Records what `block` holds as a finding, once per file or structure.
    void noteFinding(Finding::Kind kind, qint64 block, const char *expected, const char *actual,
                     const Reader &read, bool &layoutAsked);

    std::mutex m_failureLock;
    QString m_failure;
    enum class Pass { Open, Held, Dropped };
    std::mutex m_passLock;
    std::condition_variable m_passChanged;
    Pass m_pass = Pass::Open;
    std::atomic<bool> m_filesBegun{false};
    SourceFolder m_passFolder; // the folder of the pass's last source
    Verification m_verification;
    QSet<QString> m_named; // what the findings of the running comparison name
};

} // namespace engine
