#include "engine/LibburnJobs.h"

#include "engine/DriveErrors.h"
#include "engine/IsoTree.h"

#include <cstdint>
#include <cstring>
#include <libburn/libburn.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace engine {
namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DiscEngine", text);
}

// libburn's objects of one write, freed together.
struct WriteObjects {
    burn::burn_disc *disc = nullptr;
    burn::burn_session *session = nullptr;
    burn::burn_track *track = nullptr;
    burn::burn_write_opts *options = nullptr;
    burn::burn_source *source = nullptr;
    ~WriteObjects()
    {
        if (options)
            burn::burn_write_opts_free(options);
        if (source)
            burn::burn_source_free(source);
        if (track)
            burn::burn_track_free(track);
        if (session)
            burn::burn_session_free(session);
        if (disc)
            burn::burn_disc_free(disc);
    }
};

} // namespace

namespace {

bool isCdProfile(int profile) { return profile >= 0x08 && profile <= 0x0A; }

// One data track from `source` in a session of its own. The write type is
// the one the medium offers (a fast-blanked DVD-RW only takes DAO, which
// closes the disc); `leaveOpen` keeps the disc open for another session
// where the medium allows. False with `error` when libburn refuses.
bool prepareWrite(WriteObjects &w, burn::burn_drive *drive, burn::burn_source *source,
                  bool testWrite, bool leaveOpen, qint64 startByte, QString &error)
{
    w.source = source;
    w.disc = burn::burn_disc_create();
    w.session = burn::burn_session_create();
    burn::burn_disc_add_session(w.disc, w.session, BURN_POS_END);
    w.track = burn::burn_track_create();
    // Linux reads ahead beyond a CD track's end; 300 KiB of padding keep
    // that read-ahead off the unreadable run-out sectors.
    const bool cd = isCdProfile(libburnProfile(drive));
    burn::burn_track_define_data(w.track, 0, cd ? 300 * 1024 : 0, 1, BURN_MODE1);
    if (burn::burn_track_set_source(w.track, w.source) != burn::BURN_SOURCE_OK) {
        error = tr("The image could not be handed to the recorder");
        return false;
    }
    burn::burn_session_add_track(w.session, w.track, BURN_POS_END);
    w.options = burn::burn_write_opts_new(drive);
    burn::burn_write_opts_set_simulate(w.options, testWrite ? 1 : 0);
    burn::burn_write_opts_set_underrun_proof(w.options, 1);
    burn::burn_write_opts_set_perform_opc(w.options, 0);
    burn::burn_write_opts_set_stdio_fsync(w.options, 1);
    if (startByte > 0)
        burn::burn_write_opts_set_start_byte(w.options, off_t(startByte));
    char reasons[BURN_REASONS_LEN] = {};
    burn::burn_write_opts_set_multi(w.options, leaveOpen ? 1 : 0);
    burn::burn_write_types type = burn::burn_write_opts_auto_write_type(w.options, w.disc, reasons, 0);
    if (type == burn::BURN_WRITE_NONE && leaveOpen) {
        // Only a closing write type is left (DAO on a fast-blanked DVD-RW).
        burn::burn_write_opts_set_multi(w.options, 0);
        reasons[0] = 0;
        type = burn::burn_write_opts_auto_write_type(w.options, w.disc, reasons, 0);
    }
    if (type == burn::BURN_WRITE_NONE || burn::burn_precheck_write(w.options, w.disc, reasons, 0) != 1) {
        error = tr("The recorder cannot write this medium: %1").arg(QString::fromUtf8(reasons).trimmed());
        return false;
    }
    return true;
}

// Waits for the drive to be idle, reporting progress; true when a cancel
// was sent. A cancel sent while the write is still starting up is lost, so
// it is repeated until the drive is idle again.
bool waitForWrite(burn::burn_drive *drive, ImageTree &tree, const std::atomic<bool> &cancel)
{
    burn::burn_progress progress{};
    bool cancelSent = false;
    while (burn::burn_drive_get_status(drive, &progress) != burn::BURN_DRIVE_IDLE) {
        if (cancel) {
            burn::burn_drive_cancel(drive);
            cancelSent = true;
        }
        if (progress.sectors > 0)
            tree.reportProgress(qint64(progress.sector) * 2048);
        QThread::msleep(100);
    }
    return cancelSent;
}

} // namespace

