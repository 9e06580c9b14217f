// Writing the assembled tree to the selected recorder, on cd_thread.

#include "drives/cd_devices.h"

#include "app/Operations.h"
#include "app/RunReport.h"
#include "burn/EngineCallback.h"
#include "burn/mynotifysystem.h"
#include "compilation/SizeText.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

// How long a fast erase of the medium takes at `speed`, as the interval of
// the progress window's 100 steps.
int eraseInterval(int discType, quint32 speed)
{
    quint32 factor = 0;
    switch (discType) {
    case DISCENGINE_DISC_CD_RW:
        factor = 40960;
        break;
    case DISCENGINE_DISC_DVD_RAM:
    case DISCENGINE_DISC_DVD_RW_OVERWRITE:
    case DISCENGINE_DISC_DVD_RW_SEQUENTIAL:
    case DISCENGINE_DISC_DVD_PLUS_RW:
    case DISCENGINE_DISC_CD_RW_OTHER:
        factor = 716800;
        break;
    case DISCENGINE_DISC_BD_R:
    case DISCENGINE_DISC_BD_RE:
        factor = 153600;
        break;
    default:
        break;
    }
    if (factor == 0 || speed == 0)
        return 100;
    return int(factor / speed * 10);
}

} // namespace

// The burn job's steps, each short and named after what it does. They share
// one flag, ok: a failed step clears it and the later steps that need a
// good disc are skipped, while the free-space check, the eject and the
// release still run.
class BurnSteps {
public:
    explicit BurnSteps(cd_devices &devices) : d(devices) {}

    bool run()
    {
        lastErrorText.clear();
        d.stopCheck(ok);
        if (ok)
            ok = d.createDevice();
        d.stopCheck(ok);
        checkReadiness();
        d.stopCheck(ok);
        setChosenSpeed();
        erase();
        d.stopCheck(ok);
        buildIsoImage();
        checkFreeSpace();
        write();
        d.stopCheck(ok);
        finalize();
        verify();
        eject();
        d.stopCheck(ok);
        d.releaseDevice();
        emit d.write_complette(ok);
        return ok;
    }

private:
    struct Scratch {
        char message[DISCENGINE_MESSAGE_SIZE] = {};
        int status = 0;
        unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
        QString text() const { return QString::fromUtf8(message); }
    };

    QString tr(const char *text) const { return cd_devices::tr(text); }

    // Adds a step that ran to the run's report (read once the job is over);
    // a failed step's reason is the job's error unless another is given.
    void report(const char *step, const QElapsedTimer &clock, bool succeeded, qint64 bytes = 0,
                const QString &reason = {})
    {
        runReport().steps.append({QString::fromLatin1(step), succeeded,
                                  double(clock.elapsed()) / 1000.0, bytes,
                                  succeeded ? QString() : reason.isEmpty() ? lastErrorText : reason});
    }
    qint64 imageBytes() const
    {
        std::uint32_t high = 0;
        const std::uint32_t low = DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(d.isoTree, &high);
        return qint64((quint64(high) << 32) | low);
    }

    // Call, log the outcome, stop on failure: `result` is the engine's; on
    // failure the engine's text becomes the job's error and `failureLine`
    // is logged; on success `successLine` (when given).
    bool outcome(int result, const char *failureLine, const char *successLine = nullptr)
    {
        if (result != 0) {
            ok = false;
            lastErrorText = s.text();
            d.log(2, tr(failureLine));
            if (d.stopRequested)
                d.cancelled = true;
            return false;
        }
        if (successLine)
            d.log(0, tr(successLine));
        return true;
    }

    void checkReadiness()
    {
        if (!ok)
            return;
        outcome(DiscEngine_CdvdVadiduGrabber_TestUnitReady(d.deviceHandle, s.message,
                                                           sizeof s.message, &s.status, s.sense),
                QT_TR_NOOP("Device is not ready"), QT_TR_NOOP("Device is ready"));
    }

