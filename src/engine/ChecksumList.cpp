#include "engine/ChecksumList.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <unistd.h>

namespace engine {

// OpenSSL's SHA-256 uses the processor's SHA instructions where there are
// some: several times faster than a portable implementation, which keeps
// the sums from slowing a burn down.
struct ChecksumList::Hasher::Context {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

ChecksumList::Hasher::Hasher() : m_context(std::make_unique<Context>()) {}
ChecksumList::Hasher::~Hasher() = default;

void ChecksumList::Hasher::begin()
{
    EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr);
}

void ChecksumList::Hasher::update(const void *data, std::size_t length)
{
    EVP_DigestUpdate(m_context->context, data, length);
}

ChecksumList::Digest ChecksumList::Hasher::finish()
{
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->context, digest.data(), &length);
    return digest;
}

namespace {

// A batch is handed over once it holds this much: small files travel many
// to a batch, large ones a piece at a time.
constexpr std::size_t kBatchBytes = 1 << 20;
// Batches made at most: the pass waits when the summing is this far behind.
constexpr std::size_t kBatchesAhead = 8;

} // namespace

// The sums are taken on a thread of their own: a pass that writes straight
// to the disk leaves a core free while it waits for it, and summing on the
// pass's own thread made a 2 GiB burn half as long again. A pass that reads
// on one thread and writes from another sums on the reading one instead
// (sumHere()): there the bytes are still in the core's cache.
ChecksumList::~ChecksumList()
{
    {
        std::lock_guard lock(m_queueLock);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    if (m_summer.joinable())
        m_summer.join();
}

void ChecksumList::sumHere(bool here)
{
    if (here && !m_here)
        drain(); // the summing thread leaves the hasher
    m_here = here;
}

void ChecksumList::beginFile(int index)
{
    if (m_here) {
        m_current = index;
        m_hasher.begin();
        return;
    }
    m_filling.steps.push_back({Batch::Step::Begin, index, 0, 0});
}

void ChecksumList::hashPiece(const void *data, std::size_t length)
{
    if (m_here) {
        m_hasher.update(data, length);
        return;
    }
    const auto *bytes = static_cast<const unsigned char *>(data);
    while (length > 0) {
        const std::size_t room = kBatchBytes > m_filling.bytes.size()
            ? kBatchBytes - m_filling.bytes.size()
            : 0;
        const std::size_t step = std::min(length, room);
        if (step > 0) {
            m_filling.steps.push_back({Batch::Step::Bytes, -1, m_filling.bytes.size(), step});
            m_filling.bytes.insert(m_filling.bytes.end(), bytes, bytes + step);
            bytes += step;
            length -= step;
        }
        if (m_filling.bytes.size() >= kBatchBytes)
            handOver(true);
    }
}

void ChecksumList::endFile()
{
    if (!m_here) {
        m_filling.steps.push_back({Batch::Step::End, -1, 0, 0});
    } else if (m_current >= 0) {
        streamed(m_current, m_hasher.finish());
        m_current = -1;
    }
}

void ChecksumList::handOver(bool wait)
{
    std::unique_lock lock(m_queueLock);
    if (m_filling.steps.empty())
        return;
    if (!m_summer.joinable())
        m_summer = std::thread([this] { sumBatches(); });
    if (wait)
        m_queueChanged.wait(lock, [&] { return !m_spare.empty() || m_batches < kBatchesAhead; });
    m_queue.push_back(std::move(m_filling));
    if (!m_spare.empty()) {
        m_filling = std::move(m_spare.back());
        m_spare.pop_back();
    } else {
        m_filling = {};
        ++m_batches;
    }
    m_filling.steps.clear();
    m_filling.bytes.clear();
    lock.unlock();
    m_queueChanged.notify_all();
}

void ChecksumList::sumBatches()
{
    std::unique_lock lock(m_queueLock);
    for (;;) {
        m_queueChanged.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        Batch batch = std::move(m_queue.front());
        m_queue.pop_front();
        m_summing = true;
        lock.unlock();
        for (const Batch::Step &step : batch.steps) {
            if (step.kind == Batch::Step::Begin) {
                m_current = step.index;
                m_hasher.begin();
            } else if (step.kind == Batch::Step::Bytes) {
                m_hasher.update(batch.bytes.data() + step.offset, step.length);
            } else if (m_current >= 0) {
                streamed(m_current, m_hasher.finish());
                m_current = -1;
            }
        }
        lock.lock();
        m_summing = false;
        m_spare.push_back(std::move(batch));
        m_queueChanged.notify_all();
    }
}

void ChecksumList::drain()
{
    // Only the pass's own thread fills; read() and disagreeing() come from
    // it or after it.
    handOver(false);
    std::unique_lock lock(m_queueLock);
    m_queueChanged.wait(lock, [&] { return m_queue.empty() && !m_summing; });
}

int ChecksumList::add(std::string path, std::string source, std::uint64_t size)
{
    std::lock_guard lock(m_lock);
    m_entries.push_back({std::move(path), std::move(source), size, {}, {}, false});
    return int(m_entries.size()) - 1;
}

std::string ChecksumList::linePath(const std::string &path, bool &escaped)
{
    const bool endsInReturn = !path.empty() && path.back() == '\r';
    escaped = endsInReturn || path.find_first_of("\\\n") != std::string::npos;
    if (!escaped)
        return path;
    std::string out;
    for (char c : path) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    if (endsInReturn)
        out.replace(out.size() - 1, 1, "\\r");
    return out;
}

std::uint64_t ChecksumList::size() const
{
    std::lock_guard lock(m_lock);
    std::uint64_t total = 0;
    for (const Entry &entry : m_entries) {
        bool escaped = false;
        const std::size_t pathBytes = linePath(entry.path, escaped).size();
        total += (escaped ? 1 : 0) + 64 + 2 + pathBytes + 1;
    }
    return total;
}

void ChecksumList::sameData(int index, int with)
{
    std::lock_guard lock(m_lock);
    // The names of one file form a ring; `index` joins the ring of `with`.
    Entry &joined = m_entries[size_t(with)];
    m_entries[size_t(index)].nextName = joined.nextName >= 0 ? joined.nextName : with;
    joined.nextName = index;
}

void ChecksumList::streamed(int index, const Digest &digest)
{
    std::lock_guard lock(m_lock);
    int at = index;
    do {
        Entry &entry = m_entries[size_t(at)];
        entry.latest = digest;
        entry.haveLatest = true;
        at = entry.nextName;
    } while (at >= 0 && at != index);
}

namespace {

bool digestOfFile(const std::string &source, ChecksumList::Digest &digest, std::string &error)
{
    const int descriptor = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error = source + ": " + std::strerror(errno);
        return false;
    }
    ChecksumList::Hasher hasher;
    hasher.begin();
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = source + ": " + std::strerror(errno);
            ::close(descriptor);
            return false;
        }
        if (got == 0)
            break;
        hasher.update(buffer.data(), size_t(got));
    }
    ::close(descriptor);
    digest = hasher.finish();
    return true;
}

} // namespace

