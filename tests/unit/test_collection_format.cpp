/*
 * Checks the collection text format from both sides: the helpers that build tagged lines, and
 * collection::Reader, whose events are flattened by readAll into short strings and compared with
 * expected lists. The data rows pin the reader's edge rules: folders left open are closed at end
 * of input, stray ends and untagged or short lines are skipped, doubled slashes are undone, and
 * overlong lines are reported by their start.
 */
#include "collections/CollectionFormat.h"

#include <QBuffer>
#include <QTest>

using collection::Event;

namespace {

// Events as compact text: "D:name", "F:path", "E".
QStringList readAll(const QByteArray &bytes, qint64 *maxDepth = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    collection::Reader reader(&buffer);
    QStringList events;
    Event event;
    while (reader.next(event)) {
        // The caller must give *maxDepth a starting value, as deepNestingAndHugeLines does with 0;
        // it then keeps the largest depth the reader reports after any event.
        if (maxDepth)
            *maxDepth = std::max(*maxDepth, reader.depth());
        switch (event.kind) {
        case Event::FolderStart: events << QStringLiteral("D:") + event.text; break;
        case Event::File: events << QStringLiteral("F:") + event.text; break;
        case Event::FolderEnd: events << QStringLiteral("E"); break;
        // Each event kind gets its own prefix, so a list comparison checks kinds too; L: carries
        // the start of a line too long to read.
        case Event::LineTooLong: events << QStringLiteral("L:") + event.text; break;
        }
    }
    return events;
}

} // namespace

class TestCollectionFormat : public QObject {
    Q_OBJECT
private slots:
    void lines();
    void read_data();
    void read();
    void deepNestingAndHugeLines();
    void saveNameGetsItsSuffix();
};

void TestCollectionFormat::lines()
{
    QCOMPARE(collection::folderStartLine(QStringLiteral("Photos")), QByteArray("[D]Photos\n"));
    QCOMPARE(collection::fileLine(QStringLiteral("C:/Pics"), QStringLiteral("a.jpg")),
             QByteArray("[F]C:/Pics/a.jpg\n"));
    QCOMPARE(collection::fileLine(QStringLiteral("/"), QStringLiteral("notes.txt")),
             QByteArray("[F]//notes.txt\n"));
    QCOMPARE(collection::folderEndLine(), QByteArray("[ED]\n"));
    QCOMPARE(collection::folderStartLine(QString::fromUtf8("Фото")), QByteArray("[D]Фото\n"));
    // A line feed would end the line, so only it is refused; a lone carriage return may stay in a
    // name.
    QVERIFY(collection::fitsInLine(QStringLiteral("a\rb")));
    QVERIFY(!collection::fitsInLine(QStringLiteral("a\nb")));
}

