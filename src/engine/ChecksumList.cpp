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

// The sums are taken on the thread that streams the image: handing the
// pieces to a thread of their own was measured slower on a two-core
// machine (the hashing and the copying of the image compete for the same
// cores), and a recorder slower than the disk leaves the time anyway.
void ChecksumList::beginFile(int index)
{
    m_current = index;
    m_hasher.begin();
}

void ChecksumList::hashPiece(const void *data, std::size_t length)
{
    m_hasher.update(data, length);
}

void ChecksumList::endFile()
{
    if (m_current >= 0)
        streamed(m_current, m_hasher.finish());
    m_current = -1;
}

int ChecksumList::add(std::string path, std::string source, std::uint64_t size)
{
    std::lock_guard lock(m_lock);
    m_entries.push_back({std::move(path), std::move(source), size, {}, {}, false});
    return int(m_entries.size()) - 1;
}

std::string ChecksumList::linePath(const std::string &path, bool &escaped)
{
    escaped = path.find_first_of("\\\n") != std::string::npos;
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

void ChecksumList::streamed(int index, const Digest &digest)
{
    std::lock_guard lock(m_lock);
    Entry &entry = m_entries[size_t(index)];
    entry.latest = digest;
    entry.haveLatest = true;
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

std::vector<int> ChecksumList::disagreeing() const
{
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
