#include "engine/IsoTree.h"

#include "engine/DriveErrors.h"

#include "engine/IsoFileStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

bool IsoTree::continueSession(const SectorReader &read, std::uint32_t sessionStart, QString &error)
{
    Iso_Image *earlier = nullptr;
    if (m_built || iso_image_new("", &earlier) < 0) {
        error = QCoreApplication::translate("DiscEngine", "The image cannot continue the disc");
        return false;
    }
    configure(earlier);
    // libisofs frees the source with free() when its last user lets go.
    auto *source = static_cast<IsoDataSource *>(std::calloc(1, sizeof(IsoDataSource)));
    if (!source) {
        iso_image_unref(earlier);
        error = QCoreApplication::translate("DiscEngine", "The image cannot continue the disc");
        return false;
    }
    source->version = 0;
    source->refcount = 1;
    source->open = sourceOpen;
    source->close = sourceClose;
    source->read_block = sourceReadBlock;
    source->free_data = sourceFree;
    source->data = new SessionSource{read};
    IsoReadOpts *options = nullptr;
    int result = iso_read_opts_new(&options, 0);
    if (result >= 0) {
        iso_read_opts_set_start_block(options, sessionStart);
        takeLibraryMessage();
        result = iso_image_import(earlier, source, options, nullptr);
        iso_read_opts_free(options);
    }
    iso_data_source_unref(source);
    if (result < 0) {
        iso_image_unref(earlier);
        error = QCoreApplication::translate("DiscEngine",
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

IsoTree::~IsoTree()
{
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
        if (::stat(sourcePath.constData(), &facts) == 0 && S_ISREG(facts.st_mode)) {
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

int IsoTree::addRegularFile(void *parent, const QByteArray &name, const QByteArray &sourcePath,
                            const struct stat &facts, void **node)
{
    IsoStream *stream = newFileStream(sourcePath, facts, this);
    IsoFile *file = nullptr;
    const int result = iso_image_add_new_file(m_image, static_cast<IsoDir *>(parent),
                                              name.constData(), stream, &file);
    if (result < 0) {
        iso_stream_unref(stream); // taken by the file only when it was added
        return result;
    }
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
    return 0;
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
    iso_write_opts *options = nullptr;
    int result = makeOptions(true, &options);
    if (result < 0) {
        error = libraryText(result);
        return false;
    }
    ::burn_source *created = nullptr;
    result = iso_image_create_burn_source(m_image, options, &created);
    if (result < 0) {
        error = libraryText(result);
        iso_write_opts_free(options);
        return false;
    }
    // libisofs only declares the structure; libburn defines it.
    auto *source = reinterpret_cast<burn::burn_source *>(created);
    m_size = source->get_size(source);
    source->cancel(source);
    burn::burn_source_free(source);
    iso_write_opts_free(options);
    m_built = true;
    return true;
}

int IsoTree::makeOptions(bool sizeOnly, iso_write_opts **made) const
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
    // A pass that only measures is cancelled at once; a real one must not
    // be marked so, or its reader waits for data that never comes.
    iso_write_opts_set_will_cancel(options, sizeOnly ? 1 : 0);
    *made = options;
    return 0;
}

void *IsoTree::createBurnSource(QString &error)
{
    ::burn_source *created = nullptr;
    takeLibraryMessage();
    iso_write_opts *options = nullptr;
    int result = makeOptions(false, &options);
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

bool IsoTree::stream(const Sink &sink, QString &error)
{
    auto *source = static_cast<burn::burn_source *>(createBurnSource(error));
    if (!source)
        return false;
    const bool ok = pump(
        [&](char *buffer, qint64 length, QString &failure) {
            // libisofs drops the tail of a read longer than what is left;
            // pump() never asks for more than that.
            auto *bytes = reinterpret_cast<unsigned char *>(buffer);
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
        sink, error);
    if (!ok)
        source->cancel(source);
    burn::burn_source_free(source);
    // A file our stream could not read fails the pass even where libisofs
    // went on without it.
    if (const QString failure = takeSourceFailure(); !failure.isEmpty()) {
        error = failure;
        return false;
    }
    return ok;
}

} // namespace engine