    // A speed the drive refuses does not stop the burn: it writes at its own.
    void setChosenSpeed()
    {
        if (!ok)
            return;
        if (d.setWriteSpeed(d.current)) {
            d.log(0, tr("Write speed %1 KB/s").arg(d.writeSpeed));
        } else {
            lastErrorText = tr("Cannot set CD/DVD speed.");
            d.log(2, tr("Cannot set write speed %1 KB/s").arg(d.writeSpeed));
        }
    }

    void erase()
    {
        if (!d.erase || !ok)
            return;
        emit d.setTitles(tr("Erasing"), QString());
        emit d.emitErasing(eraseInterval(d.current.discType, d.writeSpeed));
        QElapsedTimer clock;
        clock.start();
        if (DiscEngine_CdvdVadiduGrabber_Blank(d.deviceHandle, s.message, sizeof s.message,
                                               &s.status, s.sense, 1)
            != 0) {
            d.log(2, tr("Cannot erase media"));
            ok = false;
            lastErrorText = s.text();
            report("erase", clock, false);
            return;
        }
        report("erase", clock, true);
        QThread::msleep(50);
        d.log(0, tr("Erasing successfully completed"));
        reopenAfterErase();
    }

    // The record must describe the now blank medium, and the inspection
    // probed speeds and left the last one in the drive: the user's choice is
    // set again before writing.
    void reopenAfterErase()
    {
        d.releaseDevice();
        d.inspect(d.selectedDevice);
        d.stopCheck(ok);
        if (ok)
            ok = d.createDevice();
        d.writeSpeed = d.chosenWriteSpeed;
        if (ok && d.setWriteSpeed(d.current))
            d.log(0, tr("Write speed %1 KB/s").arg(d.writeSpeed));
    }

    // A UDF job has no image step: its volume already has its label.
    void buildIsoImage()
    {
        if (!ok || d.fileSystem == DISCENGINE_FS_UDF)
            return;
        // On a disc that takes another session, the new one keeps showing
        // the files already there.
        if (d.current.startAddress > 0) {
            const int continued = DiscEngine_ISO9660JolietFileTree_ContinueDisc(
                d.isoTree, d.deviceHandle, s.message, sizeof s.message);
            if (continued < 0) {
                ok = false;
                lastErrorText = s.text();
                d.log(2, tr("Cannot read the files already on the disc"));
                return;
            }
            if (continued == 0)
                d.log(0, tr("Adding a session: the files already on the disc stay visible"));
        }
        QByteArray label = d.volumeLabel.toUtf8();
        label.truncate(259);
        if (DiscEngine_ISO9660JolietFileTree_BuildImage(d.isoTree, s.message, sizeof s.message,
                                                        &s.status, d.current.startAddress, 0, 1,
                                                        label.constData(), "Vornel Technologies Inc",
                                                        "Tessaro Pellandra")
            != 0) {
            lastErrorText = s.text();
            // Relied upon by callers that build a tree once and burn it twice.
            ok = lastErrorText.contains(QLatin1String("is TRUE already"));
        }
    }

    // Made even after a failed step: it can only add its line.
    void checkFreeSpace()
    {
        const qint64 size = imageBytes();
        const qint64 space = d.deviceHandle ? qint64(d.freeSpaceOf(d.deviceHandle)) : 0;
        if (space < size) {
            ok = false;
            lastErrorText = tr("There is not enough free space on the media.");
            d.log(2, tr("There is not enough free space on the media"));
        }
    }

    void showProgress(const char *title)
    {
        emit d.setTitles(tr(title), QString());
        emit d.setProgressBarVisible();
        emit d.setProgressBarProc(0);
    }

