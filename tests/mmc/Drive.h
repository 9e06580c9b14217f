#pragma once
// An emulated MMC recorder: answers the SCSI commands a burning program sends
// over SG_IO the way a CD/DVD/BD writer holding the described disc would.
// Every command returns either success or the sense a real drive gives.

#include "DriveSpec.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace mmc {

struct Sense {
    uint8_t key = 0, asc = 0, ascq = 0;
    bool ok() const { return key == 0; }
};

struct CommandResult {
    Sense sense;
    uint32_t transferred = 0; // bytes of data moved
};

class Drive {
public:
    explicit Drive(DriveSpec spec);
    ~Drive();
    Drive(const Drive &) = delete;
    Drive &operator=(const Drive &) = delete;

    const DriveSpec &spec() const { return m_spec; }
    // Loads the disc's state as the last process left it.
    void opened();
    CommandResult execute(const uint8_t *cdb, uint8_t *data, uint32_t length);
    // What ioctl(CDROM_DRIVE_STATUS) answers: tray open, no disc or disc ready.
    int driveStatus() const;

private:
    // Identification and drive-wide commands.
    CommandResult inquiry(const uint8_t *cdb, uint8_t *data, uint32_t length);
    CommandResult getConfiguration(const uint8_t *cdb, uint8_t *data, uint32_t length);
    CommandResult modeSense(const uint8_t *cdb, uint8_t *data, uint32_t length);
    CommandResult modeSelect(const uint8_t *data, uint32_t length);
    CommandResult getPerformance(const uint8_t *cdb, uint8_t *data, uint32_t length);
    CommandResult eventStatus(const uint8_t *cdb, uint8_t *data, uint32_t length);
    CommandResult startStop(const uint8_t *cdb);
    // What is on the disc.
    CommandResult discInformation(uint8_t *data, uint32_t length);
    CommandResult trackInformation(const uint8_t *cdb, uint8_t *data, uint32_t length);
    CommandResult readToc(const uint8_t *cdb, uint8_t *data, uint32_t length);
    CommandResult readCapacity(uint8_t *data, uint32_t length);
    CommandResult formatCapacities(uint8_t *data, uint32_t length);
    CommandResult discStructure(const uint8_t *cdb, uint8_t *data, uint32_t length);
    // Recording.
    CommandResult read(int64_t lba, int64_t count, uint8_t *data, uint32_t length);
    CommandResult write(int64_t lba, int64_t count, const uint8_t *data, uint32_t length);
    CommandResult synchronizeCache();
    CommandResult close(const uint8_t *cdb);
    CommandResult blank(const uint8_t *cdb);
    CommandResult format(const uint8_t *data, uint32_t length);
    CommandResult reserveTrack();

    // Present, ready and usable: the sense otherwise.
    bool mediumReady(Sense &sense) const;
    bool hasMedium() const;
    bool becomingReady() const;
    uint16_t currentProfile() const;
    bool incrementalOffered() const;
    bool sequential() const;
    void closeTrack();
    void closeSession(bool finalize);
    void save();
    bool imageIo(bool writing, int64_t lba, int64_t count, uint8_t *data);
    void clearImage();

    DriveSpec m_spec;
    MediumState m_medium;
    std::string m_statePath;
    int m_image = -1;
    Sense m_lastSense;
    bool m_trayOpen = false;
    bool m_preventRemoval = false;
    bool m_firstOpenSeen = false;
    std::chrono::steady_clock::time_point m_readyAt;
    // Write parameters (mode page 05): for this process only, as on a drive
    // that resets them when opened.
    uint8_t m_writeType = 1;      // 0 incremental (DVD), 1 TAO, 2 SAO/DAO, 3 raw
    bool m_testWrite = false;
    uint8_t m_multiSession = 0;   // 0: the next close finalizes the disc
    uint8_t m_page5[52] = {};
    // A test write moves only this position; the disc keeps its content.
    int64_t m_simulatedNext = -1;
    bool m_calibrated = false;
};

} // namespace mmc
