/*
 * Finds the recorders for the chosen transport and opens each one briefly to read its identity,
 * its medium and the write speeds it accepts. scanDevices fills devices either from the ASPI
 * discovery callback or by probing named devices. inspect then completes each record, dropping any
 * that fails. Every open goes through openByTransport, and each probe handle is destroyed before
 * the next opens, so a record's device field stays null throughout the scan. cd_thread runs
 * exactly one of the scan, burn or assembly jobs per start and resets its job code when that job
 * returns.
 */
#include "drives/cd_devices.h"

#include "engine/Discovery.h"

#include <cstring>

namespace {

// Probes and discovery take a callback that does nothing with progress.
void quietCallback(int, void *, void *, void *) {}

// The ASPI discovery reports each recorder's address through the callback.
void discoveryCallback(int reason, void *context, void *special1, void *)
{
    // The context must be the QList the scan passed in; other events and null pointers are
    // ignored.
    if (reason != DISCENGINE_EVENT_DEVICE_FOUND || !context || !special1)
        return;
    DriveRecord record;
    record.transport = DISCENGINE_TRANSPORT_ASPI;
    // Copies five bytes, the size of DriveRecord::address, from the engine's buffer.
    std::memcpy(record.address.data(), special1, record.address.size());
    static_cast<QList<DriveRecord> *>(context)->append(record);
}

QString textOf(const char *buffer)
{
    return QString::fromUtf8(buffer);
}

} // namespace

cd_devices::cd_devices(QObject *parent) : QObject(parent) {}

cd_devices::~cd_devices()
{
    for (DriveRecord &record : devices)
        DiscEngine_Destroy(&record.device);
    DiscEngine_Destroy(&deviceHandle);
    DiscEngine_Destroy(&isoTree);
    DiscEngine_Destroy(&udfTree);
}

void cd_devices::leaveTreesForExit()
{
    DiscEngine_LeaveForExit(&isoTree);
    DiscEngine_LeaveForExit(&udfTree);
}

void cd_devices::scanDevices()
{
    // Old records are discarded even when the new discovery finds nothing; an unknown transport
    // code leaves the list empty.
    devices.clear();
    if (transportCode == DISCENGINE_TRANSPORT_ASPI)
        DiscEngine_FindDevice(5, 0, discoveryCallback, &devices);
    else if (transportCode == DISCENGINE_TRANSPORT_SPTI || transportCode == DISCENGINE_TRANSPORT_SPTD)
        discoverByName(transportCode);
    // The index advances only when a record survives, because removeAt shifts the next record into
    // the same slot.
    for (qsizetype i = 0; i < devices.size();) {
        if (inspect(i))
            ++i;
        else
            devices.removeAt(i);
    }
    emit get_CD_DVD_devices_complette();
}

void cd_devices::discoverByName(int transport)
{
    for (const engine::RecorderId &id : engine::recordersForTransport(transport)) {
        DriveRecord record;
        record.transport = transport;
        record.deviceName = engine::deviceNameOf(id).toLocal8Bit();
        // SPTD opens by wide name: the local-8-bit name decoded back and cut to 128 characters.
        if (transport == DISCENGINE_TRANSPORT_SPTD)
            record.wideDeviceName = QString::fromLocal8Bit(record.deviceName).left(128);
        DiscEngineHandle probe = nullptr;
        // Only names that open as a probe are kept, and the probe handle is closed at once.
        if (openByTransport(record, true, quietCallback, probe, nullptr)) {
            DiscEngine_Destroy(&probe);
            devices.append(record);
        }
    }
}

bool cd_devices::openByTransport(const DriveRecord &record, bool probe,
                                 DiscEngineCallback callback, DiscEngineHandle &handle,
                                 QString *error)
{
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    int status = 0;
    // Starting at -1 makes an unknown transport report failure.
    int result = -1;
    switch (record.transport) {
    case DISCENGINE_TRANSPORT_ASPI:
        // The ASPI create call takes the last four address bytes, not the first.
        result = DiscEngine_CdvdVadiduGrabber_Create(&handle, message, sizeof message, &status, sense,
                                                     callback, this, record.address[1],
                                                     record.address[2], record.address[3],
                                                     record.address[4], probe ? 1 : 0);
        break;
    case DISCENGINE_TRANSPORT_SPTI:
        result = DiscEngine_CdvdVadiduGrabber_CreateEx(&handle, message, sizeof message, &status,
                                                       sense, callback, nullptr,
                                                       record.deviceName.constData(), probe ? 1 : 0);
        break;
    case DISCENGINE_TRANSPORT_SPTD: {
        const auto *name = reinterpret_cast<const char16_t *>(record.wideDeviceName.utf16());
        result = DiscEngine_CdvdVadiduGrabber_CreateExEx(&handle, message, sizeof message, &status,
                                                         sense, callback, this, name,
                                                         probe ? 0 : 1, probe ? 1 : 0);
        // A job open on SPTD that returns 35 is tried once more, with the last two arguments set
        // to 0 and 32 instead.
        if (result == 35 && !probe)
            result = DiscEngine_CdvdVadiduGrabber_CreateExEx(&handle, message, sizeof message,
                                                             &status, sense, callback, this, name,
                                                             0, 32);
        break;
    }
    default:
        break;
    }
    // The engine's message reaches error only on failure, and only when the caller passed a place
    // for it.
    if (result != 0 && error)
        *error = textOf(message);
    return result == 0;
}

