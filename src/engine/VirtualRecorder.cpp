/*
 * Simulates a disc recorder. Its answers come from the VirtualDriveSpec and VirtualDriveState it
 * refers to, and writes and blanking change the caller's spec through that reference. Operations
 * that go through failsAs can first wait at a configured gate file and then fail with a configured
 * text, while the query methods check injectedFailure directly and never pause. A write checks the
 * operation's failure, the fit and the medium, then streams the tree through streamInto into an
 * ImageFile at the configured rate. Afterwards it either keeps a fresh file in the image folder or
 * trims the single image and raises usedBytes, and verification reads the same file back.
 * ImageLock holds an exclusive flock on an image file while it is in use.
 */
#include "engine/VirtualRecorder.h"

#include "engine/ImageFile.h"

#include <cstring>

namespace engine {

std::optional<QString> VirtualRecorder::injectedFailure(const VirtualDriveSpec &spec,
                                                        const char *operation)
{
    // Entries are looked up by the operation's short name, such as "Eject".
    const auto found = spec.failures.constFind(QLatin1String(operation));
    if (found == spec.failures.constEnd())
        return std::nullopt;
    return *found;
}

// With no list, the maximum caps the request, and a maximum of 0 means no cap. With a list, the
// result is the largest listed speed that is not above the request, or the slowest listed speed
// when every listed speed is above it. For example, with {1385, 2770, 5540}, a request of 4000
// gives 2770 and a request of 500 gives 1385.
quint32 VirtualRecorder::acceptedWriteSpeed(const VirtualDriveSpec &spec, quint32 requested)
{
    if (spec.writeSpeeds.isEmpty())
        return spec.maxWriteSpeed ? qMin(requested, spec.maxWriteSpeed) : requested;
    quint32 accepted = spec.writeSpeeds.first();
    for (quint32 speed : spec.writeSpeeds) {
        if (speed <= requested)
            accepted = speed;
    }
    return accepted;
}

DeviceInformation VirtualRecorder::information() const
{
    return {m_spec.vendor, m_spec.product, m_spec.revision, 0, m_spec.driveText};
}

int VirtualRecorder::discType()
{
    // Once eject sets the flag, nothing in this file clears it, so the tray reads as empty from
    // then on.
    return m_state.ejected ? int(DISCENGINE_DISC_NONE) : m_spec.discType;
}

std::optional<quint64> VirtualRecorder::freeSpace()
{
    if (injectedFailure(m_spec, "GetDiscFreeSpace") || discType() == DISCENGINE_DISC_NONE)
        return std::nullopt;
    return quint64(m_spec.capacityBytes - m_spec.usedBytes);
}

bool VirtualRecorder::trackInformation(quint32 &startAddress, quint8 &flags, QString &error)
{
    if (const auto failure = injectedFailure(m_spec, "GetTrackInformation")) {
        error = *failure;
        return false;
    }
    // The next writable address, in 2048-byte sectors: a usedBytes of 4096 gives sector 2.
    startAddress = quint32(m_spec.usedBytes / 2048);
    flags = quint8(m_spec.trackFlag);
    return true;
}

bool VirtualRecorder::speeds(std::array<quint32, 4> &values, QString &error)
{
    if (const auto failure = injectedFailure(m_spec, "GetSpeeds")) {
        error = *failure;
        return false;
    }
    // Until setSpeeds stores a value, the current write speed reads as the maximum.
    const quint32 current = m_state.currentWriteSpeed ? m_state.currentWriteSpeed
                                                      : m_spec.maxWriteSpeed;
    // Every slot except the third reports the maximum; the third reports the current write speed.
    values = {m_spec.maxWriteSpeed, m_spec.maxWriteSpeed, current, m_spec.maxWriteSpeed};
    return true;
}

bool VirtualRecorder::setSpeeds(quint32, quint32 writeSpeed, QString &error)
{
    if (const auto failure = injectedFailure(m_spec, "SetSpeeds")) {
        error = *failure;
        return false;
    }
    // DISCENGINE_SPEED_UNCHANGED keeps the stored speed, and any other request is settled through
    // acceptedWriteSpeed. The read speed is ignored.
    if (writeSpeed != DISCENGINE_SPEED_UNCHANGED)
        m_state.currentWriteSpeed = acceptedWriteSpeed(m_spec, writeSpeed);
    return true;
}

} // namespace engine

