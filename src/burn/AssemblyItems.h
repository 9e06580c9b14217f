#pragma once

// What both assemblies (ISO9660 and UDF) read from a compilation item.

#include "compilation/DirectoryListing.h"
#include "compilation/NameCheck.h"
#include "compilation/ItemReader.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <optional>
#include <cstring>
#include <unistd.h>

#include <QDir>
#include <QTreeWidgetItem>

namespace assembly {

// An image path as messages show it: without "CD", with the system's separators.
inline QString shownImagePath(const QString &imagePath)
{
    return QDir::toNativeSeparators(imagePath.mid(2));
}

using items::isFolder;
using items::modifiedSecondsOf;
using items::sourcePathOf;

// Joliet (the names Windows reads) holds 64 UCS-2 characters a name and no
// character outside the Basic Multilingual Plane (emoji, rare CJK): the
// log line telling what such a name becomes on the disc, or empty when
// Joliet holds it as it is. Rock Ridge readers (Linux) still see the name
// whole.
inline QString jolietNameNote(const QString &imagePath, const QString &name)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("cd_devices", text); };
    const QString joliet = jolietCharacters(name);
    if (joliet.size() > kJolietMaxCharacters)
        return tr("%1: the name is longer than the %2 characters Joliet holds; Windows shows it "
                  "shortened")
            .arg(shownImagePath(imagePath))
            .arg(kJolietMaxCharacters);
    if (joliet != name)
        return tr("%1: Joliet cannot hold some of its characters; Windows shows it as \"%2\"")
            .arg(shownImagePath(imagePath), joliet);
    return QString();
}

// Why a file's source cannot go on the disc now, as the log line that leaves
// it out; empty when it can. A pipe, socket or device is never opened (a
// pipe would block the burn), and a file must be readable, rather than
// failing halfway through a write-once disc. `encoded` is `source` in the
// file system's encoding.
inline QString sourceProblem(const QString &source, const QByteArray &encoded,
                             FolderByFolder &folders)
{
    auto tr = [](const char *text) { return QCoreApplication::translate("cd_devices", text); };
    // Looked at once per file of the compilation: the texts are made only
    // for a file that is left out.
    auto shown = [&source] { return QDir::toNativeSeparators(source); };
    const DirectoryEntry entry = folders.examine(source, encoded);
    if (entry.kind == DirectoryEntry::Kind::Missing && !entry.isLink)
        return tr("File: %1 does not exist").arg(shown());
    if (entry.kind == DirectoryEntry::Kind::Folder)
        return tr("Left out %1: it is a folder now, not a file").arg(shown());
    if (entry.kind != DirectoryEntry::Kind::File)
        return tr("Left out %1: %2").arg(shown(), reasonLeftOut(entry));
    if (!folders.readable()) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        return tr("Left out %1: it cannot be read (%2)").arg(shown(), reason);
    }
    return QString();
}

} // namespace assembly
