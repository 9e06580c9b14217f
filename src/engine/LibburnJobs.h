#pragma once

#include <QString>
#include <atomic>

namespace burn {
struct burn_drive;
}

namespace engine {

class ImageTree;

// The MMC profile of the disc in the drive (0x1A DVD+RW, 0x43 BD-RE, …);
// 0 when there is none.
int libburnProfile(burn::burn_drive *drive);

// Waits for a write, blank or format libburn runs on its own thread; false
// with the drive's reason, or `failure` (translated), when it did not go well.
bool finishLibburnJob(burn::burn_drive *drive, const char *failure, QString &error);

// Writes the tree's image as one track through libburn in a session that is
// closed at write time, with the write type the medium offers, at
// `startByte` on drives that take one (stdio: image files). `leaveOpen`
// leaves the disc open for another session where the medium allows (it
// closes when the only type left is DAO). Progress goes to the tree's
// callback; `cancel` stops the write within a second. A failure names the
// drive's reason in plain words when the drive gave one.
bool libburnWriteTree(burn::burn_drive *drive, ImageTree &tree, bool testWrite, bool leaveOpen,
                      qint64 startByte, const std::atomic<bool> &cancel, QString &error);

// Writes `bytes` of zeros from sector 0 of an overwritable medium: what an
// earlier volume left there (ISO 9660 and UDF descriptors) is gone.
bool libburnWriteZeros(burn::burn_drive *drive, qint64 bytes, QString &error);

// Reads the written image back from `startAddress` and compares it with a
// new pass over the tree; a sector that cannot be read is a read error
// named with its number, not a difference.
bool libburnVerifyTree(burn::burn_drive *drive, ImageTree &tree, quint32 startAddress,
                       const std::atomic<bool> &cancel, QString &error);

} // namespace engine
