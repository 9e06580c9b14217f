#include "engine/IsoTree.h"

#include <cstdint>
#include <cstring>
#include <ctime>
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
    QString worst;
    int worstSeverity = -1;
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    int code = 0, os = 0;
    // Drain everything queued; keep the most serious message.
    while (burn::burn_msgs_obtain(const_cast<char *>("ALL"), &code, text, &os, severity) > 0) {
        int rank = 0;
        burn::burn_text_to_sev(severity, &rank, 0);
        if (rank > worstSeverity) {
            worstSeverity = rank;
            worst = QString::fromUtf8(text);
        }
    }
    return worst;
}

IsoTree::IsoTree(DiscEngineCallback callback, void *context) : m_callback(callback), m_context(context)
{
    m_timestamp = std::time(nullptr);
    if (iso_image_new("", &m_image) < 0) {
        m_image = nullptr;
        return;
    }
    // A link is taken as the file it points to; devices and pipes have no
    // place on a data disc.
    iso_tree_set_follow_symlinks(m_image, 1);
    iso_tree_set_ignore_special(m_image, 1);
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

int IsoTree::add(void *parent, const QByteArray &sourcePath, const QByteArray &name, void **node,
                 QString &error)
{
    *node = nullptr;
    auto *folder = static_cast<IsoDir *>(parent);
    int result = 0;
    if (!sourcePath.isEmpty()) {
        const qsizetype slash = sourcePath.lastIndexOf('/');
        const QByteArray fileName = sourcePath.mid(slash + 1);
        IsoNode *file = nullptr;
        result = iso_tree_add_new_node(m_image, folder, fileName.constData(), sourcePath.constData(),
                                       &file);
        *node = file;
    } else {
        IsoDir *dir = nullptr;
        result = iso_image_add_new_dir(m_image, folder, name.constData(), &dir);
        *node = dir;
    }
    if (result < 0) {
        *node = nullptr;
        error = QStringLiteral("%1: %2").arg(
            QString::fromUtf8(sourcePath.isEmpty() ? name : sourcePath), libraryText(result));
        return result;
    }
    return 0;
}

int IsoTree::build(std::uint32_t startAddress, const QByteArray &label, const QByteArray &publisher,
                   const QByteArray &preparer, QString &error)
{
    if (m_built) {
        error = QCoreApplication::translate("DiscEngine", "Image built is TRUE already");
        return -1;
    }
    iso_image_set_volume_id(m_image, label.constData());
    iso_image_set_publisher_id(m_image, publisher.constData());
    iso_image_set_data_preparer_id(m_image, preparer.constData());

    m_start = startAddress;
    iso_write_opts *options = nullptr;
    int result = makeOptions(true, &options);
    if (result < 0) {
        error = libraryText(result);
        return result;
    }
    ::burn_source *created = nullptr;
    result = iso_image_create_burn_source(m_image, options, &created);
    if (result < 0) {
        error = libraryText(result);
        iso_write_opts_free(options);
        return result;
    }
    // libisofs only declares the structure; libburn defines it.
    auto *source = reinterpret_cast<burn::burn_source *>(created);
    m_size = source->get_size(source);
    source->cancel(source);
    burn::burn_source_free(source);
    iso_write_opts_free(options);
    m_built = true;
    return 0;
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
    // Fixed time stamps: every pass over the tree gives the same bytes, which
    // is what verification compares against.
    const time_t when = time_t(m_timestamp);
    iso_write_opts_set_pvd_times(options, when, when, 0, 0, const_cast<char *>(""));
    iso_write_opts_set_replace_timestamps(options, 2);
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

void IsoTree::reportProgress(qint64 done) const
{
    if (!m_callback)
        return;
    std::int64_t total = m_size, sofar = done;
    m_callback(DISCENGINE_EVENT_PROGRESS64, m_context, &total, &sofar);
}

bool IsoTree::stream(const Sink &sink, QString &error)
{
    auto *source = static_cast<burn::burn_source *>(createBurnSource(error));
    if (!source)
        return false;
    QByteArray piece(kStreamPiece, Qt::Uninitialized);
    auto *buffer = reinterpret_cast<unsigned char *>(piece.data());
    qint64 done = 0;
    bool ok = true;
    int lastPercent = -1;
    while (done < m_size) {
        // libisofs drops the tail of a read longer than what is left, so
        // never ask for more than that.
        const int wanted = int(qMin(kStreamPiece, m_size - done));
        const int got = source->read_xt ? source->read_xt(source, buffer, wanted)
                                        : source->read(source, buffer, wanted);
        if (got != wanted) {
            ok = false;
            const QString detail = takeLibraryMessage();
            error = detail.isEmpty()
                ? QCoreApplication::translate("DiscEngine", "The image could not be produced")
                : detail;
            break;
        }
        if (!sink(piece.constData(), done, wanted)) {
            ok = false;
            break;
        }
        done += wanted;
        const int percent = int(done * 100 / m_size);
        if (percent != lastPercent) {
            lastPercent = percent;
            reportProgress(done);
        }
    }
    if (!ok)
        source->cancel(source);
    burn::burn_source_free(source);
    return ok;
}

bool IsoTree::compareWith(const Reader &read, const std::atomic<bool> &cancel, QString &error)
{
    QString mismatch;
    QByteArray written(kStreamPiece, Qt::Uninitialized);
    const bool same = stream(
        [&](const char *data, qint64 done, qint64 length) {
            if (cancel)
                return false;
            const qint64 got = read(done, written.data(), length);
            if (const auto block = firstDifferingBlock(data, written.constData(), length, got)) {
                mismatch = QCoreApplication::translate(
                               "DiscEngine", "Verification failed: block %1 differs from the sources")
                               .arg(m_start + done / 2048 + *block);
                return false;
            }
            return true;
        },
        error);
    if (same)
        return true;
    if (cancel)
        error = QCoreApplication::translate("DiscEngine", "The operation was cancelled");
    else if (!mismatch.isEmpty())
        error = mismatch;
    return false;
}

std::optional<qint64> firstDifferingBlock(const char *expected, const char *actual, qint64 length,
                                          qint64 actualLength)
{
    if (actualLength == length && std::memcmp(expected, actual, size_t(length)) == 0)
        return std::nullopt;
    for (qint64 block = 0; block * 2048 < length; ++block) {
        const qint64 at = block * 2048;
        if (at + 2048 > actualLength || std::memcmp(expected + at, actual + at, 2048) != 0)
            return block;
    }
    return std::nullopt;
}

} // namespace engine