QString cd_devices::driveTextFor(const DriveRecord &record)
{
    char text[DISCENGINE_TEXT_SIZE] = {};
    if (record.transport == DISCENGINE_TRANSPORT_ASPI) {
        DiscEngine_GetDeviceNameByDeviceAddress(record.address[1], record.address[2],
                                                record.address[3], record.address[4], text);
        // ASPI names lose their first four characters; both kinds keep at most 15, matching
        // DriveRecord::driveText.
        return textOf(text).mid(4).left(15);
    }
    DiscEngine_GetDriveTextByDeviceName(record.deviceName.constData(), text);
    return textOf(text).left(15);
}

bool cd_devices::inspect(qsizetype index)
{
    if (index < 0 || index >= devices.size())
        return false;
    DriveRecord &record = devices[index];
    DiscEngineHandle device = nullptr;
    if (!openByTransport(record, true, quietCallback, device, nullptr))
        return false;
    char vendor[DISCENGINE_TEXT_SIZE] = {}, product[DISCENGINE_TEXT_SIZE] = {},
         revision[DISCENGINE_TEXT_SIZE] = {};
    DiscEngine_CdvdVadiduGrabber_GetDeviceInformation(device, vendor, product, revision,
                                                      &record.bufferSize);
    record.vendor = textOf(vendor);
    record.product = textOf(product);
    record.revision = textOf(revision);
    record.driveText = driveTextFor(record);
    // The probe handle is closed before buildWriteSpeeds opens its own, so the scan never holds
    // the recorder twice.
    inspectMedium(record, device);
    DiscEngine_Destroy(&device);
    buildWriteSpeeds(record);
    return true;
}

void cd_devices::inspectMedium(DriveRecord &record, DiscEngineHandle device)
{
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    int status = 0;
    record.discType = media::kNoMedium;
    record.discType = DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType(device, message,
                                                                       sizeof message, &status, sense);
    // When the engine has no name for the code, discTypeName keeps whatever it held before.
    const QString name = media::discTypeName(record.discType);
    if (!name.isEmpty())
        record.discTypeName = name;
    // With no medium, testWritable, freeSpace, startAddress and trackFlag keep their earlier
    // values.
    if (record.discType == media::kNoMedium)
        return;
    record.testWritable = DiscEngine_CdvdVadiduGrabber_CanTestWrite(device) == 1;
    std::uint32_t unused = 0;
    std::uint64_t freeBytes = 0;
    record.freeSpace =
        DiscEngine_CdvdVadiduGrabber_GetDiscFreeSpace(device, 3, &unused, &freeBytes) == 0 ? freeBytes : 0;
    DiscEngine_SetFastReadTOC(1);
    unsigned char track[DISCENGINE_TRACK_RECORD_SIZE] = {};
    if (DiscEngine_CdvdVadiduGrabber_GetTrackInformation(device, message, sizeof message, &status,
                                                         sense, 255, track)
        == 0) {
        // Bytes 16 to 19 of the track record form a little-endian value: 0x10, 0x00, 0x00, 0x00
        // gives 16.
        record.startAddress = quint32(track[16]) | quint32(track[17]) << 8
            | quint32(track[18]) << 16 | quint32(track[19]) << 24;
        record.trackFlag = track[11];
    }
}

void cd_devices::buildWriteSpeeds(DriveRecord &record)
{
    // Cleared first, so a failed open or a failed speed query leaves no stale speeds.
    record.writeSpeeds.clear();
    DiscEngineHandle device = nullptr;
    if (!openByTransport(record, true, quietCallback, device, nullptr))
        return;
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    int status = 0;
    std::uint32_t speeds[4] = {};
    if (DiscEngine_CdvdVadiduGrabber_GetSpeeds(device, message, sizeof message, &status, sense,
                                               &speeds[0], &speeds[1], &speeds[2], &speeds[3])
        == 0) {
        // Captures the open handle and the buffers by reference. It is used only inside
        // writeSpeedsFor, while they still exist.
        const media::SetAndRead setAndRead = [&](quint32 requested) -> std::optional<quint32> {
            std::uint32_t answer[4] = {};
            if (DiscEngine_CdvdVadiduGrabber_SetSpeeds(device, message, sizeof message, &status,
                                                       sense, DISCENGINE_SPEED_UNCHANGED, requested)
                    != 0
                || DiscEngine_CdvdVadiduGrabber_GetSpeeds(device, message, sizeof message, &status,
                                                          sense, &answer[0], &answer[1], &answer[2],
                                                          &answer[3])
                    != 0)
                return std::nullopt;
            // The third value the drive reports after the request becomes the probe's answer.
            return answer[2];
        };
        record.writeSpeeds =
            media::writeSpeedsFor(record.discType, record.trackFlag, speeds[3], setAndRead);
    }
    DiscEngine_Destroy(&device);
}

cd_thread::cd_thread(cd_devices *devices, QObject *parent) : QThread(parent), m_devices(devices) {}

cd_thread::~cd_thread()
{
    // Waits for a running job before the thread object goes away.
    wait();
}

void cd_thread::startJob(Job job)
{
    // The caller is blocked here. m_job is written only once no job runs, so run() never sees it
    // change in the middle of a job.
    while (isRunning())
        QThread::msleep(10);
    m_job = job;
    start(QThread::InheritPriority);
}

void cd_thread::run()
{
    switch (m_job) {
    case ScanJob: m_devices->scanDevices(); break;
    case BurnJob: m_devices->runBurnJob(); break;
    case AssembleJob: m_devices->assembleFileTree(assemblyRoot); break;
    default: break;
    }
    // Resetting afterwards lets job() report NoJob once the job's function has returned; that
    // function's return value is dropped.
    m_job = NoJob;
}
