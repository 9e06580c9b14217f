/*
 * Pins the arithmetic and renaming helpers from the engine callback header: integer percentages in
 * 64- and 32-bit forms, an eight-bit renamer that fits a counter into a short name, and a
 * sixteen-bit renamer that appends a time stamp. Each row pairs an input with the exact text
 * expected, so a change to these rules shows up here.
 */
#include "burn/EngineCallback.h"

#include <QTest>

using namespace enginecallback;

class TestEngineCallback : public QObject {
    Q_OBJECT
private slots:
    void percentages();
    void eightBitNames_data();
    void eightBitNames();
    void sixteenBitNames_data();
    void sixteenBitNames();
};

void TestEngineCallback::percentages()
{
    // percent64 takes the whole first and the part second. 50 of 200 gives 25, and a zero whole
    // gives 0. 9999999999 of 10000000000 gives 99, so the result truncates rather than rounds.
    QCOMPARE(percent64(0, 5), 0);
    QCOMPARE(percent64(200, 50), 25);
    QCOMPARE(percent64(Q_INT64_C(10000000000), Q_INT64_C(9999999999)), 99);
    // percent32 takes the part first. 1 of 3 gives 33, and a zero whole gives 0 instead of
    // dividing by zero.
    QCOMPARE(percent32(5, 0), 0);
    QCOMPARE(percent32(1, 3), 33);
}

void TestEngineCallback::eightBitNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("counter");
    QTest::addColumn<QByteArray>("renamed");
    // The stem is cut to seven characters before the counter goes on, and the ;1 version suffix
    // survives, so LONGFILENAME with counter 1 becomes LONGFIL1.
    QTest::newRow("long name with version") << QByteArray("LONGFILENAME.TXT;1") << 1
                                            << QByteArray("LONGFIL1.TXT;1");
    // A one-character name gains the counter as two digits, 7 giving A07.
    QTest::newRow("one character") << QByteArray("A") << 7 << QByteArray("A07");
    QTest::newRow("eight before the dot stay") << QByteArray("ABCDEFGH.TXT") << 2
                                               << QByteArray("ABCDEFGH2.TXT");
    QTest::newRow("nine before the dot are cut to seven") << QByteArray("ABCDEFGHI.TXT") << 3
                                                          << QByteArray("ABCDEFG3.TXT");
    // Five characters after the dot are not kept as an extension, so the whole suffix is dropped
    // and only the stem plus counter remains.
    QTest::newRow("an extension over three characters is no extension")
        << QByteArray("ARCHIVE.TARGZ") << 4 << QByteArray("ARCHIVE4");
}

void TestEngineCallback::eightBitNames()
{
    QFETCH(QByteArray, name);
    QFETCH(int, counter);
    QTEST(renamed8Bit(name, counter), "renamed");
}

void TestEngineCallback::sixteenBitNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("renamed");
    // The separators of the weekday, month, day, time and year stamp become underscores. With an
    // extension the stamp ends with one more underscore before the dot; without one it does not.
    QTest::newRow("with extension") << "photo.jpg" << "photo_Mon_Dec_14_15_33_51_2026_.jpg";
    QTest::newRow("without extension, no trailing line feed")
        << "README" << "README_Mon_Dec_14_15_33_51_2026";
    QTest::newRow("single-digit day padded") << "x.txt" << "x_Mon_Dec_14_15_33_51_2026_.txt";
}

void TestEngineCallback::sixteenBitNames()
{
    QFETCH(QString, name);
    const QDateTime when(QDate(2026, 12, 14), QTime(15, 33, 51));
    QTEST(renamed16Bit(name, when), "renamed");
    // A one-digit day keeps a padding position, which shows as a second underscore before it.
    // Hours, minutes and seconds are two digits each.
    QCOMPARE(renamed16Bit(QStringLiteral("a.b"), QDateTime(QDate(2026, 12, 7), QTime(1, 2, 3))),
             QStringLiteral("a_Mon_Dec__7_01_02_03_2026_.b"));
}

QTEST_APPLESS_MAIN(TestEngineCallback)
#include "test_engine_callback.moc"
