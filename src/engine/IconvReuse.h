#pragma once

// libisofs converts every name it writes with iconv (to ASCII for ISO 9660
// names, to UCS-2 for Joliet ones, each through WCHAR_T) and opens and
// closes a converter for every single conversion: four openings a file,
// about half of the instructions libisofs spends laying out an image of
// small files. This program's iconv_open() and iconv_close() stand in for
// the C library's (the linker exports them, so libisofs' calls reach them
// first): once reuse is on, a closed converter is reset to its initial
// state and kept for the next opening of the same pair of character sets.
// Each thread keeps a few of its own, found without a lock (the pool all
// threads share took a fifth of the instructions of laying an image out),
// and closes them when it ends. Conversions give the same bytes either way.

namespace engine {

// Turns the reuse on for the rest of the process; building an ISO9660 tree
// does.
void reuseIconvConverters();
// How many closed converters are kept for reuse now.
int keptIconvConverters();

} // namespace engine
