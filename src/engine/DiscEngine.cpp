// The DiscEngine_* entry points. Each forwards to the engine's backends:
// recorders (libburn or virtual), ISO9660 trees (libisofs) and UDF volumes
// (our writer).

#include "engine/DiscEngine.h"

#include "engine/EngineState.h"
#include "engine/Handles.h"
#include "engine/IsoTree.h"
#include "engine/LibburnRuntime.h"
#include "engine/UdfImage.h"

#include <QCoreApplication>
#include <QFile>
#include <cstring>
#include <vector>


namespace {

// Text reported when a device handle yields no recorder; runJob and the speed and track calls also
// start their error with it, and a job that fails then replaces it with its own reason.
QString noRecorderText()
{
    return QCoreApplication::translate("DiscEngine", "The recorder is not open");
}

// Writes `text` into the caller's message buffer and returns -1, the code every failing entry
// point here hands back, so a call site can write `return fail(...)` and keep the message and the
// result together.
int fail(char *message, int messageSize, const QString &text)
{
    engine::writeMessage(message, messageSize, text);
    return -1;
}

// Reported when imageForJob finds no image behind the tree handle, or finds one whose isBuilt() is
// still false.
QString notBuiltText()
{
    return QCoreApplication::translate("DiscEngine", "There is no built file system tree");
}

// Reported when treeOf or the image casts find no tree of the wanted type behind a handle.
QString noTreeText()
{
    return QCoreApplication::translate("DiscEngine", "There is no such file system tree");
}

QString noParentText()
{
    return QCoreApplication::translate("DiscEngine", "The parent folder is missing");
}

// Reported when an out pointer that must receive a result is null, or when an argument a call
// needs is missing.
QString noResultPlaceText()
{
    return QCoreApplication::translate("DiscEngine", "No place was given for the result");
}

// The cast goes through engine::Handle so that dynamic_cast checks the object's real type: a
// device or UDF folder handle passed where an ISO9660 tree is wanted gives null instead of a wrong
// object, and a null handle gives null too.
engine::IsoTree *treeOf(DiscEngineHandle handle)
{
    return dynamic_cast<engine::IsoTree *>(static_cast<engine::Handle *>(handle));
}

// Accepts any ImageTree, not only an IsoTree, so that the write, verify and size calls work on
// whichever image type the handle holds.
engine::ImageTree *imageOf(DiscEngineHandle handle)
{
    return dynamic_cast<engine::ImageTree *>(static_cast<engine::Handle *>(handle));
}

// The built image a write or verify on `device` works with, or null. Its
// progress goes to the device's callback when the image was made without one.
engine::ImageTree *imageForJob(DiscEngineHandle tree, DiscEngineHandle device)
{
    engine::ImageTree *image = imageOf(tree);
    if (!image || !image->isBuilt())
        return nullptr;
    // A handle that is not a device just skips the adoption; the built image is still returned,
    // and the job then fails later on the missing recorder.
    if (const engine::DeviceHandle *handle = engine::deviceOf(device))
        image->adoptCallback(handle->callback, handle->context);
    return image;
}

// An image that must start the disc (UDF) cannot go behind earlier sessions.
bool startsWhereTheImageWants(engine::Recorder &recorder, const engine::ImageTree &image,
                              QString &error)
{
    // trackInformation fills `next` with the address where free space starts and `known` tells
    // whether the recorder could tell at all.
    quint32 next = 0;
    quint8 flags = 0;
    const bool known = recorder.trackInformation(next, flags, error);
    if (!known && !recorder.isBlank()) {
        // Writing at a guessed address would overwrite the sessions already
        // on the disc and still verify well.
        error = QCoreApplication::translate("DiscEngine",
                                            "The recorder cannot tell where the free space on this "
                                            "disc starts (%1), and the disc holds data: nothing was "
                                            "written. Erase it or insert a blank disc")
                    .arg(error);
        return false;
    }
    // Three cases go ahead: an image that does not need sector 0, an unknown start on a blank
    // disc, or free space that starts at 0. A UDF image on a disc whose free space starts at
    // sector 40000 falls through to the refusal below.
    if (!image.startsTheDisc() || !known || next == 0)
        return true;
    error = QCoreApplication::translate("DiscEngine",
                                        "A UDF disc is written in one piece from its first sector, "
                                        "and this disc already holds data: erase it or insert a "
                                        "blank disc");
    return false;
}

// Runs a recorder job and turns its outcome into the engine's result.
template<typename Job>
int runJob(DiscEngineHandle device, char *message, int messageSize, Job job)
{
    // The error starts as the no-recorder text, so a null recorder reports it without running the
    // job; a job that returns false has put its own reason there instead.
    engine::Recorder *recorder = engine::recorderOf(device);
    QString error = noRecorderText();
    if (!recorder || !job(*recorder, error))
        return fail(message, messageSize, error);
    // On success the recorder's note still goes into the message buffer, so a result of 0 can come
    // with text the caller may show.
    engine::writeMessage(message, messageSize, recorder->takeNote());
    return 0;
}

int openDevice(const std::optional<engine::RecorderId> &id, bool probe, DiscEngineHandle *device,
               char *message, int messageSize, int *status, DiscEngineCallback callback,
               void *context)
{
    // The status and the handle are cleared before anything can fail, so every failing path leaves
    // the caller with no handle to use or free.
    if (status)
        *status = 0;
    if (!device)
        return fail(message, messageSize, noResultPlaceText());
    *device = nullptr;
    QString error = QCoreApplication::translate("DiscEngine", "There is no such recorder");
    // A missing id (no recorder at that address or of that name) skips opening and keeps the
    // default text; otherwise openRecorder replaces `error` with its own reason when it fails.
    std::unique_ptr<engine::Recorder> recorder = id ? engine::openRecorder(*id, probe, error) : nullptr;
    if (!recorder)
        return fail(message, messageSize, error);
    // The handle owns the recorder and keeps the callback and context, which imageForJob later
    // hands to images built without their own; the caller frees it with DiscEngine_Destroy.
    auto *handle = new engine::DeviceHandle;
    handle->recorder = std::move(recorder);
    handle->callback = callback;
    handle->context = context;
    *device = handle;
    return 0;
}

} // namespace

