#pragma once

// The disc engine: every access to recorders, media and file-system trees.
//
// Conventions shared by the operations below:
//  - The result is 0 for success. Otherwise `message` (a buffer of
//    `messageSize` bytes, normally DISCENGINE_MESSAGE_SIZE) holds a
//    zero-terminated UTF-8 text describing the failure; callers copy it
//    before logging their own short line.
//  - "Common arguments" follow the handle: message, messageSize, an out
//    value `status` and a DISCENGINE_SENSE_SIZE-byte `sense` buffer (both
//    may be null). The device-opening calls set *status to 0; no other call
//    writes it. No call of this build writes `sense`: libburn keeps a failed
//    command's sense codes to itself and puts them into its message text,
//    which reaches `message`. Callers may pass scratch values.
//  - A null handle, a handle of another kind (a tree where a recorder is
//    wanted) and a handle field already released (DiscEngine_Destroy nulls
//    it) are refused alike: -1 (or the documented failure value) with a text
//    naming what is missing. A null out-pointer is refused the same way and
//    nothing is created.
//  - Handles are opaque and owned by the caller, who releases each with
//    DiscEngine_Destroy (it takes the field's address and nulls it). Nodes
//    belong to their tree and are never released on their own.
//  - Recorders come from two backends: libburn (real MMC recorders through
//    SCSI pass-through, and libburn's "stdio:" pseudo-drives writing image
//    files) and in-process virtual recorders described by the JSON file named
//    in PELLANDRA_VIRTUAL_DRIVES. The transports (1 ASPI, 2 SPTI, 3 SPTD) are
//    three routes to the same recorders.
//  - Every call but DiscEngine_UpStartEx and DiscEngine_CdvdVadiduGrabber_Cancel
//    is made from the one worker thread that runs engine jobs; Cancel may be
//    called from any thread while an operation runs.

#include <cstddef>
#include <cstdint>

struct stat;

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

// Facts about a disc type code, for the engine and its callers alike.
// The medium's English name ("DVD+RW", "Empty"); "" outside the codes.
const char *DiscEngine_DiscTypeName(int code);
// Media the Erase option may be used on.
bool DiscEngine_DiscTypeIsRewritable(int code);
// A medium a recorder can write on (not read-only, unknown or absent).
bool DiscEngine_DiscTypeIsWritable(int code);
// Random-writable media without sessions (DVD-RAM, DVD-RW in restricted
// overwrite, DVD+RW, BD-RE): a new image must start at their first sector.
bool DiscEngine_DiscTypeIsOverwritable(int code);
// Media a test write (simulation) may be used on.
bool DiscEngine_DiscTypeIsTestWritable(int code);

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
// bytes 2 to 5) into *device (null on failure). `probe` 1 opens it briefly to
// read facts; 0 opens it for a job, held exclusively until destroyed: a
// virtual recorder's image file is locked (a second program is told the
// recorder is busy); libburn holds a real drive exclusively either way.
// `callback` receives the progress of the jobs run on the handle.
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
// and (1, 0) to open for a job: `exclusive` decides, `mode` is not read.
// This engine never answers 35 (a recorder still finishing its previous
// job is waited for inside the job); callers written for engines that do
// may retry with (0, 32), which opens for a job as well.
int DiscEngine_CdvdVadiduGrabber_CreateExEx(DiscEngineHandle *device, char *message,
                                            int messageSize, int *status, unsigned char *sense,
                                            DiscEngineCallback callback, void *context,
                                            const char16_t *deviceName, int exclusive,
                                            int mode);

// Vendor, product and revision texts (DISCENGINE_TEXT_SIZE bytes each,
// trimmed) and the drive's buffer size in KiB. On failure (-1) the texts are
// empty and the size 0. Null buffers are skipped.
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

// The inserted medium's disc type code (DiscEngineDiscType). The result is
// the code itself; without a recorder it is DISCENGINE_DISC_NONE with the
// reason in `message`.
int DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType(DiscEngineHandle device, char *message,
                                                     int messageSize, int *status,
                                                     unsigned char *sense);

// 1 when the recorder can make a test write (simulate) on the inserted disc:
// a medium that allows it (CD-R/RW, DVD-R, sequential DVD-RW) in a recorder
// that offers it; 0 otherwise, -1 without a recorder.
int DiscEngine_CdvdVadiduGrabber_CanTestWrite(DiscEngineHandle device);

