// The byte-level pieces of UDF descriptors, checked against known values.

#include "engine/UdfImage.h"
#include "engine/udf/IsoBridge.h"
#include "engine/udf/Primitives.h"
#include "engine/udf/Tree.h"

#include <QTest>

#include <cstring>

using namespace udf;

namespace {

// Copies a raw byte field into a QByteArray so it can be compared and printed.
QByteArray bytes(const std::uint8_t *data, int length)
{
    return QByteArray(reinterpret_cast<const char *>(data), length);
}

} // namespace

class UdfPrimitivesTest : public QObject {
    Q_OBJECT
private slots:
    void crcMatchesPublishedVectors()
    {
        const std::uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
        QCOMPARE(crc16(digits, 9), std::uint16_t(0x31C3));
        const std::uint8_t example[] = {0x70, 0x6A, 0x77};
        QCOMPARE(crc16(example, 3), std::uint16_t(0x3299));
    }

    void tagChecksumCoversTheTagWithoutItself()
    {
        // Byte 100 is set so the CRC covers a body that is not all zero.
        std::uint8_t descriptor[512] = {};
        descriptor[100] = 0x55;
        finishTag(descriptor, 261, Revision::Udf102, 0x01020304, 512);
        unsigned sum = 0;
        // Byte 4 must equal the low eight bits of the sum of the other fifteen tag bytes.
        for (int i = 0; i < 16; ++i)
            if (i != 4)
                sum += descriptor[i];
        QCOMPARE(descriptor[4], std::uint8_t(sum));
        QCOMPARE(descriptor[2], std::uint8_t(2)); // version 2 for UDF 1.02
        // Bytes 10 and 11 hold the CRC length, little-endian: 512 minus the 16-byte tag gives 496.
        // Bytes 8 and 9 hold the CRC over exactly those bytes.
        QCOMPARE(descriptor[10] | (descriptor[11] << 8), 496);
        QCOMPARE(std::uint16_t(descriptor[8] | (descriptor[9] << 8)), crc16(descriptor + 16, 496));
        // Finishing the same descriptor again with a later revision rewrites the version byte.
        finishTag(descriptor, 261, Revision::Udf201, 7, 512);
        QCOMPARE(descriptor[2], std::uint8_t(3));
    }