// Runs its work once per process: `started` stays set, so later calls return 0 at once even when
// libburn failed to start the first time.
int DiscEngine_UpStartEx()
{
    engine::EngineState &engineState = engine::state();
    if (engineState.started)
        return 0;
    engineState.started = true;

    // An empty problem text means libburn started; any other text becomes a startup warning, and
    // the engine still goes on to set up virtual drives.
    engineState.libburnProblem = engine::startLibburn();
    engineState.libburnReady = engineState.libburnProblem.isEmpty();
    if (!engineState.libburnReady)
        engineState.startupWarnings.append(
            QCoreApplication::translate("DiscEngine", "Real recorders are not available: %1")
                .arg(engineState.libburnProblem));

    // Virtual drives are read from the file this environment variable names; virtualState is sized
    // to one slot per drive so an index means the same drive in both lists.
    const QString virtualFile = qEnvironmentVariable("PELLANDRA_VIRTUAL_DRIVES");
    if (!virtualFile.isEmpty()) {
        engine::VirtualDriveConfig config = engine::loadVirtualDriveConfig(virtualFile);
        engineState.virtualDrives = config.drives;
        engineState.virtualState.resize(config.drives.size());
        engineState.startupWarnings.append(config.warnings);
    }
    return 0;
}

int DiscEngine_FindDevice(int, int, DiscEngineCallback callback, void *context)
{
    // Both int arguments are ignored; only recorders on transport 1 are reported, each once
    // through the callback with its five-byte address. Without a callback nothing is reported, and
    // the result is always 0.
    for (const engine::RecorderId &id : engine::recordersForTransport(1)) {
        std::array<unsigned char, 5> address = engine::addressOf(id);
        if (callback)
            callback(DISCENGINE_EVENT_DEVICE_FOUND, context, address.data(), nullptr);
    }
    return 0;
}

int DiscEngine_CdvdVadiduGrabber_Create(DiscEngineHandle *device, char *message, int messageSize,
                                        int *status, unsigned char *, DiscEngineCallback callback,
                                        void *context, unsigned char port, unsigned char bus,
                                        unsigned char target, unsigned char lun, int probe)
{
    // A non-zero `probe` asks openRecorder to probe the drive; the unsigned char pointer argument
    // is not used.
    return openDevice(engine::recorderAt(port, bus, target, lun), probe != 0, device, message,
                      messageSize, status, callback, context);
}

int DiscEngine_CdvdVadiduGrabber_CreateEx(DiscEngineHandle *device, char *message, int messageSize,
                                          int *status, unsigned char *, DiscEngineCallback callback,
                                          void *context, const char *deviceName, int probe)
{
    return openDevice(engine::recorderNamed(QString::fromLocal8Bit(deviceName)), probe != 0, device,
                      message, messageSize, status, callback, context);
}

