#include "compilation/DirectoryListing.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <numeric>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 msecsOf(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Fills kind, size, time and identity; a symbolic link is followed, so a
// link to a folder lists as that folder (the add's loop guard works on the
// target's identity) and a link to a file gives that file's data.
bool describe(int dirFd, const char *name, DirectoryEntry &entry, struct stat *kept = nullptr)
{
    struct stat own {};
    if (fstatat(dirFd, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    entry.isLink = S_ISLNK(own.st_mode);
    struct stat target {};
    const bool dangling = entry.isLink && fstatat(dirFd, name, &target, 0) != 0;
    const struct stat &facts = entry.isLink && !dangling ? target : own;
    if (kept)
        *kept = facts;
    entry.device = facts.st_dev;
    entry.inode = facts.st_ino;
    entry.modifiedMsecs = msecsOf(facts.st_mtim);
    entry.mode = facts.st_mode;
    if (dangling) {
        entry.kind = DirectoryEntry::Kind::Missing;
        return true;
    }
    if (S_ISDIR(facts.st_mode)) {
        entry.kind = DirectoryEntry::Kind::Folder;
    } else if (S_ISREG(facts.st_mode)) {
        entry.kind = DirectoryEntry::Kind::File;
        entry.size = facts.st_size;
    } else {
        entry.kind = DirectoryEntry::Kind::Special;
    }
    return true;
}

} // namespace

QString printableFileName(const QByteArray &bytes)
{
    QString text;
    qsizetype i = 0;
    while (i < bytes.size()) {
        // Take the longest run that decodes cleanly, then escape one byte.
        qsizetype end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80)
            ++end;
        if (end > i) {
            text += QString::fromLatin1(bytes.mid(i, end - i));
            i = end;
            continue;
        }
        bool decoded = false;
        for (qsizetype length = 4; length >= 2 && !decoded; --length) {
            if (i + length > bytes.size())
                continue;
            const QByteArray piece = bytes.mid(i, length);
            const QString candidate = QString::fromUtf8(piece);
            if (!candidate.contains(QChar::ReplacementCharacter) && candidate.toUtf8() == piece) {
                text += candidate;
                i += length;
                decoded = true;
            }
        }
        if (!decoded) {
            text += QStringLiteral("\\x%1").arg(static_cast<unsigned char>(bytes[i]), 2, 16,
                                                QLatin1Char('0'));
            ++i;
        }
    }
    return text;
}

namespace {

DirectoryEntry examineAt(int folderFd, const char *name, const QString &path,
                         struct stat *kept = nullptr)
{
    DirectoryEntry entry;
    entry.name = path;
    entry.printableName = path;
    if (!describe(folderFd, name, entry, kept))
        entry.kind = DirectoryEntry::Kind::Missing;
    return entry;
}

} // namespace

DirectoryEntry examinePath(const QString &path)
{
    return examineAt(AT_FDCWD, QFile::encodeName(path).constData(), path);
}

FolderByFolder::~FolderByFolder()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

DirectoryEntry FolderByFolder::examine(const QString &path, const QByteArray &encoded)
{
    m_from = AT_FDCWD;
    m_name = encoded.constData();
    const qsizetype slash = encoded.lastIndexOf('/');
    if (slash > 0) {
        const QByteArrayView folder(encoded.constData(), slash);
        if (!m_known || folder != QByteArrayView(m_folder)) {
            if (m_descriptor >= 0)
                ::close(m_descriptor);
            m_folder = folder.toByteArray();
            m_known = true;
            m_descriptor = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (m_descriptor >= 0) {
            m_from = m_descriptor;
            m_name = encoded.constData() + slash + 1;
        }
    }
    m_facts = {};
    return examineAt(m_from, m_name, path, &m_facts);
}

bool FolderByFolder::readable() const
{
    return ::faccessat(m_from, m_name, R_OK, 0) == 0;
}

QString reasonLeftOut(const DirectoryEntry &entry)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("DirectoryListing", text); };
    if (entry.kind == DirectoryEntry::Kind::Missing)
        return entry.isLink ? tr("its link points to nothing (or round in a loop)")
                            : tr("it does not exist");
    if (S_ISFIFO(entry.mode))
        return tr("it is a named pipe, not a file");
    if (S_ISSOCK(entry.mode))
        return tr("it is a socket, not a file");
    if (S_ISCHR(entry.mode) || S_ISBLK(entry.mode))
        return tr("it is a device, not a file");
    return tr("it is neither a file nor a folder");
}

void sortByFoldedName(std::vector<DirectoryEntry> &entries, const std::vector<std::string> &folded)
{
    // Two ASCII names compare as Qt::CaseInsensitive compares them: A to Z
    // folded to a to z, then unit by unit, the shorter first when one
    // begins the other. The index sort meets the same comparisons in the
    // same order as sorting the entries themselves, so names equal but for
    // case come out as they always did.
    const auto ascii = [&](std::size_t i) { return !folded[i].empty(); };
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (ascii(a) && ascii(b))
            return folded[a] < folded[b];
        return entries[a].name.compare(entries[b].name, Qt::CaseInsensitive) < 0;
    });
    std::vector<DirectoryEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order)
        sorted.push_back(std::move(entries[i]));
    entries.swap(sorted);
}

bool listDirectory(const QString &path, std::vector<DirectoryEntry> &entries, QString *error)
{
    entries.clear();
    const int dirFd = open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = dirFd < 0 ? nullptr : fdopendir(dirFd);
    if (!dir) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        if (dirFd >= 0)
            close(dirFd);
        return false;
    }
    // An ASCII name's folded form, made once: comparing two names with
    // Qt::CaseInsensitive takes a few hundred instructions, and sorting a
    // folder of a thousand files compares ten thousand pairs. Empty for
    // other names, which compare the Qt way.
    std::vector<std::string> folded;
    while (const dirent *item = readdir(dir)) {
        const char *raw = item->d_name;
        if ((raw[0] == '.' && raw[1] == '\0') || (raw[0] == '.' && raw[1] == '.' && raw[2] == '\0'))
            continue;
        DirectoryEntry entry;
        const QByteArray bytes = QByteArray::fromRawData(raw, qsizetype(strlen(raw)));
        entry.name = QFile::decodeName(bytes);
        // Only a name with bytes beyond ASCII can fail to survive decoding.
        const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        entry.nameIsValid = ascii || QFile::encodeName(entry.name) == bytes;
        entry.printableName = entry.nameIsValid ? entry.name : printableFileName(bytes);
        if (!describe(dirFd, raw, entry))
            continue; // vanished between listing and looking
        entries.push_back(std::move(entry));
        folded.emplace_back();
        if (ascii)
            std::transform(bytes.begin(), bytes.end(), std::back_inserter(folded.back()),
                           [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    }
    closedir(dir);
    sortByFoldedName(entries, folded);
    return true;
}
