// Reading and recording: writes at the next writable address of sequential
// discs, anywhere on formatted overwritable ones; closing tracks and
// sessions, blanking and formatting.

#include "Bytes.h"
#include "Drive.h"

#include <ctime>
#include <unistd.h>

#include <vector>

namespace mmc {
namespace {

constexpr Sense kInvalidField{5, 0x24, 0x00};
constexpr Sense kInvalidAddressForWrite{5, 0x21, 0x02};
constexpr Sense kOutOfRange{5, 0x21, 0x00};
constexpr Sense kWriteProtected{5, 0x27, 0x00};
constexpr Sense kIncompatibleFormat{5, 0x30, 0x05};
constexpr Sense kCannotFormat{5, 0x30, 0x06};
constexpr Sense kParameterField{5, 0x26, 0x00};

} // namespace

bool Drive::imageIo(bool writing, int64_t lba, int64_t count, uint8_t *data)
{
    const off_t at = off_t(lba) * 2048;
    const size_t size = size_t(count) * 2048;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = writing ? ::pwrite(m_image, data + done, size - done, at + off_t(done))
                                  : ::pread(m_image, data + done, size - done, at + off_t(done));
        if (n < 0)
            return false;
        if (n == 0) { // past the end of the image: never written, reads as zeros
            std::fill(data + done, data + size, uint8_t(0));
            break;
        }
        done += size_t(n);
    }
    return true;
}

void Drive::clearImage()
{
    if (::ftruncate(m_image, 0) != 0)
        return;
}

CommandResult Drive::read(int64_t lba, int64_t count, uint8_t *data, uint32_t length)
{
    CommandResult r;
    const MediumState &m = m_medium;
    if (uint64_t(count) * 2048 > length) {
        r.sense = kInvalidField;
        return r;
    }
    // Readable: the recorded tracks of a sequential disc, the formatted
    // area of an overwritable one.
    bool readable = false;
    if (isOverwritable(m.kind)) {
        readable = m.formatted && lba + count <= m.capacity;
    } else {
        for (const Track &t : m.tracks)
            if (lba >= t.start && lba + count <= t.start + t.size)
                readable = true;
    }
    if (!readable) {
        r.sense = kOutOfRange;
        return r;
    }
    const Faults &f = m_spec.faults;
    int64_t good = count;
    if (f.unreadableFrom >= 0 && lba < f.unreadableTo && lba + count > f.unreadableFrom)
        good = f.unreadableFrom > lba ? f.unreadableFrom - lba : 0;
    if (good > 0 && !imageIo(false, lba, good, data)) {
        r.sense = {3, 0x11, 0x00};
        return r;
    }
    r.transferred = uint32_t(good * 2048);
    if (good < count)
        r.sense = {3, 0x11, 0x00}; // unrecovered read error
    return r;
}

CommandResult Drive::write(int64_t lba, int64_t count, const uint8_t *data, uint32_t length)
{
    CommandResult r;
    MediumState &m = m_medium;
    if (uint64_t(count) * 2048 > length) {
        r.sense = kInvalidField;
        return r;
    }
    if (isReadOnly(m.kind)) {
        r.sense = kWriteProtected;
        return r;
    }
    if (m.finalized) {
        r.sense = kInvalidAddressForWrite;
        return r;
    }
    if (m.kind == MediumKind::BdRe && !m.formatted) {
        r.sense = {5, 0x30, 0x10}; // medium not formatted
        return r;
    }
    const Faults &f = m_spec.faults;
    if (f.powerCalibration && !m_calibrated) {
        r.sense = {3, 0x73, 0x03}; // power calibration area error
        return r;
    }
    // CD session-at-once writes begin with the pre-gap before sector 0,
    // which holds no user data.
    if (isCd(m.kind) && m_writeType == 2 && lba < 0) {
        r.transferred = uint32_t(count * 2048);
        return r;
    }
    const bool seq = sequential();
    if (seq) {
        const int64_t expected = m_testWrite && m_simulatedNext >= 0 ? m_simulatedNext : m.nextWritable();
        if (lba != expected) {
            r.sense = kInvalidAddressForWrite;
            return r;
        }
    }
    if (lba < 0 || lba + count > m.capacity) {
        r.sense = kOutOfRange;
        return r;
    }
    if (m_testWrite) { // nothing reaches the disc
        m_simulatedNext = lba + count;
        r.transferred = uint32_t(count * 2048);
        return r;
    }
    // Faults strike at their sector: what comes before is recorded.
    int64_t good = count;
    Sense fault;
    if (f.removeAt >= 0 && lba + count > f.removeAt) {
        good = f.removeAt > lba ? f.removeAt - lba : 0;
        fault = {2, 0x3A, 0x00};
    }
    if (f.writeErrorAt >= 0 && lba + count > f.writeErrorAt &&
        (fault.ok() || f.writeErrorAt < f.removeAt)) {
        good = f.writeErrorAt > lba ? f.writeErrorAt - lba : 0;
        fault = {3, 0x0C, 0x00};
    }
    if (m_spec.writeRate > 0) { // a drive as slow as asked, for tests that stop a burn
        const double seconds = double(good) * 2.048 / m_spec.writeRate;
        struct timespec wait {};
        wait.tv_sec = time_t(seconds);
        wait.tv_nsec = long((seconds - double(wait.tv_sec)) * 1e9);
        nanosleep(&wait, nullptr);
    }
    if (good > 0 && !imageIo(true, lba, good, const_cast<uint8_t *>(data))) {
        r.sense = {3, 0x0C, 0x00};
        return r;
    }
    if (seq && good > 0) {
        if (!m.trackOpen())
            m.tracks.push_back({lba, 0, m.closedSessions + 1, false});
        m.tracks.back().size += good;
    }
    if (m.kind == MediumKind::DvdPlusRw)
        m.formatted = true; // a drive formats a blank DVD+RW as it writes
    if (fault.asc == 0x3A)
        m.removed = true;
    save();
    r.transferred = uint32_t(good * 2048);
    r.sense = fault;
    return r;
}

