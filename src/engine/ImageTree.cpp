#include "engine/ImageTree.h"

#include "engine/ChecksumList.h"
#include "engine/ImageFile.h"

#include <QByteArray>
#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

namespace engine {

void ImageTree::reportProgress(qint64 done) const
{
    if (!m_callback)
        return;
    std::int64_t total = size(), sofar = done;
    m_callback(DISCENGINE_EVENT_PROGRESS64, m_context, &total, &sofar);
}

QString ImageTree::takeSourceFailure()
{
    std::lock_guard lock(m_failureLock);
    return std::exchange(m_failure, QString());
}

bool ImageTree::awaitPass()
{
    std::unique_lock lock(m_passLock);
    m_passChanged.wait(lock, [this] { return m_pass != Pass::Held; });
    if (m_pass != Pass::Open)
        return false;
    m_filesBegun = true;
    return true;
}

void ImageTree::holdPass()
{
    std::lock_guard lock(m_passLock);
    m_pass = Pass::Held;
}

void ImageTree::openPass(bool read)
{
    {
        std::lock_guard lock(m_passLock);
        m_pass = read ? Pass::Open : Pass::Dropped;
    }
    m_passChanged.notify_all();
}

void ImageTree::noteSourceFailure(const QString &text)
{
    std::lock_guard lock(m_failureLock);
    if (m_failure.isEmpty())
        m_failure = text;
}

void ImageTree::adoptCallback(DiscEngineCallback callback, void *context)
{
    if (m_callback)
        return;
    m_callback = callback;
    m_context = context;
}

bool ImageTree::pump(const Pull &pull, const Sink &sink, QString &error) const
{
    // Aligned as direct writes need it (see ImageFile).
    const ImageFile::AlignedMemory piece = ImageFile::alignedMemory(kStreamPiece);
    const qint64 total = size();
    qint64 done = 0;
    int lastPercent = -1;
    while (done < total) {
        const qint64 wanted = qMin(kStreamPiece, total - done);
        if (!pull(piece.get(), wanted, error) || !sink(piece.get(), done, wanted))
            return false;
        done += wanted;
        reportPercent(done, lastPercent);
    }
    return true;
}

void ImageTree::reportPercent(qint64 done, int &lastPercent) const
{
    const int percent = int(done * 100 / size());
    if (percent != lastPercent) {
        lastPercent = percent;
        reportProgress(done);
    }
}

bool ImageTree::pumpAhead(const Pull &pull, const Sink &sink, QString &error) const
{
    struct Piece {
        ImageFile::AlignedMemory memory = ImageFile::alignedMemory(kStreamPiece);
        qint64 length = 0;
        bool ok = false;
        QString failure;
    };
    constexpr int kPieces = 3;
    Piece pieces[kPieces];
    const qint64 total = size();
    const qint64 count = (total + kStreamPiece - 1) / kStreamPiece;
    std::mutex lock;
    std::condition_variable changed;
    qint64 pulled = 0, taken = 0; // pieces filled, pieces the sink is done with
    bool stop = false;
    std::thread puller([&] {
        for (qint64 index = 0; index < count; ++index) {
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [&] { return stop || index - taken < kPieces; });
                if (stop)
                    return;
            }
            Piece &piece = pieces[index % kPieces];
            piece.length = qMin(kStreamPiece, total - index * kStreamPiece);
            piece.ok = pull(piece.memory.get(), piece.length, piece.failure);
            {
                std::lock_guard guard(lock);
                ++pulled;
            }
            changed.notify_all();
            if (!piece.ok)
                return;
        }
    });
    bool ok = true;
    int lastPercent = -1;
    for (qint64 index = 0; ok && index < count; ++index) {
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [&] { return pulled > index; });
        }
        Piece &piece = pieces[index % kPieces];
        const qint64 done = index * kStreamPiece;
        // Once the piece is given back the puller may refill it at once.
        const qint64 length = piece.length;
        if (!piece.ok) {
            error = piece.failure;
            ok = false;
        } else {
            ok = sink(piece.memory.get(), done, length);
        }
        {
            std::lock_guard guard(lock);
            ++taken;
            stop = !ok;
        }
        changed.notify_all();
        if (ok)
            reportPercent(done + length, lastPercent);
    }
    puller.join();
    return ok;
}

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DiscEngine", text);
}

// After this many unreadable blocks in one piece the rest of the piece is
// taken as unreadable without asking the drive block by block: a real
// drive retries each bad read for seconds, and a dead disc would take
// hours to name sector by sector.
constexpr int kUnreadableProbes = 16;

