/*
 * Emulates an optical drive that answers MMC (SCSI) commands against a disc image file. Each
 * `Drive` keeps the disc's recorded state in a `.state` file next to the image, so what one run
 * writes or blanks is found again by the next. `opened()` must run before commands are sent: it
 * settles the tray, the ready delay and the medium state. `execute()` dispatches on the opcode,
 * lets a few commands run with no disc, and remembers the last failing sense for REQUEST SENSE.
 * Replies are built big-endian with the `Bytes.h` helpers and cut to the caller's buffer length.
 */
#include "Drive.h"

#include "Bytes.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace mmc {
namespace {

// Sense triples are key, additional code and qualifier; key 5 is the SCSI illegal-request key.
constexpr Sense kGood{};
constexpr Sense kInvalidOpcode{5, 0x20, 0x00};
constexpr Sense kInvalidField{5, 0x24, 0x00};
// Returned by `startStop` when an eject is asked for while PREVENT ALLOW MEDIUM REMOVAL has locked
// the tray.
constexpr Sense kRemovalPrevented{5, 0x53, 0x02};

// The profiles a current BD writer lists, newest first.
const uint16_t kProfiles[] = {0x43, 0x41, 0x40, 0x2B, 0x1B, 0x1A, 0x15, 0x14,
                              0x13, 0x11, 0x10, 0x0A, 0x09, 0x08};

// Builds GET CONFIGURATION feature descriptors in the order they are added. `bytes` holds every
// 4-byte header and payload back to back; `codes`, `starts` and `currents` run parallel to it, one
// entry per `add`. Descriptor i therefore spans from `starts[i]` to `starts[i + 1]`, or to the end
// of `bytes` for the last one.
class FeatureList {
public:
    void add(uint16_t code, bool current, std::vector<uint8_t> payload)
    {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        put16(&bytes[at], code);
        // Bit 0 marks the feature current; features 0 and 1 also get bit 1 (persistent), since the
        // profile list and Core are always reported.
        bytes[at + 2] = uint8_t((code == 0 || code == 1 ? 2 : 0) | (current ? 1 : 0));
        // The payload length has one byte; the largest payload here is the profile list, 14
        // profiles times 4 = 56 bytes.
        bytes[at + 3] = uint8_t(payload.size());
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        codes.push_back(code);
        starts.push_back(at);
        currents.push_back(current);
    }
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> codes;
    std::vector<size_t> starts;
    std::vector<bool> currents;
};

} // namespace

// Page 5 starts with its code and a length of 0x32, so MODE SENSE returns a well-formed
// write-parameters page before any MODE SELECT. The state file path follows the image path.
Drive::Drive(DriveSpec spec) : m_spec(std::move(spec))
{
    m_statePath = m_spec.image + ".state";
    if (m_spec.speeds.empty())
        m_spec.speeds = defaultSpeeds(m_spec.medium);
    m_page5[0] = 0x05;
    m_page5[1] = 0x32;
}

Drive::~Drive()
{
    if (m_image >= 0)
        ::close(m_image);
}

