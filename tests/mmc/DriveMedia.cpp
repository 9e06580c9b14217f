// What the drive reports about the disc: disc and track information, the
// table of contents, capacities and formats.

#include "Bytes.h"
#include "Drive.h"

#include <vector>

namespace mmc {
namespace {

// Sense key 5 is ILLEGAL REQUEST with ASC 0x24 (invalid field in CDB); most refusals in this file
// use it.
constexpr Sense kInvalidField{5, 0x24, 0x00};

int64_t cdLeadIn() { return -11634; } // 97:26:66, a common CD-R lead-in start

} // namespace

// Builds the 34-byte DISC INFORMATION reply from m_medium. It classifies the disc as blank (status
// 0, the default), incomplete (1) or complete (2), and sets the session and track counts to match.
CommandResult Drive::discInformation(uint8_t *data, uint32_t length)
{
    const MediumState &m = m_medium;
    uint8_t reply[34] = {};
    put16(reply, 32);
    const bool cd = isCd(m.kind);
    int status = 0, lastSession = 0; // disc status; state of the last session
    int sessions = 1, firstTrack = 1, lastTrack = 1;
    const int tracks = int(m.tracks.size());
    // A formatted overwritable disc always reads as complete, with one session and track 1 as both
    // first and last.
    if (isOverwritable(m.kind) && m.formatted) {
        status = 2;
        lastSession = 3;
    } else if (isReadOnly(m.kind) || (!m.blank() && m.finalized)) {
        status = 2;
        lastSession = 3;
        sessions = m.sessions();
        lastTrack = tracks;
        firstTrack = 1;
        // Walks back from the last track while it belongs to the last session. With track sessions
        // {1,1,2,2}, i=3 and i=2 match and i=1 stops the walk, so firstTrack becomes 3.
        for (int i = tracks - 1; i >= 0 && m.tracks[size_t(i)].session == sessions; --i)
            firstTrack = i + 1;
    } else if (!m.blank()) {
        status = 1;
        // Writing has begun in a session that is not yet closed, so that session's state is
        // incomplete.
        if (m.lastSessionOpen()) {
            lastSession = 1;
            sessions = m.sessions();
            firstTrack = 1;
            for (int i = tracks - 1; i >= 0 && m.tracks[size_t(i)].session == sessions; --i)
                firstTrack = i + 1;
            // With no open track, the invisible next track is counted, so lastTrack is one past
            // the recorded tracks.
            lastTrack = m.trackOpen() ? tracks : tracks + 1;
        } else {
            lastSession = 0; // an empty session follows the closed ones
            // Counts the empty session after the closed ones. Its single track is the next new
            // track number.
            sessions = m.sessions() + 1;
            firstTrack = lastTrack = tracks + 1;
        }
    }
    // Byte 2 packs the erasable bit, the last session state in bits 3-2 and the disc status in
    // bits 1-0. A rewritable incomplete disc with an open session gives 0x10 | 1<<2 | 1 = 0x15.
    reply[2] = uint8_t((isRewritable(m.kind) ? 0x10 : 0) | lastSession << 2 | status);
    reply[3] = 1;
    reply[4] = uint8_t(sessions);
    reply[5] = uint8_t(firstTrack);
    reply[6] = uint8_t(lastTrack);
    reply[7] = uint8_t(0x20 | (isFormattable(m.kind) && m.formatted ? 3 : 0)); // URU
    // Bytes 9-11 carry the high bytes of the counts that bytes 4-6 hold as low bytes.
    reply[9] = uint8_t(sessions >> 8);
    reply[10] = uint8_t(firstTrack >> 8);
    reply[11] = uint8_t(lastTrack >> 8);
    // CD addresses are sent as MSF. A blank CD reports the lead-in start, any other CD the next
    // writable address less 150.
    if (cd) {
        putMsf(reply + 17, status == 0 ? cdLeadIn() : m.nextWritable() - 150);
        putMsf(reply + 21, m.capacity);
    } else {
        // DVD and BD addresses are sent as LBAs. A complete disc has no next writable address, so
        // it reports 0.
        put32(reply + 16, status == 2 ? 0 : uint32_t(m.nextWritable()));
        put32(reply + 20, uint32_t(m.capacity));
    }
    CommandResult r;
    r.transferred = deliver(reply, sizeof reply, data, length);
    return r;
}

// Answers READ TRACK INFORMATION for the track chosen by the CDB. It first resolves the request to
// a recorded track index or to the invisible (still writable) track. It then fills one of four
// reply layouts: the single overwritable track, the writable track, the closed-disc placeholder or
// a recorded track.
CommandResult Drive::trackInformation(const uint8_t *cdb, uint8_t *data, uint32_t length)
{
    CommandResult r;
    const MediumState &m = m_medium;
    // Address type 1 selects by track number and 0 by LBA. Any other type leaves both index and
    // invisible unset, so the request fails with kInvalidField.
    const int addressType = cdb[1] & 3;
    const uint32_t number = get32(cdb + 2);
    const int tracks = int(m.tracks.size());
    // The track asked for: a recorded one, or the one that can still be
    // written ("invisible" after the last, or the open one).
    int index = -1;
    bool invisible = false;
    if (addressType == 1) {
        // Both 0xFF and one past the last track name the invisible track. With 3 tracks, number 4
        // is invisible and number 2 gives index 1.
        if (number == 0xFF || number == uint32_t(tracks + 1))
            invisible = true;
        else if (number >= 1 && number <= uint32_t(tracks))
            index = int(number) - 1;
    } else if (addressType == 0) {
        // Searches for the track whose range [start, start+size) holds the LBA.
        for (int i = 0; i < tracks; ++i)
            if (int64_t(number) >= m.tracks[size_t(i)].start &&
                int64_t(number) < m.tracks[size_t(i)].start + m.tracks[size_t(i)].size)
                index = i;
        // An LBA past all recorded data falls in the invisible track. An LBA in a gap before
        // recordedEnd matches nothing and fails.
        if (index < 0 && int64_t(number) >= m.recordedEnd())
            invisible = true;
    }
    // Overwritable discs show one track covering the whole capacity, whatever the disc's formatted
    // state. Other track numbers fall through to the general lookup.
    if (isOverwritable(m.kind) && (index == 0 || invisible || number == 1)) {
        // One track over the whole formatted disc.
        uint8_t reply[36] = {};
        put16(reply, 34);
        reply[2] = 1;
        reply[3] = 1;
        reply[5] = 0x07;
        reply[6] = 0x01;
        reply[7] = 0x01;
        put32(reply + 16, uint32_t(m.capacity));
        put32(reply + 20, 16);
        put32(reply + 24, uint32_t(m.capacity));
        r.transferred = deliver(reply, sizeof reply, data, length);
        return r;
    }
    // The open track can only be the last one. Asking for it by number or LBA returns the same
    // writable-track reply as the invisible track.
    if (index >= 0 && m.tracks[size_t(index)].closed == false && index == tracks - 1)
        invisible = true; // the open track is the one being written
    if (index < 0 && !invisible) {
        r.sense = kInvalidField;
        return r;
    }
    uint8_t reply[36] = {};
    put16(reply, 34);
    const bool cd = isCd(m.kind);
    // Writable track. It is either the open track, continued from its start, or a new one at
    // nextWritable in the session after the closed ones.
    if (invisible && !m.finalized && !isReadOnly(m.kind)) {
        const bool open = m.trackOpen();
        const Track *t = open ? &m.tracks.back() : nullptr;
        const int trackNumber = open ? tracks : tracks + 1;
        const int session = open ? t->session : m.closedSessions + 1;
        const int64_t start = open ? t->start : m.nextWritable();
        reply[2] = uint8_t(trackNumber);
        reply[3] = uint8_t(session);
        reply[5] = cd ? 0x04 : 0x07;
        reply[6] = uint8_t((open ? 0 : 0x40) | 0x01); // blank, data mode 1
        reply[7] = 0x01;                              // next writable address valid
        put32(reply + 8, uint32_t(start));
        put32(reply + 12, uint32_t(m.nextWritable()));
        put32(reply + 16, uint32_t(m.freeSectors()));
        put32(reply + 20, cd ? 0 : 16);
        // An open track's size is what it already holds plus all free sectors, since it can grow
        // to fill the disc.
        put32(reply + 24, uint32_t(open ? t->size + m.freeSectors() : m.freeSectors()));
        reply[32] = uint8_t(trackNumber >> 8);
        reply[33] = uint8_t(session >> 8);
    } else if (invisible) {
        // Nothing can be written after a closed disc.
        reply[2] = uint8_t(tracks);
        reply[3] = uint8_t(m.sessions());
        reply[5] = cd ? 0x04 : 0x07;
        reply[6] = 0x01;
    } else {
        const Track &t = m.tracks[size_t(index)];
        reply[2] = uint8_t(index + 1);
        reply[3] = uint8_t(t.session);
        reply[5] = cd ? 0x04 : 0x07;
        reply[6] = 0x01;
        reply[7] = 0x02; // last recorded address valid
        put32(reply + 8, uint32_t(t.start));
        put32(reply + 20, cd ? 0 : 16);
        put32(reply + 24, uint32_t(t.size));
        put32(reply + 28, uint32_t(t.start + t.size - 1));
        reply[32] = uint8_t((index + 1) >> 8);
        reply[33] = uint8_t(t.session >> 8);
    }
    r.transferred = deliver(reply, sizeof reply, data, length);
    return r;
}

// Answers READ TOC/PMA/ATIP for formats 0, 1, 2 and 4. Every other format is refused with
// kInvalidField.
CommandResult Drive::readToc(const uint8_t *cdb, uint8_t *data, uint32_t length)
{
    CommandResult r;
    const MediumState &m = m_medium;
    // Bit 1 of CDB byte 1 asks for MSF addresses instead of LBAs. The address lambda writes a
    // 4-byte field either way.
    const bool msf = cdb[1] & 2;
    const int formatField = cdb[2] & 0x0F;
    std::vector<uint8_t> reply(4, 0);
    auto address = [&](uint8_t *p, int64_t lba) {
        if (msf) {
            p[0] = 0;
            putMsf(p + 1, lba);
        } else {
            put32(p, uint32_t(lba));
        }
    };
    const int tracks = int(m.tracks.size());
    // Closed tracks are counted on the basis that only the last track can still be open. Formats 0
    // relies on this when it indexes the first closedTracks entries.
    int closedTracks = 0;
    for (const Track &t : m.tracks)
        closedTracks += t.closed ? 1 : 0;
    // ATIP is checked before the empty-TOC test, so a blank CD-R or CD-RW still reports it. A
    // pressed CD-ROM or any non-CD disc has no ATIP.
    if (formatField == 4) { // ATIP
        if (!isCd(m.kind) || m.kind == MediumKind::CdRom) {
            r.sense = kInvalidField;
            return r;
        }
        reply.resize(28, 0);
        reply[4] = 0x80 | 0x05 << 4;              // write power, reference speed
        reply[6] = m.kind == MediumKind::CdRw ? 0x40 : 0x00;
        putMsf(&reply[8], cdLeadIn());
        putMsf(&reply[12], m.capacity);
    } else if (closedTracks == 0) {
        r.sense = {5, 0x24, 0x00}; // a blank disc has no table of contents
        return r;
    } else if (formatField == 0) {
        reply[2] = 1;
        reply[3] = uint8_t(closedTracks);
        for (int i = 0; i < closedTracks; ++i) {
            uint8_t d[8] = {0, 0x14, uint8_t(i + 1), 0};
            address(d + 4, m.tracks[size_t(i)].start);
            reply.insert(reply.end(), d, d + 8);
        }
        uint8_t d[8] = {0, 0x14, 0xAA, 0};
        // The lead-out descriptor (track 0xAA) sits at the end of the last closed track.
        address(d + 4, m.tracks[size_t(closedTracks - 1)].start + m.tracks[size_t(closedTracks - 1)].size);
        reply.insert(reply.end(), d, d + 8);
    } else if (formatField == 1) { // the last complete session
        // With no closed session, session 1 is reported. If no track belongs to it, the first
        // track's start is used.
        const int last = m.closedSessions > 0 ? m.closedSessions : 1;
        int first = 0;
        while (first < tracks && m.tracks[size_t(first)].session < last)
            ++first;
        reply[2] = 1;
        reply[3] = uint8_t(last);
        uint8_t d[8] = {0, 0x14, uint8_t(first + 1), 0};
        address(d + 4, m.tracks[size_t(first < tracks ? first : 0)].start);
        reply.insert(reply.end(), d, d + 8);
    } else if (formatField == 2) { // full TOC: every complete session
        reply[2] = 1;
        reply[3] = uint8_t(m.closedSessions);
        auto entry = [&](int session, uint8_t adrControl, uint8_t point, const uint8_t *minSecFrame,
                         const uint8_t *pMsf) {
            // Each full-TOC descriptor is 11 bytes: session, ADR/control, TNO, POINT, three MSF
            // bytes, a zero byte and three PMSF bytes.
            uint8_t d[11] = {uint8_t(session), adrControl, 0, point};
            if (minSecFrame)
                std::copy(minSecFrame, minSecFrame + 3, d + 4);
            std::copy(pMsf, pMsf + 3, d + 8);
            reply.insert(reply.end(), d, d + 11);
        };
        for (int s = 1; s <= m.closedSessions; ++s) {
            int first = -1, last = -1;
            for (int i = 0; i < tracks; ++i)
                if (m.tracks[size_t(i)].session == s) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            // A closed session that holds no track gets no descriptors.
            if (first < 0)
                continue;
            const uint8_t a0[3] = {uint8_t(first + 1), 0x00, 0};
            const uint8_t a1[3] = {uint8_t(last + 1), 0, 0};
            uint8_t a2[3];
            putMsf(a2, m.tracks[size_t(last)].start + m.tracks[size_t(last)].size);
            entry(s, 0x14, 0xA0, nullptr, a0);
            entry(s, 0x14, 0xA1, nullptr, a1);
            entry(s, 0x14, 0xA2, nullptr, a2);
            for (int i = first; i <= last; ++i) {
                uint8_t p[3];
                putMsf(p, m.tracks[size_t(i)].start);
                entry(s, 0x14, uint8_t(i + 1), nullptr, p);
            }
            // The B0 entry, giving the next writable address and the disc's end, is added only
            // after the last closed session of a disc that can still take another session.
            if (s == m.closedSessions && !m.finalized) {
                uint8_t next[3], outer[3];
                putMsf(next, m.nextWritable());
                putMsf(outer, m.capacity);
                entry(s, 0x54, 0xB0, next, outer);
            }
        }
    } else {
        r.sense = kInvalidField;
        return r;
    }
    r.transferred = deliverWithLength(reply, 2, data, length);
    return r;
}

// READ CAPACITY returns the last readable LBA and a 2048-byte block length.
CommandResult Drive::readCapacity(uint8_t *data, uint32_t length)
{
    const MediumState &m = m_medium;
    // For a sequential disc, the last LBA is the end of the recorded data. A blank disc has a
    // recordedEnd of 0, which gives -1 here and is sent as 0.
    int64_t last = m.recordedEnd() - 1;
    if (isOverwritable(m.kind))
        last = m.formatted ? m.capacity - 1 : 0;
    if (isReadOnly(m.kind) && m.blank())
        last = 0;
    uint8_t reply[8] = {};
    put32(reply, uint32_t(last < 0 ? 0 : last));
    put32(reply + 4, 2048);
    CommandResult r;
    r.transferred = deliver(reply, sizeof reply, data, length);
    return r;
}

CommandResult Drive::formatCapacities(uint8_t *data, uint32_t length)
{
    const MediumState &m = m_medium;
    std::vector<uint8_t> reply(4, 0);
    auto descriptor = [&](int64_t blocks, uint8_t typeByte, uint32_t parameter) {
        uint8_t d[8] = {};
        put32(d, uint32_t(blocks));
        d[4] = typeByte;
        put24(d + 5, parameter);
        reply.insert(reply.end(), d, d + 8);
    };
    const int64_t cap = m.capacity;
    // Current/maximum capacity: 1 unformatted, 2 formatted, 3 no disc.
    const bool formatted = isOverwritable(m.kind) ? m.formatted : !isFormattable(m.kind);
    descriptor(cap, formatted ? 2 : 1, 2048);
    switch (m.kind) {
    // Byte 4 holds the format type in bits 7-2 and leaves bits 1-0 zero, so each code is shifted
    // left by 2.
    case MediumKind::DvdPlusRw: descriptor(cap, 0x26 << 2, 0); break;
    case MediumKind::DvdRwSequential:
    case MediumKind::DvdRwRestricted:
        descriptor(cap, 0x00 << 2, 16);
        descriptor(cap, 0x10 << 2, 16);
        descriptor(cap, 0x15 << 2, 16);
        if (m.kind == MediumKind::DvdRwRestricted)
            descriptor(cap, 0x13 << 2, 16);
        break;
    case MediumKind::BdRe:
        descriptor(cap - 393216, 0x00 << 2, 0x3000);
        descriptor(cap - 393216, 0x30 << 2, 0x3000);
        descriptor(cap, 0x31 << 2, 0x800);
        break;
    default: break;
    }
    // The list length counts 8 bytes per descriptor. DVD-RW restricted overwrite lists 5
    // descriptors, so the value is 40.
    reply[3] = uint8_t(reply.size() - 4);
    CommandResult r;
    r.transferred = deliver(reply.data(), uint32_t(reply.size()), data, length);
    return r;
}

// READ DISC STRUCTURE supports only format 0 on DVD media. CD and BD discs and other formats are
// refused.
CommandResult Drive::discStructure(const uint8_t *cdb, uint8_t *data, uint32_t length)
{
    CommandResult r;
    const uint8_t format = cdb[7];
    if (format != 0x00 || isCd(m_medium.kind) || isBd(m_medium.kind)) {
        r.sense = kInvalidField;
        return r;
    }
    // DVD physical format information: one layer, the disc's data zone.
    uint8_t reply[4 + 2048] = {};
    // The data length 2050 counts the 2048-byte structure and the two reserved header bytes, but
    // not the length field itself.
    put16(reply, 2050);
    reply[4 + 2] = 0x01;                 // one layer, parallel track path
    put32(reply + 4 + 4, 0x030000);      // start of the data zone
    // The end of the data zone is its start plus the disc's capacity, less one sector.
    put32(reply + 4 + 8, uint32_t(0x030000 + m_medium.capacity - 1));
    r.transferred = deliver(reply, sizeof reply, data, length);
    return r;
}

} // namespace mmc
