#pragma once

#include <QString>

#include <string>
#include <vector>

#include <sys/stat.h>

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
// Looks at paths one after another, holding the last one's folder open: a
// check of every file of a compilation meets them folder by folder, and
// looking each one up by name from its folder spares the kernel walking the
// whole path again (a lookup per path component, for every file).
class FolderByFolder {
public:
    FolderByFolder() = default;
    ~FolderByFolder();
    FolderByFolder(const FolderByFolder &) = delete;
    FolderByFolder &operator=(const FolderByFolder &) = delete;

    // examinePath() for `path`, whose file-system encoding is `encoded`.
    DirectoryEntry examine(const QString &path, const QByteArray &encoded);
    // Whether the path last examined can be read (access(2) with R_OK);
    // errno tells why not.
    bool readable() const;
    // What stat(2) said of the path last examined (of a link's target);
    // zeros when it found nothing.
    const struct stat &facts() const { return m_facts; }

private:
    QByteArray m_folder;
    bool m_known = false;
    int m_descriptor = -1;
    int m_from = -1;              // where the last path was looked up from
    const char *m_name = nullptr; // and by which name (inside its `encoded`)
    struct stat m_facts {};
};

// Lists a folder: hidden entries included, "." and ".." not, sorted by name
// without regard to case. False when the folder cannot be read (the list is
// then empty and `error`, when given, says why).
bool listDirectory(const QString &path, std::vector<DirectoryEntry> &entries,
                   QString *error = nullptr);

// Sorts `entries` by name without regard to case, in the order
// QString::compare(Qt::CaseInsensitive) gives; `folded[i]` is entry i's
// name with A to Z lower-cased when the name is ASCII, empty otherwise.
void sortByFoldedName(std::vector<DirectoryEntry> &entries, const std::vector<std::string> &folded);

// Why an entry that is not a file or a folder cannot go on a disc, for the
// log line that names it ("it is a named pipe", "its link points nowhere").
QString reasonLeftOut(const DirectoryEntry &entry);

// Bytes of a file name as text for messages: valid UTF-8 as it is, every
// other byte as \xNN.
QString printableFileName(const QByteArray &bytes);
