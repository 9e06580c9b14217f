// The drive model answering commands directly: what no burning program
// sends on purpose (a write off the next writable address) must still be
// refused as a drive refuses it.

#include "Drive.h"

#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

struct Cdb {
    std::vector<uint8_t> bytes;
};

Cdb write10(uint32_t lba, uint16_t count)
{
    return {{0x2A, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0,
             uint8_t(count >> 8), uint8_t(count), 0}};
}

} // namespace

class TestMmcModel : public QObject {
    Q_OBJECT
private slots:
    void sequentialWritesOnlyAtTheNextWritableAddress_data();
    void sequentialWritesOnlyAtTheNextWritableAddress();
};

void TestMmcModel::sequentialWritesOnlyAtTheNextWritableAddress_data()
{
    QTest::addColumn<QString>("medium");
    QTest::addColumn<bool>("overwritable");
    QTest::newRow("DVD-R") << QStringLiteral("DVD-R") << false;
    QTest::newRow("BD-R") << QStringLiteral("BD-R") << false;
    QTest::newRow("CD-R") << QStringLiteral("CD-R") << false;
    QTest::newRow("DVD+RW (formatted): anywhere") << QStringLiteral("DVD+RW") << true;
}

void TestMmcModel::sequentialWritesOnlyAtTheNextWritableAddress()
{
    QFETCH(QString, medium);
    QFETCH(bool, overwritable);
    QTemporaryDir work;
    mmc::DriveSpec spec;
    spec.address = "/dev/sr90";
    spec.image = QFile::encodeName(work.filePath("disc.img")).toStdString();
    spec.formatted = true;
    QVERIFY(mmc::mediumKindFromName(medium.toStdString(), spec.medium));
    mmc::Drive drive(spec);
    drive.opened();
    std::vector<uint8_t> data(16 * 2048, 0x5A);
    auto send = [&](const Cdb &cdb) {
        return drive.execute(cdb.bytes.data(), data.data(), uint32_t(data.size()))
            .sense;
    };
    auto refusedAsInvalidAddress = [](const mmc::Sense &s) {
        return s.key == 5 && s.asc == 0x21 && s.ascq == 0x02;
    };

    // Ahead of the next writable address (0 on a blank disc).
    const mmc::Sense ahead = send(write10(64, 16));
    QCOMPARE(refusedAsInvalidAddress(ahead), !overwritable);
    if (!overwritable) {
        // REQUEST SENSE tells the same reason afterwards, once.
        std::vector<uint8_t> sense(18, 0);
        const uint8_t request[6] = {0x03, 0, 0, 0, 18, 0};
        drive.execute(request, sense.data(), 18);
        QCOMPARE(int(sense[2]), 5);
        QCOMPARE(int(sense[12]), 0x21);
        QCOMPARE(int(sense[13]), 0x02);
    }
    QVERIFY(send(write10(0, 16)).ok());
    QVERIFY(send(write10(16, 16)).ok());
    // Back over what is written, or leaving a gap.
    QCOMPARE(refusedAsInvalidAddress(send(write10(0, 16))), !overwritable);
    QCOMPARE(refusedAsInvalidAddress(send(write10(48, 16))), !overwritable);
    QVERIFY(send(write10(32, 16)).ok() || overwritable);

    // What was accepted is on the medium.
    std::vector<uint8_t> back(16 * 2048, 0);
    const uint8_t read[10] = {0x28, 0, 0, 0, 0, 16, 0, 0, 16, 0};
    QVERIFY(drive.execute(read, back.data(), uint32_t(back.size())).sense.ok());
    QCOMPARE(back, data);
}

QTEST_GUILESS_MAIN(TestMmcModel)
#include "test_mmc_model.moc"
