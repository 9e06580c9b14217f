#include "engine/LibburnRecorder.h"

#include "engine/DriveErrors.h"
#include "engine/EngineState.h"
#include "engine/IsoTree.h"
#include "engine/LibburnJobs.h"

#include <cstdint>
#include <cstring>
#include <libburn/libburn.h>

#include <QCoreApplication>
#include <QThread>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace engine {
namespace {

QString trimmed(const char *text)
{
    return QString::fromLatin1(text).trimmed();
}

// libburn cannot report the speed a drive settled on; it is estimated from
// the last request as the fastest speed the drive offers that is not faster
// (the drive's usual choice). 0 stands for "fastest".
class LibburnRecorder : public Recorder {
public:
    LibburnRecorder(burn::burn_drive_info *info, QString node) : m_info(info), m_node(std::move(node)) {}
    ~LibburnRecorder() override
    {
        if (!m_released)
            burn::burn_drive_release(m_info->drive, 0);
        burn::burn_drive_info_free(m_info);
    }

    DeviceInformation information() const override
    {
        return {trimmed(m_info->vendor), trimmed(m_info->product), trimmed(m_info->revision),
                quint32(m_info->buffer_size), m_node};
    }

    int discType() override
    {
        const burn::burn_disc_status status = burn::burn_disc_get_status(drive());
        return discTypeOfProfile(status == burn::BURN_DISC_EMPTY, libburnProfile(drive()));
    }

    std::optional<quint64> freeSpace() override
    {
        const off_t bytes = burn::burn_disc_available_space(drive(), nullptr);
        if (bytes < 0)
            return std::nullopt;
        return quint64(bytes);
    }

    // libburn reports overwritable media as blank whatever they hold.
    bool isBlank() override
    {
        return burn::burn_disc_get_status(drive()) == burn::BURN_DISC_BLANK && !holdsVolume();
    }

    bool trackInformation(quint32 &startAddress, quint8 &flags, QString &error) override
    {
        burn::burn_write_opts *options = burn::burn_write_opts_new(drive());
        burn::burn_write_opts_set_write_type(options, burn::BURN_WRITE_TAO, burn::BURN_BLOCK_MODE1);
        int lba = 0, nwa = 0;
        const int result = burn::burn_disc_track_lba_nwa(drive(), options, 0, &lba, &nwa);
        burn::burn_write_opts_free(options);
        if (result < 0) {
            error = QCoreApplication::translate("DiscEngine",
                                                "The recorder did not report its next track");
            return false;
        }
        startAddress = result == 1 ? quint32(nwa) : 0;
        flags = result == 1 ? 1 : 0;
        return true;
    }

    bool speeds(std::array<quint32, 4> &values, QString &) override
    {
        const quint32 maxRead = quint32(qMax(0, burn::burn_drive_get_read_speed(drive())));
        const quint32 maxWrite = quint32(qMax(0, burn::burn_drive_get_write_speed(drive())));
        values = {estimate(m_read, maxRead, 1), maxRead, estimate(m_write, maxWrite, 0), maxWrite};
        return true;
    }

    bool setSpeeds(quint32 readSpeed, quint32 writeSpeed, QString &) override
    {
        // DISCENGINE_SPEED_UNCHANGED means "leave as it is", which libburn
        // has no word for.
        if (readSpeed != DISCENGINE_SPEED_UNCHANGED)
            m_read = int(readSpeed);
        if (writeSpeed != DISCENGINE_SPEED_UNCHANGED)
            m_write = int(writeSpeed);
        burn::burn_drive_set_speed(drive(), m_read, m_write);
        return true;
    }

