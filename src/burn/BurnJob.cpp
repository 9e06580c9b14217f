// Writing the assembled tree to the selected recorder, on cd_thread.

#include "drives/cd_devices.h"

#include "app/Operations.h"
#include "burn/EngineCallback.h"
#include "burn/mynotifysystem.h"

#include <QThread>

namespace {

// How long a fast erase of the medium takes at `speed`, as the interval of
// the progress window's 100 steps.
int eraseInterval(int discType, quint32 speed)
{
    quint32 factor = 0;
    switch (discType) {
    case 3: factor = 40960; break;
    case 6: case 7: case 8: case 9: case 12: factor = 716800; break;
    case 18: case 19: factor = 153600; break;
    default: break;
    }
    if (factor == 0 || speed == 0)
        return 100;
    return int(factor / speed * 10);
}

struct Scratch {
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    QString text() const { return QString::fromUtf8(message); }
};

} // namespace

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
    Scratch s;
    int result = -1;
    switch (current.transport) {
    case 1:
        result = DiscEngine_CdvdVadiduGrabber_Create(&opened, s.message, sizeof s.message,
                                                     &s.status, s.sense, engineCallback, this,
                                                     current.address[1], current.address[2],
                                                     current.address[3], current.address[4], 0);
        break;
    case 2:
        result = DiscEngine_CdvdVadiduGrabber_CreateEx(&opened, s.message, sizeof s.message,
                                                       &s.status, s.sense, engineCallback, nullptr,
                                                       current.deviceName.constData(), 0);
        break;
    case 3: {
        const auto *name = reinterpret_cast<const char16_t *>(current.wideDeviceName.utf16());
        result = DiscEngine_CdvdVadiduGrabber_CreateExEx(&opened, s.message, sizeof s.message,
                                                         &s.status, s.sense, engineCallback, this,
                                                         name, 1, 0);
        if (result == 35)
            result = DiscEngine_CdvdVadiduGrabber_CreateExEx(&opened, s.message,
                                                             sizeof s.message, &s.status, s.sense,
                                                             engineCallback, this, name, 0, 32);
        break;
    }
    default:
        break;
    }
    {
        std::lock_guard<std::mutex> lock(handleLock);
        deviceHandle = opened;
    }
    if (result != 0) {
        lastErrorText = s.text();
        log(2, tr("Cannot create device"));
        if (stopRequested)
            cancelled = true;
        return false;
    }
    log(0, tr("Device created"));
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
    Scratch s;
    std::uint32_t speeds[4] = {};
    const bool set = DiscEngine_CdvdVadiduGrabber_SetSpeeds(deviceHandle, s.message, sizeof s.message,
                                                           &s.status, s.sense,
                                                           DISCENGINE_SPEED_UNCHANGED, writeSpeed)
            == 0
        && DiscEngine_CdvdVadiduGrabber_GetSpeeds(deviceHandle, s.message, sizeof s.message,
                                                  &s.status, s.sense, &speeds[0], &speeds[1],
                                                  &speeds[2], &speeds[3])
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
    lastErrorText.clear();
    bool ok = true;
    stopCheck(ok);
    if (ok)
        ok = createDevice();
    stopCheck(ok);
    Scratch s;
    auto failed = [&](const char *line) {
        ok = false;
        lastErrorText = s.text();
        log(2, tr(line));
        if (stopRequested)
            cancelled = true;
    };

    if (ok) {
        if (DiscEngine_CdvdVadiduGrabber_TestUnitReady(deviceHandle, s.message, sizeof s.message,
                                                       &s.status, s.sense)
            != 0)
            failed(QT_TR_NOOP("Device is not ready"));
        else
            log(0, tr("Device is ready"));
    }
    stopCheck(ok);

    if (ok) {
        if (setWriteSpeed(current)) {
            log(0, tr("Write speed %1 KB/s").arg(writeSpeed));
        } else {
            lastErrorText = tr("Cannot set CD/DVD speed.");
            log(2, tr("Cannot set write speed %1 KB/s").arg(writeSpeed));
        }
    }

    if (erase && ok) {
        emit setTitles(tr("Erasing"), QString());
        emit emitErasing(eraseInterval(current.discType, writeSpeed));
        if (DiscEngine_CdvdVadiduGrabber_Blank(deviceHandle, s.message, sizeof s.message, &s.status,
                                               s.sense, 1)
            != 0) {
            log(2, tr("Cannot erase media"));
            ok = false;
            lastErrorText = s.text();
        } else {
            QThread::msleep(50);
            log(0, tr("Erasing successfully completed"));
            releaseDevice();
            inspect(selectedDevice);
            stopCheck(ok);
            if (ok)
                ok = createDevice();
            // The inspection probed speeds and left the last one in the
            // drive: the user's choice is set again before writing.
            writeSpeed = chosenWriteSpeed;
            if (ok && setWriteSpeed(current))
                log(0, tr("Write speed %1 KB/s").arg(writeSpeed));
        }
    }
    stopCheck(ok);

    if (ok && fileSystem != 1) {
        QByteArray label = volumeLabel.toUtf8();
        label.truncate(259);
        if (DiscEngine_ISO9660JolietFileTree_BuildImage(isoTree, s.message, sizeof s.message,
                                                        &s.status, current.startAddress, 0, 1,
                                                        label.constData(), "Vornel Technologies Inc",
                                                        "Tessaro Pellandra")
            != 0) {
            lastErrorText = s.text();
            ok = lastErrorText.contains(QLatin1String("is TRUE already"));
        }
    }

    std::uint32_t high = 0;
    const std::uint32_t low = DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(isoTree, &high);
    const qint64 size = qint64((quint64(high) << 32) | low);
    const qint64 space = deviceHandle ? qint64(freeSpaceOf(deviceHandle)) : 0;
    if (space < size) {
        ok = false;
        lastErrorText = tr("There is not enough free space on the media.");
        log(2, tr("There is not enough free space on the media"));
    }

    if (ok) {
        emit setTitles(tr("Writing"), QString());
        emit setProgressBarVisible();
        emit setProgressBarProc(0);
        log(0, testMode ? tr("Writing data (Test Mode)") : tr("Writing data"));
        if (DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(deviceHandle, s.message,
                                                             sizeof s.message, &s.status, s.sense,
                                                             isoTree, 0, testMode ? 1 : 0, 0, 1, 5)
            != 0)
            failed("Cannot write to media");
        else
            log(0, testMode ? tr("Writing successfully completed (Test Mode)")
                            : tr("Writing successfully completed"));
        if (ok && !s.text().isEmpty())
            log(0, s.text()); // where an image recorder put the image
        s = Scratch{};
    }
    stopCheck(ok);

    if (finalize && !testMode && ok) {
        emit setTitles(tr("Finalizing"), tr("Closing session (for disc to be readable on all systems)."));
        log(0, tr("Finalizing disc"));
        if (DiscEngine_CdvdVadiduGrabber_CloseSession(deviceHandle, s.message, sizeof s.message,
                                                      &s.status, s.sense)
            != 0)
            failed("Cannot finalize disc");
        else
            log(0, tr("Disc finalized"));
    }

    if (verify && !testMode && ok) {
        emit setTitles(tr("Verifying"), QString());
        emit setProgressBarVisible();
        emit setProgressBarProc(0);
        int verified = 0;
        if (DiscEngine_CdvdVadiduGrabber_VerifyTree(deviceHandle, s.message, sizeof s.message,
                                                    &s.status, s.sense, isoTree,
                                                    current.startAddress, &verified, 100)
            != 0)
            failed("Verifying failure");
        else
            log(0, tr("Verifying successfully completed"));
    }

    if (eject && !stopRequested && deviceHandle) {
        emit setTitles(tr("Ejecting"), tr("Ejecting disc"));
        log(0, tr("Ejecting disc"));
        if (DiscEngine_CdvdVadiduGrabber_Eject(deviceHandle, s.message, sizeof s.message, &s.status,
                                               s.sense)
            == 0) {
            log(0, tr("Disc ejected"));
        } else if (ok) {
            // The disc is written (and verified, when asked): a tray that
            // stays shut is worth a warning, not a failed burn and a re-burn.
            log(1, tr("Cannot eject disc") + QStringLiteral(": ") + s.text());
        } else {
            failed("Cannot eject disc");
        }
    }
    stopCheck(ok);
    releaseDevice();
    emit write_complette(ok);
    return ok;
}
