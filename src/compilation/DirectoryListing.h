#pragma once

#include <QString>
#include <vector>

// One entry of a folder as the compilation sees it.
struct DirectoryEntry {
    enum class Kind { File, Folder, Other };

    QString name;
    Kind kind = Kind::Other;  // a symbolic link is a File, whatever it points to
    bool nameIsValid = true;  // false: the name's bytes are not valid in the locale's encoding
    QString printableName;    // for messages: undecodable bytes shown as \xNN
    qint64 size = 0;          // bytes (of the link's target for a link; 0 when dangling)
    qint64 modifiedMsecs = 0;
    quint64 device = 0;
    quint64 inode = 0;
};

// Facts about one path, by the same rules as a listed entry.
DirectoryEntry examinePath(const QString &path);

// Lists a folder: hidden entries included, "." and ".." not, sorted by name
// without regard to case. False when the folder cannot be read (the list is
// then empty).
bool listDirectory(const QString &path, std::vector<DirectoryEntry> &entries);

// Bytes of a file name as text for messages: valid UTF-8 as it is, every
// other byte as \xNN.
QString printableFileName(const QByteArray &bytes);
