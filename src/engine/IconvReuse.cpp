#include "engine/IconvReuse.h"

#include <dlfcn.h>
#include <iconv.h>

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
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
    return count;
}

} // namespace engine

extern "C" iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    static const auto open = libraryFunction<OpenFunction>("iconv_open");
    if (!reusing.load(std::memory_order_relaxed))
        return open(tocode, fromcode);
    Converters &kept = converters();
    std::string pair = pairOf(tocode, fromcode);
    {
        std::lock_guard guard(kept.lock);
        const auto idle = kept.idle.find(pair);
        if (idle != kept.idle.end() && !idle->second.empty()) {
            const iconv_t converter = idle->second.back();
            idle->second.pop_back();
            kept.handedOut.emplace(converter, std::move(pair));
            return converter;
        }
    }
    const iconv_t converter = open(tocode, fromcode);
    if (converter != iconv_t(-1)) {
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
        Converters &kept = converters();
        std::lock_guard guard(kept.lock);
        const auto out = kept.handedOut.find(converter);
        if (out != kept.handedOut.end()) {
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
