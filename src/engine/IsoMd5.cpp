#include "engine/IsoMd5.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <libisofs/libisofs.h>
#include <openssl/evp.h>

namespace {

// A sum goes to the workers once this much has passed through it on the
// caller's thread: most files never get there, and their sums cost no
// hand-over.
constexpr std::size_t kInlineBytes = 512 * 1024;
// The pieces a worker sums at a time.
constexpr std::size_t kStepBytes = 256 * 1024;
// How many pieces a sum may have waiting before the caller waits for the
// worker: bounds the memory to a few MiB whatever the image's size.
constexpr std::size_t kMaxWaiting = 8;
constexpr int kWorkers = 2;

std::atomic<std::int64_t> g_contexts{0};
std::atomic<std::int64_t> g_handedOff{0};

// MD5 may be withheld from the default properties (a system in FIPS
// mode); the records are not a security measure, so any implementation
// will do.
const EVP_MD *md5Algorithm()
{
    static EVP_MD *const algorithm = EVP_MD_fetch(nullptr, "MD5", "-fips");
    return algorithm;
}

class Workers;

struct Md5Context {
    EVP_MD_CTX *digest = EVP_MD_CTX_new();
    std::size_t inlineBytes = 0; // summed on the caller's thread before any hand-over
    bool hereOnly = false; // no workers ran when it would have handed over
    std::shared_ptr<Workers> workers; // set once handed off, and kept until the sum ends
    std::vector<char> filling; // the caller's piece, not handed over yet

    // Between the caller and the workers.
    std::mutex lock;
    std::condition_variable changed;
    std::array<std::vector<char>, kMaxWaiting> waiting; // pieces in order, a ring
    std::size_t first = 0, count = 0;
    bool scheduled = false; // in the workers' queue or being summed: the digest is theirs

    ~Md5Context() { EVP_MD_CTX_free(digest); }

    bool begin()
    {
        return digest && md5Algorithm()
            && EVP_DigestInit_ex(digest, md5Algorithm(), nullptr) == 1;
    }
    void add(const char *data, std::size_t length);
    // Waits until the workers hold nothing of this sum: the digest is the
    // caller's again (without the caller's own piece).
    void waitForWorkers();
    // The same, then adds the caller's piece: the digest is up to date.
    void settle();
};

// The threads that sum handed-over pieces; each sum is with one worker at
// a time, so its pieces are summed in order. They run while a tree that
// keeps MD5 records, or a sum handed over, holds them (see holdIsoMd5Workers());
// the last to let go stops them, once every piece handed over is summed.
class Workers {
public:
    Workers()
    {
        for (int i = 0; i < kWorkers; ++i)
            m_threads.emplace_back([this] { run(); });
    }
    ~Workers()
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // The running workers, started if `start`; null when none run and not
    // `start`.
    static std::shared_ptr<Workers> running(bool start)
    {
        static std::mutex lock;
        static std::weak_ptr<Workers> current;
        std::lock_guard guard(lock);
        std::shared_ptr<Workers> workers = current.lock();
        if (!workers && start) {
            workers = std::make_shared<Workers>();
            current = workers;
        }
        return workers;
    }