// Kept for callers that choose a table-of-contents mode: the track
// information is always read from the drive's cached table, so `fast` has
// no effect. Returns 0.
int DiscEngine_SetFastReadTOC(int fast);

// Track information for `track` (255: the next writable track) into a
// DISCENGINE_TRACK_RECORD_SIZE-byte record: the start address (32-bit LBA,
// little-endian) at offset 16 and a flag byte at offset 11 (bit 0: the next
// writable address is valid, bit 1: the last recorded address is valid).
int DiscEngine_CdvdVadiduGrabber_GetTrackInformation(DiscEngineHandle device, char *message,
                                                     int messageSize, int *status,
                                                     unsigned char *sense, int track,
                                                     unsigned char *trackRecord);

// Free bytes on the inserted medium into *freeBytes (0 on failure). `kind`
// is 3; `unused` receives 0. -1 without a recorder or medium.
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

// Erases a medium so that the next write starts it afresh: CD-RW and
// sequential DVD-RW are blanked (`fast` 1 blanks only what is needed);
// DVD+RW, BD-RE, DVD-RAM and restricted-overwrite DVD-RW need no blanking:
// an unformatted one is formatted, a formatted one loses the volume at its
// start, so nothing of the old content is visible and the write that
// follows starts at sector 0.
int DiscEngine_CdvdVadiduGrabber_Blank(DiscEngineHandle device, char *message, int messageSize,
                                       int *status, unsigned char *sense, int fast);

// Tells the recorder whether the next write is verified right after it
// (non-zero) or not (0, the default): an image recorder writes an image
// that is read back at once through the page cache, and any other straight
// to the disk; an ISO 9660 tree it writes keeps the image's structures
// (tens of megabytes for a hundred thousand files, while the tree lives),
// so that the verification compares the files with their sources without
// producing the image again. Real recorders write the same either way.
// Fails only for a device that is not open.
int DiscEngine_CdvdVadiduGrabber_SetVerifyAfterWrite(DiscEngineHandle device, int verify);

// Writes the tree's image as one track at the medium's next writable address
// and closes the session, with the write type the medium offers. `testWrite`
// non-zero runs the same path without writing. `lastSession` 1 says the
// caller finalizes the disc next: a real recorder closes the disc with this
// write (it cannot close it afterwards); with 0 the disc stays open for
// another session where the medium allows (a DVD-RW blanked fast only takes
// a closing write). `closeTrack` (1) and `retries` (5) are fixed. A failure
// gives the drive's reason in plain words with its sense codes.
int DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(DiscEngineHandle device, char *message,
                                                     int messageSize, int *status,
                                                     unsigned char *sense, DiscEngineHandle tree,
                                                     int reserved0, int testWrite, int lastSession,
                                                     int closeTrack, int retries);

// Finalizes the medium: closes the disc after the session written last (a
// real recorder closed it while writing when told `lastSession`).
int DiscEngine_CdvdVadiduGrabber_CloseSession(DiscEngineHandle device, char *message,
                                              int messageSize, int *status, unsigned char *sense);

// Reads back the tree's image from `startAddress` and compares it byte for
// byte with a second pass over the tree: the files' bytes as their sources
// hold them now, the rest as the tree makes it. `result` receives the
// percentage verified; `reserved` is 100.
int DiscEngine_CdvdVadiduGrabber_VerifyTree(DiscEngineHandle device, char *message,
                                            int messageSize, int *status, unsigned char *sense,
                                            DiscEngineHandle tree, std::uint32_t startAddress,
                                            int *result, int reserved);

// What the last verification of `tree` compared and found: *files and
// *bytes (either may be null) receive how many files and image bytes it
// compared, *checksums how many of them the disc's checksum list was
// checked for (0 without a list); the result is the number of findings, -1
// for a null tree. A
// verification runs to the end of the image, so every file that differs
// or cannot be read is a finding, in the order of the disc.
int DiscEngine_ISO9660JolietFileTree_GetVerifyTotals(DiscEngineHandle tree, std::int64_t *files,
                                                     std::int64_t *bytes,
                                                     std::int64_t *checksums);