void Drive::closeTrack()
{
    if (m_medium.trackOpen())
        m_medium.tracks.back().closed = true;
}

void Drive::closeSession(bool finalize)
{
    MediumState &m = m_medium;
    closeTrack();
    if (m.lastSessionOpen())
        m.closedSessions = m.tracks.back().session;
    if (finalize && !m.blank())
        m.finalized = true;
}

CommandResult Drive::synchronizeCache()
{
    CommandResult r;
    if (m_testWrite) {
        m_simulatedNext = -1;
        return r;
    }
    // Session at once (CD) and disc at once (DVD-R): the drive writes the
    // lead-out when the cache is flushed.
    const MediumKind k = m_medium.kind;
    const bool atOnce = isCd(k) || k == MediumKind::DvdR || k == MediumKind::DvdRwSequential;
    if (m_writeType == 2 && atOnce && m_medium.trackOpen()) {
        closeSession(!isCd(k) || m_multiSession == 0);
        save();
    }
    return r;
}

CommandResult Drive::close(const uint8_t *cdb)
{
    CommandResult r;
    if (m_testWrite)
        return r;
    const int function = cdb[2] & 7;
    const MediumKind k = m_medium.kind;
    if (!sequential()) // overwritable discs: stops background formatting
        return r;
    switch (function) {
    case 1: closeTrack(); break;
    case 2: // close session; CD and DVD-R finalize unless multi-session is set
        closeSession((isCd(k) || k == MediumKind::DvdR || k == MediumKind::DvdRwSequential) &&
                     m_multiSession == 0);
        break;
    case 3: case 5: case 6: closeSession(true); break; // finalize
    default: r.sense = kInvalidField; return r;
    }
    save();
    return r;
}

CommandResult Drive::blank(const uint8_t *cdb)
{
    CommandResult r;
    MediumState &m = m_medium;
    if (!isRewritable(m.kind)) {
        r.sense = kIncompatibleFormat;
        return r;
    }
    const int type = cdb[1] & 7;
    if (type != 0 && type != 1) { // blank disc, minimal blank
        r.sense = kInvalidField;
        return r;
    }
    const int64_t capacity = m.capacity;
    const MediumKind k = m.kind == MediumKind::DvdRwRestricted ? MediumKind::DvdRwSequential : m.kind;
    m = MediumState();
    m.kind = k;
    m.capacity = capacity;
    m.fastBlanked = k == MediumKind::DvdRwSequential && type == 1;
    if (type == 0)
        clearImage();
    save();
    return r;
}

CommandResult Drive::format(const uint8_t *data, uint32_t length)
{
    CommandResult r;
    MediumState &m = m_medium;
    if (length < 12) {
        r.sense = {5, 0x1A, 0x00};
        return r;
    }
    const int type = data[8] >> 2;
    const int64_t capacity = m.capacity;
    switch (m.kind) {
    case MediumKind::DvdPlusRw:
        if (type != 0x26) {
            r.sense = kParameterField;
            return r;
        }
        break;
    case MediumKind::DvdRwSequential:
    case MediumKind::DvdRwRestricted:
        if (type == 0x13 && m.kind == MediumKind::DvdRwRestricted)
            return r; // grow the formatted area: the data stays
        if (type != 0x00 && type != 0x10 && type != 0x15) {
            r.sense = kParameterField;
            return r;
        }
        break;
    case MediumKind::BdRe:
        if (type != 0x00 && type != 0x30 && type != 0x31) {
            r.sense = kParameterField;
            return r;
        }
        break;
    default:
        r.sense = kCannotFormat;
        return r;
    }
    const MediumKind k = m.kind == MediumKind::DvdRwSequential ? MediumKind::DvdRwRestricted : m.kind;
    m = MediumState();
    m.kind = k;
    m.capacity = capacity;
    m.formatted = true;
    clearImage();
    save();
    return r;
}

CommandResult Drive::reserveTrack()
{
    // The size reserved needs no keeping: the writes that follow lay the
    // track out, and SYNCHRONIZE CACHE closes it.
    CommandResult r;
    if (!sequential() || m_medium.finalized)
        r.sense = kInvalidField;
    return r;
}

} // namespace mmc
