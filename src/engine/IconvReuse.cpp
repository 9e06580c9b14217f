#include "engine/IconvReuse.h"

#include <dlfcn.h>
#include <iconv.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using OpenFunction = iconv_t (*)(const char *, const char *);
using CloseFunction = int (*)(iconv_t);
using ConvertFunction = size_t (*)(iconv_t, char **, size_t *, char **, size_t *);

template <class Function>
Function libraryFunction(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A few idle converters per pair cover libisofs' threads; more are closed.
constexpr std::size_t kIdlePerPair = 4;

struct Converters {
    std::mutex lock;
    std::unordered_map<iconv_t, std::string> handedOut; // ours, open, with their pair
    std::unordered_map<std::string, std::vector<iconv_t>> idle;
};

// Never destroyed: a converter may be closed while the process exits.
Converters &converters()
{
    static auto *kept = new Converters;
    return *kept;
}

std::atomic<bool> reusing{false};

// A few idle converters kept by each thread, with the converters it handed
// out from them: libisofs opens and closes converters of a handful of pairs
// over and over on one thread, and finding one here takes a few string
// comparisons, where the shared pool takes a lock, two hash lookups and an
// allocation.
struct ThreadConverters {
    struct Parked {
        std::string to, from; // empty: a free place
        iconv_t converter = nullptr;
    };
    static constexpr std::size_t kPlaces = 6;
    Parked parked[kPlaces];
    struct Lent {
        iconv_t converter = nullptr;
        std::size_t place = 0;
    };
    Lent lent[kPlaces];

    ~ThreadConverters();
    // An idle converter of the pair, taken out; null when there is none.
    iconv_t take(const char *to, const char *from)
    {
        for (std::size_t i = 0; i < kPlaces; ++i) {
            Parked &place = parked[i];
            if (place.converter && place.to == to && place.from == from)
                for (Lent &out : lent)
                    if (!out.converter) {
                        out = {std::exchange(place.converter, nullptr), i};
                        return out.converter;
                    }
        }
        return nullptr;
    }
    // Keeps a converter of the pair `to`, `from` (reset by the caller);
    // false when the thread has no room for it.
    bool park(iconv_t converter, const char *to, const char *from)
    {
        Parked *room = nullptr;
        for (Parked &place : parked) {
            if (place.to == to && place.from == from) {
                if (!place.converter) {
                    place.converter = converter;
                    return true;
                }
            } else if (!room && place.to.empty()) {
                room = &place;
            }
        }
        if (!room)
            return false;
        *room = {to, from, converter};
        return true;
    }
    // The pair a converter this thread handed out from its own belongs to,
    // as its place; false for another converter.
    bool giveBack(iconv_t converter, std::size_t &place)
    {
        for (Lent &out : lent)
            if (out.converter == converter) {
                place = out.place;
                out.converter = nullptr;
                return true;
            }
        return false;
    }
    // A converter handed out from elsewhere may sit at the address of one
    // this thread lent and another thread closed: its old record must not
    // make it come back here as a converter of the old pair.
    void forget(iconv_t converter)
    {
        for (Lent &out : lent)
            if (out.converter == converter)
                out.converter = nullptr;
    }
    int idle() const
    {
        int count = 0;
        for (const Parked &place : parked)
            count += place.converter ? 1 : 0;
        return count;
    }
};

thread_local ThreadConverters mine;

std::string pairOf(const char *to, const char *from)
{
    std::string pair(to);
    pair.push_back('\0');
    pair += from;
    return pair;
}

} // namespace

namespace engine {

void reuseIconvConverters()
{
    converters();
    reusing.store(true);
}

int keptIconvConverters()
{
    Converters &kept = converters();
    std::lock_guard guard(kept.lock);
    int count = 0;
    for (const auto &[pair, idle] : kept.idle)
        count += int(idle.size());
    return count + mine.idle();
}

} // namespace engine

extern "C" iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    static const auto open = libraryFunction<OpenFunction>("iconv_open");
    if (!reusing.load(std::memory_order_relaxed))
        return open(tocode, fromcode);
    if (const iconv_t own = mine.take(tocode, fromcode))
        return own;
    Converters &kept = converters();
    std::string pair = pairOf(tocode, fromcode);
    {
        std::lock_guard guard(kept.lock);
        const auto idle = kept.idle.find(pair);
        if (idle != kept.idle.end() && !idle->second.empty()) {
            const iconv_t converter = idle->second.back();
            idle->second.pop_back();
            kept.handedOut.emplace(converter, std::move(pair));
            mine.forget(converter);
            return converter;
        }
    }
    const iconv_t converter = open(tocode, fromcode);
    if (converter != iconv_t(-1)) {
        mine.forget(converter);
        std::lock_guard guard(kept.lock);
        kept.handedOut.emplace(converter, std::move(pair));
    }
    return converter;
}

extern "C" int iconv_close(iconv_t converter)
{
    static const auto close = libraryFunction<CloseFunction>("iconv_close");
    static const auto convert = libraryFunction<ConvertFunction>("iconv");
    if (reusing.load(std::memory_order_relaxed)) {
        std::size_t place = 0;
        if (mine.giveBack(converter, place) && !mine.parked[place].converter) {
            convert(converter, nullptr, nullptr, nullptr, nullptr); // the initial state
            mine.parked[place].converter = converter;
            return 0;
        }
        Converters &kept = converters();
        std::lock_guard guard(kept.lock);
        const auto out = kept.handedOut.find(converter);
        if (out != kept.handedOut.end()) {
            const std::string &pair = out->second;
            const char *to = pair.c_str();
            if (mine.park(converter, to, to + std::strlen(to) + 1)) {
                convert(converter, nullptr, nullptr, nullptr, nullptr);
                kept.handedOut.erase(out);
                return 0;
            }
            std::vector<iconv_t> &idle = kept.idle[out->second];
            kept.handedOut.erase(out);
            if (idle.size() < kIdlePerPair) {
                convert(converter, nullptr, nullptr, nullptr, nullptr); // the initial state
                idle.push_back(converter);
                return 0;
            }
        }
    }
    return close(converter);
}

ThreadConverters::~ThreadConverters()
{
    // A thread that ends closes what it kept (with the C library's close:
    // this one is going away).
    static const auto close = libraryFunction<CloseFunction>("iconv_close");
    for (Parked &place : parked)
        if (place.converter)
            close(std::exchange(place.converter, nullptr));
}
