#pragma once

#include <QString>
#include <vector>

// One entry of a folder as the compilation sees it.
struct DirectoryEntry {
    // Missing: nothing there, or a symbolic link whose target is gone.
    // Special: a pipe, socket or device node, which is never opened.
    enum class Kind { File, Folder, Special, Missing };

    QString name;
    // A symbolic link is what it points to, as a file manager shows it: its
    // kind, size, time and identity are its target's.
    Kind kind = Kind::Missing;
    bool nameIsValid = true;  // false: the name's bytes are not valid in the locale's encoding
    QString printableName;    // for messages: undecodable bytes shown as \xNN
    qint64 size = 0;          // bytes of a file
    bool isLink = false;
    qint64 modifiedMsecs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    unsigned mode = 0;        // st_mode of the entry (of the target for a link)
};

// Facts about one path, by the same rules as a listed entry.
DirectoryEntry examinePath(const QString &path);
// The same, for `name` (in the file system's encoding) looked up from the
// folder `folderFd` (or AT_FDCWD); `path` is what the entry shows.
DirectoryEntry examinePathAt(int folderFd, const char *name, const QString &path);

// Lists a folder: hidden entries included, "." and ".." not, sorted by name
// without regard to case. False when the folder cannot be read (the list is
// then empty and `error`, when given, says why).
bool listDirectory(const QString &path, std::vector<DirectoryEntry> &entries,
                   QString *error = nullptr);

// Why an entry that is not a file or a folder cannot go on a disc, for the
// log line that names it ("it is a named pipe", "its link points nowhere").
QString reasonLeftOut(const DirectoryEntry &entry);

// Bytes of a file name as text for messages: valid UTF-8 as it is, every
// other byte as \xNN.
QString printableFileName(const QByteArray &bytes);
