#pragma once

#include "drives/Media.h"
#include "engine/DiscEngine.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

// One recorder found by a scan; its position in the device list is its
// index in the "Target" list.
struct DriveRecord {
    int transport = 0;                        // 1 ASPI, 2 SPTI, 3 SPTD
    std::array<unsigned char, 5> address{};   // ASPI
    QByteArray deviceName;                    // SPTI, SPTD: "CdRom<n>"
    QString wideDeviceName;                   // SPTD
    DiscEngineHandle device = nullptr;        // open only while an operation holds it
    QString product, vendor, revision;
    quint32 bufferSize = 0;
    int discType = 0;
    bool testWritable = true;                 // the recorder simulates on this disc
    QString discTypeName;
    quint64 freeSpace = 0;                    // bytes
    QString driveText;                        // at most 15 characters
    QList<media::SpeedEntry> writeSpeeds;
    quint32 startAddress = 0;
    quint8 trackFlag = 0;
};

// The text of a "Target" entry: "PELLANDRA Virtual DVD+RW (/dev/vsr0) DVD+RW 4482.00 MB Free".
QString targetEntryText(const DriveRecord &record);

// Transport list position (0 ASPI, 1 SPTD, 2 SPTI) to transport code; 0 for anything else.
int transportCodeForIndex(int index);