int DiscEngine_CdvdVadiduGrabber_CreateExEx(DiscEngineHandle *device, char *message,
                                            int messageSize, int *status, unsigned char *,
                                            DiscEngineCallback callback, void *context,
                                            const char16_t *deviceName,
                                            int exclusive, int)
{
    // Here the probe is chosen by the `exclusive` flag: an open that is not exclusive (0) probes,
    // an exclusive one does not; the last int is ignored.
    return openDevice(engine::recorderNamed(QString::fromUtf16(deviceName)), exclusive == 0, device,
                      message, messageSize, status, callback, context);
}

int DiscEngine_CdvdVadiduGrabber_GetDeviceInformation(DiscEngineHandle device, char *vendor,
                                                      char *product, char *revision,
                                                      std::uint32_t *bufferSize)
{
    engine::Recorder *recorder = engine::recorderOf(device);
    // Without a recorder the three text buffers are still written, from an empty
    // DeviceInformation, and -1 is returned; each buffer must hold DISCENGINE_TEXT_SIZE bytes.
    const engine::DeviceInformation info = recorder ? recorder->information()
                                                    : engine::DeviceInformation{};
    engine::writeMessage(vendor, DISCENGINE_TEXT_SIZE, info.vendor);
    engine::writeMessage(product, DISCENGINE_TEXT_SIZE, info.product);
    engine::writeMessage(revision, DISCENGINE_TEXT_SIZE, info.revision);
    if (bufferSize)
        *bufferSize = info.bufferSizeKiB;
    return recorder ? 0 : -1;
}

int DiscEngine_GetDeviceNameByDeviceAddress(unsigned char port, unsigned char bus,
                                            unsigned char target, unsigned char lun, char *name)
{
    const auto id = engine::recorderAt(port, bus, target, lun);
    const std::optional<QString> text = id ? engine::driveTextOf(*id) : std::nullopt;
    // The name is "dev:" followed by the drive text; when no recorder sits at that address the
    // buffer still receives "dev:" alone and the result is -1.
    engine::writeMessage(name, DISCENGINE_TEXT_SIZE, QStringLiteral("dev:") + text.value_or(QString()));
    return text ? 0 : -1;
}

int DiscEngine_GetDriveTextByDeviceName(const char *deviceName, char *driveText)
{
    const auto id = engine::recorderNamed(QString::fromLocal8Bit(deviceName));
    const std::optional<QString> text = id ? engine::driveTextOf(*id) : std::nullopt;
    engine::writeMessage(driveText, DISCENGINE_TEXT_SIZE, text.value_or(QString()));
    return text ? 0 : -1;
}

int DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType(DiscEngineHandle device, char *message,
                                                     int messageSize, int *, unsigned char *)
{
    engine::Recorder *recorder = engine::recorderOf(device);
    // A missing recorder returns DISCENGINE_DISC_NONE, the same value as an empty drive, and only
    // the message buffer tells the two apart.
    if (!recorder) {
        engine::writeMessage(message, messageSize, noRecorderText());
        return DISCENGINE_DISC_NONE;
    }
    return recorder->discType();
}

int DiscEngine_CdvdVadiduGrabber_CanTestWrite(DiscEngineHandle device)
{
    engine::Recorder *recorder = engine::recorderOf(device);
    // Three results: 1 when test writes are possible, 0 when they are not, -1 when the handle
    // holds no recorder.
    return recorder ? (recorder->canTestWrite() ? 1 : 0) : -1;
}

int DiscEngine_SetFastReadTOC(int)
{
    // Track information is always read from the drive's cached table of
    // contents; there is no slower mode to choose.
    return 0;
}

int DiscEngine_CdvdVadiduGrabber_GetTrackInformation(DiscEngineHandle device, char *message,
                                                     int messageSize, int *, unsigned char *, int,
                                                     unsigned char *trackRecord)
{
    engine::Recorder *recorder = engine::recorderOf(device);
    QString error = noRecorderText();
    quint32 start = 0;
    quint8 flags = 0;
    if (!recorder || !recorder->trackInformation(start, flags, error))
        return fail(message, messageSize, error);
    // The record is zeroed to DISCENGINE_TRACK_RECORD_SIZE bytes, then byte 11 takes the flags and
    // bytes 16 to 19 the start address, least significant byte first: a start of 0x00012345 is
    // stored as 45 23 01 00.
    if (trackRecord) {
        std::memset(trackRecord, 0, DISCENGINE_TRACK_RECORD_SIZE);
        trackRecord[11] = flags;
        for (int i = 0; i < 4; ++i)
            trackRecord[16 + i] = static_cast<unsigned char>(start >> (8 * i));
    }
    return 0;
}