    bool testUnitReady(QString &error) override
    {
        burn::burn_drive_re_assess(drive(), 0);
        const burn::burn_disc_status status = burn::burn_disc_get_status(drive());
        if (status == burn::BURN_DISC_EMPTY || status == burn::BURN_DISC_UNREADY) {
            error = QCoreApplication::translate("DiscEngine", "Medium not present or not ready");
            return false;
        }
        return true;
    }
    bool blank(QString &error) override
    {
        if (overwritable())
            return eraseByOverwriting(error);
        if (!burn::burn_disc_erasable(drive())) {
            error = QCoreApplication::translate("DiscEngine", "The medium cannot be erased");
            return false;
        }
        // A fast blank leaves a DVD-RW that takes only DAO; the write that
        // follows chooses that type itself.
        takeLibraryMessages();
        burn::burn_disc_erase(drive(), 1);
        return finishLibburnJob(drive(), QT_TRANSLATE_NOOP("DiscEngine", "The medium cannot be erased"),
                                error);
    }
    bool writeTree(ImageTree &tree, bool testWrite, const std::atomic<bool> &cancel,
                   QString &error) override
    {
        // libburn would write such a disc from sector 0 over what it holds.
        if (overwritable() && holdsVolume()) {
            error = holdsDataText(discType());
            return false;
        }
        return libburnWriteTree(drive(), tree, testWrite, !lastSession, 0, cancel, error);
    }
    // The drive says whether it simulates on this disc (libburn reads its
    // capabilities page and the medium's profile).
    bool canTestWrite() override
    {
        if (!DiscEngine_DiscTypeIsTestWritable(discType()))
            return false;
        burn::burn_multi_caps *caps = nullptr;
        const bool simulates = burn::burn_disc_get_multi_caps(drive(), burn::BURN_WRITE_NONE, &caps, 0) >= 0 &&
                               caps && caps->might_simulate;
        burn::burn_disc_free_multi_caps(&caps);
        return simulates;
    }
    std::optional<quint32> lastSessionStart() override
    {
        int start = 0;
        if (burn::burn_disc_get_status(drive()) != burn::BURN_DISC_APPENDABLE ||
            burn::burn_disc_get_msc1(drive(), &start) <= 0 || start < 0)
            return std::nullopt;
        return quint32(start);
    }
    bool readSector(quint32 sector, char *buffer) override
    {
        off_t got = 0;
        return burn::burn_read_data(drive(), off_t(sector) * 2048, buffer, 2048, &got, 2) > 0 &&
               got == 2048;
    }
    // The session is closed while writing; nothing is left to do.
    bool closeSession(QString &) override { return true; }
    bool verifyTree(ImageTree &tree, quint32 startAddress, const std::atomic<bool> &cancel,
                    QString &error) override
    {
        return libburnVerifyTree(drive(), tree, startAddress, cancel, error);
    }
    bool eject(QString &error) override
    {
        burn::burn_drive_release(drive(), 1);
        m_released = true;
        // libburn does not tell whether the tray opened; the kernel's CD-ROM
        // layer does: a disc still in place means it did not.
        const int fd = ::open(QFile::encodeName(m_node).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return true;
        const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
        ::close(fd);
        if (status != CDS_DISC_OK)
            return true;
        error = QCoreApplication::translate("DiscEngine",
                                            "The recorder did not open its tray: take the disc out "
                                            "by hand");
        return false;
    }

private:
    burn::burn_drive *drive() const { return m_info->drive; }

    // DVD-RAM, restricted-overwrite DVD-RW, DVD+RW, BD-RE: written in place.
    bool overwritable() const
    {
        const int p = libburnProfile(drive());
        return p == 0x12 || p == 0x13 || p == 0x1A || p == 0x43;
    }
    // An ISO 9660 or UDF volume starts the disc (its descriptors at sector 16).
    bool holdsVolume() const
    {
        if (!overwritable())
            return false;
        char sector[2048] = {};
        off_t got = 0;
        if (burn::burn_read_data(drive(), 16 * 2048, sector, 2048, &got, 2 | 4) <= 0 || got != 2048)
            return false;
        const char *id = sector + 1;
        return std::memcmp(id, "CD001", 5) == 0 || std::memcmp(id, "BEA01", 5) == 0 ||
               std::memcmp(id, "NSR0", 4) == 0;
    }
    // Erasing a medium that is written in place: an unformatted one is
    // formatted (nothing is on it); a formatted one loses the first MiB,
    // where ISO 9660 and UDF keep the descriptors that make a volume.
    bool eraseByOverwriting(QString &error)
    {
        int status = 0, formats = 0;
        off_t size = 0;
        unsigned blocks = 0;
        takeLibraryMessages();
        if (burn::burn_disc_get_formats(drive(), &status, &size, &blocks, &formats) == 1 &&
            status == BURN_FORMAT_IS_UNFORMATTED) {
            burn::burn_disc_format(drive(), 0, 0);
            return finishLibburnJob(drive(),
                                    QT_TRANSLATE_NOOP("DiscEngine", "The medium could not be formatted"),
                                    error);
        }
        return libburnWriteZeros(drive(), 1024 * 1024, error);
    }

    quint32 estimate(int requested, quint32 maximum, int readFlag) const
    {
        if (requested == 0)
            return maximum;
        burn::burn_speed_descriptor *best = nullptr;
        // Below its slowest speed a drive runs at its slowest (-1 asks for it).
        if ((burn::burn_drive_get_best_speed(drive(), requested, &best, readFlag) > 0 && best) ||
            (burn::burn_drive_get_best_speed(drive(), -1, &best, readFlag) > 0 && best))
            return quint32(readFlag ? best->read_speed : best->write_speed);
        return quint32(requested);
    }

    burn::burn_drive_info *m_info;
    QString m_node;
    bool m_released = false;
    int m_read = 0;
    int m_write = 0;
};

// The described medium, written through libburn.
class StdioRecorder : public VirtualRecorder {
public:
    StdioRecorder(VirtualDriveSpec &spec, VirtualDriveState &state, burn::burn_drive_info *info)
        : VirtualRecorder(spec, state), m_info(info)
    {
    }
    ~StdioRecorder() override
    {
        burn::burn_drive_release(m_info->drive, 0);
        burn::burn_drive_info_free(m_info);
    }

