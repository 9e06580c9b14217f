/*
 * Maps recorder identities to the names "CdRom<n>", to five-byte discovery addresses and to opened
 * recorders. Real drives are numbered as in /dev/sr<n>. Virtual ones are numbered by their index
 * in state().virtualDrives, offset by kVirtualNameBase in names. Opening a virtual recorder for a
 * job checks for an injected failure, then locks its image and picks its backend, and it records
 * the drive in the engine state.
 */
#include "engine/Recorder.h"

#include "engine/EngineState.h"
#include "engine/LibburnRecorder.h"
#include "engine/VirtualRecorder.h"

#include <QCoreApplication>

namespace engine {
namespace {
// Names at or above this are virtual: "CdRom3" is real drive 3, and "CdRom1002" is virtual drive
// 2.
constexpr int kVirtualNameBase = 1000;
constexpr unsigned char kAddressMark = 0x50; // 'P'
} // namespace

QList<RecorderId> recordersForTransport(int transport)
{
    QList<RecorderId> ids;
    // Only transports 1 to 3 list anything; any other value yields an empty list.
    if (transport < 1 || transport > 3)
        return ids;
    for (int number : realDriveNumbers())
        ids.append({RecorderId::Kind::Real, number});
    // A virtual drive is listed under its list index, and only when its spec names this transport.
    const QList<VirtualDriveSpec> &drives = state().virtualDrives;
    for (int i = 0; i < drives.size(); ++i) {
        if (drives[i].transports.contains(transport))
            ids.append({RecorderId::Kind::Virtual, i});
    }
    return ids;
}

QString deviceNameOf(const RecorderId &id)
{
    const int number = id.kind == RecorderId::Kind::Real ? id.index : kVirtualNameBase + id.index;
    return QStringLiteral("CdRom%1").arg(number);
}

std::optional<RecorderId> recorderNamed(const QString &deviceName)
{
    if (!deviceName.startsWith(QLatin1String("CdRom")))
        return std::nullopt;
    bool ok = false;
    // mid(5) skips "CdRom": "CdRom1003" gives 1003, which is virtual index 3, while "CdRomx" fails
    // toInt and yields nothing.
    const int number = deviceName.mid(5).toInt(&ok);
    if (!ok || number < 0)
        return std::nullopt;
    if (number >= kVirtualNameBase)
        return RecorderId{RecorderId::Kind::Virtual, number - kVirtualNameBase};
    return RecorderId{RecorderId::Kind::Real, number};
}

std::array<unsigned char, 5> addressOf(const RecorderId &id)
{
    // The bytes are mark, 0, kind, index high and index low: virtual index 258 gives {0x50, 0, 1,
    // 1, 2}.
    return {kAddressMark, 0, static_cast<unsigned char>(id.kind == RecorderId::Kind::Virtual),
            static_cast<unsigned char>(id.index >> 8), static_cast<unsigned char>(id.index & 0xFF)};
}

std::optional<RecorderId> recorderAt(unsigned char, unsigned char bus, unsigned char target,
                                     unsigned char lun)
{
    // This undoes addressOf(): the port is ignored, any nonzero bus means virtual, and target 1
    // with lun 2 gives index 258.
    const int index = (int(target) << 8) | int(lun);
    return RecorderId{bus ? RecorderId::Kind::Virtual : RecorderId::Kind::Real, index};
}

std::unique_ptr<Recorder> openRecorder(const RecorderId &id, bool probe, QString &error)
{
    if (id.kind == RecorderId::Kind::Real)
        return openLibburnRecorder(id.index, probe, error);
    EngineState &engineState = state();
    if (id.index < 0 || id.index >= engineState.virtualDrives.size()) {
        error = QCoreApplication::translate("DiscEngine", "There is no such recorder");
        return nullptr;
    }
    VirtualDriveSpec &spec = engineState.virtualDrives[id.index];
    // The injected failure is checked before any lock is taken, so a failure here leaves the image
    // unlocked.
    if (const auto failure = VirtualRecorder::injectedFailure(spec, "CreateEx")) {
        error = *failure;
        return nullptr;
    }
    // A job holds the image exclusively, as the kernel does a real drive:
    // two programs writing one image would both "succeed" with mixed content.
    std::unique_ptr<ImageLock> lock;
    if (!probe) {
        lock = ImageLock::take(spec.imagePath, error);
        if (!lock)
            return nullptr;
        // Only a job, never a probe, records which virtual drive it holds.
        engineState.jobVirtualRecorder = id.index;
    }
    std::unique_ptr<VirtualRecorder> recorder =
        spec.backend == VirtualDriveSpec::Backend::Libburn
        ? openStdioRecorder(spec, engineState.virtualState[id.index], error)
        : std::make_unique<VirtualRecorder>(spec, engineState.virtualState[id.index]);
    // The recorder takes the lock and keeps it for its lifetime. When the recorder could not be
    // made, the lock is released as it leaves scope here.
    if (recorder)
        recorder->holdLock(std::move(lock));
    return recorder;
}

QString holdsDataText(int discType)
{
    return QCoreApplication::translate("DiscEngine", "This %1 already holds data, and a new session "
                                                     "behind it would not be seen: choose Erase "
                                                     "Media to overwrite it")
        .arg(QCoreApplication::translate("media", DiscEngine_DiscTypeName(discType)));
}

std::optional<QString> driveTextOf(const RecorderId &id)
{
    if (id.kind == RecorderId::Kind::Real) {
        // Existence is judged from the current /dev/sr listing, never by opening the drive.
        if (!realDriveNumbers().contains(id.index))
            return std::nullopt;
        return QStringLiteral("/dev/sr%1").arg(id.index);
    }
    const QList<VirtualDriveSpec> &drives = state().virtualDrives;
    // An injected creation failure hides the drive here as well, just as openRecorder() refuses
    // it.
    if (id.index < 0 || id.index >= drives.size() ||
        VirtualRecorder::injectedFailure(drives[id.index], "CreateEx"))
        return std::nullopt;
    return drives[id.index].driveText;
}

} // namespace engine