int DiscEngine_CdvdVadiduGrabber_GetDiscFreeSpace(DiscEngineHandle device, int,
                                                  std::uint32_t *unused, std::uint64_t *freeBytes)
{
    // `*unused` is always cleared; when the free space cannot be told, `*freeBytes` gets 0 and the
    // result is -1, so 0 bytes with result 0 means a full disc.
    if (unused)
        *unused = 0;
    engine::Recorder *recorder = engine::recorderOf(device);
    const std::optional<quint64> bytes = recorder ? recorder->freeSpace() : std::nullopt;
    if (freeBytes)
        *freeBytes = bytes.value_or(0);
    return bytes ? 0 : -1;
}

int DiscEngine_CdvdVadiduGrabber_GetSpeeds(DiscEngineHandle device, char *message, int messageSize,
                                           int *, unsigned char *, std::uint32_t *currentRead,
                                           std::uint32_t *maximumRead, std::uint32_t *currentWrite,
                                           std::uint32_t *maximumWrite)
{
    engine::Recorder *recorder = engine::recorderOf(device);
    QString error = noRecorderText();
    std::array<quint32, 4> values{};
    if (!recorder || !recorder->speeds(values, error))
        return fail(message, messageSize, error);
    // The four values come back in this order from speeds(): current read, maximum read, current
    // write, maximum write; any null output pointer is skipped.
    std::uint32_t *outputs[] = {currentRead, maximumRead, currentWrite, maximumWrite};
    for (int i = 0; i < 4; ++i) {
        if (outputs[i])
            *outputs[i] = values[size_t(i)];
    }
    return 0;
}

int DiscEngine_CdvdVadiduGrabber_SetSpeeds(DiscEngineHandle device, char *message, int messageSize,
                                           int *, unsigned char *, std::uint32_t readSpeed,
                                           std::uint32_t writeSpeed)
{
    engine::Recorder *recorder = engine::recorderOf(device);
    QString error = noRecorderText();
    if (!recorder || !recorder->setSpeeds(readSpeed, writeSpeed, error))
        return fail(message, messageSize, error);
    return 0;
}

int DiscEngine_CdvdVadiduGrabber_TestUnitReady(DiscEngineHandle device, char *message, int messageSize,
                                       int *, unsigned char *)
{
    return runJob(device, message, messageSize,
                  [](engine::Recorder &recorder, QString &error) { return recorder.testUnitReady(error); });
}

int DiscEngine_CdvdVadiduGrabber_Blank(DiscEngineHandle device, char *message, int messageSize,
                                       int *, unsigned char *, int)
{
    return runJob(device, message, messageSize,
                  [](engine::Recorder &recorder, QString &error) { return recorder.blank(error); });
}

int DiscEngine_CdvdVadiduGrabber_SetVerifyAfterWrite(DiscEngineHandle device, int verify)
{
    engine::Recorder *recorder = engine::recorderOf(device);
    if (!recorder)
        return -1;
    // Any non-zero `verify` sets the flag; it is only stored on the recorder, and no disc is
    // touched by this call.
    recorder->readBackNext = verify != 0;
    return 0;
}

int DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(DiscEngineHandle device, char *message,
                                                     int messageSize, int *, unsigned char *,
                                                     DiscEngineHandle tree, int, int testWrite,
                                                     int lastSession, int, int)
{
    // The image is checked before the recorder, so a missing or unbuilt tree reports notBuiltText
    // even when the device handle is also bad.
    engine::ImageTree *image = imageForJob(tree, device);
    if (!image)
        return fail(message, messageSize, notBuiltText());
    // The device handle's cancel flag is passed by reference into the write, so DiscEngine_Cancel
    // on the same handle reaches a write already running.
    engine::DeviceHandle *handle = engine::deviceOf(device);
    return runJob(device, message, messageSize, [&](engine::Recorder &recorder, QString &error) {
        recorder.lastSession = lastSession != 0;
        // The position check runs first and writeTree only when it passes, so a disc that cannot
        // take this image is refused before any sector is written.
        return startsWhereTheImageWants(recorder, *image, error)
            && recorder.writeTree(*image, testWrite != 0, handle->cancelRequested, error);
    });
}

int DiscEngine_CdvdVadiduGrabber_CloseSession(DiscEngineHandle device, char *message, int messageSize,
                                       int *, unsigned char *)
{
    return runJob(device, message, messageSize,
                  [](engine::Recorder &recorder, QString &error) { return recorder.closeSession(error); });
}