    bool writeTree(ImageTree &tree, bool testWrite, const std::atomic<bool> &cancel,
                   QString &error) override
    {
        if (failsAs("TrackAtOnceFromTree", error) || !fits(tree, error))
            return false;
        if (!refusesMedium(tree, error))
            return false;
        if (!libburnWriteTree(m_info->drive, tree, testWrite, false, qint64(tree.startAddress()) * 2048,
                              cancel, error))
            return false;
        if (!testWrite) {
            if (!cutAfter(tree, error))
                return false;
            wrote(tree);
        }
        return true;
    }

    bool verifyTree(ImageTree &tree, quint32 startAddress, const std::atomic<bool> &cancel,
                    QString &error) override
    {
        if (failsAs("VerifyTree", error))
            return false;
        return libburnVerifyTree(m_info->drive, tree, startAddress, cancel, error);
    }

private:
    burn::burn_drive_info *m_info;
};

} // namespace

std::unique_ptr<VirtualRecorder> openStdioRecorder(VirtualDriveSpec &spec, VirtualDriveState &driveState,
                                            QString &error)
{
    if (!state().libburnReady) {
        error = state().libburnProblem;
        return nullptr;
    }
    QDir().mkpath(QFileInfo(spec.imagePath).absolutePath());
    QByteArray address = "stdio:" + QFile::encodeName(spec.imagePath);
    burn::burn_drive_info *info = nullptr;
    if (burn::burn_drive_scan_and_grab(&info, address.data(), 0) != 1 || !info) {
        error = QCoreApplication::translate("DiscEngine", "The image %1 could not be opened")
                    .arg(spec.imagePath);
        return nullptr;
    }
    return std::make_unique<StdioRecorder>(spec, driveState, info);
}

int discTypeOfProfile(bool empty, int profile)
{
    if (empty)
        return DISCENGINE_DISC_NONE;
    switch (profile) { // MMC profile numbers
    case 0x08: return DISCENGINE_DISC_CD_ROM;
    case 0x09: return DISCENGINE_DISC_CD_R;
    case 0x0A: return DISCENGINE_DISC_CD_RW;
    case 0x10: return DISCENGINE_DISC_DVD_ROM;
    case 0x11: return DISCENGINE_DISC_DVD_R;
    case 0x12: return DISCENGINE_DISC_DVD_RAM;
    case 0x13: return DISCENGINE_DISC_DVD_RW_OVERWRITE;
    case 0x14: return DISCENGINE_DISC_DVD_RW_SEQUENTIAL;
    case 0x1A: return DISCENGINE_DISC_DVD_PLUS_RW;
    case 0x1B: return DISCENGINE_DISC_DVD_PLUS_R;
    case 0x2B: return DISCENGINE_DISC_DVD_PLUS_R_DL;
    case 0x15: case 0x16: return DISCENGINE_DISC_DVD_R_DL;
    case 0x40: return DISCENGINE_DISC_BD_ROM;
    case 0x41: case 0x42: return DISCENGINE_DISC_BD_R;
    case 0x43: return DISCENGINE_DISC_BD_RE;
    case 0x50: return DISCENGINE_DISC_HD_DVD_ROM;
    case 0x51: case 0x58: return DISCENGINE_DISC_HD_DVD_R;
    case 0x53: case 0x5A: return DISCENGINE_DISC_HD_DVD_RW;
    default: return DISCENGINE_DISC_UNKNOWN;
    }
}

namespace {

// Adds n for every "sr<n>" in `names`.
void addDriveNumbers(const QStringList &names, QList<int> &numbers)
{
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String("sr")))
            continue;
        bool ok = false;
        const int number = name.mid(2).toInt(&ok);
        if (ok && !numbers.contains(number))
            numbers.append(number);
    }
}

} // namespace