// Finding `index` (from 0) of the last verification of `tree`: `what`
// receives the file's path on the disc ("/folder/file", UTF-8), or the
// structure's description where no file is touched; *kind is
// DISCENGINE_VERIFY_DIFFERS, DISCENGINE_VERIFY_UNREADABLE or
// DISCENGINE_VERIFY_CHECKSUM (the disc's checksum list disagrees with the
// file read back); *sector the first bad sector; *byteOffset the file's
// first bad byte, -1 for a structure. The pointers may be null. 0, or -1
// when there is no such finding.
int DiscEngine_ISO9660JolietFileTree_GetVerifyFinding(DiscEngineHandle tree, int index, char *what,
                                                      int whatSize, int *kind, std::int64_t *sector,
                                                      std::int64_t *byteOffset);
enum { DISCENGINE_VERIFY_DIFFERS = 0, DISCENGINE_VERIFY_UNREADABLE = 1, DISCENGINE_VERIFY_CHECKSUM = 2 };

// Opens the tray, or for a virtual recorder takes the medium out for the
// rest of the process (it then reports DISCENGINE_DISC_NONE). A real
// recorder is released by its eject: later jobs on the handle fail.
int DiscEngine_CdvdVadiduGrabber_Eject(DiscEngineHandle device, char *message, int messageSize,
                                       int *status, unsigned char *sense);

// Makes the operation running on `device` return with an error soon (within
// a second on every backend), and every later job on the handle as well.
// The only call that may come from another thread than the engine's worker
// while a job runs. -1 for a null handle, else 0.
int DiscEngine_CdvdVadiduGrabber_Cancel(DiscEngineHandle device);

// ---------------------------------------------------------------- ISO9660 + Joliet

// The recorder jobs below (TestUnitReady to Eject) return 0 on success and
// may then leave a line for the log in the message buffer (an image
// recorder says where it put the image); the buffer is empty otherwise.

// Creates an empty tree into *tree (null on failure; the caller releases it
// with DiscEngine_Destroy). The callback receives the progress of writing
// and verifying its image (12, 36). Joliet, Rock Ridge and following links
// are always on: the four trailing values are not read.
int DiscEngine_ISO9660JolietFileTree_Create(DiscEngineHandle *tree, char *message, int messageSize,
                                            int *status, DiscEngineCallback callback,
                                            void *context, int joliet, int rockRidge,
                                            int followLinks, int reserved);

// The root folder of a tree; null for a null tree.
DiscEngineNode DiscEngine_ISO9660JolietFileTree_GetRoot(DiscEngineHandle tree);

// Adds a file (sourcePath set, name null) or a folder (sourcePath null, name
// set; UTF-8) below *parent and stores the new node in *node. `flags` is 2.
// A file's source is measured now and read (through links) when the image
// is written; a pipe or device is added without its data. -1 with the reason
// (the name and libisofs' text) when the node cannot be added, and for a
// null tree, parent or node pointer. A result of 0 with a null *node means
// the engine did not take the file.
int DiscEngine_ISO9660JolietFileTree_Add(DiscEngineHandle tree, char *message, int messageSize,
                                         int *status, const char *sourcePath, const char *name,
                                         int flags, DiscEngineNode *parent, DiscEngineNode *node);

// Adds a file as DiscEngine_ISO9660JolietFileTree_Add does, for a source
// the caller has just looked at: `facts` is what stat(2) said of
// `sourcePath` (of a link's target) and stands for the engine's own look,
// which costs a system call per file. The source must be a regular file
// the caller found readable; anything else is refused (-1, with the reason).
int DiscEngine_ISO9660JolietFileTree_AddExamined(DiscEngineHandle tree, char *message,
                                                 int messageSize, const char *sourcePath,
                                                 const struct stat *facts, DiscEngineNode *parent,
                                                 DiscEngineNode *node);

// Gives a node of `tree` the modification time `seconds` (since 1970, UTC),
// also as its access and change time, so that the disc keeps a folder's
// time and the same sources give the same bytes. 0, or -1 for a null tree
// or node.
int DiscEngine_ISO9660JolietFileTree_SetNodeTime(DiscEngineHandle tree, DiscEngineNode node,
                                                 std::int64_t seconds);