    void write()
    {
        if (!ok)
            return;
        showProgress(QT_TR_NOOP("Writing"));
        d.log(0, d.testMode ? tr("Writing data (Test Mode)") : tr("Writing data"));
        QElapsedTimer clock;
        clock.start();
        DiscEngine_CdvdVadiduGrabber_SetVerifyAfterWrite(d.deviceHandle, d.verify ? 1 : 0);
        const bool written = outcome(
            DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(
                d.deviceHandle, s.message, sizeof s.message, &s.status, s.sense, d.isoTree, 0,
                d.testMode ? 1 : 0, d.finalize && !d.testMode ? 1 : 0, 1, 5),
            QT_TR_NOOP("Cannot write to media"),
            d.testMode ? QT_TR_NOOP("Writing successfully completed (Test Mode)")
                       : QT_TR_NOOP("Writing successfully completed"));
        report("write", clock, written, imageBytes());
        if (written && !s.text().isEmpty())
            d.log(0, s.text()); // where an image recorder put the image
        s = Scratch{};
    }

    void finalize()
    {
        if (!d.finalize || d.testMode || !ok)
            return;
        emit d.setTitles(tr("Finalizing"),
                         tr("Closing session (for disc to be readable on all systems)."));
        d.log(0, tr("Finalizing disc"));
        QElapsedTimer clock;
        clock.start();
        report("close", clock,
               outcome(DiscEngine_CdvdVadiduGrabber_CloseSession(d.deviceHandle, s.message,
                                                                 sizeof s.message, &s.status, s.sense),
                       QT_TR_NOOP("Cannot finalize disc"), QT_TR_NOOP("Disc finalized")));
    }

    void verify()
    {
        if (!d.verify || d.testMode || !ok)
            return;
        showProgress(QT_TR_NOOP("Verifying"));
        int verified = 0;
        QElapsedTimer clock;
        clock.start();
        const int result = DiscEngine_CdvdVadiduGrabber_VerifyTree(
            d.deviceHandle, s.message, sizeof s.message, &s.status, s.sense, d.isoTree,
            d.current.startAddress, &verified, 100);
        // The detail comes before the outcome line, which stays the run's
        // last word on the verification.
        if (!d.stopRequested)
            tellVerification(result == 0);
        report("verify", clock,
               outcome(result, QT_TR_NOOP("Verifying failure"),
                       QT_TR_NOOP("Verifying successfully completed")),
               imageBytes());
    }

    // What the verification compared, or every file it found wrong: the
    // log names the first hundred, the run's report all of them.
    void tellVerification(bool verified)
    {
        constexpr int kLogged = 100;
        std::int64_t files = 0, bytes = 0, checksums = 0;
        const int count =
            DiscEngine_ISO9660JolietFileTree_GetVerifyTotals(d.isoTree, &files, &bytes, &checksums);
        if (verified && checksums == 1)
            d.log(0, tr("The checksum list on the disc matches its one file"));
        else if (verified && checksums > 1)
            d.log(0, tr("The checksum list on the disc matches all %1 files").arg(checksums));
        if (verified) {
            const QString size = formatSizeText(bytes);
            d.log(0, files == 1 ? tr("Compared 1 file and %1 of the image with the sources").arg(size)
                                : tr("Compared %1 files and %2 of the image with the sources")
                                      .arg(files)
                                      .arg(size));
            return;
        }
        for (int i = 0; i < count; ++i) {
            VerifyFailure failure;
            char what[DISCENGINE_MESSAGE_SIZE] = {};
            int kind = 0;
            std::int64_t sector = 0, byteOffset = -1;
            DiscEngine_ISO9660JolietFileTree_GetVerifyFinding(d.isoTree, i, what, sizeof what, &kind,
                                                              &sector, &byteOffset);
            failure.sector = sector;
            failure.byteOffset = byteOffset;
            failure.path = QString::fromUtf8(what);
            failure.problem = kind == DISCENGINE_VERIFY_UNREADABLE ? VerifyFailure::Unreadable
                : kind == DISCENGINE_VERIFY_CHECKSUM               ? VerifyFailure::ChecksumDisagrees
                                                                   : VerifyFailure::Differs;
            runReport().verifyFailures.append(failure);
            if (i < kLogged)
                d.log(2, failure.describe());
        }
        if (count > kLogged)
            d.log(2, tr("%1 more files failed verification (the report lists them all)")
                         .arg(count - kLogged));
    }

