#include "engine/IsoTree.h"

#include "engine/DriveErrors.h"

#include "engine/ChecksumList.h"
#include "engine/IconvReuse.h"
#include "engine/IsoFileStream.h"
#include "engine/IsoMd5.h"

#include <algorithm>
#include <utility>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <tuple>
#include <vector>
#include <sys/stat.h>
#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <QCoreApplication>

namespace engine {
namespace {

QString libraryText(int code)
{
    return QString::fromUtf8(iso_error_to_msg(code));
}

} // namespace

QString IsoTree::takeLibraryMessage()
{
    return takeLibraryMessages().worst;
}

IsoTree::IsoTree(DiscEngineCallback callback, void *context) : ImageTree(callback, context)
{
    reuseIconvConverters();
    m_timestamp = std::time(nullptr);
    if (iso_image_new("", &m_image) < 0) {
        m_image = nullptr;
        return;
    }
    configure(m_image);
    // The root folder has no source: it takes the burn time.
    setTime(root(), m_timestamp);
}

void IsoTree::configure(Iso_Image *image)
{
    // A link is taken as the file it points to; devices and pipes have no
    // place on a data disc.
    iso_tree_set_follow_symlinks(image, 1);
    iso_tree_set_ignore_special(image, 1);
}

namespace {

// libisofs reads the earlier session through this source.
struct SessionSource {
    IsoTree::SectorReader read;
};

int sourceOpen(IsoDataSource *) { return ISO_SUCCESS; }
int sourceClose(IsoDataSource *) { return ISO_SUCCESS; }
int sourceReadBlock(IsoDataSource *source, uint32_t lba, uint8_t *buffer)
{
    auto *session = static_cast<SessionSource *>(source->data);
    return session->read(lba, reinterpret_cast<char *>(buffer)) ? ISO_SUCCESS : ISO_DATA_SOURCE_FAILURE;
}
void sourceFree(IsoDataSource *source) { delete static_cast<SessionSource *>(source->data); }

// Moves the children of `from` into `to`: a folder meeting a folder of the
// same name merges into it, anything else replaces what has its name.
void moveChildren(IsoDir *from, IsoDir *to)
{
    std::vector<IsoNode *> children;
    IsoDirIter *iterator = nullptr;
    if (iso_dir_get_children(from, &iterator) < 0)
        return;
    IsoNode *child = nullptr;
    while (iso_dir_iter_next(iterator, &child) == 1)
        children.push_back(child);
    iso_dir_iter_free(iterator);
    for (IsoNode *node : children) {
        IsoNode *existing = nullptr;
        iso_dir_get_node(to, iso_node_get_name(node), &existing);
        if (existing && iso_node_get_type(existing) == LIBISO_DIR &&
            iso_node_get_type(node) == LIBISO_DIR) {
            moveChildren(reinterpret_cast<IsoDir *>(node), reinterpret_cast<IsoDir *>(existing));
            continue;
        }
        iso_node_take(node); // now ours; adding it hands it to `to`
        if (existing)
            iso_node_remove(existing);
        iso_dir_add_node(to, node, ISO_REPLACE_NEVER);
    }
}

} // namespace

// A new image holding the tree of the ISO 9660 session at `sessionStart`,
// read through `read`; null with libisofs' result in `result`.
Iso_Image *IsoTree::importSession(const SectorReader &read, std::uint32_t sessionStart, int &result,
                                   bool layoutOnly)
{
    Iso_Image *image = nullptr;
    result = iso_image_new("", &image);
    if (result < 0)
        return nullptr;
    configure(image);
    // libisofs frees the source with free() when its last user lets go.
    auto *source = static_cast<IsoDataSource *>(std::calloc(1, sizeof(IsoDataSource)));
    if (!source) {
        iso_image_unref(image);
        result = ISO_OUT_OF_MEM;
        return nullptr;
    }
    source->version = 0;
    source->refcount = 1;
    source->open = sourceOpen;
    source->close = sourceClose;
    source->read_block = sourceReadBlock;
    source->free_data = sourceFree;
    source->data = new SessionSource{read};
    IsoReadOpts *options = nullptr;
    result = iso_read_opts_new(&options, 0);
    if (result >= 0) {
        iso_read_opts_set_start_block(options, sessionStart);
        if (layoutOnly) { // names and data extents: the Rock Ridge tree alone
            iso_read_opts_set_no_joliet(options, 1);
            iso_read_opts_set_no_iso1999(options, 1);
            iso_read_opts_set_no_aaip(options, 1);
            iso_read_opts_set_no_md5(options, 1);
        }
        takeLibraryMessage();
        result = iso_image_import(image, source, options, nullptr);
        iso_read_opts_free(options);
    }
    iso_data_source_unref(source);
    if (result < 0) {
        iso_image_unref(image);
        return nullptr;
    }
    return image;
}

bool IsoTree::continueSession(const SectorReader &read, std::uint32_t sessionStart, QString &error)
{
    int result = 0;
    Iso_Image *earlier = m_built ? nullptr : importSession(read, sessionStart, result);
    if (!earlier) {
        error = m_built || result >= 0
            ? QCoreApplication::translate("DiscEngine", "The image cannot continue the disc")
            : QCoreApplication::translate("DiscEngine",
                                          "The files already on the disc could not be read (%1)")
                  .arg(libraryText(result));
        return false;
    }
    moveChildren(iso_image_get_root(m_image), iso_image_get_root(earlier));
    iso_image_unref(m_image);
    m_image = earlier;
    setTime(root(), m_timestamp);
    m_continues = true;
    return true;
}

namespace {

// Collects where the data of every file below `folder` lies. With `ours`,
// the folder of the tree that wrote the image, each file is matched to the
// tree's own node of the same path (both list children by name, so one walk
// along each list does it); false when one has no match.
bool collectExtents(IsoDir *folder, const QString &path, std::uint32_t start,
                    std::vector<IsoTree::Extent> &extents, IsoDir *ours = nullptr)
{
    IsoDirIter *iterator = nullptr;
    if (iso_dir_get_children(folder, &iterator) < 0)
        return false;
    IsoDirIter *mine = nullptr;
    IsoNode *candidate = nullptr;
    if (ours && (iso_dir_get_children(ours, &mine) < 0 || iso_dir_iter_next(mine, &candidate) != 1))
        candidate = nullptr;
    bool matched = true;
    IsoNode *child = nullptr;
    while (matched && iso_dir_iter_next(iterator, &child) == 1) {
        const char *name = iso_node_get_name(child);
        IsoNode *match = nullptr;
        if (ours) {
            while (candidate && std::strcmp(iso_node_get_name(candidate), name) < 0)
                if (iso_dir_iter_next(mine, &candidate) != 1)
                    candidate = nullptr;
            if (candidate && std::strcmp(iso_node_get_name(candidate), name) == 0
                && iso_node_get_type(candidate) == iso_node_get_type(child))
                match = candidate;
            else
                matched = false;
        }
        // A matched file's path is made from the tree's node when a
        // finding needs it: a string per file would cost megabytes.
        const QString childPath = ours ? QString() : path + QLatin1Char('/') + QString::fromUtf8(name);
        if (iso_node_get_type(child) == LIBISO_DIR) {
            if (!collectExtents(reinterpret_cast<IsoDir *>(child), childPath, start, extents,
                                reinterpret_cast<IsoDir *>(match)))
                matched = false;
            continue;
        }
        if (iso_node_get_type(child) != LIBISO_FILE)
            continue;
        int count = 0;
        struct iso_file_section *sections = nullptr;
        if (iso_file_get_old_image_sections(reinterpret_cast<IsoFile *>(child), &count, &sections, 0) != 1)
            continue;
        qint64 offset = 0; // blocks of the file before this section
        for (int i = 0; i < count; ++i) {
            const qint64 blocks = (qint64(sections[i].size) + 2047) / 2048;
            // Files kept from earlier sessions lie before this one.
            if (sections[i].block >= start && blocks > 0)
                extents.push_back({qint64(sections[i].block) - start, blocks, offset, childPath, match});
            offset += blocks;
        }
        std::free(sections);
    }
    iso_dir_iter_free(iterator);
    if (mine)
        iso_dir_iter_free(mine);
    return matched;
}

void sortByFirstBlock(std::vector<IsoTree::Extent> &extents)
{
    std::stable_sort(extents.begin(), extents.end(),
                     [](const IsoTree::Extent &a, const IsoTree::Extent &b) { return a.first < b.first; });
}

} // namespace

void IsoTree::learnLayout(const Reader &read)
{
    if (m_layoutPlanned) // the layout of what was written is known already
        return;
    m_extents.clear();
    int result = 0;
    Iso_Image *written = importSession(
        [&](std::uint32_t sector, char *buffer) {
            return read((qint64(sector) - m_start) * 2048, buffer, 2048) == 2048;
        },
        m_start, result, true);
    takeLibraryMessage(); // a damaged tree is told as the blocks that differ
    if (!written)
        return;
    collectExtents(iso_image_get_root(written), QString(), m_start, m_extents);
    iso_image_unref(written);
    sortByFirstBlock(m_extents);
}

void IsoTree::keepForComparison(bool keep)
{
    m_keepNext = keep;
    if (!keep)
        m_kept.finish(false);
}

bool IsoTree::planDirectComparison(const Reader &read)
{
    m_extents.clear();
    m_layoutPlanned = false;
    if (!m_kept.isComplete())
        return false;
    // The layout is read from what was written, not from the disc: a
    // damaged folder on the disc is a difference, not a different plan.
    int result = 0;
    Iso_Image *written = importSession(
        [&](std::uint32_t sector, char *buffer) {
            const qint64 at = (qint64(sector) - m_start) * 2048;
            return (at >= 0 && m_kept.copy(at, buffer, 2048)) || read(at, buffer, 2048) == 2048;
        },
        m_start, result, true);
    takeLibraryMessage();
    if (!written)
        return false;
    std::vector<Extent> extents;
    const bool matched = collectExtents(iso_image_get_root(written), QString(), m_start, extents,
                                        iso_image_get_root(m_image));
    iso_image_unref(written);
    if (!matched)
        return false;
    sortByFirstBlock(extents);
    // Files whose data the image holds once (the same source twice) are
    // read once.
    extents.erase(std::unique(extents.begin(), extents.end(),
                              [](const Extent &a, const Extent &b) { return a.first == b.first; }),
                  extents.end());
    if (!DirectPass::covers(extents, m_kept, m_size))
        return false;
    m_extents = std::move(extents);
    m_layoutPlanned = true;
    return true;
}

bool IsoTree::streamToCompare(const Reader &read, const Sink &sink, QString &error)
{
    // A comparison that reads the sources itself makes no source of its
    // own, which would free the written pass's: it must not hold that
    // layout beside its own plan (a fifth more memory at the peak).
    releaseSpent();
    if (!planDirectComparison(read))
        return stream(sink, error);
    beginPass();
    DirectPass pass(m_extents, m_kept, *this);
    const bool ok = pumpAhead([&](char *buffer, qint64 length, QString &failure) {
        return pass.next(buffer, length, failure);
    }, sink, error);
    m_ahead.stop();
    if (const QString failure = takeSourceFailure(); !failure.isEmpty()) {
        error = failure;
        return false;
    }
    return ok;
}

std::optional<ImageTree::FileExtent> IsoTree::fileAt(qint64 block, QString &structure) const
{
    structure.clear();
    if (m_extents.empty())
        return std::nullopt;
    auto after = std::upper_bound(m_extents.begin(), m_extents.end(), block,
                                  [](qint64 wanted, const Extent &e) { return wanted < e.first; });
    if (after != m_extents.begin()) {
        const Extent &extent = *std::prev(after);
        if (block < extent.first + extent.blocks)
            return FileExtent{extent.pathOnDisc(), extent.first - extent.offset};
    }
    structure = block < m_extents.front().first
        ? QCoreApplication::translate("DiscEngine", "the volume descriptors and folders")
        : m_checksums ? recordsOfTheFiles()
                      : QCoreApplication::translate("DiscEngine", "the end of the image");
    return std::nullopt;
}

QString IsoTree::recordsOfTheFiles() const
{
    return m_checksums ? QCoreApplication::translate("DiscEngine", "the MD5 records after the files")
                       : QString();
}

void IsoTree::beginPass()
{
    newPass();
    m_ahead.beginPass();
}

IsoTree::~IsoTree()
{
    m_ahead.stop(); // before the files it reads go
    dropPrepared();
    releaseSpent();
    if (m_image)
        iso_image_unref(m_image);
}

void *IsoTree::root() const
{
    return m_image ? iso_image_get_root(m_image) : nullptr;
}

void IsoTree::setTime(void *node, std::int64_t seconds)
{
    auto *isoNode = static_cast<IsoNode *>(node);
    iso_node_set_mtime(isoNode, time_t(seconds));
    iso_node_set_atime(isoNode, time_t(seconds));
    iso_node_set_ctime(isoNode, time_t(seconds));
}

bool IsoTree::add(void *parent, const QByteArray &sourcePath, const QByteArray &name, void **node,
                 QString &error)
{
    *node = nullptr;
    auto *folder = static_cast<IsoDir *>(parent);
    int result = 0;
    if (!sourcePath.isEmpty()) {
        const qsizetype slash = sourcePath.lastIndexOf('/');
        const QByteArray fileName = sourcePath.mid(slash + 1);
        struct stat facts {};
        const char *lookedUp = nullptr;
        const int from = m_addFolder.lookupFrom(
            std::string_view(sourcePath.constData(), size_t(sourcePath.size())), lookedUp);
        if (::fstatat(from, lookedUp, &facts, 0) == 0 && S_ISREG(facts.st_mode)) {
            result = addRegularFile(folder, fileName, sourcePath, facts, node);
        } else {
            IsoNode *file = nullptr;
            result = iso_tree_add_new_node(m_image, folder, fileName.constData(),
                                           sourcePath.constData(), &file);
            *node = file;
        }
    } else {
        IsoDir *dir = nullptr;
        result = iso_image_add_new_dir(m_image, folder, name.constData(), &dir);
        *node = dir;
    }
    if (result < 0) {
        *node = nullptr;
        error = QStringLiteral("%1: %2").arg(
            QString::fromUtf8(sourcePath.isEmpty() ? name : sourcePath), libraryText(result));
        return false;
    }
    return true;
}

bool IsoTree::addExamined(void *parent, const QByteArray &sourcePath, const struct stat &facts,
                          void **node, QString &error)
{
    *node = nullptr;
    if (!S_ISREG(facts.st_mode)) {
        error = QStringLiteral("%1: %2").arg(
            QString::fromUtf8(sourcePath),
            QCoreApplication::translate("DiscEngine", "not a regular file"));
        return false;
    }
    const int result = addRegularFile(parent, sourcePath.mid(sourcePath.lastIndexOf('/') + 1),
                                      sourcePath, facts, node);
    if (result < 0) {
        *node = nullptr;
        error = QStringLiteral("%1: %2").arg(QString::fromUtf8(sourcePath), libraryText(result));
        return false;
    }
    return true;
}

int IsoTree::addRegularFile(void *parent, const QByteArray &name, const QByteArray &sourcePath,
                            const struct stat &facts, void **node)
{
    // Split as the stream's own opening splits it.
    const auto [folderPath, fileName] =
        SourceFolder::split(std::string_view(sourcePath.constData(), size_t(sourcePath.size())));
    const char *folder = "";
    if (!folderPath.empty()) {
        if (!m_lastSourceFolder || *m_lastSourceFolder != folderPath)
            m_lastSourceFolder = &*m_sourceFolders.emplace(folderPath).first;
        folder = m_lastSourceFolder->c_str();
    }
    IsoStream *stream = newFileStream(folder, fileName, facts, this);
    IsoFile *file = nullptr;
    const int result = iso_image_add_new_file(m_image, static_cast<IsoDir *>(parent),
                                              name.constData(), stream, &file);
    if (result < 0) {
        iso_stream_unref(stream); // taken by the file only when it was added
        return result;
    }
    readAhead(stream, m_ahead, parent);
    // What adding from the file system would have recorded for Rock Ridge.
    auto *added = reinterpret_cast<IsoNode *>(file);
    iso_node_set_permissions(added, facts.st_mode & 07777);
    iso_node_set_uid(added, facts.st_uid);
    iso_node_set_gid(added, facts.st_gid);
    // Only the modification time is the file's own: reading it (for this
    // very image) changes its access time, and its change time follows
    // renames, so both take the modification time and the same sources
    // give the same image.
    setTime(added, facts.st_mtime);
    *node = file;
    ++m_fileCount;
    return 0;
}

namespace {

// A file of the checksum list: its stream, its entry and its identity.
struct Listed {
    IsoStream *stream;
    int entry;
    dev_t device;
    ino_t inode;
    off_t size;
    auto key() const { return std::tie(device, inode, size); }
};

// Lists every file below `folder` that this burn writes in `list`, and in
// `listed`.
void listFiles(IsoDir *folder, const std::string &path, ChecksumList &list,
               std::vector<Listed> &listed)
{
    IsoDirIter *iterator = nullptr;
    if (iso_dir_get_children(folder, &iterator) < 0)
        return;
    IsoNode *child = nullptr;
    while (iso_dir_iter_next(iterator, &child) == 1) {
        const std::string childPath = (path.empty() ? "" : path + "/") + iso_node_get_name(child);
        if (iso_node_get_type(child) == LIBISO_DIR) {
            listFiles(reinterpret_cast<IsoDir *>(child), childPath, list, listed);
            continue;
        }
        if (iso_node_get_type(child) != LIBISO_FILE)
            continue;
        IsoStream *stream = iso_file_get_stream(reinterpret_cast<IsoFile *>(child));
        FileStreamFacts facts;
        if (!fileStreamFacts(stream, facts))
            continue;
        const int entry = list.add(childPath, facts.path.toStdString(), std::uint64_t(facts.size));
        listed.push_back({stream, entry, facts.device, facts.inode, facts.size});
    }
    iso_dir_iter_free(iterator);
}

// Files the compilation holds more than once (hard links, a link beside its
// target, one file added to two folders): libisofs writes, and streams,
// the data of one identity once, for one of its names.
void groupNames(std::vector<Listed> &listed, ChecksumList &list)
{
    std::sort(listed.begin(), listed.end(),
              [](const Listed &a, const Listed &b) { return a.key() < b.key(); });
    for (size_t first = 0; first < listed.size();) {
        size_t next = first + 1;
        while (next < listed.size() && listed[next].key() == listed[first].key())
            list.sameData(listed[next++].entry, listed[first].entry);
        first = next;
    }
}

} // namespace

bool IsoTree::addChecksumList(QString &error)
{
    IsoNode *existing = nullptr;
    if (m_built || m_checksums) {
        error = QCoreApplication::translate(
            "DiscEngine", "The checksum list must be added once, before the image is built");
        return false;
    }
    if (iso_dir_get_node(iso_image_get_root(m_image), ChecksumList::kFileName, &existing) == 1) {
        error = checksumNameTakenText();
        return false;
    }
    auto list = std::make_shared<ChecksumList>();
    std::vector<Listed> listed;
    listFiles(iso_image_get_root(m_image), std::string(), *list, listed);
    groupNames(listed, *list);
    IsoFile *file = nullptr;
    IsoStream *stream = newChecksumListStream(list, this);
    const int result = iso_image_add_new_file(m_image, iso_image_get_root(m_image),
                                              ChecksumList::kFileName, stream, &file);
    if (result < 0) {
        iso_stream_unref(stream);
        error = libraryText(result);
        return false;
    }
    auto *node = reinterpret_cast<IsoNode *>(file);
    iso_node_set_permissions(node, 0444);
    setTime(node, m_timestamp);
    // Written after every file, so that all their sums exist when libisofs
    // asks for it. libisofs orders files by the difference of two weights:
    // every other file weighs 0, and a weight far below it (the lowest int)
    // would overflow that difference, leaving the list wherever the order
    // of file identities put it.
    iso_node_set_sort_weight(node, -1);
    // Only now: the streams point at the list the tree keeps from here on.
    for (const Listed &listedFile : listed)
        attachChecksum(listedFile.stream, *list, listedFile.entry);
    m_checksums = list;
    m_md5Workers = holdIsoMd5Workers(); // the MD5 records are summed beside libisofs' writer
    ++m_fileCount;
    return true;
}

QString IsoTree::takeFailureText()
{
    const QString own = takeSourceFailure();
    return own.isEmpty() ? takeLibraryMessage() : own;
}

bool IsoTree::build(std::uint32_t startAddress, const QByteArray &label, const QByteArray &publisher,
                   const QByteArray &preparer, QString &error)
{
    if (m_built) {
        error = QCoreApplication::translate("DiscEngine", "Image built is TRUE already");
        return false;
    }
    iso_image_set_volume_id(m_image, label.constData());
    m_label = QString::fromUtf8(label);
    iso_image_set_publisher_id(m_image, publisher.constData());
    iso_image_set_data_preparer_id(m_image, preparer.constData());

    m_start = startAddress;
    // The source that tells the size is the one the first pass reads:
    // laying out the image is libisofs' costliest step (0.44 s for 100,000
    // files), and doing it once for the size and again for the write cost
    // a tenth of a small-file burn.
    // Its production starts at once, so it waits before the first file
    // until the pass takes it: a source changed between building and
    // writing must be read as the pass finds it.
    holdPass();
    QString failure;
    auto *source = static_cast<burn::burn_source *>(createBurnSource(failure));
    if (!source) {
        openPass(true);
        error = failure;
        return false;
    }
    m_size = source->get_size(source);
    m_prepared = source;
    m_built = true;
    return true;
}

void IsoTree::releaseSpent()
{
    if (m_spent)
        burn::burn_source_free(static_cast<burn::burn_source *>(std::exchange(m_spent, nullptr)));
}

bool IsoTree::leaveForExit()
{
    if (m_checksums)
        return false;
    dropPrepared();
    m_ahead.stop();
    return true;
}

void IsoTree::dropPrepared()
{
    if (!m_prepared)
        return;
    auto *source = static_cast<burn::burn_source *>(m_prepared);
    m_prepared = nullptr;
    openPass(false);
    source->cancel(source);
    burn::burn_source_free(source);
    openPass(true);
    // libisofs reports its stopped production; nobody asked for it.
    takeLibraryMessage();
}

int IsoTree::makeOptions(iso_write_opts **made) const
{
    iso_write_opts *options = nullptr;
    const int result = iso_write_opts_new(&options, 0);
    if (result < 0)
        return result;
    iso_write_opts_set_iso_level(options, 3);
    iso_write_opts_set_joliet(options, 1);
    iso_write_opts_set_joliet_longer_paths(options, 1);
    iso_write_opts_set_rockridge(options, 1);
    // Rock Ridge 1.12 numbers the files anew on every pass; 1.10 has no
    // such numbers, so every pass gives the same bytes.
    iso_write_opts_set_rrip_version_1_10(options, 1);
    iso_write_opts_set_allow_deep_paths(options, 1);
    iso_write_opts_set_ms_block(options, m_start);
    // The files of earlier sessions stay where they are; the new session's
    // tree points at them.
    iso_write_opts_set_appendable(options, m_continues ? 1 : 0);
    // Files and folders keep the times set on their nodes (the sources'
    // modification times); the volume's own times are the burn time. Both
    // are fixed once the tree is built, so every pass over it gives the same
    // bytes, which is what verification compares against.
    const time_t when = time_t(m_timestamp);
    iso_write_opts_set_pvd_times(options, when, when, 0, 0, const_cast<char *>(""));
    iso_write_opts_set_replace_timestamps(options, 0);
    iso_write_opts_set_default_timestamp(options, when);
    iso_write_opts_set_always_gmt(options, 1);
    // Every source made is read (a reader marked otherwise would wait for
    // data that never comes); one nobody reads is stopped by dropPrepared().
    iso_write_opts_set_will_cancel(options, 0);
    if (m_checksums) {
        iso_write_opts_set_sort_files(options, 1);
        // MD5 records for the session and each file (kept as Rock Ridge
        // attributes), which `xorriso -check_md5_r` checks.
        iso_write_opts_set_aaip(options, 1);
        iso_write_opts_set_record_md5(options, 1, 1);
    }
    *made = options;
    return 0;
}

void *IsoTree::createBurnSource(QString &error)
{
    releaseSpent();
    beginPass();
    if (m_prepared) { // made by build(): its first reader takes it
        openPass(true);
        return std::exchange(m_prepared, nullptr);
    }
    ::burn_source *created = nullptr;
    takeLibraryMessage();
    iso_write_opts *options = nullptr;
    int result = makeOptions(&options);
    if (result >= 0) {
        result = iso_image_create_burn_source(m_image, options, &created);
        iso_write_opts_free(options);
    }
    if (result < 0) {
        error = libraryText(result);
        return nullptr;
    }
    return created;
}

namespace {

// libisofs' writer signals its reader after every block it puts into the
// ring buffer, so a reader waiting in an empty buffer is woken once per
// 2 KiB: whenever the reader catches up (small files, or writing faster
// than the sources are read) the two threads spent their time handing
// blocks to each other. Waiting in short naps until a whole piece is there
// (or the writer has ended) turns that into one wake-up per piece. The nap
// is short because a piece is produced in about half a millisecond: naps
// of 0.5 ms made a 2 GiB write and its verification take twice as long.
void awaitFill(burn::burn_source *source, qint64 wanted)
{
    auto *isoSource = reinterpret_cast<::burn_source *>(source);
    for (;;) {
        size_t capacity = 0;
        size_t free = 0;
        if (iso_ring_buffer_get_status(isoSource, &capacity, &free) != 1)
            return;
        const qint64 filled = qint64(capacity) - qint64(free);
        if (filled >= qMin(wanted, qint64(capacity) / 2))
            return;
        const timespec pause{0, 50 * 1000};
        nanosleep(&pause, nullptr);
    }
}

// The reader may take the last bytes before libisofs' writer has closed
// the last file it read; once the writer has ended, nothing of the pass
// runs any more.
void awaitWriterEnd(burn::burn_source *source)
{
    auto *isoSource = reinterpret_cast<::burn_source *>(source);
    while (iso_ring_buffer_get_status(isoSource, nullptr, nullptr) == 1) {
        const timespec pause{0, 50 * 1000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

bool IsoTree::stream(const Sink &sink, QString &error)
{
    auto *source = static_cast<burn::burn_source *>(createBurnSource(error));
    if (!source)
        return false;
    const bool keep = std::exchange(m_keepNext, false); // for the next pass only
    size_t ring = 0, unused = 0;
    // libisofs' MD5 records after the files take 16 bytes a file; the
    // rest of what follows them is a few blocks.
    if (keep) {
        iso_ring_buffer_get_status(reinterpret_cast<::burn_source *>(source), &ring, &unused);
        m_kept.begin(m_size, 16 * (m_fileCount + 1) + (1 << 20));
    }
    const auto keeping = [&](const char *data, qint64 offset, qint64 length) {
        m_kept.take(data, offset, length, filesBegun(), qint64(ring));
        return sink(data, offset, length);
    };
    bool ok = pump(
        [&](char *buffer, qint64 length, QString &failure) {
            // libisofs drops the tail of a read longer than what is left;
            // pump() never asks for more than that.
            auto *bytes = reinterpret_cast<unsigned char *>(buffer);
            awaitFill(source, length);
            const int got = source->read_xt ? source->read_xt(source, bytes, int(length))
                                            : source->read(source, bytes, int(length));
            if (got == int(length))
                return true;
            const QString detail = takeLibraryMessage();
            failure = detail.isEmpty()
                ? QCoreApplication::translate("DiscEngine", "The image could not be produced")
                : detail;
            return false;
        },
        keep ? Sink(keeping) : sink, error);
    if (ok) {
        // Freeing a spent source takes about a second at a million files
        // (every node of libisofs' layout); a pass that read it all keeps
        // it until the next pass or the tree's end, so the burn's outcome
        // does not wait for it, nor does a program ending after the burn
        // (see DiscEngine_LeaveForExit).
        awaitWriterEnd(source);
        m_spent = source; // createBurnSource() freed the one before
    } else {
        source->cancel(source);
        burn::burn_source_free(source);
    }
    // A file our stream could not read fails the pass even where libisofs
    // went on without it.
    if (const QString failure = takeSourceFailure(); !failure.isEmpty()) {
        error = failure;
        ok = false;
    }
    if (keep)
        m_kept.finish(ok);
    m_ahead.stop(); // nothing more is read in this pass
    return ok;
}

} // namespace engine