int libburnProfile(burn::burn_drive *drive)
{
    int profile = 0;
    char name[80] = {};
    burn::burn_disc_get_profile(drive, &profile, name);
    return profile;
}

bool finishLibburnJob(burn::burn_drive *drive, const char *failure, QString &error)
{
    burn::burn_progress progress{};
    while (burn::burn_drive_get_status(drive, &progress) != burn::BURN_DRIVE_IDLE)
        QThread::msleep(100);
    burn::burn_drive_re_assess(drive, 0);
    if (burn::burn_drive_wrote_well(drive))
        return true;
    error = failureReason(takeLibraryMessages(), tr(failure));
    return false;
}

bool libburnWriteTree(burn::burn_drive *drive, ImageTree &tree, bool testWrite, bool leaveOpen,
                      qint64 startByte, const std::atomic<bool> &cancel, QString &error)
{
    WriteObjects w;
    auto *source = static_cast<burn::burn_source *>(tree.createBurnSource(error));
    if (!source || !prepareWrite(w, drive, source, testWrite, leaveOpen, startByte, error))
        return false;
    takeLibraryMessages();
    tree.takeSourceFailure();
    burn::burn_disc_write(w.options, w.disc);
    const bool cancelSent = waitForWrite(drive, tree, cancel);

    const QString sourceFailure = tree.takeSourceFailure();
    if (burn::burn_drive_wrote_well(drive) && !cancelSent && sourceFailure.isEmpty())
        return true;
    if (!sourceFailure.isEmpty() && !cancelSent) {
        error = sourceFailure;
        return false;
    }
    if (cancelSent) {
        error = tr("The operation was cancelled");
        return false;
    }
    // The image's own account of a failure (a source that went away) says
    // more than libburn's; the drive's reason more than libburn's summary.
    const LibraryMessages messages = takeLibraryMessages();
    error = tree.takeFailureText();
    if (error.isEmpty())
        error = failureReason(messages, tr("The recorder could not write the image"));
    return false;
}

bool libburnWriteZeros(burn::burn_drive *drive, qint64 bytes, QString &error)
{
    const int zeros = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    if (zeros < 0) {
        error = tr("Cannot read /dev/zero");
        return false;
    }
    WriteObjects w;
    burn::burn_source *source = burn::burn_fd_source_new(zeros, -1, off_t(bytes));
    if (!source) {
        ::close(zeros);
        error = tr("The recorder could not write the image");
        return false;
    }
    // The source closes /dev/zero when it is freed.
    if (!prepareWrite(w, drive, source, false, false, 0, error))
        return false;
    takeLibraryMessages();
    burn::burn_disc_write(w.options, w.disc);
    return finishLibburnJob(drive, QT_TRANSLATE_NOOP("DiscEngine", "The recorder could not write the image"),
                            error);
}

bool libburnVerifyTree(burn::burn_drive *drive, ImageTree &tree, quint32 startAddress,
                       const std::atomic<bool> &cancel, QString &error)
{
    burn::burn_drive_re_assess(drive, 0);
    return tree.compareWith(
        [&](qint64 offset, char *buffer, qint64 length) -> qint64 {
            off_t got = 0;
            const off_t at = off_t(startAddress) * 2048 + offset;
            if (burn::burn_read_data(drive, at, buffer, off_t(length), &got, 2) > 0)
                return qint64(got);
            // Sector by sector up to the first that cannot be read.
            qint64 good = 0;
            for (; good < length; good += 2048) {
                off_t single = 0;
                if (burn::burn_read_data(drive, at + good, buffer + good, 2048, &single, 2 | 4) <= 0)
                    break;
            }
            return good;
        },
        cancel, error);
}

} // namespace engine