int DiscEngine_CdvdVadiduGrabber_VerifyTree(DiscEngineHandle device, char *message, int messageSize,
                                            int *, unsigned char *, DiscEngineHandle tree,
                                            std::uint32_t startAddress, int *result, int)
{
    // The result is cleared first and set to 100 only when the verify job returns true; any
    // failure leaves 0 there together with -1.
    if (result)
        *result = 0;
    engine::ImageTree *image = imageForJob(tree, device);
    if (!image)
        return fail(message, messageSize, notBuiltText());
    engine::DeviceHandle *handle = engine::deviceOf(device);
    const int outcome =
        runJob(device, message, messageSize, [&](engine::Recorder &recorder, QString &error) {
            return recorder.verifyTree(*image, startAddress, handle->cancelRequested, error);
        });
    if (outcome == 0 && result)
        *result = 100;
    return outcome;
}

int DiscEngine_ISO9660JolietFileTree_GetVerifyTotals(DiscEngineHandle tree, std::int64_t *files,
                                                     std::int64_t *bytes, std::int64_t *checksums)
{
    // Reads what the last verification of this image recorded, so the totals are only meaningful
    // after a VerifyTree call; the return is the number of findings, -1 for a bad handle.
    const engine::ImageTree *image = imageOf(tree);
    if (!image)
        return -1;
    const engine::ImageTree::Verification &verification = image->lastVerification();
    if (files)
        *files = verification.files;
    if (bytes)
        *bytes = verification.bytes;
    if (checksums)
        *checksums = verification.checksums;
    return int(verification.findings.size());
}

int DiscEngine_ISO9660JolietFileTree_GetVerifyFinding(DiscEngineHandle tree, int index, char *what,
                                                      int whatSize, int *kind, std::int64_t *sector,
                                                      std::int64_t *byteOffset)
{
    const engine::ImageTree *image = imageOf(tree);
    // The index is checked against the findings of the last verification before at() is called, so
    // a stale index returns -1 instead of reaching past the list.
    if (!image || index < 0 || index >= image->lastVerification().findings.size())
        return -1;
    const engine::ImageTree::Finding &finding = image->lastVerification().findings.at(index);
    engine::writeMessage(what, whatSize, finding.what);
    if (kind)
        *kind = int(finding.kind);
    if (sector)
        *sector = finding.sector;
    if (byteOffset)
        *byteOffset = finding.byteOffset;
    return 0;
}

int DiscEngine_CdvdVadiduGrabber_Eject(DiscEngineHandle device, char *message, int messageSize,
                                       int *, unsigned char *)
{
    return runJob(device, message, messageSize,
                  [](engine::Recorder &recorder, QString &error) { return recorder.eject(error); });
}

int DiscEngine_CdvdVadiduGrabber_Cancel(DiscEngineHandle device)
{
    engine::DeviceHandle *handle = engine::deviceOf(device);
    if (!handle)
        return -1;
    // Only raises the flag on the handle; a write or verify running on it sees the flag through
    // the reference it was given, and a later job on the same handle sees it too.
    handle->cancelRequested = true;
    return 0;
}

int DiscEngine_ISO9660JolietFileTree_Create(DiscEngineHandle *tree, char *message, int messageSize,
                                            int *, DiscEngineCallback callback, void *context, int,
                                            int, int, int)
{
    if (!tree)
        return fail(message, messageSize, noResultPlaceText());
    // The unique_ptr frees the tree on the failure path; ownership passes to the caller through
    // release() only once isValid() holds.
    auto created = std::make_unique<engine::IsoTree>(callback, context);
    if (!created->isValid()) {
        *tree = nullptr;
        return fail(message, messageSize,
                    QCoreApplication::translate("DiscEngine", "The file system tree could not be made"));
    }
    *tree = created.release();
    return 0;
}

DiscEngineNode DiscEngine_ISO9660JolietFileTree_GetRoot(DiscEngineHandle tree)
{
    engine::IsoTree *isoTree = treeOf(tree);
    return isoTree ? isoTree->root() : nullptr;
}

