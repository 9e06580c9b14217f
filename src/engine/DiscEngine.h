#pragma once

// The disc engine: every access to recorders, media and file-system trees.
//
// Conventions shared by the operations below:
//  - The result is 0 for success. Otherwise `message` (a buffer of
//    `messageSize` bytes, normally DISCENGINE_MESSAGE_SIZE) holds a
//    zero-terminated UTF-8 text describing the failure; callers copy it
//    before logging their own short line.
//  - "Common arguments" follow the handle: message, messageSize, an out
//    value `status` (the system error number or 0; may be null) and `sense`,
//    a DISCENGINE_SENSE_SIZE-byte buffer that receives the last SCSI sense
//    data of a real recorder (may be null).
//  - Handles are opaque. A handle field is released with DiscEngine_Destroy,
//    which takes its address and nulls it.
//  - Recorders come from two backends: libburn (real MMC recorders through
//    SCSI pass-through, and libburn's "stdio:" pseudo-drives writing image
//    files) and in-process virtual recorders described by the JSON file named
//    in PELLANDRA_VIRTUAL_DRIVES. The transports (1 ASPI, 2 SPTI, 3 SPTD) are
//    three routes to the same recorders.
//  - Every call but DiscEngine_UpStartEx and DiscEngine_CdvdVadiduGrabber_Cancel
//    is made from the one worker thread that runs engine jobs; Cancel may be
//    called from any thread while an operation runs.
//  - An operation this build does not carry out yet fails with a text saying
//    so; it never pretends to succeed.

#include <cstddef>
#include <cstdint>

#define DISCENGINE_MESSAGE_SIZE 1024
#define DISCENGINE_SENSE_SIZE 54
#define DISCENGINE_TEXT_SIZE 260        // vendor, product, revision, names
#define DISCENGINE_TRACK_RECORD_SIZE 28
#define DISCENGINE_UDF_TIMESTAMP_SIZE 10
// As a write speed for SetSpeeds: leave that side as it is. As the speed a
// burn asks for: the fastest the recorder offers ("Auto-Select"). Also the
// largest speed a recorder file may give, in KB/s.
#define DISCENGINE_SPEED_UNCHANGED 65535
#define DISCENGINE_SPEED_MAXIMUM 65535

// Progress and name callbacks:
//  - 10 (discovery): special1 points to the recorder's 5-byte address.
//  - 12 (progress): special1 and special2 point to int64 values total, done.
//  - 36 (progress): special1 and special2 point to int32 values done, total.
//  - 3 (name record): special1 points to a record of 541 bytes: byte 0 is 0
//    for an 8-bit name and non-zero for UTF-16; the zero-terminated name from
//    offset 1 (at most 536 bytes) may be rewritten in place; the reply code at
//    offset 537 (int32) is set by the callee.
// `context` is the value handed over with the callback.
using DiscEngineCallback = void (*)(int reason, void *context, void *special1, void *special2);

using DiscEngineHandle = void *;  // recorder, tree, UDF directory tree or volume
using DiscEngineNode = void *;    // a folder or file of a tree

enum DiscEngineCallbackReason {
    DISCENGINE_EVENT_NAME = 3,
    DISCENGINE_EVENT_DEVICE_FOUND = 10,
    DISCENGINE_EVENT_PROGRESS64 = 12,
    DISCENGINE_EVENT_PROGRESS32 = 36,
};

// Disc type codes answered by DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType
// (and used as "discType" in the virtual-recorder file). The numbers are
// what stored settings, recorder files and scripts hold: never renumber.
enum DiscEngineDiscType {
    DISCENGINE_DISC_UNKNOWN = 0,
    DISCENGINE_DISC_CD_ROM = 1,
    DISCENGINE_DISC_CD_R = 2,
    DISCENGINE_DISC_CD_RW = 3,
    DISCENGINE_DISC_DVD_ROM = 4,
    DISCENGINE_DISC_DVD_R = 5,
    DISCENGINE_DISC_DVD_RAM = 6,
    DISCENGINE_DISC_DVD_RW_OVERWRITE = 7,  // restricted overwrite
    DISCENGINE_DISC_DVD_RW_SEQUENTIAL = 8,
    DISCENGINE_DISC_DVD_PLUS_RW = 9,
    DISCENGINE_DISC_CD_ROM_OTHER = 10,     // the second code for each CD kind
    DISCENGINE_DISC_CD_R_OTHER = 11,
    DISCENGINE_DISC_CD_RW_OTHER = 12,
    DISCENGINE_DISC_DVD_PLUS_R = 13,
    DISCENGINE_DISC_NONE = 14,             // no medium in the recorder
    DISCENGINE_DISC_DVD_PLUS_R_DL = 15,
    DISCENGINE_DISC_DVD_R_DL = 16,
    DISCENGINE_DISC_BD_ROM = 17,
    DISCENGINE_DISC_BD_R = 18,
    DISCENGINE_DISC_BD_RE = 19,
    DISCENGINE_DISC_HD_DVD_ROM = 20,
    DISCENGINE_DISC_HD_DVD_R = 21,
    DISCENGINE_DISC_HD_DVD_RW = 22,
    DISCENGINE_DISC_LAST = DISCENGINE_DISC_HD_DVD_RW,
};

