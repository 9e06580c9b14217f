#include "engine/ImageTree.h"

#include <QByteArray>
#include <QCoreApplication>

#include <cstring>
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
    QByteArray piece(kStreamPiece, Qt::Uninitialized);
    const qint64 total = size();
    qint64 done = 0;
    int lastPercent = -1;
    while (done < total) {
        const qint64 wanted = qMin(kStreamPiece, total - done);
        if (!pull(piece.data(), wanted, error) || !sink(piece.constData(), done, wanted))
            return false;
        done += wanted;
        const int percent = int(done * 100 / total);
        if (percent != lastPercent) {
            lastPercent = percent;
            reportProgress(done);
        }
    }
    return true;
}

bool ImageTree::compareWith(const Reader &read, const std::atomic<bool> &cancel, QString &error)
{
    QString mismatch;
    QByteArray written(kStreamPiece, Qt::Uninitialized);
    const bool same = stream(
        [&](const char *data, qint64 done, qint64 length) {
            if (cancel)
                return false;
            const qint64 got = read(done, written.data(), length);
            if (const auto block = firstDifferingBlock(data, written.constData(), length, got)) {
                const qint64 relative = done / 2048 + *block;
                mismatch = QCoreApplication::translate(
                               "DiscEngine", "Verification failed: block %1 differs from the sources")
                               .arg(startAddress() + relative);
                if (const QString content = contentAt(relative); !content.isEmpty())
                    mismatch += QStringLiteral(" (%1)").arg(content);
                return false;
            }
            return true;
        },
        error);
    if (same)
        return true;
    if (cancel)
        error = QCoreApplication::translate("DiscEngine", "The operation was cancelled");
    else if (!mismatch.isEmpty())
        error = mismatch;
    return false;
}

std::optional<qint64> firstDifferingBlock(const char *expected, const char *actual, qint64 length,
                                          qint64 actualLength)
{
    if (actualLength == length && std::memcmp(expected, actual, size_t(length)) == 0)
        return std::nullopt;
    for (qint64 block = 0; block * 2048 < length; ++block) {
        const qint64 at = block * 2048;
        if (at + 2048 > actualLength || std::memcmp(expected + at, actual + at, 2048) != 0)
            return block;
    }
    return std::nullopt;
}

} // namespace engine