qint64 firstDifferingByte(const char *expected, const char *actual)
{
    for (qint64 i = 0; i < 2048; ++i)
        if (expected[i] != actual[i])
            return i;
    return 0;
}

} // namespace

void ImageTree::noteFinding(Finding::Kind kind, qint64 block, const char *expected,
                            const char *actual, const Reader &read, bool &layoutAsked)
{
    if (!layoutAsked) {
        layoutAsked = true;
        learnLayout(read);
    }
    Finding finding;
    finding.kind = kind;
    finding.sector = qint64(startAddress()) + block;
    QString structure;
    if (const std::optional<FileExtent> file = fileAt(block, structure)) {
        finding.what = file->path;
        finding.isFile = true;
        finding.byteOffset = (block - file->firstBlock) * 2048;
        if (kind == Finding::Differs)
            finding.byteOffset += firstDifferingByte(expected, actual);
    } else {
        finding.what = structure;
    }
    // One finding per file or structure: the first bad block tells where
    // (and one in all where the layout could not be learned). A set, not a
    // scan of the findings: a badly damaged disc has a finding for nearly
    // every file and a bad block for nearly every sector.
    if (!m_named.contains(finding.what)) {
        m_named.insert(finding.what);
        m_verification.findings.append(finding);
    }
}

QString checksumNameTakenText()
{
    return tr("The compilation already holds an item named SHA256SUMS at the top, where the "
              "checksum list goes: rename it, or turn off Add checksum list");
}

void ImageTree::checkChecksums()
{
    if (!m_checksums)
        return;
    m_verification.checksums = m_checksums->count();
    // Each file was streamed again to be compared; where its bytes equal
    // the disc's, their sum is the sum of what was read back, and the list
    // on the disc is the list produced for the write (or it differs and is
    // a finding of its own).
    for (const int index : m_checksums->disagreeing()) {
        const QString path = QLatin1Char('/') + QString::fromStdString(m_checksums->pathOf(index));
        if (!m_named.contains(path)) {
            m_named.insert(path);
            m_verification.findings.append({Finding::ChecksumDisagrees, path, true, -1, -1});
        }
    }
}

bool ImageTree::compareWith(const Reader &read, const std::atomic<bool> &cancel, QString &error)
{
    m_verification = {};
    m_named.clear();
    m_verification.files = fileCount();
    m_verification.bytes = size();
    bool layoutAsked = false;
    QByteArray written(kStreamPiece, Qt::Uninitialized);
    const bool streamed = streamToCompare(
        read,
        [&](const char *data, qint64 done, qint64 length) {
            char *back = written.data();
            qint64 at = 0;
            int unreadable = 0;
            while (at < length) {
                if (cancel)
                    return false;
                qint64 got = unreadable < kUnreadableProbes ? read(done + at, back + at, length - at) : 0;
                got = qBound<qint64>(0, got, length - at) / 2048 * 2048;
                if (std::memcmp(data + at, back + at, size_t(got)) != 0) {
                    for (qint64 b = at; b < at + got; b += 2048)
                        if (std::memcmp(data + b, back + b, 2048) != 0)
                            noteFinding(Finding::Differs, (done + b) / 2048, data + b, back + b, read,
                                        layoutAsked);
                }
                at += got;
                if (at < length) {
                    noteFinding(Finding::Unreadable, (done + at) / 2048, data + at, back + at, read,
                                layoutAsked);
                    ++unreadable;
                    at += 2048;
                }
            }
            return !cancel;
        },
        error);
    if (cancel) {
        error = tr("The operation was cancelled");
        return false;
    }
    if (!streamed)
        return false;
    checkChecksums();
    QList<Finding> &findings = m_verification.findings;
    if (const QString records = recordsOfTheFiles(); !records.isEmpty()
        && std::any_of(findings.cbegin(), findings.cend(), [](const Finding &f) { return f.isFile; }))
        findings.removeIf([&](const Finding &f) { return f.what == records; });
    if (m_verification.findings.isEmpty())
        return true;
    const Finding &first = m_verification.findings.first();
    if (first.kind == Finding::ChecksumDisagrees) {
        error = tr("Verification failed: the checksum list on the disc does not match %1").arg(first.what);
        return false;
    }
    error = first.kind == Finding::Unreadable
        ? tr("Read error at sector %1: the disc may be damaged or dirty").arg(first.sector)
        : tr("Verification failed: block %1 differs from the sources").arg(first.sector);
    if (!first.what.isEmpty())
        error += QStringLiteral(" (%1)").arg(first.what);
    return false;
}

} // namespace engine
