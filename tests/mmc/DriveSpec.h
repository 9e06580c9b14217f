#pragma once
// One emulated recorder as its description file names it.
//
// { "drives": [ { "address": "/dev/sr20", "vendor": "PLDRA", "product": "BD-W 6",
//                 "revision": "1.00", "medium": "DVD+RW", "image": "disc.img",
//                 "capacity": 2295104, "used": 0, "closed": false, "formatted": false,
//                 "speeds": [22160, 11080], "test_write": true,
//                 "faults": { "write_error_at": 1000, "remove_at": 2000,
//                             "power_calibration": true, "becoming_ready": 3,
//                             "incompatible": true, "unreadable": [100, 120],
//                             "eject_fails": true }, "tray_open": false,
//                 "write_rate": 200 } ] }
//
// Sizes are in 2048-byte sectors, speeds in kB/s; relative image paths are
// relative to the description file.

#include "Medium.h"

#include <string>
#include <vector>

namespace mmc {

struct Faults {
    int64_t writeErrorAt = -1;        // 3/0C/00 when a write reaches this sector
    int64_t removeAt = -1;            // the disc is taken out when a write reaches it
    bool powerCalibration = false;    // 3/73/03 at the first write and at SEND OPC
    double becomingReadySeconds = 0;  // 2/04/01 for this long after the first open
    bool incompatible = false;        // 5/30/00: a disc the drive cannot use
    int64_t unreadableFrom = -1;      // 3/11/00 reading sectors [from, to)
    int64_t unreadableTo = -1;
    bool ejectFails = false;          // 2/53/00: the tray does not open
};

struct DriveSpec {
    std::string address;
    std::string vendor = "PLDRA";
    std::string product = "EMULATED BD-RW";
    std::string revision = "1.00";
    MediumKind medium = MediumKind::None;
    std::string image;      // absolute
    int64_t capacity = 0;   // 0: the kind's usual size
    int64_t used = -1;      // -1: as much as the image holds
    bool closed = false;
    bool formatted = false;
    bool testWrite = true;
    bool trayOpen = false;  // the tray is out when the drive is first opened
    int writeRate = 0;      // kB/s a write takes in real time; 0: at once
    std::vector<int> speeds;
    Faults faults;
    int number = 0;         // position in the file: the SCSI target
};

// Reads the description at `path`; false with `error` when it cannot be used.
bool loadDriveSpecs(const std::string &path, std::vector<DriveSpec> &drives, std::string &error);

} // namespace mmc