// Lays the image out for `startAddress` with the volume `label` (UTF-8), the
// publisher `maker` and the preparer `product`. A tree can be built once;
// building it again fails with a text containing "is TRUE already" (callers
// match that text). Before a job's write it also fails with the "BuildImage"
// text of a virtual recorder configured to fail there.
int DiscEngine_ISO9660JolietFileTree_BuildImage(DiscEngineHandle tree, char *message,
                                                int messageSize, int *status,
                                                std::uint32_t startAddress, int reserved0,
                                                int reserved1, const char *label,
                                                const char *maker, const char *product);

// Makes the unbuilt `tree` continue the disc in `device`: when the disc is
// appendable and its last session holds an ISO 9660 volume, the session
// built next shows the files already on the disc as well as the tree's own
// (an own file replaces an old one of the same path; folders merge), and
// the old files stay where they are. 0 when done, 1 when there is nothing
// to continue (a blank disc, a recorder that cannot tell), -1 with the
// reason when the disc's files cannot be read.
int DiscEngine_ISO9660JolietFileTree_ContinueDisc(DiscEngineHandle tree, DiscEngineHandle device,
                                                  char *message, int messageSize);

// Puts a SHA256SUMS file at the root of the unbuilt `tree`, in the format
// `sha256sum -c` reads, listing every file the tree writes with its path
// relative to the root; its sums are computed while the image is written,
// and the file is written after all others. The disc also carries
// libisofs' MD5 records (for the session and each file), which `xorriso
// -check_md5_r` checks. Call it after the last file is added. -1 with the
// reason when the root already holds a SHA256SUMS, for a built or null
// tree, and for a second call.
int DiscEngine_ISO9660JolietFileTree_AddChecksumList(DiscEngineHandle tree, char *message,
                                                     int messageSize);

// The built image's size in bytes: the low 32 bits as result, the high 32
// bits in *high (when not null). 0 for a tree not built yet or null.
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
// Ownership: the folder tree and the volume are the caller's, released with
// DiscEngine_Destroy. The image tree keeps what it needs of the volume and
// the folder tree, so both may be released as soon as it exists; it in turn
// is released like an ISO9660 tree. A parent is the folder tree's handle or
// one of its folder nodes (null is refused; other pointers are not checked).

// A new, empty folder tree into *udfTree.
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
// Adds a file as DiscEngine_UDF2_FileUnicodeCreate does, for a source the
// caller has just looked at and found readable: `sourcePath` in the file
// system's encoding, `facts` what stat(2) said of it (of a link's target),
// which stands for the engine's own opening of the file. Refused when
// `facts` is not a regular file's.
int DiscEngine_UDF2_FileUnicodeCreateExamined(DiscEngineNode *file, const char16_t *name,
                                              const char *sourcePath, const struct stat *facts,
                                              DiscEngineNode parent);
// Puts a SHA256SUMS file at the root of the folder tree, listing every file
// added so far (see DiscEngine_ISO9660JolietFileTree_AddChecksumList);
// call it after the last file, before the volume is planned. Refused when
// the root holds a SHA256SUMS (in any case) or the tree has a list.
int DiscEngine_UDF2_ChecksumListCreate(DiscEngineHandle udfTree);
// Plans the volume. `timestamp` points to the DISCENGINE_UDF_TIMESTAMP_SIZE-
// byte record: year (16 bits), month, day, hour, minute, second (UTC),
// hundredths, and 16 bits whose low 12 hold the local offset from UTC in
// minutes as a two's complement number (-720 is 0xD30). Refused when two
// names in a folder differ only in case (or are the same text composed two
// ways), or a file is too large for UDF. A folder tree makes one volume.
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

// Releases any handle of this engine (recorder, ISO9660 or image tree, UDF
// folder tree or volume) and nulls *handle. A null pointer or a null handle
// is ignored. Returns 0.
int DiscEngine_Destroy(DiscEngineHandle *handle);

// For a program about to end: releases *handle as DiscEngine_Destroy does,
// except that an ISO9660 tree is only stopped (no thread of it runs
// afterwards) and then left for the ending process to reclaim: freeing a
// tree of a million files, and the layout of its last burn, takes seconds
// the user would wait for at exit. Nulls *handle; the handle must not be
// used again. Returns 0. Called, as DiscEngine_Destroy is at the end, once
// the thread that runs engine jobs has stopped.
int DiscEngine_LeaveForExit(DiscEngineHandle *handle);