// The three routes to the same recorders.
enum DiscEngineTransport {
    DISCENGINE_TRANSPORT_ASPI = 1,  // address-based discovery and opening
    DISCENGINE_TRANSPORT_SPTI = 2,  // by 8-bit device name ("CdRom<n>")
    DISCENGINE_TRANSPORT_SPTD = 3,  // by UTF-16 device name
};

// The file systems a compilation is burned with (the "filesystem" setting).
enum DiscEngineFileSystem {
    DISCENGINE_FS_ISO9660_JOLIET = 0,
    DISCENGINE_FS_UDF = 1,
};

// ---------------------------------------------------------------- start

// Starts the engine once per process: libisofs and libburn (UTF-8 file names
// whatever the locale, one message queue for both) and the virtual recorders
// of PELLANDRA_VIRTUAL_DRIVES. A later call does nothing. Returns 0; problems
// with the virtual recorder file are kept as warnings (engine::takeStartupWarnings).
int DiscEngine_UpStartEx();

// ---------------------------------------------------------------- discovery

// Reports every recorder reachable through the ASPI route: for each one the
// callback is called with reason 10 and special1 pointing to its 5-byte
// address. `flags` (5) and `reserved` (0) are the caller's fixed values.
int DiscEngine_FindDevice(int flags, int reserved, DiscEngineCallback callback, void *context);

// Opens the recorder at the ASPI address (port, bus, target, LUN: address
// bytes 2 to 5) into *device. `probe` 1 opens it briefly to read facts, 0
// opens it for a job (held exclusively until destroyed).
int DiscEngine_CdvdVadiduGrabber_Create(DiscEngineHandle *device, char *message, int messageSize,
                                        int *status, unsigned char *sense,
                                        DiscEngineCallback callback, void *context,
                                        unsigned char port, unsigned char bus,
                                        unsigned char target, unsigned char lun, int probe);

// Opens the recorder named "CdRom<n>" (8-bit name; n is /dev/sr<n>) into
// *device. `probe` as above.
int DiscEngine_CdvdVadiduGrabber_CreateEx(DiscEngineHandle *device, char *message, int messageSize,
                                          int *status, unsigned char *sense,
                                          DiscEngineCallback callback, void *context,
                                          const char *deviceName, int probe);

// As CreateEx with a UTF-16 name. The two trailing values are (0, 1) to probe
// and (1, 0) to open for a job; an open for a job that answers 35 (the
// recorder is busy finishing its previous job) may be retried with (0, 32).
int DiscEngine_CdvdVadiduGrabber_CreateExEx(DiscEngineHandle *device, char *message,
                                            int messageSize, int *status, unsigned char *sense,
                                            DiscEngineCallback callback, void *context,
                                            const char16_t *deviceName, int exclusive,
                                            int mode);

// Vendor, product and revision texts (DISCENGINE_TEXT_SIZE bytes each,
// trimmed) and the drive's buffer size in KiB. Fills empty texts on failure.
int DiscEngine_CdvdVadiduGrabber_GetDeviceInformation(DiscEngineHandle device, char *vendor,
                                                      char *product, char *revision,
                                                      std::uint32_t *bufferSize);

// The device node text of the recorder at an ASPI address, prefixed by four
// characters that callers drop ("dev:/dev/sr0"); `name` holds
// DISCENGINE_TEXT_SIZE bytes.
int DiscEngine_GetDeviceNameByDeviceAddress(unsigned char port, unsigned char bus,
                                            unsigned char target, unsigned char lun, char *name);

// The drive text of a recorder named "CdRom<n>" (its device node, such as
// "/dev/sr0"), in `driveText` of DISCENGINE_TEXT_SIZE bytes. This engine's
// stand-in for looking a device up among the system's drive letters.
int DiscEngine_GetDriveTextByDeviceName(const char *deviceName, char *driveText);

