#pragma once

#include "engine/DiscEngine.h"
#include "engine/FilesAhead.h"
#include "engine/ImageTree.h"
#include "engine/IsoComparison.h"

#include <QString>
#include <cstdint>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

struct Iso_Image;
struct iso_write_opts;
struct stat;

namespace engine {

// An ISO9660 + Joliet (+ Rock Ridge) tree on libisofs. Laid out once by
// build(); time stamps are fixed when the tree is made, so every pass gives
// the same bytes.
class IsoTree : public ImageTree {
public:
    IsoTree(DiscEngineCallback callback, void *context);
    ~IsoTree() override;

    bool isValid() const { return m_image != nullptr; }
    void *root() const;
    QString label() const override { return m_label; }
    // Modification, access and change time of a node.
    void setTime(void *node, std::int64_t seconds);
    // Adds a file from `sourcePath` (named as the source) or, with
    // `sourcePath` empty, a folder called `name`, below `parent`. False with
    // `error` naming the item and libisofs' reason.
    bool add(void *parent, const QByteArray &sourcePath, const QByteArray &name, void **node,
             QString &error);
    // Adds a file from `sourcePath` as add() does, taking `facts` (what
    // stat(2) said of it) instead of looking at it; it must be a regular
    // file.
    bool addExamined(void *parent, const QByteArray &sourcePath, const struct stat &facts,
                     void **node, QString &error);
    // Reads one 2048-byte sector of a disc; false when it cannot be read.
    using SectorReader = std::function<bool(std::uint32_t sector, char *buffer)>;
    // Makes the tree continue the ISO 9660 session starting at `sessionStart`
    // on a disc read through `read`: the new session shows the files
    // already there and the tree's own; an own file replaces an old one of
    // the same path, folders of the same path merge. Before build() only.
    bool continueSession(const SectorReader &read, std::uint32_t sessionStart, QString &error);
    // Puts a SHA256SUMS file at the root listing every file this burn
    // writes (see ChecksumList), with libisofs' MD5 records beside it.
    // After the last add, before build(); refused when the root already
    // holds a SHA256SUMS.
    bool addChecksumList(QString &error);
    // Lays the image out; false with `error` (a second build says "is TRUE
    // already", which callers match).
    bool build(std::uint32_t startAddress, const QByteArray &label, const QByteArray &publisher,
               const QByteArray &preparer, QString &error);
    bool isBuilt() const override { return m_built; }
    qint64 size() const override { return m_size; }
    std::uint32_t startAddress() const override { return m_start; }

    bool stream(const Sink &sink, QString &error) override;
    qint64 fileCount() const override { return m_fileCount; }
    void learnLayout(const Reader &read) override;
    std::optional<FileExtent> fileAt(qint64 block, QString &structure) const override;
    QString recordsOfTheFiles() const override;

    using Extent = IsoExtent;
    // A pass written with this on keeps the image's structures, and the
    // comparison after it reads the files' sources itself (see
    // KeptStructures).
    void keepForComparison(bool keep) override;
    void *createBurnSource(QString &error) override;
    QString takeFailureText() override;
    // Left with no thread running: the source build() made is stopped;
    // a tree with a checksum list, whose summing thread waits, is not left.
    bool leaveForExit() override;

    // The text of libisofs' and libburn's most serious queued message, if any.
    static QString takeLibraryMessage();

protected:
    bool streamToCompare(const Reader &read, const Sink &sink, QString &error) override;

private:
    // Learns the layout the kept head describes, every file matched to its
    // stream; false when the kept bytes and the files do not account for
    // the whole image.
    bool planDirectComparison(const Reader &read);
    int addRegularFile(void *parent, const QByteArray &name, const QByteArray &sourcePath,
                       const struct stat &facts, void **node);
    void dropPrepared();
    // A pass begins: its sources are looked up and read afresh.
    void beginPass();
    // Frees the source of the last pass, which stream() keeps.
    void releaseSpent();
    // `layoutOnly` reads what tells where each file lies and nothing more.
    static Iso_Image *importSession(const SectorReader &read, std::uint32_t sessionStart, int &result,
                                    bool layoutOnly = false);
    int makeOptions(iso_write_opts **made) const;
    static void configure(Iso_Image *image);

    // The folders of the sources, each held once for the streams of its
    // files (declared first: it outlives them).
    std::unordered_set<std::string> m_sourceFolders;
    const std::string *m_lastSourceFolder = nullptr;
    Iso_Image *m_image = nullptr;
    bool m_built = false;
    QString m_label;
    std::int64_t m_timestamp = 0;
    qint64 m_size = 0;
    std::uint32_t m_start = 0;
    bool m_continues = false; // the image holds an earlier session's tree
    qint64 m_fileCount = 0;
    // The burn source build() made to learn the size, producing already;
    // the first pass takes it, the destructor stops it when none did.
    void *m_prepared = nullptr;
    // The source of the last pass stream() read to the end, its writer
    // ended; freed by the next pass or the destructor.
    void *m_spent = nullptr;
    SourceFolder m_addFolder; // the folder of the last file added
    FilesAhead m_ahead;        // small files read ahead of libisofs' writer
    std::vector<Extent> m_extents; // learned from a written image, by first block
    bool m_layoutPlanned = false;  // m_extents are those of the running direct comparison
    bool m_keepNext = false;
    KeptStructures m_kept;
    std::shared_ptr<void> m_md5Workers; // held with a checksum list (see IsoMd5.h)
};

} // namespace engine
