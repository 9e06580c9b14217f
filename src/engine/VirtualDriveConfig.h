#pragma once

#include "engine/DiscEngine.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace engine {

// One recorder described in the virtual-recorder file.
struct VirtualDriveSpec {
    QString vendor = QStringLiteral("PELLANDRA");
    QString product = QStringLiteral("Virtual Recorder");
    QString revision = QStringLiteral("1.0");
    QString driveText;                 // shown as the drive's node, e.g. "/dev/vsr0"
    QList<int> transports{1, 2, 3};    // 1 ASPI, 2 SPTI, 3 SPTD
    enum class Backend { Virtual, Libburn } backend = Backend::Virtual;
    int discType = DISCENGINE_DISC_NONE;
    qint64 capacityBytes = 0;
    qint64 usedBytes = 0;
    int trackFlag = 0;
    quint32 maxWriteSpeed = 0;         // KB/s
    QList<quint32> writeSpeeds;        // KB/s, ascending; empty: any speed up to the maximum
    QString imagePath;                 // absolute
    // An image writer rather than a disc: each burn writes a new file in
    // this folder (absolute), named after the disc label, and the disc is
    // blank again afterwards. Empty for a recorder with one image.
    QString imageFolder;
    qint64 bytesPerSecond = 0;         // > 0 throttles writing
    QMap<QString, QString> failures;   // operation short name -> error text
    // Operation short name -> a gate file (absolute): before the operation
    // the recorder creates "<gate>.reached" and waits (up to two minutes)
    // until the gate exists, so that a test can act between two steps.
    QMap<QString, QString> pauses;
};

struct VirtualDriveConfig {
    QList<VirtualDriveSpec> drives;
    QStringList warnings;              // empty when the file was read cleanly
};

// The operation names a `fail` entry may use.
const QStringList &failableOperations();

// Reads the file. A missing or malformed file gives no drives and one warning
// saying what is wrong and where; relative image paths are taken relative to
// the file's folder.
VirtualDriveConfig loadVirtualDriveConfig(const QString &path);
// The same from the file's bytes (`baseDir` resolves relative paths).
VirtualDriveConfig parseVirtualDriveConfig(const QByteArray &json, const QString &baseDir,
                                           const QString &fileName);

} // namespace engine