// ---------------------------------------------------------------- media

// The inserted medium's disc type code (0 to 22; 14 = no medium). The result
// is the code itself.
int DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType(DiscEngineHandle device, char *message,
                                                     int messageSize, int *status,
                                                     unsigned char *sense);

// Lets the track information read the table of contents quickly (1) or fully (0).
int DiscEngine_SetFastReadTOC(int fast);

// Track information for `track` (255: the next writable track) into a
// DISCENGINE_TRACK_RECORD_SIZE-byte record: the start address (32-bit LBA,
// little-endian) at offset 16 and a flag byte at offset 11 (bit 0: the next
// writable address is valid, bit 1: the last recorded address is valid).
int DiscEngine_CdvdVadiduGrabber_GetTrackInformation(DiscEngineHandle device, char *message,
                                                     int messageSize, int *status,
                                                     unsigned char *sense, int track,
                                                     unsigned char *trackRecord);

// Free bytes on the inserted medium. `kind` is 3; `unused` receives 0.
int DiscEngine_CdvdVadiduGrabber_GetDiscFreeSpace(DiscEngineHandle device, int kind,
                                                  std::uint32_t *unused,
                                                  std::uint64_t *freeBytes);

// Current and maximum read speed, current and maximum write speed, in KB/s
// (1x CD = 176, 1x DVD = 1385, 1x BD = 4495).
int DiscEngine_CdvdVadiduGrabber_GetSpeeds(DiscEngineHandle device, char *message, int messageSize,
                                           int *status, unsigned char *sense,
                                           std::uint32_t *currentRead, std::uint32_t *maximumRead,
                                           std::uint32_t *currentWrite,
                                           std::uint32_t *maximumWrite);

// Sets the read and write speeds in KB/s; DISCENGINE_SPEED_UNCHANGED leaves a
// side as it is.
int DiscEngine_CdvdVadiduGrabber_SetSpeeds(DiscEngineHandle device, char *message, int messageSize,
                                           int *status, unsigned char *sense,
                                           std::uint32_t readSpeed, std::uint32_t writeSpeed);

// ---------------------------------------------------------------- jobs

// 0 when a medium is loaded and the recorder is ready.
int DiscEngine_CdvdVadiduGrabber_TestUnitReady(DiscEngineHandle device, char *message,
                                               int messageSize, int *status,
                                               unsigned char *sense);

// Erases a rewritable medium; `fast` 1 blanks only what is needed.
int DiscEngine_CdvdVadiduGrabber_Blank(DiscEngineHandle device, char *message, int messageSize,
                                       int *status, unsigned char *sense, int fast);

// Writes the tree's image as one track at the medium's next writable address
// and closes the session. `testWrite` non-zero runs the same path without
// writing. `reserved1` (0), `closeTrack` (1) and `retries` (5) are fixed.
int DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(DiscEngineHandle device, char *message,
                                                     int messageSize, int *status,
                                                     unsigned char *sense, DiscEngineHandle tree,
                                                     int reserved0, int testWrite, int reserved1,
                                                     int closeTrack, int retries);

// Closes the session written last (finalizes the medium).
int DiscEngine_CdvdVadiduGrabber_CloseSession(DiscEngineHandle device, char *message,
                                              int messageSize, int *status, unsigned char *sense);

// Reads back the tree's image from `startAddress` and compares it byte for
// byte with a second pass over the tree. `result` receives the percentage
// verified; `reserved` is 100.
int DiscEngine_CdvdVadiduGrabber_VerifyTree(DiscEngineHandle device, char *message,
                                            int messageSize, int *status, unsigned char *sense,
                                            DiscEngineHandle tree, std::uint32_t startAddress,
                                            int *result, int reserved);

int DiscEngine_CdvdVadiduGrabber_Eject(DiscEngineHandle device, char *message, int messageSize,
                                       int *status, unsigned char *sense);

// Makes the operation running on `device` return with an error soon. Safe
// from any thread.
int DiscEngine_CdvdVadiduGrabber_Cancel(DiscEngineHandle device);

// ---------------------------------------------------------------- ISO9660 + Joliet

// The recorder jobs below (TestUnitReady to Eject) return 0 on success and
// may then leave a line for the log in the message buffer (an image
// recorder says where it put the image); the buffer is empty otherwise.

// Creates an empty tree into *tree. The callback receives progress (12, 36)
// and name records (3). The four trailing values are 1.
int DiscEngine_ISO9660JolietFileTree_Create(DiscEngineHandle *tree, char *message, int messageSize,
                                            int *status, DiscEngineCallback callback,
                                            void *context, int joliet, int rockRidge,
                                            int followLinks, int reserved);

