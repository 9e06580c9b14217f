#pragma once

#include "engine/DiscEngine.h"
#include "engine/Discovery.h"

#include <QList>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

// The recorders behind the DiscEngine_* operations: real drives through
// libburn and the virtual recorders of PELLANDRA_VIRTUAL_DRIVES. Only the
// engine uses these classes.
namespace engine {

class ImageTree;


struct DeviceInformation {
    QString vendor, product, revision;
    quint32 bufferSizeKiB = 0;
    QString driveText; // the device node ("/dev/sr0") or the virtual recorder's text
};

// One opened recorder.
class Recorder {
public:
    virtual ~Recorder() = default;
    virtual DeviceInformation information() const = 0;
    virtual int discType() = 0;
    virtual std::optional<quint64> freeSpace() = 0;
    // Nothing has been written on the inserted medium.
    virtual bool isBlank() = 0;
    // Start address (LBA) of the next writable track and the flag byte.
    virtual bool trackInformation(quint32 &startAddress, quint8 &flags, QString &error) = 0;
    // Current read, maximum read, current write, maximum write (KB/s).
    virtual bool speeds(std::array<quint32, 4> &values, QString &error) = 0;
    // DISCENGINE_SPEED_UNCHANGED leaves that side as it is.
    virtual bool setSpeeds(quint32 readSpeed, quint32 writeSpeed, QString &error) = 0;

    // The jobs. A recorder that cannot do one yet says so in `error`.
    // `cancel` may be set from another thread; the job then stops soon with
    // an error.
    virtual bool testUnitReady(QString &error) = 0;
    virtual bool blank(QString &error) = 0;
    virtual bool writeTree(ImageTree &tree, bool testWrite, const std::atomic<bool> &cancel,
                           QString &error) = 0;
    virtual bool closeSession(QString &error) = 0;
    // Compares what was written from `startAddress` with a new pass over the tree.
    virtual bool verifyTree(ImageTree &tree, quint32 startAddress, const std::atomic<bool> &cancel,
                            QString &error) = 0;
    virtual bool eject(QString &error) = 0;
    // A test write is possible on the inserted disc.
    virtual bool canTestWrite() { return DiscEngine_DiscTypeIsTestWritable(discType()); }
    // A line for the log after a job that went well; empty for most.
    virtual QString takeNote() { return {}; }
    // Where the last session of an appendable disc starts, for a new session
    // that keeps showing the files already there; nothing where there is no
    // session to continue or the recorder cannot tell.
    virtual std::optional<quint32> lastSessionStart() { return std::nullopt; }
    // Reads one 2048-byte sector of the disc.
    virtual bool readSector(quint32, char *) { return false; }

    // Set before writeTree: no session will follow this one (the caller
    // finalizes the disc next). Recorders that can close a disc only while
    // writing it (libburn's) close it then; the others at closeSession().
    bool lastSession = false;
    // Set before writeTree: the caller verifies the write right after it.
    // An image recorder then writes through the page cache, where the
    // comparison finds the image, instead of straight to the disk.
    bool readBackNext = false;
};

// The five-byte address discovery reports, and back (bytes 2 to 5 are what
// the creation call receives).
std::array<unsigned char, 5> addressOf(const RecorderId &id);
std::optional<RecorderId> recorderAt(unsigned char port, unsigned char bus, unsigned char target,
                                     unsigned char lun);

// Opens a recorder; `probe` opens it only to read facts. On failure the
// result is null and `error` says why.
std::unique_ptr<Recorder> openRecorder(const RecorderId &id, bool probe, QString &error);
// Why a burn without Erase is refused on an overwritable disc of `discType`
// that holds data: the new session would not be seen, or would overwrite it.
QString holdsDataText(int discType);
// The drive text of a recorder that exists, without opening it: callers ask
// while they hold the recorder open, and a real drive cannot be opened twice.
std::optional<QString> driveTextOf(const RecorderId &id);

} // namespace engine
