#include "engine/LibburnJobs.h"

#include "engine/IsoTree.h"

#include <cstdint>
#include <cstring>
#include <libburn/libburn.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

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

// One data track of the image in a session of its own, with the options of
// a TAO write from `startByte`. False with `error` when libburn refuses.
bool prepareWrite(WriteObjects &w, burn::burn_drive *drive, ImageTree &tree, bool testWrite,
                  qint64 startByte, QString &error)
{
    w.source = static_cast<burn::burn_source *>(tree.createBurnSource(error));
    if (!w.source)
        return false;
    w.disc = burn::burn_disc_create();
    w.session = burn::burn_session_create();
    burn::burn_disc_add_session(w.disc, w.session, BURN_POS_END);
    w.track = burn::burn_track_create();
    burn::burn_track_define_data(w.track, 0, 0, 1, BURN_MODE1);
    if (burn::burn_track_set_source(w.track, w.source) != burn::BURN_SOURCE_OK) {
        error = tr("The image could not be handed to the recorder");
        return false;
    }
    burn::burn_session_add_track(w.session, w.track, BURN_POS_END);
    w.options = burn::burn_write_opts_new(drive);
    burn::burn_write_opts_set_write_type(w.options, burn::BURN_WRITE_TAO, burn::BURN_BLOCK_MODE1);
    burn::burn_write_opts_set_simulate(w.options, testWrite ? 1 : 0);
    burn::burn_write_opts_set_multi(w.options, 0);
    burn::burn_write_opts_set_underrun_proof(w.options, 1);
    burn::burn_write_opts_set_perform_opc(w.options, 0);
    burn::burn_write_opts_set_stdio_fsync(w.options, 1);
    if (startByte > 0)
        burn::burn_write_opts_set_start_byte(w.options, off_t(startByte));
    char reasons[BURN_REASONS_LEN] = {};
    if (burn::burn_precheck_write(w.options, w.disc, reasons, 0) != 1) {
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

bool libburnWriteTree(burn::burn_drive *drive, ImageTree &tree, bool testWrite, qint64 startByte,
                      const std::atomic<bool> &cancel, QString &error)
{
    WriteObjects w;
    if (!prepareWrite(w, drive, tree, testWrite, startByte, error))
        return false;
    IsoTree::takeLibraryMessage();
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
    // The image's own account of a failure (a source that went away) says
    // more than libburn's.
    QString detail = tree.takeFailureText();
    if (detail.isEmpty())
        detail = IsoTree::takeLibraryMessage();
    error = cancelSent ? tr("The operation was cancelled")
                       : (detail.isEmpty() ? tr("The recorder could not write the image") : detail);
    return false;
}

bool libburnVerifyTree(burn::burn_drive *drive, ImageTree &tree, quint32 startAddress,
                       const std::atomic<bool> &cancel, QString &error)
{
    burn::burn_drive_re_assess(drive, 0);
    return tree.compareWith(
        [&](qint64 offset, char *buffer, qint64 length) -> qint64 {
            off_t got = 0;
            const off_t at = off_t(startAddress) * 2048 + offset;
            if (burn::burn_read_data(drive, at, buffer, off_t(length), &got, 2) <= 0)
                return 0;
            return qint64(got);
        },
        cancel, error);
}

} // namespace engine