// The tray and the ready deadline are set on the first open only, so reopening the device does not
// restart the delay. For example, `becomingReadySeconds` 2.5 gives a deadline 2500 ms ahead,
// during which `mediumReady` reports the disc as becoming ready. The image is created if it does
// not exist.
void Drive::opened()
{
    if (!m_firstOpenSeen) {
        m_firstOpenSeen = true;
        m_trayOpen = m_spec.trayOpen;
        m_readyAt = std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(int64_t(m_spec.faults.becomingReadySeconds * 1000));
    }
    if (m_image < 0)
        m_image = ::open(m_spec.image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A DVD-RW may have been formatted or blanked into the other kind.
    MediumState saved;
    // A saved state is reused when its kind matches the spec, or when both kinds are rewritable
    // and neither is a CD. In that case the saved kind wins over the spec.
    const bool sameDisc = saved.load(m_statePath) &&
                          (saved.kind == m_spec.medium ||
                           (isRewritable(saved.kind) && isRewritable(m_spec.medium) &&
                            !isCd(saved.kind) && !isCd(m_spec.medium)));
    if (sameDisc) {
        m_medium = saved;
        return;
    }
    // Otherwise the disc is built fresh from the spec, and the capacity falls back to the medium's
    // default when the spec gives none.
    m_medium = MediumState();
    m_medium.kind = m_spec.medium;
    m_medium.capacity = m_spec.capacity > 0 ? m_spec.capacity : defaultCapacity(m_spec.medium);
    struct stat info {};
    int64_t used = m_spec.used;
    // With no used count in the spec, the image size is rounded up to 2048-byte sectors: a
    // 3000-byte image gives (3000 + 2047) / 2048 = 2. With no image, or if `fstat` fails, the
    // count is 0.
    if (used < 0)
        used = m_image >= 0 && ::fstat(m_image, &info) == 0 ? (info.st_size + 2047) / 2048 : 0;
    m_medium.formatted = m_spec.formatted || m_spec.medium == MediumKind::DvdRwRestricted ||
                         (isOverwritable(m_spec.medium) && used > 0);
    // A non-overwritable disc that holds data gets one track from sector 0 over the used sectors
    // and one closed session. It counts as finalized when the spec says so or the medium is
    // read-only.
    if (used > 0 && !isOverwritable(m_spec.medium)) {
        m_medium.tracks.push_back({0, used, 1, true});
        m_medium.closedSessions = 1;
        m_medium.finalized = m_spec.closed || isReadOnly(m_spec.medium);
    }
    // The new state is written at once, so the next open takes the `sameDisc` path.
    save();
}

void Drive::save() { m_medium.save(m_statePath); }

bool Drive::hasMedium() const
{
    return m_medium.kind != MediumKind::None && !m_medium.removed && !m_trayOpen;
}

// Maps onto the Linux cdrom drive-status codes; an open tray is reported before the disc check.
int Drive::driveStatus() const
{
    if (m_trayOpen)
        return CDS_TRAY_OPEN;
    return hasMedium() ? CDS_DISC_OK : CDS_NO_DISC;
}

bool Drive::becomingReady() const { return std::chrono::steady_clock::now() < m_readyAt; }

// The checks run in order, so an open tray gives 3A/02 rather than the no-medium 3A/01, even
// though `hasMedium` is also false then. An incompatible-disc fault is reported only once the disc
// is present and ready.
bool Drive::mediumReady(Sense &sense) const
{
    if (m_trayOpen)
        sense = {2, 0x3A, 0x02};
    else if (!hasMedium())
        sense = {2, 0x3A, 0x01};
    else if (becomingReady())
        sense = {2, 0x04, 0x01};
    else if (m_spec.faults.incompatible)
        sense = {5, 0x30, 0x00};
    else
        return true;
    return false;
}

// 0 means no current profile. `getConfiguration` then marks none of the profiles current, and each
// feature that depends on a disc is reported as not current.
uint16_t Drive::currentProfile() const
{
    if (!hasMedium() || becomingReady() || m_spec.faults.incompatible)
        return 0;
    return profileOf(m_medium.kind);
}

bool Drive::sequential() const
{
    return !isOverwritable(m_medium.kind) && !isReadOnly(m_medium.kind);
}

// Incremental (track at once) recording: not on a DVD-RW blanked minimally.
bool Drive::incrementalOffered() const
{
    switch (m_medium.kind) {
    case MediumKind::CdR: case MediumKind::CdRw: case MediumKind::DvdR: return true;
    case MediumKind::DvdRwSequential: return !m_medium.fastBlanked;
    default: return false;
    }
}

// The commands in the outer switch answer without a disc, so a host can inspect an empty drive.
// Every other command first needs `mediumReady`, and otherwise fails with its sense.
CommandResult Drive::execute(const uint8_t *cdb, uint8_t *data, uint32_t length)
{
    CommandResult r;
    Sense ready;
    const bool isReady = mediumReady(ready);
    switch (cdb[0]) {
    case 0x00: // TEST UNIT READY
        r.sense = isReady ? kGood : ready;
        break;
    // Returns the remembered sense and clears it. It returns early so that its own good result
    // cannot overwrite `m_lastSense`.
    case 0x03: { // REQUEST SENSE
        uint8_t reply[18] = {0x70, 0, m_lastSense.key, 0, 0, 0, 0, 10};
        reply[12] = m_lastSense.asc;
        reply[13] = m_lastSense.ascq;
        r.transferred = deliver(reply, sizeof reply, data, length);
        m_lastSense = {};
        return r;
    }
    case 0x12: r = inquiry(cdb, data, length); break;
    case 0x1B: r = startStop(cdb); break;
    // PREVENT ALLOW MEDIUM REMOVAL: bit 0 of byte 4 locks the tray against `startStop` ejects.
    case 0x1E: m_preventRemoval = cdb[4] & 1; break;
    case 0x46: r = getConfiguration(cdb, data, length); break;
    case 0x4A: r = eventStatus(cdb, data, length); break;
    case 0x5A: r = modeSense(cdb, data, length); break;
    case 0x55: r = modeSelect(data, length); break;
    case 0xAC: r = getPerformance(cdb, data, length); break;
    case 0xBB: case 0xB6: break; // SET CD SPEED, SET STREAMING: any speed is taken
    case 0x5C: { // READ BUFFER CAPACITY
        uint8_t reply[12] = {0, 10};
        // The fields at bytes 4 and 8 are both set to 4 << 20 = 4194304.
        put32(reply + 4, 4 << 20);
        put32(reply + 8, 4 << 20);
        r.transferred = deliver(reply, sizeof reply, data, length);
        break;
    }
    default:
        if (!isReady) {
            r.sense = ready;
            break;
        }
        switch (cdb[0]) {
        case 0x51: r = discInformation(data, length); break;
        case 0x52: r = trackInformation(cdb, data, length); break;
        case 0x43: r = readToc(cdb, data, length); break;
        case 0x25: r = readCapacity(data, length); break;
        case 0x23: r = formatCapacities(data, length); break;
        case 0xAD: r = discStructure(cdb, data, length); break;
        // READ(10) carries a 16-bit block count and READ(12) a 32-bit one. The two write opcodes
        // below follow the same pattern.
        case 0x28: r = read(get32(cdb + 2), get16(cdb + 7), data, length); break;
        case 0xA8: r = read(get32(cdb + 2), get32(cdb + 6), data, length); break;
        case 0x2A:
            // The address is cast to signed, so addresses above 0x7FFFFFFF reach `write` as
            // negative numbers.
            r = write(int32_t(get32(cdb + 2)), get16(cdb + 7), data, length);
            break;
        case 0xAA:
            r = write(int32_t(get32(cdb + 2)), get32(cdb + 6), data, length);
            break;
        case 0x35: r = synchronizeCache(); break;
        case 0x5B: r = close(cdb); break;
        case 0xA1: r = blank(cdb); break;
        case 0x04: r = format(data, length); break;
        case 0x53: r = reserveTrack(); break;
        case 0x54: // SEND OPC INFORMATION
            if (m_spec.faults.powerCalibration)
                r.sense = {3, 0x73, 0x03};
            else
                m_calibrated = true;
            break;
        case 0x5D: break; // SEND CUE SHEET: the session is laid out by the writes
        default: r.sense = kInvalidOpcode;
        }
    }
    // Only failures are remembered; a later good command keeps an earlier error until REQUEST
    // SENSE reads it.
    if (!r.sense.ok())
        m_lastSense = r.sense;
    return r;
}

// Builds the standard 36-byte reply: the additional length of 31 counts the bytes after byte 4.
// The EVPD bit is refused.
CommandResult Drive::inquiry(const uint8_t *cdb, uint8_t *data, uint32_t length)
{
    CommandResult r;
    if (cdb[1] & 1) { // no vital product data pages
        r.sense = kInvalidField;
        return r;
    }
    uint8_t reply[36] = {0x05, 0x80, 0x05, 0x32, 31};
    // Pads each field with spaces and truncates longer text. A product name such as "A recorder
    // with a long product name" keeps only its first 16 characters.
    auto field = [&](int at, int size, const std::string &text) {
        std::memset(reply + at, ' ', size_t(size));
        std::memcpy(reply + at, text.data(), text.size() < size_t(size) ? text.size() : size_t(size));
    };
    field(8, 8, m_spec.vendor);
    field(16, 16, m_spec.product);
    field(32, 4, m_spec.revision);
    r.transferred = deliver(reply, sizeof reply, data, length);
    return r;
}

// Every feature is always listed, and only its current bit depends on the disc. The last byte of
// feature 0x0108's payload is the digit `number % 10`.
CommandResult Drive::getConfiguration(const uint8_t *cdb, uint8_t *data, uint32_t length)
{
    const uint16_t current = currentProfile();
    const MediumKind k = m_medium.kind;
    const bool present = current != 0;
    const bool cd = present && isCd(k);
    const bool dvdMinus = present && (k == MediumKind::DvdR || k == MediumKind::DvdRwSequential);
    FeatureList f;
    std::vector<uint8_t> profiles;
    for (uint16_t p : kProfiles) {
        profiles.push_back(uint8_t(p >> 8));
        profiles.push_back(uint8_t(p));
        profiles.push_back(p == current ? 1 : 0);
        profiles.push_back(0);
    }
    f.add(0x0000, true, profiles);
    f.add(0x0001, true, {0, 0, 0, 2, 1, 0, 0, 0});        // Core: ATAPI
    f.add(0x0003, true, {0x29, 0, 0, 0});                  // Removable medium, tray
    f.add(0x0010, present, {0, 0, 8, 0, 0x10, 0, 0, 0});  // Random readable
    f.add(0x001E, cd, {0, 0, 0, 0});                       // CD read
    f.add(0x001F, present && !isCd(k) && !isBd(k), {0, 0, 0, 0}); // DVD read
    f.add(0x0020, present && isOverwritable(k), {0, 0, 0, 0, 0, 0, 8, 0, 0, 0x10, 0, 0});
    const bool incremental = present && incrementalOffered();
    f.add(0x0021, incremental, {0x01, 0x00, 0, 1, uint8_t(cd ? 7 : 16), 0, 0, 0});
    f.add(0x0023, present && isFormattable(k), {0, 0, 0, 0, 0, 0, 0, 0});
    f.add(0x0024, present && k == MediumKind::BdRe, {0x80, 0, 0, 0});
    f.add(0x002A, present && k == MediumKind::DvdPlusRw, {1, 0, 0, 0});
    f.add(0x002B, present && k == MediumKind::DvdPlusR, {1, 0, 0, 0});
    f.add(0x002C, present && k == MediumKind::DvdRwRestricted, {0x0C, 0, 0, 0});
    const uint8_t test = m_spec.testWrite ? 0x04 : 0;
    f.add(0x002D, cd && k != MediumKind::CdRom, {uint8_t(0x40 | test | 0x02), 0, 0, 0x02});
    f.add(0x002E, cd && k != MediumKind::CdRom, {uint8_t(0x60 | test), 0, 0, 0});
    f.add(0x002F, dvdMinus, {uint8_t(0x40 | test | 0x02), 0, 0, 0});
    f.add(0x0040, present && isBd(k), std::vector<uint8_t>(28, 0));
    f.add(0x0041, present && isBd(k), std::vector<uint8_t>(20, 0));
    f.add(0x0107, true, {0x0E, 0, 0, 0});                  // Real-time streaming
    f.add(0x0108, true, {'P', 'L', 'D', '0', '0', '0', '0', uint8_t('0' + m_spec.number % 10)});

    // RT 1: current features only; RT 2: the one feature asked for.
    const int rt = cdb[1] & 3;
    // Descriptors below the starting code are skipped. With RT 2 and a code that is not in the
    // list, the reply is the 8-byte header alone.
    const uint16_t start = uint16_t(get16(cdb + 2));
    std::vector<uint8_t> reply(8, 0);
    for (size_t i = 0; i < f.codes.size(); ++i) {
        if (f.codes[i] < start || (rt == 1 && !f.currents[i]) || (rt == 2 && f.codes[i] != start))
            continue;
        const size_t end = i + 1 < f.starts.size() ? f.starts[i + 1] : f.bytes.size();
        reply.insert(reply.end(), f.bytes.begin() + long(f.starts[i]), f.bytes.begin() + long(end));
    }
    // The header holds a 4-byte length, counting the bytes after that field, and the current
    // profile at byte 6.
    put16(reply.data() + 6, current);
    CommandResult r;
    r.transferred = deliverWithLength(reply, 4, data, length);
    return r;
}

CommandResult Drive::modeSense(const uint8_t *cdb, uint8_t *data, uint32_t length)
{
    CommandResult r;
    // Only the low 6 bits of byte 2 are read, so any page-control bits are ignored.
    const uint8_t page = cdb[2] & 0x3F;
    std::vector<uint8_t> reply(8, 0);
    if (page == 0x05) {
        reply.insert(reply.end(), m_page5, m_page5 + sizeof m_page5);
    } else if (page == 0x2A) {
        const size_t n = m_spec.speeds.size();
        // The capabilities page grows by 4 bytes per write speed. For example, 3 speeds give 44
        // bytes, with `p[1]` = 42 counting the bytes after the length byte.
        std::vector<uint8_t> p(32 + 4 * n, 0);
        p[0] = 0x2A;
        p[1] = uint8_t(p.size() - 2);
        p[2] = 0x3B;                                  // reads CD-R/RW, DVD-ROM/R, DVD-RAM
        p[3] = uint8_t(0x13 | (m_spec.testWrite ? 0x04 : 0)); // writes CD-R/RW, DVD-R
        p[4] = 0x80;                                  // buffer underrun protection
        p[6] = uint8_t(0x29 | (m_preventRemoval ? 0x02 : 0)); // tray, eject, lock
        put16(&p[8], 8467);
        put16(&p[12], 4096);                          // buffer in KiB
        put16(&p[14], 8467);
        put16(&p[18], uint32_t(n ? m_spec.speeds.front() : 0));
        put16(&p[20], uint32_t(n ? m_spec.speeds.front() : 0));
        put16(&p[28], uint32_t(n ? m_spec.speeds.front() : 0));
        put16(&p[30], uint32_t(n));
        // Each speed descriptor puts its speed at offset 2 within its 4 bytes.
        for (size_t i = 0; i < n; ++i)
            put16(&p[32 + 4 * i + 2], uint32_t(m_spec.speeds[i]));
        reply.insert(reply.end(), p.begin(), p.end());
    } else {
        r.sense = kInvalidField;
        return r;
    }
    // The 8-byte mode header gets a 2-byte length of what follows it.
    r.transferred = deliverWithLength(reply, 2, data, length);
    return r;
}

CommandResult Drive::modeSelect(const uint8_t *data, uint32_t length)
{
    CommandResult r;
    if (length < 8 + 4) {
        r.sense = {5, 0x1A, 0x00}; // parameter list length error
        return r;
    }
    // The page starts after the 8-byte header and the block descriptors, whose length is in header
    // bytes 6 and 7.
    const uint8_t *page = data + 8 + get16(data + 6);
    if ((page[0] & 0x3F) != 0x05) // other pages are taken and ignored
        return r;
    const uint8_t writeType = page[2] & 0x0F;
    const uint8_t blockType = page[4] & 0x0F;
    const MediumKind k = m_medium.kind;
    // A drive refuses write types the disc in it cannot take.
    bool supported = false;
    // With no disc or a read-only disc, write types 0 to 2 are accepted. A CD takes type 1 only
    // with block type 8 or 10, or type 2. DVD-R and sequential DVD-RW take type 0 only while
    // `incrementalOffered` holds, or type 2.
    if (!hasMedium() || isReadOnly(k))
        supported = writeType <= 2;
    else if (isCd(k))
        supported = (writeType == 1 && (blockType == 8 || blockType == 10)) || writeType == 2;
    else if (k == MediumKind::DvdR || k == MediumKind::DvdRwSequential)
        // DVD-R incremental recording is write type 0; 1 is for CDs only.
        supported = (writeType == 0 && incrementalOffered()) || writeType == 2;
    else
        supported = writeType <= 2;
    if (!supported) {
        r.sense = {5, 0x26, 0x00}; // invalid field in parameter list
        return r;
    }
    // At most the size of `m_page5` is copied, taking the page's length byte plus its 2 header
    // bytes.
    std::memcpy(m_page5, page, sizeof m_page5 < size_t(page[1]) + 2 ? sizeof m_page5 : size_t(page[1]) + 2);
    m_writeType = writeType;
    m_testWrite = page[2] & 0x10;
    if (m_testWrite && !m_spec.testWrite) {
        r.sense = {5, 0x26, 0x00};
        m_testWrite = false;
        return r;
    }
    // The top two bits of byte 3 are the multi-session field.
    m_multiSession = page[3] >> 6;
    return r;
}

CommandResult Drive::getPerformance(const uint8_t *cdb, uint8_t *data, uint32_t length)
{
    CommandResult r;
    const uint8_t type = cdb[10];
    std::vector<uint8_t> reply(8, 0);
    // Descriptors cover the disc from sector 0 to `capacity - 1`; a capacity of 0 gives an end of
    // 0.
    const int64_t end = m_medium.capacity > 0 ? m_medium.capacity - 1 : 0;
    if (type == 0x03) { // write speed descriptors
        // Type 3 yields one 16-byte descriptor per configured speed, so no speeds means only the
        // 8-byte header.
        for (int speed : m_spec.speeds) {
            uint8_t d[16] = {};
            put32(d + 4, uint32_t(end));
            put32(d + 8, 8467);
            put32(d + 12, uint32_t(speed));
            reply.insert(reply.end(), d, d + 16);
        }
    } else if (type == 0x00) { // nominal read performance over the disc
        uint8_t d[16] = {};
        put32(d + 4, 8467);
        put32(d + 8, uint32_t(end));
        put32(d + 12, 8467);
        reply.insert(reply.end(), d, d + 16);
    } else {
        r.sense = kInvalidField;
        return r;
    }
    r.transferred = deliverWithLength(reply, 4, data, length);
    return r;
}

CommandResult Drive::eventStatus(const uint8_t *cdb, uint8_t *data, uint32_t length)
{
    CommandResult r;
    if (!(cdb[1] & 1)) { // only polling is supported, as on most drives
        r.sense = kInvalidField;
        return r;
    }
    // The reply gives the media event class; byte 5 sets bit 0 for an open tray and bit 1 for a
    // present disc.
    uint8_t reply[8] = {0, 6, 0x04, 0x10, 0, 0};
    reply[5] = uint8_t((m_trayOpen ? 1 : 0) | (hasMedium() ? 2 : 0));
    r.transferred = deliver(reply, sizeof reply, data, length);
    return r;
}

// Nothing happens unless the LoEj bit is set. With Start clear, the tray opens unless removal is
// locked or an eject fault is set; with Start set, the tray closes. Closing the tray leaves the
// ready deadline from `opened()` unchanged.
CommandResult Drive::startStop(const uint8_t *cdb)
{
    CommandResult r;
    const bool loadEject = cdb[4] & 2;
    const bool start = cdb[4] & 1;
    if (!loadEject)
        return r;
    if (!start) {
        if (m_preventRemoval) {
            r.sense = kRemovalPrevented;
            return r;
        }
        if (m_spec.faults.ejectFails) {
            r.sense = {2, 0x53, 0x00}; // media load or eject failed
            return r;
        }
        m_trayOpen = true;
    } else {
        m_trayOpen = false;
    }
    return r;
}

} // namespace mmc
