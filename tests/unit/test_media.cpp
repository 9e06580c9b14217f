/*
 * Pins the media tables and the write-speed probe. discTypeName, isRewritable and isTestWritable
 * map disc type codes. writeSpeedsFor asks a drive for each candidate speed through a SetAndRead
 * callback and lists the speeds the drive settles on, each with a multiplier label. FakeDrive
 * stands in for the drive and counts requests, so each row fixes both the entries and how many
 * times the drive was asked. targetEntryText builds the one-line description of a DriveRecord.
 */
#include "drives/DriveRecord.h"
#include "drives/Media.h"

#include <QTest>

using media::SpeedEntry;

namespace {

// A drive that settles on `answer(requested)`, counting the requests.
struct FakeDrive {
    // Returns the speed the drive settles on for a request, or nullopt when it refuses.
    std::function<std::optional<quint32>(quint32)> answer;
    int requests = 0;
    // The callable captures this, so the FakeDrive must outlive every use of it.
    media::SetAndRead setAndRead()
    {
        return [this](quint32 requested) {
            ++requests;
            return answer(requested);
        };
    }
};

// Turns entries into speed-and-label texts, so rows compare as plain string lists.
QStringList describe(const QList<SpeedEntry> &entries)
{
    QStringList texts;
    for (const SpeedEntry &entry : entries)
        texts << QStringLiteral("%1 %2").arg(entry.speed).arg(entry.label);
    return texts;
}

} // namespace

class TestMedia : public QObject {
    Q_OBJECT
private slots:
    void discTypes();
    void writeSpeeds_data();
    void writeSpeeds();
    void targetEntryText();
};

void TestMedia::discTypes()
{
    QCOMPARE(media::discTypeName(9), QStringLiteral("DVD+RW"));
    QCOMPARE(media::discTypeName(14), QStringLiteral("Empty"));
    QCOMPARE(media::discTypeName(22), QStringLiteral("HD-DVD-RW"));
    QCOMPARE(media::discTypeName(23), QString());
    QCOMPARE(media::discTypeName(-1), QString());
    QList<int> rewritable, testWritable;
    // Codes 0 to 22 cover every named type, since 23 already has no name.
    for (int code = 0; code <= 22; ++code) {
        if (media::isRewritable(code))
            rewritable << code;
        if (media::isTestWritable(code))
            testWritable << code;
    }
    QCOMPARE(rewritable, (QList<int>{3, 7, 8, 9, 12, 19, 22}));
    QCOMPARE(testWritable, (QList<int>{2, 3, 5, 8}));
}

