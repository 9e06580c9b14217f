#pragma once

#include <cstdint>
#include <memory>

// libisofs' MD5 contexts, computed off libisofs' writer thread.
//
// Asked for MD5 records, libisofs sums the whole session and each file
// separately, both on its one writer thread, 2 KiB at a time, through its
// public calls iso_md5_start(), iso_md5_compute(), iso_md5_clone() and
// iso_md5_end(). That writer then spends two MD5 passes over every byte
// before it writes the next: a 2 GiB burn with checksums took 8 s instead
// of 1.5 s.
//
// IsoMd5.cpp defines those four calls with libisofs' own contract; the
// program's definitions take precedence over the library's, which reaches
// them through its exported symbols. While something holds the workers
// (holdIsoMd5Workers()), a sum that grows past a few hundred KiB goes on in
// steps on them while the writer goes on, one step at a time per sum, so
// the session's sum and a large file's run side by side; the writer waits
// only when a sum falls several steps behind. A sum that stays small (most
// files), or one made while nothing holds the workers, is computed on the
// caller's thread at once, as before.
//
// Should a libisofs build ever bind these calls inside itself, the
// program's definitions are simply not used: the sums stay right, and take
// libisofs' own time.

namespace engine {

struct IsoMd5Counts {
    std::int64_t contexts = 0;  // contexts started or cloned
    std::int64_t handedOff = 0; // of those, sums that went on on a worker
};

// Keeps the workers running for as long as the result is held (a tree
// whose passes keep MD5 records holds it); the last holder to let go,
// or the last sum handed over to finish after that, stops them. Calling it
// is also what links the definitions into the program: nothing else names
// them.
std::shared_ptr<void> holdIsoMd5Workers();

// How many MD5 contexts were made through the program's definitions so
// far.
IsoMd5Counts isoMd5Counts();

} // namespace engine