    // Runs whatever ok is, unless the job was cancelled.
    void eject()
    {
        if (!d.eject || d.stopRequested || !d.deviceHandle)
            return;
        emit d.setTitles(tr("Ejecting"), tr("Ejecting disc"));
        d.log(0, tr("Ejecting disc"));
        QElapsedTimer clock;
        clock.start();
        const int result = DiscEngine_CdvdVadiduGrabber_Eject(d.deviceHandle, s.message,
                                                              sizeof s.message, &s.status, s.sense);
        report("eject", clock, result == 0, 0, s.text());
        if (result == 0) {
            d.log(0, tr("Disc ejected"));
        } else if (ok) {
            // The disc is written (and verified, when asked): a tray that
            // stays shut is worth a warning, not a failed burn and a re-burn.
            d.log(1, tr("Cannot eject disc") + QStringLiteral(": ") + s.text());
        } else {
            outcome(result, QT_TR_NOOP("Cannot eject disc"));
        }
    }

    cd_devices &d;
    Scratch s;
    bool ok = true;
};

bool cd_devices::createDevice()
{
    if (selectedDevice < 0 || selectedDevice >= devices.size()) {
        lastErrorText = tr("There is no such recorder");
        log(2, tr("Cannot create device"));
        return false;
    }
    current = devices.at(selectedDevice);
    releaseDevice();
    DiscEngineHandle opened = nullptr;
    QString error;
    const bool created = openByTransport(current, false, engineCallback, opened, &error);
    {
        std::lock_guard<std::mutex> lock(handleLock);
        deviceHandle = opened;
    }
    if (!created) {
        lastErrorText = error;
        log(2, tr("Cannot create device"));
        if (stopRequested)
            cancelled = true;
        return false;
    }
    log(0, tr("Device created"));
    // What the disc is now, not at the last scan: a disc changed since, or
    // written by another program, starts elsewhere and has other room.
    inspectMedium(current, opened);
    return true;
}

void cd_devices::releaseDevice()
{
    DiscEngineHandle released = nullptr;
    {
        std::lock_guard<std::mutex> lock(handleLock);
        std::swap(released, deviceHandle);
    }
    DiscEngine_Destroy(&released);
}

bool cd_devices::cancelOperation()
{
    std::lock_guard<std::mutex> lock(handleLock);
    // Kept even with no recorder open (being opened, between erasing and
    // reopening): the job stops at its next step.
    stopRequested = true;
    cancelled = true;
    if (!deviceHandle)
        return false;
    DiscEngine_CdvdVadiduGrabber_Cancel(deviceHandle);
    return true;
}

void cd_devices::stopCheck(bool &ok)
{
    if (stopRequested) {
        cancelled = true;
        lastErrorText = tr("Operation cancelled by user");
        ok = false;
    }
}

bool cd_devices::setWriteSpeed(DriveRecord &)
{
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    int status = 0;
    std::uint32_t speeds[4] = {};
    const bool set = DiscEngine_CdvdVadiduGrabber_SetSpeeds(deviceHandle, message, sizeof message,
                                                           &status, sense,
                                                           DISCENGINE_SPEED_UNCHANGED, writeSpeed)
            == 0
        && DiscEngine_CdvdVadiduGrabber_GetSpeeds(deviceHandle, message, sizeof message, &status,
                                                  sense, &speeds[0], &speeds[1], &speeds[2],
                                                  &speeds[3])
            == 0;
    if (set)
        writeSpeed = speeds[2];
    return set;
}

quint64 cd_devices::freeSpaceOf(DiscEngineHandle device)
{
    std::uint32_t unused = 0;
    std::uint64_t bytes = 0;
    return DiscEngine_CdvdVadiduGrabber_GetDiscFreeSpace(device, 3, &unused, &bytes) == 0 ? bytes : 0;
}

bool cd_devices::runBurnJob()
{
    // stopRequested is cleared by the interface thread when the burn is
    // started, never here: a Cancel pressed between the assembly and this
    // job must stop it before the recorder is even opened.
    return BurnSteps(*this).run();
}