QList<int> realDriveNumbers()
{
    QList<int> numbers;
    if (!state().libburnReady)
        return numbers;
    addDriveNumbers(QDir(QStringLiteral("/dev")).entryList({QStringLiteral("sr*")}, QDir::System | QDir::Files),
                    numbers);
    // The kernel's CD-ROM layer lists its drives too, also where /dev is a
    // container's own or the drives are only reachable through it (libburn
    // enumerates from the same list).
    QFile info(QStringLiteral("/proc/sys/dev/cdrom/info"));
    if (info.open(QIODevice::ReadOnly)) {
        while (!info.atEnd()) {
            const QString line = QString::fromLatin1(info.readLine());
            if (line.startsWith(QLatin1String("drive name:"))) {
                addDriveNumbers(line.mid(11).split(QRegularExpression(QStringLiteral("\\s+")),
                                                   Qt::SkipEmptyParts),
                                numbers);
                break;
            }
        }
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::unique_ptr<Recorder> openLibburnRecorder(int driveNumber, bool probe, QString &error)
{
    if (!state().libburnReady) {
        error = state().libburnProblem;
        return nullptr;
    }
    const QString node = QStringLiteral("/dev/sr%1").arg(driveNumber);
    char address[BURN_DRIVE_ADR_LEN] = {};
    if (burn::burn_drive_convert_fs_adr(QFile::encodeName(node).data(), address) <= 0) {
        error = QCoreApplication::translate("DiscEngine", "%1 is not a recorder").arg(node);
        return nullptr;
    }
    burn::burn_drive_info *info = nullptr;
    // A job closes an open tray (a probe leaves the drive as it is); libburn
    // waits for a drive that is becoming ready.
    takeLibraryMessages();
    if (burn::burn_drive_scan_and_grab(&info, address, probe ? 0 : 1) != 1 || !info) {
        // The drive's own reason (busy, no disc becoming ready) when it gave one.
        error = driveReason(takeLibraryMessages().all);
        if (error.isEmpty())
            error = QCoreApplication::translate("DiscEngine", "%1 could not be opened (is it in use, "
                                                              "or missing read and write access?)")
                        .arg(node);
        return nullptr;
    }
    return std::make_unique<LibburnRecorder>(info, node);
}

} // namespace engine