void TestMedia::writeSpeeds_data()
{
    QTest::addColumn<int>("discType");
    QTest::addColumn<int>("trackFlag");
    QTest::addColumn<quint32>("maximum");
    // How the drive answers a request: "same:N", "cap:N" (min of request and
    // N), "exact" (what was asked), "fail".
    QTest::addColumn<QString>("behaviour");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("requests");

    // Seven requests, all answered 4155, collapse into a single entry.
    QTest::newRow("DVD drive answering one speed for everything")
        << 9 << 0 << 16620u << "same:4155" << QStringList{"4155 3.0x"} << 7;
    QTest::newRow("DVD drive taking what it is asked")
        << 13 << 0 << 22160u << "exact"
        << QStringList{"1385 1.0x", "2770 2.0x", "3324 2.4x", "4155 3.0x", "5540 4.0x",
                       "6925 5.0x", "8310 6.0x", "11080 8.0x", "16620 12.0x", "22160 16.0x"}
        << 10;
    // After the table's 7040 entry, the maximum 7056 itself is asked for and listed, and it
    // carries the 40.0x label.
    QTest::newRow("CD drive with a maximum off the table probes to the end")
        << 2 << 0 << 7056u << "cap:7056"
        << QStringList{"176 1.0x",   "353 2.0x",   "387 2.2x",   "528 3.0x",   "706 4.0x",
                       "1400 8.0x",  "1760 10.0x", "2112 12.0x", "2800 16.0x", "3250 20.0x",
                       "4224 24.0x", "5632 32.0x", "7040 40.0x", "7056 40.0x"}
        << 16;
    QTest::newRow("CD drive stops at its maximum on the table")
        << 3 << 0 << 1400u << "exact"
        << QStringList{"176 1.0x", "353 2.0x", "387 2.2x", "528 3.0x", "706 4.0x", "1400 8.0x"}
        << 6;
    // Refusals do not stop the probe: all ten requests are made, and none gives an entry.
    QTest::newRow("a drive that refuses every speed") << 5 << 0 << 16620u << "fail" << QStringList{}
                                                      << 10;
    QTest::newRow("answers below the table get no entry")
        << 18 << 0 << 26970u << "same:100" << QStringList{} << 4;
    QTest::newRow("BD-RE without a track tries its first speed only")
        << 19 << 0 << 26970u << "exact" << QStringList{"4495 1.0x"} << 1;
    // An answer of 13000 lies between table speeds and takes the label of the nearer one. With
    // trackFlag 0, the same code asks only once.
    QTest::newRow("BD-RE answering between speeds takes the nearer label")
        << 19 << 1 << 26970u << "same:13000" << QStringList{"13000 2.0x"} << 3;
    // 370 is 17 from both 353 at 2.0x and 387 at 2.2x, and the tie goes to 2.0x.
    QTest::newRow("a tie takes the slower label")
        << 2 << 0 << 9152u << "same:370" << QStringList{"370 2.0x"} << 15;
    // Code 14 lists CD speeds up to the maximum without a single request, even from a drive that
    // refuses everything.
    QTest::newRow("empty drive offers CD speeds up to its maximum without asking")
        << 14 << 0 << 706u << "fail" << QStringList{"176 1.0x", "353 2.0x", "387 2.2x", "528 3.0x",
                                                   "706 4.0x"}
        << 0;
    // These codes get no list and no request at all.
    QTest::newRow("DVD-ROM gets nothing") << 4 << 0 << 16620u << "exact" << QStringList{} << 0;
    QTest::newRow("HD-DVD gets nothing") << 21 << 0 << 16620u << "exact" << QStringList{} << 0;
    QTest::newRow("unknown gets nothing") << 0 << 0 << 16620u << "exact" << QStringList{} << 0;
}

void TestMedia::writeSpeeds()
{
    QFETCH(int, discType);
    QFETCH(int, trackFlag);
    QFETCH(quint32, maximum);
    QFETCH(QString, behaviour);
    // The number after the colon. For exact and fail there is none, so it comes out 0 and goes
    // unused.
    const quint32 value = behaviour.section(QLatin1Char(':'), 1).toUInt();
    FakeDrive drive;
    drive.answer = [&](quint32 requested) -> std::optional<quint32> {
        if (behaviour == QLatin1String("fail"))
            return std::nullopt;
        if (behaviour.startsWith(QLatin1String("same")))
            return value;
        if (behaviour.startsWith(QLatin1String("cap")))
            return qMin(requested, value);
        return requested;
    };
    const QList<SpeedEntry> found =
        media::writeSpeedsFor(discType, trackFlag, maximum, drive.setAndRead());
    QTEST(describe(found), "expected");
    QTEST(drive.requests, "requests");
}

void TestMedia::targetEntryText()
{
    DriveRecord record;
    record.vendor = QStringLiteral("PELLANDRA");
    record.product = QStringLiteral("Virtual DVD+RW");
    record.driveText = QStringLiteral("/dev/vsr0");
    record.discType = 9;
    record.discTypeName = QStringLiteral("DVD+RW");
    // 4700372992 bytes is 4482.625 units of 1048576 bytes, shown as 4482.63 MB.
    record.freeSpace = 4700372992ull;
    QCOMPARE(::targetEntryText(record),
             QStringLiteral("PELLANDRA Virtual DVD+RW (/dev/vsr0) DVD+RW 4482.63 MB Free"));
    // With code 14, named Empty, the free space is left out even though freeSpace is still set.
    record.discType = 14;
    record.discTypeName = QStringLiteral("Empty");
    QCOMPARE(::targetEntryText(record), QStringLiteral("PELLANDRA Virtual DVD+RW (/dev/vsr0) Empty"));
}

QTEST_APPLESS_MAIN(TestMedia)
#include "test_media.moc"