bool ChecksumList::fix(std::string &error)
{
    std::vector<size_t> order(m_entries.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return m_entries[a].path < m_entries[b].path; });
    std::string content;
    static const char hex[] = "0123456789abcdef";
    for (size_t index : order) {
        Entry &entry = m_entries[index];
        if (!entry.haveLatest && !digestOfFile(entry.source, entry.latest, error))
            return false;
        entry.haveLatest = true;
        entry.listed = entry.latest;
        bool escaped = false;
        const std::string path = linePath(entry.path, escaped);
        if (escaped)
            content += '\\';
        for (unsigned char byte : entry.listed) {
            content += hex[byte >> 4];
            content += hex[byte & 15];
        }
        content += "  ";
        content += path;
        content += '\n';
    }
    m_content = std::move(content);
    m_fixed = true;
    return true;
}

bool ChecksumList::read(std::uint64_t offset, char *out, std::uint64_t length, std::string &error)
{
    drain(); // before the lock: the summing thread takes it to record a sum
    std::lock_guard lock(m_lock);
    if (!m_fixed && !fix(error))
        return false;
    if (offset > m_content.size() || length > m_content.size() - offset) {
        error = std::string(kFileName) + ": read past its end";
        return false;
    }
    std::memcpy(out, m_content.data() + offset, length);
    return true;
}

std::vector<int> ChecksumList::disagreeing()
{
    drain();
    std::lock_guard lock(m_lock);
    std::vector<int> found;
    if (!m_fixed)
        return found;
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].haveLatest && m_entries[i].latest != m_entries[i].listed)
            found.push_back(int(i));
    return found;
}

} // namespace engine