    void compressedUnicodeChoosesItsWidth_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expected");
        // The first byte gives the width, 8 or 16 bits. Sixteen-bit characters follow high byte
        // first.
        QTest::newRow("ascii") << "ab" << QByteArray("\x08" "ab", 3);
        QTest::newRow("latin-1 goes 16-bit") << QString::fromUtf8("é") << QByteArray("\x10\x00\xe9", 3);
        QTest::newRow("cyrillic") << QString::fromUtf8("ж") << QByteArray("\x10\x04\x36", 3);
        // The width is not chosen by character range alone: one é goes 16-bit, but two hundred of
        // them stay 8-bit.
        QTest::newRow("long latin-1 stays 8-bit")
            << QString(200, QChar(0xE9)) << (QByteArray(1, 8) + QByteArray(200, char(0xE9)));
        // An empty name yields no bytes at all, not even the width byte.
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void compressedUnicodeChoosesItsWidth()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, expected);
        const std::string encoded = cs0(name.toStdU16String());
        QCOMPARE(QByteArray(encoded.data(), qsizetype(encoded.size())), expected);
    }

    void dstringKeepsItsLengthInTheLastByte()
    {
        std::uint8_t field[32];
        std::memset(field, 0xAA, sizeof field);
        // An empty string clears the whole field, length byte included.
        putDstring(field, 32, u"");
        QCOMPARE(bytes(field, 32), QByteArray(32, '\0'));

        putDstring(field, 32, u"DISC");
        // The length in byte 31 counts the width byte too: 1 + 4 = 5.
        QCOMPARE(bytes(field, 6), QByteArray("\x08" "DISC\0", 6));
        QCOMPARE(field[31], std::uint8_t(5));

        // Too long: cut to 30 eight-bit or 15 sixteen-bit characters.
        putDstring(field, 32, std::u16string(40, u'x'));
        // Thirty 8-bit characters plus the width byte give 31. Fifteen 16-bit characters at two
        // bytes each plus the width byte also give 31, so no character is split.
        QCOMPARE(field[31], std::uint8_t(31));
        putDstring(field, 32, std::u16string(40, u'ж'));
        QCOMPARE(field[31], std::uint8_t(31));
        QCOMPARE(field[29], std::uint8_t(0x04)); // the 15th character, whole
        QCOMPARE(field[30], std::uint8_t(0x36));
    }

    void timestampsCarryTheirZone_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QByteArray>("expected");
        // 2024-05-01 12:34:56 UTC
        QTest::newRow("+02:00") << 120 << QByteArray::fromHex("7810e80705010e2238000000");
        QTest::newRow("-05:00") << -300 << QByteArray::fromHex("d41ee8070501072238000000");
        QTest::newRow("UTC") << 0 << QByteArray::fromHex("0010e80705010c2238000000");
    }
    void timestampsCarryTheirZone()
    {
        QFETCH(int, offset);
        QFETCH(QByteArray, expected);
        const std::int64_t utc = 1714566896; // 2024-05-01 12:34:56 UTC
        // Each row pairs one instant with a zone offset in minutes. Converting back must give the
        // same instant whatever the zone.
        const Timestamp time = Timestamp::fromUnix(utc, offset);
        std::uint8_t field[12];
        putTimestamp(field, time);
        QCOMPARE(bytes(field, 12).toHex(), expected.toHex());
        QCOMPARE(time.toUnix(), utc);
    }

    void timestampRecordDecodesNegativeZones()
    {
        // 2007-03-10 10:10:20.30 UTC, zone -05:00 as 12-bit two's complement.
        const unsigned char record[10] = {0xD7, 0x07, 3, 10, 10, 10, 20, 30, 0xD4, 0x0E};
        // The result is local to the zone, so 10:10 UTC at -05:00 reads as 5 o'clock.
        const Timestamp time = engine::timestampFromRecord(record);
        QCOMPARE(time.offsetMinutes, -300);
        QCOMPARE(time.hour, 5);
        QCOMPARE(time.centiseconds, 30);
        const unsigned char east[10] = {0xD7, 0x07, 3, 10, 23, 10, 20, 0, 0x0C, 0x03}; // +13:00
        // 23:10 UTC at +13:00 passes midnight, so the local time is 12:10 on the 11th.
        const Timestamp late = engine::timestampFromRecord(east);
        QCOMPARE(late.offsetMinutes, 780);
        QCOMPARE(late.day, 11);
        QCOMPARE(late.hour, 12);
    }

    void extentsSplitBelowTheThirtyBitLimit_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QList<quint32>>("lengths");
        // From the "2^30 + 1" row, full + 2049 = 2^30 + 1, so a full extent is 2048 bytes short of
        // 2^30.
        const quint32 full = quint32(kMaxExtent);
        QTest::newRow("empty") << quint64(0) << QList<quint32>{};
        QTest::newRow("one byte") << quint64(1) << QList<quint32>{1};
        QTest::newRow("exactly one extent") << quint64(kMaxExtent) << QList<quint32>{full};
        QTest::newRow("one byte more") << quint64(kMaxExtent + 1) << QList<quint32>{full, 1};
        QTest::newRow("2^30 + 1") << quint64((1u << 30) + 1) << QList<quint32>{full, 2049};
        QTest::newRow("over 4 GiB") << quint64(4 * kMaxExtent + 12345)
                                    << QList<quint32>{full, full, full, full, 12345};
    }
    void extentsSplitBelowTheThirtyBitLimit()
    {
        QFETCH(quint64, size);
        QFETCH(QList<quint32>, lengths);
        // Extents start at block 100, and each following one starts kMaxExtent / kBlock blocks
        // later. A size of 0 gives no extents.
        const std::vector<Extent> extents = splitExtents(size, 100);
        QCOMPARE(qsizetype(extents.size()), lengths.size());
        for (std::size_t i = 0; i < extents.size(); ++i) {
            QCOMPARE(extents[i].length, lengths[qsizetype(i)]);
            QCOMPARE(extents[i].block, quint32(100 + i * (kMaxExtent / kBlock)));
        }
    }

    void namesUdfCannotHoldAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << "report.txt" << true;
        QTest::newRow("windows-illegal colon is still UDF") << "a:b" << true;
        // Both length limits meet at 255 bytes once the width byte is counted: 1 + 254 for 8-bit,
        // 1 + 2 × 127 for 16-bit.
        QTest::newRow("254 latin") << QString(254, QLatin1Char('x')) << true;
        QTest::newRow("255 latin") << QString(255, QLatin1Char('x')) << false;
        QTest::newRow("127 cyrillic") << QString(127, QChar(0x436)) << true;
        QTest::newRow("128 cyrillic") << QString(128, QChar(0x436)) << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("control") << QStringLiteral("a\tb") << false;
        // A character beyond the 16-bit range is refused, and so is a lone byte order mark.
        QTest::newRow("emoji") << QString::fromUtf8("smile \xF0\x9F\x98\x80") << false;
        QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) << false;
    }
    void namesUdfCannotHoldAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(nameProblem(name.toStdU16String()).empty(), accepted);
    }

    void isoNamesAreShortAndUnique()
    {
        Tree tree;
        std::string error;
        Node *a = Tree::addFolder(tree.root(), u"Holiday pictures", error);
        Node *b = Tree::addFolder(tree.root(), u"holiday-pictures", error);
        Node *c = Tree::addFolder(tree.root(), std::u16string(80, u'я'), error);
        for (Node *node : {a, b, c})
            node->inIso = true;
        // Primary names are cut to eight upper-case characters, with characters they may not hold
        // turned into "_". A clash takes ~1 and the stem is shortened to keep eight characters.
        assignIsoNames(tree.root(), kPrimary);
        assignIsoNames(tree.root(), kJoliet);
        QCOMPARE(QByteArray::fromStdString(a->isoName[kPrimary]), QByteArray("HOLIDAY_"));
        QCOMPARE(QByteArray::fromStdString(b->isoName[kPrimary]), QByteArray("HOLIDA~1"));
        QCOMPARE(c->isoName[kJoliet].size(), std::size_t(128)); // 64 UCS-2 characters

        // Joliet names that differ only in case are one name to Windows:
        // "*" and ":" both become "_", so each pair meets in Joliet, in
        // ASCII and beyond it.
        Tree twins;
        std::vector<Node *> nodes;
        for (const char16_t *name : {u"x*Y", u"X:y", u"\u00e4*\u00d6", u"\u00c4:\u00f6"}) {
            nodes.push_back(Tree::addFolder(twins.root(), name, error));
            QVERIFY2(nodes.back(), error.c_str());
            nodes.back()->inIso = true;
        }
        assignIsoNames(twins.root(), kJoliet);
        // Joliet names are stored as pairs of bytes, high byte first; this turns them back into
        // text.
        const auto shown = [](const Node *node) {
            const std::string &units = node->isoName[kJoliet];
            QString name;
            for (std::size_t i = 0; i + 1 < units.size(); i += 2)
                name += QChar(char16_t((std::uint8_t(units[i]) << 8) | std::uint8_t(units[i + 1])));
            return name;
        };
        QCOMPARE(shown(nodes[0]), QStringLiteral("x_Y"));
        // The second name of each clashing pair gets ~1 appended. Joliet keeps the full name and
        // its case.
        QCOMPARE(shown(nodes[1]), QStringLiteral("X_y~1"));
        QCOMPARE(shown(nodes[2]), QString::fromUtf8("ä_Ö"));
        QCOMPARE(shown(nodes[3]), QString::fromUtf8("Ä_ö~1"));
    }
};

QTEST_GUILESS_MAIN(UdfPrimitivesTest)
#include "test_udf_primitives.moc"