// ------------------------------------------------------------------ jobs

#include "engine/ImageTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DiscEngine", text);
}

QString cancelledText()
{
    return tr("The operation was cancelled");
}

// 32 KiB, which is 16 sectors per throttled write.
constexpr qint64 kThrottleStep = 16 * 2048;

// Keeps writing at `bytesPerSecond` (no limit when 0), however slow; the
// wait is cut into short naps so that a cancel still stops it at once.
void throttle(qint64 bytesPerSecond, qint64 bytesDone, const QElapsedTimer &clock,
              const std::atomic<bool> &cancel)
{
    if (bytesPerSecond <= 0)
        return;
    // The time by which bytesDone should be finished at this rate. For example, 65536 bytes at
    // 32768 B/s are due at 2000 ms, and the loop sleeps in naps of at most 50 ms until the clock
    // reaches that point.
    const qint64 dueMs = bytesDone * 1000 / bytesPerSecond;
    for (qint64 aheadMs = dueMs - clock.elapsed(); aheadMs > 0 && !cancel;
         aheadMs = dueMs - clock.elapsed())
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(aheadMs, 50)));
}

} // namespace

// The pause comes before the failure check, so a test can hold an operation at its gate and still
// see it fail afterwards. The ".reached" marker tells the test that the recorder got this far. The
// wait ends when the gate file appears or after 120 s, and the operation goes on either way.
bool VirtualRecorder::failsAs(const char *operation, QString &error) const
{
    if (const auto gate = m_spec.pauses.constFind(QLatin1String(operation));
        gate != m_spec.pauses.constEnd()) {
        QFile reached(*gate + QStringLiteral(".reached"));
        reached.open(QIODevice::WriteOnly);
        reached.close();
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(*gate) && waited.elapsed() < 120000)
            QThread::msleep(20);
    }
    if (const auto failure = injectedFailure(m_spec, operation)) {
        error = *failure;
        return true;
    }
    return false;
}

bool VirtualRecorder::testUnitReady(QString &error)
{
    if (failsAs("TestUnitReady", error))
        return false;
    if (discType() == DISCENGINE_DISC_NONE) {
        error = tr("Medium not present");
        return false;
    }
    return true;
}

bool VirtualRecorder::blank(QString &error)
{
    if (failsAs("Blank", error))
        return false;
    if (!DiscEngine_DiscTypeIsRewritable(discType())) {
        error = tr("The medium cannot be erased");
        return false;
    }
    // Erasing only resets usedBytes; the image file itself is left as it is.
    m_spec.usedBytes = 0;
    return true;
}

bool VirtualRecorder::fits(const ImageTree &tree, QString &error) const
{
    // The start sector times 2048, plus the image size, must stay within the capacity: a 1000-byte
    // image at sector 10 needs 21480 bytes.
    if (qint64(tree.startAddress()) * 2048 + tree.size() > m_spec.capacityBytes) {
        error = tr("The image does not fit on the medium");
        return false;
    }
    return true;
}

void VirtualRecorder::wrote(const ImageTree &tree)
{
    // The end is rounded up to a whole sector: 1000 bytes at sector 10 end at 20480 + 2048 =
    // 22528. qMax keeps usedBytes from shrinking when a write ends before the current end.
    const qint64 end = qint64(tree.startAddress()) * 2048 + (tree.size() + 2047) / 2048 * 2048;
    m_spec.usedBytes = qMax(m_spec.usedBytes, end);
}

