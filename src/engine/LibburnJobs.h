#pragma once

#include <QString>
#include <atomic>

namespace burn {
struct burn_drive;
}

namespace engine {

class ImageTree;

// Writes the tree's image as one track through libburn (closing the session
// at write time), at `startByte` on drives that take one (stdio: image
// files). Progress goes to the tree's callback; `cancel` stops the write
// within a second.
bool libburnWriteTree(burn::burn_drive *drive, ImageTree &tree, bool testWrite, qint64 startByte,
                      const std::atomic<bool> &cancel, QString &error);

// Reads the written image back from `startAddress` and compares it with a
// new pass over the tree.
bool libburnVerifyTree(burn::burn_drive *drive, ImageTree &tree, quint32 startAddress,
                       const std::atomic<bool> &cancel, QString &error);

} // namespace engine