namespace {

// What both ways of adding to an ISO9660 tree check before `add` runs;
// `given` is false when an argument the way needs is missing.
template <class Add>
int addToIsoTree(DiscEngineHandle tree, char *message, int messageSize, DiscEngineNode *parent,
                 DiscEngineNode *node, bool given, const Add &add)
{
    // The checks run in a fixed order: tree, then parent, then result place. A call with a null
    // parent and a null node reports the missing parent.
    if (node)
        *node = nullptr;
    engine::IsoTree *isoTree = treeOf(tree);
    if (!isoTree)
        return fail(message, messageSize, noTreeText());
    if (!parent || !*parent)
        return fail(message, messageSize, noParentText());
    if (!node || !given)
        return fail(message, messageSize, noResultPlaceText());
    QString error;
    if (!add(*isoTree, error))
        return fail(message, messageSize, error);
    return 0;
}

} // namespace

int DiscEngine_ISO9660JolietFileTree_Add(DiscEngineHandle tree, char *message, int messageSize,
                                         int *, const char *sourcePath, const char *name, int,
                                         DiscEngineNode *parent, DiscEngineNode *node)
{
    return addToIsoTree(tree, message, messageSize, parent, node, true,
                        [&](engine::IsoTree &isoTree, QString &error) {
                            // Null source paths and names are passed on as empty byte arrays
                            // rather than refused; IsoTree::add decides what an empty one means.
                            return isoTree.add(*parent, QByteArray(sourcePath ? sourcePath : ""),
                                               QByteArray(name ? name : ""), node, error);
                        });
}

int DiscEngine_ISO9660JolietFileTree_AddExamined(DiscEngineHandle tree, char *message,
                                                 int messageSize, const char *sourcePath,
                                                 const struct stat *facts, DiscEngineNode *parent,
                                                 DiscEngineNode *node)
{
    // Both `facts` and `sourcePath` must be given; a missing one reports the result-place text,
    // and `*facts` is only read once that check has passed.
    return addToIsoTree(tree, message, messageSize, parent, node, facts && sourcePath,
                        [&](engine::IsoTree &isoTree, QString &error) {
                            return isoTree.addExamined(*parent, QByteArray(sourcePath), *facts, node,
                                                       error);
                        });
}

int DiscEngine_ISO9660JolietFileTree_SetNodeTime(DiscEngineHandle tree, DiscEngineNode node,
                                                 std::int64_t seconds)
{
    engine::IsoTree *isoTree = treeOf(tree);
    // A missing tree or a null node returns -1 with no message, as the call takes no message
    // buffer.
    if (!isoTree || !node)
        return -1;
    isoTree->setTime(node, seconds);
    return 0;
}

int DiscEngine_ISO9660JolietFileTree_BuildImage(DiscEngineHandle tree, char *message,
                                                int messageSize, int *, std::uint32_t startAddress,
                                                int, int, const char *label, const char *maker,
                                                const char *product)
{
    engine::IsoTree *isoTree = treeOf(tree);
    if (!isoTree)
        return fail(message, messageSize, noTreeText());
    const engine::EngineState &engineState = engine::state();
    // jobVirtualRecorder names a virtual drive whose configuration may demand a BuildImage
    // failure; a negative or out-of-range index skips the check and the build goes ahead.
    const int recorder = engineState.jobVirtualRecorder;
    if (recorder >= 0 && recorder < engineState.virtualDrives.size()) {
        if (const auto failure = engine::VirtualRecorder::injectedFailure(
                engineState.virtualDrives.at(recorder), "BuildImage"))
            return fail(message, messageSize, *failure);
    }
    QString error;
    if (!isoTree->build(startAddress, QByteArray(label ? label : ""), QByteArray(maker ? maker : ""),
                        QByteArray(product ? product : ""), error))
        return fail(message, messageSize, error);
    return 0;
}

int DiscEngine_ISO9660JolietFileTree_ContinueDisc(DiscEngineHandle tree, DiscEngineHandle device,
                                                  char *message, int messageSize)
{
    engine::IsoTree *isoTree = treeOf(tree);
    if (!isoTree)
        return fail(message, messageSize, noTreeText());
    engine::Recorder *recorder = engine::recorderOf(device);
    if (!recorder)
        return fail(message, messageSize, noRecorderText());
    const std::optional<quint32> start = recorder->lastSessionStart();
    // A disc with no earlier session returns 1, not -1, with no message: there is nothing to
    // continue, and the tree is left as it was.
    if (!start)
        return 1;
    QString error;
    // The lambda lets the tree read the earlier session's sectors through this recorder; it
    // captures the recorder pointer and is only used during this call.
    if (!isoTree->continueSession(
            [recorder](std::uint32_t sector, char *buffer) { return recorder->readSector(sector, buffer); },
            *start, error))
        return fail(message, messageSize, error);
    return 0;
}