bool VirtualRecorder::streamInto(ImageFile *image, ImageTree &tree, const std::atomic<bool> &cancel,
                                 QString &error)
{
    QElapsedTimer clock;
    clock.start();
    QString writeError;
    const bool streamed = tree.stream(
        [&](const char *data, qint64 done, qint64 length) {
            // Throttled writes go in small steps so that cancel stays quick.
            for (qint64 at = 0; at < length; at += kThrottleStep) {
                if (cancel)
                    return false;
                // When throttled, each step is at most kThrottleStep and is followed by a throttle
                // wait. Unthrottled, a single step covers the whole piece, and the break below
                // leaves the loop after it.
                const qint64 step = m_spec.bytesPerSecond > 0 ? qMin(kThrottleStep, length - at)
                                                               : length - at;
                // At full speed the disk takes each piece while the next is
                // made (see ImageFile::queue).
                if (image
                    && !(m_spec.bytesPerSecond > 0 ? image->write(data + at, step, writeError)
                                                   : image->queue(data + at, step, writeError)))
                    return false;
                // With no rate set, throttle returns at once.
                throttle(m_spec.bytesPerSecond, done + at + step, clock, cancel);
                if (m_spec.bytesPerSecond <= 0)
                    break;
            }
            return true;
        },
        error);
    if (streamed)
        return true;
    // A cancel takes precedence over a write error. If neither happened, the error that stream set
    // is kept.
    if (cancel)
        error = cancelledText();
    else if (!writeError.isEmpty())
        error = writeError;
    return false;
}

bool VirtualRecorder::writeTree(ImageTree &tree, bool testWrite, const std::atomic<bool> &cancel,
                                QString &error)
{
    // The checks run in order: injected failure, then fit, then medium. refusesMedium returns true
    // when the medium accepts the tree.
    if (failsAs("TrackAtOnceFromTree", error) || !fits(tree, error) || !refusesMedium(tree, error))
        return false;
    // A test write streams into nothing, so neither a file nor usedBytes changes.
    if (testWrite)
        return streamInto(nullptr, tree, cancel, error);
    tree.keepForComparison(readBackNext);
    const QString target = m_spec.imageFolder.isEmpty()
        ? m_spec.imagePath
        : freshImageName(m_spec.imageFolder, tree.label());
    QDir().mkpath(QFileInfo(target).absolutePath());
    ImageFile image;
    // The image is opened at the start address's byte offset, so a later session lands after the
    // earlier data in the same file.
    if (!image.open(target, qint64(tree.startAddress()) * 2048, !readBackNext, error)
        || !streamInto(&image, tree, cancel, error) || !image.close(error))
        return false;
    if (!m_spec.imageFolder.isEmpty()) {
        // An image writer keeps every image and starts the next burn blank.
        m_state.lastImage = target;
        note = tr("Image written to %1").arg(target);
        return true;
    }
    // Only a single-image recorder trims its file and records the space used. An image writer's
    // disc stays blank.
    if (!cutAfter(tree, error))
        return false;
    wrote(tree);
    return true;
}

QString VirtualRecorder::freshImageName(const QString &folder, const QString &label)
{
    // Slashes become underscores so a label cannot name a subfolder. An empty label, or one
    // starting with a dot, gets a "Disc" prefix so the file is neither nameless nor hidden: ".cfg"
    // becomes "Disc.cfg.iso".
    QString base = label.trimmed();
    base.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
        base = QStringLiteral("Disc") + base;
    QString name = folder + QLatin1Char('/') + base + QStringLiteral(".iso");
    // Numbering starts at 2: "Backup.iso", then "Backup (2).iso", then "Backup (3).iso".
    for (int number = 2; QFileInfo::exists(name); ++number)
        name = QStringLiteral("%1/%2 (%3).iso").arg(folder, base).arg(number);
    return name;
}

