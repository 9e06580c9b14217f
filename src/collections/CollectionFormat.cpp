/*
 * Writes collection lines and reads them back event by event: next() reads one bounded line,
 * parseLine() turns it into an event, and the depth it keeps decides whether "[ED]" counts.
 */
#include "collections/CollectionFormat.h"

#include <QIODevice>

namespace collection {
namespace {
const QByteArray kFolderTag("[D]");
const QByteArray kFileTag("[F]");
const QByteArray kEndTag("[ED]");
} // namespace

QByteArray folderStartLine(const QString &name)
{
    return kFolderTag + name.toUtf8() + '\n';
}

QByteArray fileLine(const QString &sourceDir, const QString &name)
{
    return kFileTag + sourceDir.toUtf8() + '/' + name.toUtf8() + '\n';
}

QByteArray folderEndLine()
{
    return kEndTag + '\n';
}

bool fitsInLine(const QString &text)
{
    return !text.contains(QLatin1Char('\n'));
}

QString withCollectionSuffix(const QString &path)
{
    // "disc" becomes "disc.cdb"; "disc.CDB" and an empty path stay as they are.
    if (path.isEmpty() || path.endsWith(QLatin1String(".cdb"), Qt::CaseInsensitive))
        return path;
    return path + QLatin1String(".cdb");
}

Reader::Reader(QIODevice *device) : m_device(device) {}

bool Reader::parseLine(const QByteArray &line, bool insideFolder, Event &event)
{
    // The shortest useful line, "[F]x" with its line feed, is 5 bytes.
    if (line.size() < 5)
        return false;
    QByteArray body = line;
    if (body.endsWith('\n'))
        body.chop(body.endsWith("\r\n") ? 2 : 1);
    // Outside a folder, "[ED]" matches none of the tags below, so the line is skipped.
    if (insideFolder && body.startsWith(kEndTag)) {
        event = {Event::FolderEnd, QString()};
        return true;
    }
    if (body.startsWith(kFileTag)) {
        QString path = QString::fromUtf8(body.constData() + 3, body.size() - 3);
        // Collapses every doubled slash in the path, not only the one fileLine() writes for a file
        // at a root.
        path.replace(QLatin1String("//"), QLatin1String("/"));
        event = {Event::File, path};
        return true;
    }
    if (body.startsWith(kFolderTag)) {
        event = {Event::FolderStart, QString::fromUtf8(body.constData() + 3, body.size() - 3)};
        return true;
    }
    return false;
}

void Reader::skipRestOfLine()
{
    char byte = 0;
    while (m_device->getChar(&byte) && byte != '\n') {
    }
}

bool Reader::next(Event &event)
{
    while (!m_device->atEnd()) {
        // readLine(n) keeps at most n - 1 bytes, so a line of the longest
        // allowed length still arrives whole with its line feed.
        const QByteArray line = m_device->readLine(kMaxLineBytes + 1);
        if (line.isEmpty() && !m_device->atEnd())
            break; // a read error ends the input like its end would
        // A full-length read with no line feed before the end means the line runs on: the rest is
        // read past and only its first 80 bytes are reported.
        if (line.size() >= kMaxLineBytes && !line.endsWith('\n') && !m_device->atEnd()) {
            skipRestOfLine();
            event = {Event::LineTooLong, QString::fromUtf8(line.left(80))};
            return true;
        }
        if (!parseLine(line, m_depth > 0, event))
            continue;
        if (event.kind == Event::FolderStart)
            ++m_depth;
        else if (event.kind == Event::FolderEnd)
            --m_depth;
        return true;
    }
    // Each call closes one still-open folder, so input cut short yields as many FolderEnd events
    // as folders it left open.
    if (m_depth > 0) {
        --m_depth;
        event = {Event::FolderEnd, QString()};
        return true;
    }
    return false;
}

} // namespace collection