    void schedule(Md5Context *context)
    {
        {
            std::lock_guard guard(m_lock);
            m_ready.push_back(context);
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        for (;;) {
            Md5Context *context = nullptr;
            {
                std::unique_lock guard(m_lock);
                m_wake.wait(guard, [this] { return m_stopping || !m_ready.empty(); });
                if (m_ready.empty())
                    return;
                context = m_ready.front();
                m_ready.pop_front();
            }
            sumAll(*context);
        }
    }

    // Sums the context's pieces in place: the caller fills no piece that
    // is counted as waiting.
    static void sumAll(Md5Context &context)
    {
        std::unique_lock guard(context.lock);
        while (context.count > 0) {
            const std::vector<char> &piece = context.waiting[context.first];
            guard.unlock();
            EVP_DigestUpdate(context.digest, piece.data(), piece.size());
            guard.lock();
            context.first = (context.first + 1) % kMaxWaiting;
            --context.count;
            context.changed.notify_all();
        }
        context.scheduled = false;
        // Told with the lock held: once it is released the caller may end
        // the context and free it.
        context.changed.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Md5Context *> m_ready;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

void Md5Context::add(const char *data, std::size_t length)
{
    if (hereOnly || (!workers && inlineBytes + length <= kInlineBytes)) {
        EVP_DigestUpdate(digest, data, length);
        inlineBytes += length;
        return;
    }
    if (!workers) {
        workers = Workers::running(false);
        if (!workers) { // nothing keeps MD5 records beside a writer: sum here
            hereOnly = true;
            EVP_DigestUpdate(digest, data, length);
            return;
        }
        ++g_handedOff;
        filling.reserve(kStepBytes);
    }
    while (length > 0) {
        const std::size_t take = std::min(length, kStepBytes - filling.size());
        filling.insert(filling.end(), data, data + take);
        data += take;
        length -= take;
        if (filling.size() < kStepBytes)
            break;
        std::unique_lock guard(lock);
        changed.wait(guard, [this] { return count < kMaxWaiting; });
        // The free slot's buffer, summed already, becomes the next piece to
        // fill: the pieces are allocated once per sum.
        std::swap(waiting[(first + count) % kMaxWaiting], filling);
        filling.clear();
        filling.reserve(kStepBytes);
        ++count;
        if (!scheduled) {
            scheduled = true;
            guard.unlock();
            workers->schedule(this);
        }
    }
}

void Md5Context::waitForWorkers()
{
    if (!workers)
        return;
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return !scheduled; });
}

void Md5Context::settle()
{
    if (!workers) // everything was summed here already
        return;
    waitForWorkers();
    EVP_DigestUpdate(digest, filling.data(), filling.size());
    filling.clear();
}

void destroy(void *context)
{
    auto *md5 = static_cast<Md5Context *>(context);
    if (!md5)
        return;
    md5->waitForWorkers(); // no worker may still hold it; its sum is not wanted
    delete md5;
}

} // namespace

namespace engine {

std::shared_ptr<void> holdIsoMd5Workers()
{
    return Workers::running(true);
}

IsoMd5Counts isoMd5Counts()
{
    return {g_contexts.load(), g_handedOff.load()};
}

} // namespace engine

// libisofs' MD5 calls, with the contract libisofs.h gives them.

namespace {

// Puts a new context where libisofs keeps one, ending what was there (the
// contract lets a caller pass a context to be replaced).
int install(void **slot, std::unique_ptr<Md5Context> context)
{
    destroy(*slot);
    *slot = nullptr;
    if (!context)
        return int(ISO_OUT_OF_MEM);
    ++g_contexts;
    *slot = context.release();
    return 1;
}

} // namespace

int iso_md5_start(void **md5_context)
{
    auto context = std::make_unique<Md5Context>();
    return install(md5_context, context->begin() ? std::move(context) : nullptr);
}

int iso_md5_compute(void *md5_context, char *data, int datalen)
{
    if (!md5_context)
        return int(ISO_NULL_POINTER);
    if (datalen > 0)
        static_cast<Md5Context *>(md5_context)->add(data, std::size_t(datalen));
    return 1;
}

int iso_md5_clone(void *old_md5_context, void **new_md5_context)
{
    auto *old = static_cast<Md5Context *>(old_md5_context);
    if (!old)
        return int(ISO_NULL_POINTER);
    old->settle();
    auto copy = std::make_unique<Md5Context>();
    const bool copied = copy->digest && EVP_MD_CTX_copy_ex(copy->digest, old->digest) == 1;
    return install(new_md5_context, copied ? std::move(copy) : nullptr);
}

int iso_md5_end(void **md5_context, char result[16])
{
    auto *context = static_cast<Md5Context *>(*md5_context);
    if (!context)
        return int(ISO_NULL_POINTER);
    context->settle();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool done = EVP_DigestFinal_ex(context->digest, digest, &length) == 1 && length == 16;
    delete context;
    *md5_context = nullptr;
    if (!done)
        return int(ISO_NULL_POINTER);
    std::memcpy(result, digest, 16);
    return 1;
}