// The root folder of a tree.
DiscEngineNode DiscEngine_ISO9660JolietFileTree_GetRoot(DiscEngineHandle tree);

// Adds a file (sourcePath set, name null) or a folder (sourcePath null, name
// set; UTF-8) below *parent and stores the new node in *node. `flags` is 2.
// A result of 0 with a null *node means the engine did not take the file.
int DiscEngine_ISO9660JolietFileTree_Add(DiscEngineHandle tree, char *message, int messageSize,
                                         int *status, const char *sourcePath, const char *name,
                                         int flags, DiscEngineNode *parent, DiscEngineNode *node);

// Gives a node of `tree` the modification time `seconds` (since 1970, UTC),
// also as its access and change time, so that the disc keeps a folder's
// time and the same sources give the same bytes. 0, or -1 for a null tree
// or node.
int DiscEngine_ISO9660JolietFileTree_SetNodeTime(DiscEngineHandle tree, DiscEngineNode node,
                                                 std::int64_t seconds);

// Lays the image out for `startAddress` with the volume `label` (UTF-8), the
// publisher `maker` and the preparer `product`. A tree can be built once;
// building it again fails with a text containing "is TRUE already".
int DiscEngine_ISO9660JolietFileTree_BuildImage(DiscEngineHandle tree, char *message,
                                                int messageSize, int *status,
                                                std::uint32_t startAddress, int reserved0,
                                                int reserved1, const char *label,
                                                const char *maker, const char *product);

// The built image's size in bytes: the low 32 bits as result, the high 32
// bits in *high.
std::uint32_t DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(DiscEngineHandle tree,
                                                               std::uint32_t *high);

// ---------------------------------------------------------------- UDF
//
// A UDF disc is made in three steps: a folder tree (the root handle stands
// for the root folder wherever a parent is asked for), a volume planned from
// it with a label and a time stamp, and the image tree that recorders size,
// write and verify like an ISO9660 tree. The volume is UDF 1.02 with an
// ISO 9660 + Joliet view of the same files for readers without UDF. The
// operations return 0, or -1 with the reason left for
// DiscEngine_UDF2_GetLastErrorText. The unused handles are set to null.

int DiscEngine_UDF2_DirectoryRootCreate(DiscEngineHandle *udfTree, DiscEngineHandle *unused);
// Adds a folder; refused for names UDF cannot hold ("/", control
// characters, characters outside the Basic Multilingual Plane, over 255
// bytes of compressed Unicode). Names are stored composed (NFC).
int DiscEngine_UDF2_DirectoryUnicodeCreate(DiscEngineNode *folder, const char16_t *name,
                                           DiscEngineHandle *unused, DiscEngineNode parent);
// Adds a file read from `sourcePath`; refused as above, and when the source
// is not a readable regular file. Its size is taken now: a source that
// changes size before it is written fails the write.
int DiscEngine_UDF2_FileUnicodeCreate(DiscEngineNode *file, const char16_t *name,
                                      const char16_t *sourcePath, DiscEngineHandle *unused,
                                      DiscEngineNode parent);
// Plans the volume. `timestamp` points to the DISCENGINE_UDF_TIMESTAMP_SIZE-
// byte record: year (16 bits), month, day, hour, minute, second (UTC),
// hundredths, and 16 bits whose low 12 hold the local offset from UTC in
// minutes as a two's complement number (-720 is 0xD30). Refused when two
// names in a folder differ only in case or a file is too large for UDF.
int DiscEngine_UDF2_VolumeUnicodeCreate(DiscEngineHandle *volume, DiscEngineHandle udfTree,
                                        const char16_t *label, int reserved0, int reserved1,
                                        const unsigned char *timestamp, int reserved2,
                                        int reserved3);
// The tree through which a UDF volume is sized, written and verified like an
// ISO9660 tree. It starts at the disc's first sector: writing it to a disc
// that already holds data fails.
int DiscEngine_UDF2_ISO9660FileTreeCreate(DiscEngineHandle *isoTree, DiscEngineHandle volume);

// The text of the last UDF2 operation that failed on this thread (a name
// UDF cannot hold, an unreadable source, a tree too large); 0 when none did.
int DiscEngine_UDF2_GetLastErrorText(char *message, int messageSize);

// ---------------------------------------------------------------- release

// Releases a recorder or tree handle and nulls *handle. Null is ignored.
int DiscEngine_Destroy(DiscEngineHandle *handle);