void TestCollectionFormat::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("events");

    // Old opens inside Photos and is closed by the first [ED]; the second closes Photos, so the
    // last file sits at top level.
    QTest::newRow("the six-line example")
        << QByteArray("[D]Photos\n[D]Old\n[ED]\n[F]C:/Pics/a.jpg\n[ED]\n[F]D://notes.txt\n")
        << QStringList{"D:Photos", "D:Old", "E", "F:C:/Pics/a.jpg", "E", "F:D:/notes.txt"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("last line without line feed")
        << QByteArray("[D]A\n[F]/x/y") << QStringList{"D:A", "F:/x/y", "E"};
    // Counting its line feed, a line needs five bytes: [ED] without one has four and is skipped,
    // and the E comes from closing the open folder at end of input.
    QTest::newRow("final end without line feed is too short and changes nothing")
        << QByteArray("[D]A\n[F]/x/y\n[ED]") << QStringList{"D:A", "F:/x/y", "E"};
    QTest::newRow("missing end: the rest belongs to the open folder")
        << QByteArray("[D]A\n[F]/a\n[F]/b\n") << QStringList{"D:A", "F:/a", "F:/b", "E"};
    QTest::newRow("extra end outside folders is ignored")
        << QByteArray("[ED]\n[F]/a\n[ED]\n") << QStringList{"F:/a"};
    QTest::newRow("tags inside names")
        << QByteArray("[D][ED][F]\n[F]/x/[D]a[ED].txt\n[ED]\n")
        << QStringList{"D:[ED][F]", "F:/x/[D]a[ED].txt", "E"};
    QTest::newRow("Windows line ends are line ends")
        << QByteArray("[D]Photos\r\n[F]/a.jpg\r\n[ED]\r\n") << QStringList{"D:Photos", "F:/a.jpg", "E"};
    QTest::newRow("a carriage return inside a name stays")
        << QByteArray("[F]/a\rb\n") << QStringList{"F:/a\rb"};
    QTest::newRow("lines under five bytes are skipped")
        << QByteArray("[D]\n[D]x\n[F]\n") << QStringList{"D:x", "E"};
    QTest::newRow("every doubled slash is undone")
        << QByteArray("[F]//srv//data/a\n") << QStringList{"F:/srv/data/a"};
    QTest::newRow("untagged lines are ignored")
        << QByteArray("hello world\n[X]abc\n [F]/a\n") << QStringList{};
    QTest::newRow("non-UTF-8 bytes decode without harm")
        << QByteArray("[F]/a\xff\xfe.txt\n")
        << QStringList{QString::fromUtf8("F:/a\xff\xfe.txt")};
    // Nine bytes with embedded zeros: the tag is not at the line start and the second line has two
    // bytes, so nothing is read.
    QTest::newRow("binary") << QByteArray("\x00\x01[D]\x00\n\xff\n", 9)
                            << QStringList{};
    QTest::newRow("binary with a folder tag")
        << QByteArray("[D]\x00\x01\n", 6) << QStringList{QStringLiteral("D:") + QChar(0) + QChar(1), "E"};
}

void TestCollectionFormat::read()
{
    QFETCH(QByteArray, bytes);
    QTEST(readAll(bytes), "events");
}

void TestCollectionFormat::deepNestingAndHugeLines()
{
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "[D]d\n";
    qint64 depth = 0;
    const QStringList events = readAll(deep, &depth);
    // 100000 folder starts with no ends give 100000 D events plus 100000 E events closing them at
    // end of input, so the last event is an E.
    QCOMPARE(depth, qint64(100000));
    QCOMPARE(events.size(), qsizetype(200000));
    QCOMPARE(events.last(), QStringLiteral("E"));

    // A line longer than any path is reported by its start and read past;
    // the longest path Linux allows still loads whole.
    const QByteArray huge = "[F]/" + QByteArray(8 * 1024 * 1024, 'a') + "\n[F]/b\n";
    const QStringList two = readAll(huge);
    QCOMPARE(two.size(), qsizetype(2));
    // The report keeps 80 characters, the tag, slash and 76 letters, and the next line still reads
    // whole.
    QCOMPARE(two.first(), QStringLiteral("L:[F]/") + QString(76, QLatin1Char('a')));
    QCOMPARE(two.last(), QStringLiteral("F:/b"));
    // Slash plus 4094 letters makes a 4095-character path, and its Windows line end is dropped.
    const QByteArray longest = "[F]/" + QByteArray(4094, 'a') + "\r\n";
    QCOMPARE(readAll(longest), QStringList{QStringLiteral("F:/") + QString(4094, QLatin1Char('a'))});
}

void TestCollectionFormat::saveNameGetsItsSuffix()
{
    // The suffix is matched without regard to case and appended rather than swapped for another
    // extension; an empty name stays empty.
    QCOMPARE(collection::withCollectionSuffix(QStringLiteral("/home/a/photos")),
             QStringLiteral("/home/a/photos.cdb"));
    QCOMPARE(collection::withCollectionSuffix(QStringLiteral("/home/a/Photos.CDB")),
             QStringLiteral("/home/a/Photos.CDB"));
    QCOMPARE(collection::withCollectionSuffix(QStringLiteral("/home/a/notes.txt")),
             QStringLiteral("/home/a/notes.txt.cdb"));
    QCOMPARE(collection::withCollectionSuffix(QString()), QString());
}

QTEST_APPLESS_MAIN(TestCollectionFormat)
#include "test_collection_format.moc"