bool VirtualRecorder::refusesMedium(const ImageTree &tree, QString &error)
{
    const int type = discType();
    if (!DiscEngine_DiscTypeIsWritable(type)) {
        error = tr("The %1 in the recorder cannot be written").arg(QCoreApplication::translate("media", DiscEngine_DiscTypeName(type)));
        return false;
    }
    // On overwritable media, a start address above 0 means a session behind existing data, which
    // is refused.
    if (DiscEngine_DiscTypeIsOverwritable(type) && tree.startAddress() > 0) {
        error = holdsDataText(type);
        return false;
    }
    return true;
}

bool VirtualRecorder::cutAfter(const ImageTree &tree, QString &error) const
{
    // Only a write from sector 0 replaces the whole image and may shorten it. The file is trimmed
    // only when it is longer than the new image.
    if (tree.startAddress() != 0)
        return true;
    QFile image(m_spec.imagePath);
    if (image.size() > tree.size() && !image.resize(tree.size())) {
        error = tr("Cannot write the image %1: %2").arg(m_spec.imagePath, image.errorString());
        return false;
    }
    return true;
}

std::unique_ptr<ImageLock> ImageLock::take(const QString &imagePath, QString &error)
{
    QDir().mkpath(QFileInfo(imagePath).absolutePath());
    const QByteArray path = QFile::encodeName(imagePath);
    bool created = false;
    // The existing file is tried first, and the file is created with O_EXCL only when it is
    // missing, so created is true only when this call made it. If another program creates the file
    // between the two opens, the second open fails and the error branch reports it.
    int descriptor = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT) {
        descriptor = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_CREAT | O_EXCL, 0644);
        created = descriptor >= 0;
    }
    if (descriptor < 0) {
        error = tr("Cannot open the image %1: %2")
                    .arg(imagePath, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    // The non-blocking exclusive lock makes a second holder fail at once instead of waiting. The
    // lock lasts as long as the descriptor, which the ImageLock keeps open.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        error = tr("The recorder is busy: another program is writing %1").arg(imagePath);
        return nullptr;
    }
    return std::unique_ptr<ImageLock>(new ImageLock(descriptor, imagePath, created));
}

ImageLock::~ImageLock()
{
    struct stat facts {};
    // Only an empty file that this lock created is removed, and it is unlinked before the
    // descriptor closes, while the lock is still held.
    if (m_created && ::fstat(m_descriptor, &facts) == 0 && facts.st_size == 0)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_descriptor);
}

bool VirtualRecorder::closeSession(QString &error)
{
    if (failsAs("CloseSession", error))
        return false;
    // Write-once media are full once their session is closed; an image
    // writer's disc is blank again for the next burn.
    if (!DiscEngine_DiscTypeIsRewritable(discType()) && m_spec.imageFolder.isEmpty())
        m_spec.usedBytes = m_spec.capacityBytes;
    return true;
}

bool VirtualRecorder::verifyTree(ImageTree &tree, quint32 startAddress,
                                 const std::atomic<bool> &cancel, QString &error)
{
    if (failsAs("VerifyTree", error))
        return false;
    // An image writer verifies the image it wrote last, which writeTree stored in the state.
    QFile image(m_spec.imageFolder.isEmpty() ? m_spec.imagePath : m_state.lastImage);
    if (!image.open(QIODevice::ReadOnly) || !image.seek(qint64(startAddress) * 2048)) {
        error = tr("Cannot read the image %1: %2").arg(m_spec.imagePath, image.errorString());
        return false;
    }
    const qint64 start = qint64(startAddress) * 2048;
    return tree.compareWith(
        [&](qint64 offset, char *buffer, qint64 length) -> qint64 {
            // Reads come in order, but the layout of a differing image is
            // read from elsewhere.
            if (image.pos() != start + offset && !image.seek(start + offset))
                return 0;
            return image.read(buffer, length);
        },
        cancel, error);
}

bool VirtualRecorder::eject(QString &error)
{
    if (failsAs("Eject", error))
        return false;
    m_state.ejected = true;
    return true;
}

} // namespace engine