int DiscEngine_ISO9660JolietFileTree_AddChecksumList(DiscEngineHandle tree, char *message,
                                                     int messageSize)
{
    engine::IsoTree *isoTree = treeOf(tree);
    if (!isoTree)
        return fail(message, messageSize, noTreeText());
    QString error;
    if (!isoTree->addChecksumList(error))
        return fail(message, messageSize, error);
    return 0;
}

std::uint32_t DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(DiscEngineHandle tree,
                                                               std::uint32_t *high)
{
    engine::ImageTree *image = imageOf(tree);
    // The 64-bit size is split in two: 5 GiB (0x140000000) gives 1 through `high` and 0x40000000
    // as the result. A bad handle gives 0 for both.
    const quint64 size = image ? quint64(image->size()) : 0;
    if (high)
        *high = std::uint32_t(size >> 32);
    return std::uint32_t(size & 0xFFFFFFFFu);
}

namespace {

// The UDF calls report failure only as -1, so their reason is kept here, one per thread, for
// DiscEngine_UDF2_GetLastErrorText; a successful call does not clear it.
thread_local QString udfFailure;

int udfFail(const QString &text)
{
    udfFailure = text;
    return -1;
}

QString treeMissingText()
{
    return QCoreApplication::translate("DiscEngine", "There is no such UDF folder");
}

} // namespace

int DiscEngine_UDF2_DirectoryRootCreate(DiscEngineHandle *udfTree, DiscEngineHandle *unused)
{
    // The tree is returned through `udfTree` and freed with DiscEngine_Destroy, which deletes it
    // through the Handle base.
    if (unused)
        *unused = nullptr;
    if (!udfTree)
        return udfFail(noResultPlaceText());
    *udfTree = new engine::UdfFolderTree;
    return 0;
}

namespace {

// What every way of adding to a UDF folder checks before `add` runs;
// `given` is false when an argument the way needs is missing.
template <class Add>
int addToUdfFolder(DiscEngineNode *made, bool given, DiscEngineNode parent, const Add &add)
{
    if (made)
        *made = nullptr;
    // The result place is cleared first, so any failure leaves a null node; `add` returns the new
    // node, or null after writing its reason into `error`.
    if (!made || !given)
        return udfFail(noResultPlaceText());
    // folderOf gives null when `parent` names no folder, which is reported as a missing folder
    // rather than a bad argument.
    udf::Node *parentFolder = engine::UdfFolderTree::folderOf(parent);
    if (!parentFolder)
        return udfFail(treeMissingText());
    std::string error;
    *made = add(*parentFolder, error);
    return *made ? 0 : udfFail(QString::fromStdString(error));
}

} // namespace

int DiscEngine_UDF2_DirectoryUnicodeCreate(DiscEngineNode *folder, const char16_t *name,
                                           DiscEngineHandle *unused, DiscEngineNode parent)
{
    if (unused)
        *unused = nullptr;
    return addToUdfFolder(folder, true, parent, [&](udf::Node &parentFolder, std::string &error) {
        return udf::Tree::addFolder(parentFolder, name ? name : u"", error);
    });
}

int DiscEngine_UDF2_FileUnicodeCreate(DiscEngineNode *file, const char16_t *name,
                                      const char16_t *sourcePath, DiscEngineHandle *unused,
                                      DiscEngineNode parent)
{
    if (unused)
        *unused = nullptr;
    return addToUdfFolder(file, true, parent, [&](udf::Node &parentFolder, std::string &error) {
        // The source path is turned from UTF-16 into the system's file name bytes with
        // QFile::encodeName, and the folder's tree, when there is one, gets to record it among its
        // sources.
        const QByteArray source =
            QFile::encodeName(QString::fromUtf16(sourcePath ? sourcePath : u""));
        engine::UdfFolderTree *tree = engine::UdfFolderTree::treeOf(&parentFolder);
        return udf::Tree::addFile(parentFolder, name ? name : u"", source.toStdString(), error,
                                  tree ? &tree->sources : nullptr);
    });
}

int DiscEngine_UDF2_FileUnicodeCreateExamined(DiscEngineNode *file, const char16_t *name,
                                              const char *sourcePath, const struct stat *facts,
                                              DiscEngineNode parent)
{
    return addToUdfFolder(file, facts && sourcePath, parent,
                          [&](udf::Node &parentFolder, std::string &error) {
                              // Here the path is already in the system's bytes and the file's
                              // facts are given, so no sources record is passed.
                              return udf::Tree::addFile(parentFolder, name ? name : u"", sourcePath,
                                                        error, nullptr, facts);
                          });
}

