#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// The collection file ("*.cdb"): UTF-8 lines, each ending in a line feed
// (a carriage return before it, as Windows editors write, belongs to the end),
// tagged "[D]" (a folder starts; its name follows), "[F]" (a file; its source
// path follows) and "[ED]" (the innermost folder ends), depth first. Sizes,
// dates and identifiers are not kept: they are read again from the files.
namespace collection {

// ------------------------------------------------------------------ writing

QByteArray folderStartLine(const QString &name);
// The source directory and the name joined with "/" (a file at a file-system
// root gets a doubled slash, which reading undoes).
QByteArray fileLine(const QString &sourceDir, const QString &name);
QByteArray folderEndLine();

// True when the text can stand in a line of the format (no line feed).
bool fitsInLine(const QString &text);

// The name a collection is saved under: the one typed, with ".cdb" added
// unless it already ends so (in any letter case).
QString withCollectionSuffix(const QString &path);

// ------------------------------------------------------------------ reading

struct Event {
    // LineTooLong: a line longer than any path the system allows; its
    // start is in `text` and the rest of it was read past, not kept.
    enum Kind { FolderStart, File, FolderEnd, LineTooLong };
    Kind kind = File;
    QString text; // folder name or file path
};

// The longest line a collection holds: a tag, the longest path Linux
// allows, and its line end.
constexpr qint64 kMaxLineBytes = 4 + 4096 + 2;

// Reads a collection event by event, keeping only the current line and the
// nesting depth in memory, so any input, however long or deep, is read in
// memory proportional to its longest line.
class Reader {
public:
    explicit Reader(QIODevice *device);

    // The next event; false at the end of the input. Folders still open at
    // the end are closed there, one FolderEnd each.
    bool next(Event &event);
    qint64 depth() const { return m_depth; }

    // One line's event, or nothing for a line to skip; `insideFolder` says
    // whether "[ED]" means anything here. Lines under 5 bytes (line feed
    // counted) are skipped; only the final line feed and a carriage return
    // right before it are removed.
    static bool parseLine(const QByteArray &line, bool insideFolder, Event &event);

private:
    // Reads on to the end of an overlong line without keeping it.
    void skipRestOfLine();

    QIODevice *m_device;
    qint64 m_depth = 0;
};

} // namespace collection
