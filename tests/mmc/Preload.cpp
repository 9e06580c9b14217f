// The system-call side of the emulated recorders: loaded with LD_PRELOAD, it
// makes the addresses named in $MMC_DRIVES look like SCSI CD/DVD/BD drives
// to any program (libburn's Linux transport in particular) and hands the
// SCSI commands sent through ioctl(SG_IO) to the drive model.
//
// A drive's file descriptor is an open descriptor of its image file, so
// close(), fcntl() locks and flock() behave as on a real device node; an
// open with O_EXCL takes an exclusive flock and is refused with EBUSY while
// another holds the drive, as the kernel refuses a second exclusive open.

#include "Drive.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <scsi/scsi.h>
#include <scsi/sg.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using OpenFn = int (*)(const char *, int, ...);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);
using XstatFn = int (*)(int, const char *, struct stat *);
using FxstatFn = int (*)(int, int, struct stat *);
using StatFn = int (*)(const char *, struct stat *);
using FstatFn = int (*)(int, struct stat *);
using FopenFn = FILE *(*)(const char *, const char *);

template <typename Fn> Fn real(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

const char kCdromInfo[] = "/proc/sys/dev/cdrom/info";

struct State {
    std::recursive_mutex lock;
    std::string loadedFrom; // the description file and its version, as read
    std::vector<std::unique_ptr<mmc::Drive>> drives;
    std::map<int, mmc::Drive *> open; // descriptor -> drive
};

State &state()
{
    static State *s = new State; // never destroyed: programs call close() at exit
    return *s;
}

// Reads $MMC_DRIVES, again whenever it names another file or the file
// changed while no drive was open: a test process describes its drives
// after it started, and changes them between cases.
void loadOnce()
{
    State &s = state();
    const char *path = std::getenv("MMC_DRIVES");
    std::string version;
    if (path && *path) {
        static const StatFn realStat = real<StatFn>("stat");
        struct stat info {};
        if (realStat(path, &info) == 0)
            version = std::string(path) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
                      std::to_string(info.st_mtim.tv_nsec) + ":" + std::to_string(info.st_size);
    }
    if (version == s.loadedFrom || !s.open.empty())
        return;
    s.loadedFrom = version;
    s.drives.clear();
    if (version.empty())
        return;
    std::vector<mmc::DriveSpec> specs;
    std::string error;
    if (!mmc::loadDriveSpecs(path, specs, error)) {
        std::fprintf(stderr, "libmmcdrive: %s\n", error.c_str());
        return;
    }
    for (mmc::DriveSpec &spec : specs)
        s.drives.push_back(std::make_unique<mmc::Drive>(std::move(spec)));
}

mmc::Drive *driveAt(const char *path)
{
    if (!path)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(state().lock);
    loadOnce();
    for (auto &d : state().drives)
        if (d->spec().address == path)
            return d.get();
    return nullptr;
}

mmc::Drive *driveOf(int fd)
{
    std::lock_guard<std::recursive_mutex> guard(state().lock);
    const auto it = state().open.find(fd);
    return it == state().open.end() ? nullptr : it->second;
}

// The block device a drive node is: major 11 (SCSI CD-ROM), minor its place.
void fakeStat(const mmc::Drive &d, struct stat *info)
{
    std::memset(info, 0, sizeof *info);
    info->st_mode = S_IFBLK | 0660;
    info->st_rdev = makedev(11, 20 + d.spec().number);
    info->st_dev = makedev(0, 5);
    info->st_ino = 900000 + ino_t(d.spec().number);
    info->st_nlink = 1;
    info->st_blksize = 2048;
}

int openDrive(mmc::Drive &d, int flags)
{
    static const OpenFn realOpen = real<OpenFn>("open");
    const int fd = realOpen(d.spec().image.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    if ((flags & O_EXCL) && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        static const CloseFn realClose = real<CloseFn>("close");
        realClose(fd);
        errno = EBUSY;
        return -1;
    }
    std::lock_guard<std::recursive_mutex> guard(state().lock);
    d.opened();
    state().open[fd] = &d;
    return fd;
}

// /proc/sys/dev/cdrom/info with the emulated drives added to its drive list,
// which is where libburn and Pellandra look for drives beyond /dev/sr0..31.
std::string cdromInfo()
{
    std::string names, speeds;
    for (auto &d : state().drives) {
        const std::string &a = d->spec().address;
        names += "\t" + a.substr(a.rfind('/') + 1);
        speeds += "\t48";
    }
    std::string text;
    static const FopenFn realFopen = real<FopenFn>("fopen");
    if (FILE *f = realFopen(kCdromInfo, "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, f)) {
            std::string l(line);
            if (!l.empty() && l.back() == '\n')
                l.pop_back();
            if (l.rfind("drive name:", 0) == 0)
                l += names;
            else if (l.rfind("drive speed:", 0) == 0)
                l += speeds;
            text += l + "\n";
        }
        std::fclose(f);
    } else {
        text = "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t" + names +
               "\ndrive speed:\t" + speeds + "\n\n";
    }
    return text;
}

int cdromInfoFd()
{
    std::lock_guard<std::recursive_mutex> guard(state().lock);
    loadOnce();
    if (state().drives.empty())
        return -2; // nothing to add: the real file
    const std::string text = cdromInfo();
    const int fd = memfd_create("cdrom-info", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::write(fd, text.data(), text.size()) != ssize_t(text.size()) || ::lseek(fd, 0, SEEK_SET) != 0) {
        static const CloseFn realClose = real<CloseFn>("close");
        realClose(fd);
        return -1;
    }
    return fd;
}

int sgIo(mmc::Drive &d, sg_io_hdr_t *h)
{
    if (h->interface_id != 'S' || h->cmd_len < 6 || !h->cmdp) {
        errno = EINVAL;
        return -1;
    }
    uint8_t cdb[16] = {};
    std::memcpy(cdb, h->cmdp, h->cmd_len < 16 ? h->cmd_len : 16);
    if (h->iovec_count) {
        errno = EINVAL;
        return -1;
    }
    mmc::CommandResult result;
    {
        std::lock_guard<std::recursive_mutex> guard(state().lock);
        result = d.execute(cdb, static_cast<uint8_t *>(h->dxferp), h->dxfer_len);
    }
    h->host_status = 0;
    h->msg_status = 0;
    h->info = 0;
    h->duration = 1;
    h->resid = h->dxfer_direction == SG_DXFER_FROM_DEV ? int(h->dxfer_len - result.transferred) : 0;
    if (result.sense.ok()) {
        h->status = 0;
        h->masked_status = 0;
        h->driver_status = 0;
        h->sb_len_wr = 0;
        return 0;
    }
    h->status = 0x02;        // CHECK CONDITION
    h->masked_status = 0x01;
    h->driver_status = 0x08; // DRIVER_SENSE
    h->info = SG_INFO_CHECK;
    uint8_t sense[18] = {0x70, 0, result.sense.key, 0, 0, 0, 0, 10};
    sense[12] = result.sense.asc;
    sense[13] = result.sense.ascq;
    const unsigned n = h->mx_sb_len < sizeof sense ? h->mx_sb_len : sizeof sense;
    if (h->sbp && n)
        std::memcpy(h->sbp, sense, n);
    h->sb_len_wr = uint8_t(n);
    return 0;
}

int driveIoctl(mmc::Drive &d, unsigned long request, void *argument)
{
    switch (request) {
    case SG_IO: return sgIo(d, static_cast<sg_io_hdr_t *>(argument));
    case SG_GET_SCSI_ID: {
        auto *id = static_cast<struct sg_scsi_id *>(argument);
        std::memset(id, 0, sizeof *id);
        id->host_no = 20;
        id->scsi_id = d.spec().number;
        id->scsi_type = TYPE_ROM;
        return 0;
    }
    case SCSI_IOCTL_GET_BUS_NUMBER: *static_cast<int *>(argument) = 20; return 0;
    case SCSI_IOCTL_GET_IDLUN: {
        auto *idlun = static_cast<int *>(argument);
        idlun[0] = (d.spec().number & 0xff) | (20 << 24);
        idlun[1] = 0;
        return 0;
    }
    case CDROM_DRIVE_STATUS: return d.driveStatus();
    case CDROM_MEDIA_CHANGED: return 0;
    case BLKFLSBUF: return 0;
    default: errno = ENOTTY; return -1;
    }
}

// An open of an emulated drive or of the CD-ROM list; anything else goes to
// `next`, the open the program would have called.
int openCommon(const char *path, int flags, mode_t mode, OpenFn next)
{
    if (path && std::strcmp(path, kCdromInfo) == 0) {
        const int fd = cdromInfoFd();
        if (fd != -2)
            return fd;
    } else if (mmc::Drive *d = driveAt(path)) {
        return openDrive(*d, flags);
    }
    return next(path, flags, mode);
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

// Fills `info` as for a block device when `path` is an emulated drive.
bool statOfDrive(const char *path, struct stat *info)
{
    mmc::Drive *d = driveAt(path);
    if (d)
        fakeStat(*d, info);
    return d != nullptr;
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static const OpenFn next = real<OpenFn>("open");
    return openCommon(path, flags, mode, next);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    static const OpenFn next = real<OpenFn>("open64");
    return openCommon(path, flags, mode, next);
}

int __open_2(const char *path, int flags)
{
    static const OpenFn next = real<OpenFn>("open");
    return openCommon(path, flags, 0, next);
}
int __open64_2(const char *path, int flags)
{
    static const OpenFn next = real<OpenFn>("open64");
    return openCommon(path, flags, 0, next);
}

int close(int fd)
{
    {
        std::lock_guard<std::recursive_mutex> guard(state().lock);
        state().open.erase(fd);
    }
    static const CloseFn realClose = real<CloseFn>("close");
    return realClose(fd);
}

int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    if (mmc::Drive *d = driveOf(fd))
        return driveIoctl(*d, request, argument);
    static const IoctlFn realIoctl = real<IoctlFn>("ioctl");
    return realIoctl(fd, request, argument);
}

FILE *fopen(const char *path, const char *mode)
{
    if (path && std::strcmp(path, kCdromInfo) == 0) {
        const int fd = cdromInfoFd();
        if (fd >= 0)
            return fdopen(fd, "r");
        if (fd == -1)
            return nullptr;
    }
    static const FopenFn realFopen = real<FopenFn>("fopen");
    return realFopen(path, mode);
}

FILE *fopen64(const char *path, const char *mode)
{
    if (path && std::strcmp(path, kCdromInfo) == 0)
        return fopen(path, mode);
    static const FopenFn realFopen = real<FopenFn>("fopen64");
    return realFopen(path, mode);
}

// On x86-64 struct stat64 is struct stat.
#define MMC_STAT_WRAPPER(name, type)                                                              \
    int name(const char *path, struct type *info)                                                 \
    {                                                                                             \
        if (statOfDrive(path, reinterpret_cast<struct stat *>(info)))                             \
            return 0;                                                                             \
        static const StatFn fn = real<StatFn>(#name);                                             \
        return fn(path, reinterpret_cast<struct stat *>(info));                                   \
    }
MMC_STAT_WRAPPER(stat, stat)
MMC_STAT_WRAPPER(lstat, stat)
MMC_STAT_WRAPPER(stat64, stat64)
MMC_STAT_WRAPPER(lstat64, stat64)

#define MMC_XSTAT_WRAPPER(name)                                                                   \
    int name(int version, const char *path, struct stat *info)                                    \
    {                                                                                             \
        if (statOfDrive(path, info))                                                              \
            return 0;                                                                             \
        static const XstatFn fn = real<XstatFn>(#name);                                           \
        return fn(version, path, info);                                                           \
    }
MMC_XSTAT_WRAPPER(__xstat)
MMC_XSTAT_WRAPPER(__lxstat)
MMC_XSTAT_WRAPPER(__xstat64)
MMC_XSTAT_WRAPPER(__lxstat64)

#define MMC_FSTAT_WRAPPER(name, type)                                                             \
    int name(int fd, struct type *info)                                                           \
    {                                                                                             \
        if (mmc::Drive *d = driveOf(fd)) {                                                        \
            fakeStat(*d, reinterpret_cast<struct stat *>(info));                                  \
            return 0;                                                                             \
        }                                                                                         \
        static const FstatFn fn = real<FstatFn>(#name);                                           \
        return fn(fd, reinterpret_cast<struct stat *>(info));                                     \
    }
MMC_FSTAT_WRAPPER(fstat, stat)
MMC_FSTAT_WRAPPER(fstat64, stat64)

int __fxstat(int version, int fd, struct stat *info)
{
    if (mmc::Drive *d = driveOf(fd)) {
        fakeStat(*d, info);
        return 0;
    }
    static const FxstatFn fn = real<FxstatFn>("__fxstat");
    return fn(version, fd, info);
}

int __fxstat64(int version, int fd, struct stat *info)
{
    if (mmc::Drive *d = driveOf(fd)) {
        fakeStat(*d, info);
        return 0;
    }
    static const FxstatFn fn = real<FxstatFn>("__fxstat64");
    return fn(version, fd, info);
}

// Waiting: libburn paces itself with sleeps sized for mechanical drives
// (half a second before asking whether a drive is ready, two seconds between
// tries on a busy one). $MMC_WAIT_SCALE shortens them for tests; the
// emulated drive's own delays ("becoming_ready") stay in real time.
int usleep(useconds_t microseconds)
{
    static const double scale = [] {
        const char *text = std::getenv("MMC_WAIT_SCALE");
        const double value = text ? std::atof(text) : 1.0;
        return value > 0 && value < 1 ? value : 1.0;
    }();
    struct timespec wait {};
    const double scaled = double(microseconds) * scale;
    wait.tv_sec = time_t(scaled / 1e6);
    wait.tv_nsec = long(scaled - double(wait.tv_sec) * 1e6) * 1000;
    return nanosleep(&wait, nullptr);
}

unsigned int sleep(unsigned int seconds)
{
    usleep(useconds_t(seconds) * 1000000u);
    return 0;
}

} // extern "C"