int DiscEngine_UDF2_ChecksumListCreate(DiscEngineHandle udfTree)
{
    auto *folders = dynamic_cast<engine::UdfFolderTree *>(static_cast<engine::Handle *>(udfTree));
    if (!folders)
        return udfFail(treeMissingText());
    std::string error;
    // A tree that already has a volume is refused without calling addChecksumList, leaving `error`
    // empty and giving the general text; the error "SHA256SUMS" from addChecksumList means that
    // name is already in the tree.
    if (folders->planned || !folders->tree->addChecksumList(std::time(nullptr), error))
        return udfFail(error == "SHA256SUMS" ? engine::checksumNameTakenText()
                                             : QCoreApplication::translate(
                                                   "DiscEngine", "The checksum list cannot be added"));
    return 0;
}

int DiscEngine_UDF2_VolumeUnicodeCreate(DiscEngineHandle *volume, DiscEngineHandle udfTree,
                                        const char16_t *label, int, int,
                                        const unsigned char *timestamp, int, int)
{
    if (volume)
        *volume = nullptr;
    // The checks report in a fixed order: no result place, then no such tree, then no time stamp,
    // then a volume already planned.
    auto *folders = dynamic_cast<engine::UdfFolderTree *>(static_cast<engine::Handle *>(udfTree));
    if (!volume)
        return udfFail(noResultPlaceText());
    if (!folders)
        return udfFail(treeMissingText());
    if (!timestamp)
        return udfFail(QCoreApplication::translate("DiscEngine", "The time stamp is missing"));
    if (folders->planned)
        return udfFail(QCoreApplication::translate("DiscEngine",
                                                   "This UDF folder tree already has a volume"));
    udf::VolumeOptions options;
    options.label = label ? std::u16string(label) : std::u16string();
    options.time = engine::timestampFromRecord(timestamp);
    // The volume set prefix is worked out from the tree, the time and the label, so those options
    // must be set before this line.
    options.volumeSetPrefix = engine::volumeSetPrefix(*folders->tree, options.time, options.label);
    std::string error;
    folders->sources.forget(); // the sources are read from here on by the passes
    auto planned = udf::Volume::plan(folders->tree, std::move(options), error);
    if (!planned)
        return udfFail(QString::fromStdString(error));
    // `planned` is set only once the plan succeeds; from then on ChecksumListCreate and a second
    // VolumeUnicodeCreate on this tree are refused.
    folders->planned = true;
    auto *handle = new engine::UdfVolumeHandle;
    handle->volume = std::move(planned);
    *volume = handle;
    return 0;
}

int DiscEngine_UDF2_ISO9660FileTreeCreate(DiscEngineHandle *isoTree, DiscEngineHandle volume)
{
    if (isoTree)
        *isoTree = nullptr;
    if (!isoTree)
        return udfFail(noResultPlaceText());
    auto *planned = dynamic_cast<engine::UdfVolumeHandle *>(static_cast<engine::Handle *>(volume));
    if (!planned || !planned->volume)
        return udfFail(QCoreApplication::translate("DiscEngine", "There is no such UDF volume"));
    *isoTree = new engine::UdfImageTree(planned->volume);
    return 0;
}

int DiscEngine_UDF2_GetLastErrorText(char *message, int messageSize)
{
    // The message is always written, empty when nothing failed; the result is 0 when this thread
    // has no UDF failure recorded and -1 when it has one.
    engine::writeMessage(message, messageSize, udfFailure);
    return udfFailure.isEmpty() ? 0 : -1;
}

int DiscEngine_Destroy(DiscEngineHandle *handle)
{
    if (handle && *handle) {
        // Deleting through the Handle base runs the right destructor for each handle type; the
        // caller's handle is then nulled, so a second Destroy on it does nothing.
        delete static_cast<engine::Handle *>(*handle);
        *handle = nullptr;
    }
    return 0;
}

int DiscEngine_LeaveForExit(DiscEngineHandle *handle)
{
    if (!handle || !*handle)
        return 0;
    auto *left = static_cast<engine::Handle *>(*handle);
    // When leaveForExit() returns false the handle is destroyed as usual; otherwise it is kept
    // alive until the process ends and the caller's handle is nulled.
    if (!left->leaveForExit())
        return DiscEngine_Destroy(handle);
    // Kept reachable, so that leak checkers do not count what the process
    // leaves behind on purpose.
    static auto *kept = new std::vector<engine::Handle *>;
    // The vector is never freed, and no handle kept in it is ever deleted.
    kept->push_back(left);
    *handle = nullptr;
    return 0;
}
