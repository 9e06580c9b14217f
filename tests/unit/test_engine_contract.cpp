// The engine's promises for missing or wrong handles and out-pointers: one
// row per operation and case, each with the result and the text it pins.

#include "engine/DiscEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace {

// One refused call: its label, the call itself, and the result and message text it must produce.
struct Row {
    // Labels starting with UDF also make the loop read the text from
    // DiscEngine_UDF2_GetLastErrorText instead of the message buffer.
    const char *name;
    // Runs the call with a message buffer; returns its result.
    std::function<int(char *message)> call;
    // The exact return value expected. Most refusals give -1, but GetInsertedDiscType gives
    // DISCENGINE_DISC_NONE, and the accepted calls give 0.
    int result;
    const char *text; // expected in the message (or the UDF error text); empty: none
};

} // namespace

// Runs every refusal row against a started engine that has one virtual recorder, with a recorder,
// a tree and a UDF root created up front to serve as wrong-kind handles.
class TestEngineContract : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void missingAndWrongHandles();

private:
    // A member rather than a local, so drives.json and the folder beside it outlive initTestCase
    // while the engine runs.
    QTemporaryDir m_dir;
};

void TestEngineContract::initTestCase()
{
    QFile drives(m_dir.filePath(QStringLiteral("drives.json")));
    QVERIFY(drives.open(QIODevice::WriteOnly));
    // One recorder with disc type 19 and a 1048576-byte capacity. The relative image name p.img
    // resolves against the folder of this file.
    drives.write(R"({"drives":[{"product":"P","discType":19,"capacityBytes":1048576,"image":"p.img"}]})");
    drives.close();
    // The variable must be set before DiscEngine_UpStartEx, since a later start does not reread
    // it.
    qputenv("PELLANDRA_VIRTUAL_DRIVES", drives.fileName().toLocal8Bit());
    DiscEngine_UpStartEx();
}

void TestEngineContract::missingAndWrongHandles()
{
    // Handles of each kind, to hand to operations that want another kind.
    char scratch[DISCENGINE_MESSAGE_SIZE] = {};
    // Three valid handles of different kinds, each later handed to operations that expect another
    // kind.
    DiscEngineHandle recorder = nullptr, tree = nullptr, udfFolders = nullptr;
    // Opening with null status and callbacks must still succeed. CdRom1000 names a recorder the
    // started engine knows, unlike CdRom1999 in the rows below.
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_CreateEx(&recorder, scratch, sizeof scratch, nullptr,
                                                   nullptr, nullptr, nullptr, "CdRom1000", 1),
             0);
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_Create(&tree, scratch, sizeof scratch, nullptr,
                                                     nullptr, nullptr, 1, 1, 1, 1),
             0);
    // Creates the UDF root folder handle used as a valid parent in the UDF rows.
    QCOMPARE(DiscEngine_UDF2_DirectoryRootCreate(&udfFolders, nullptr), 0);
    // The tree's root node, passed by address as the parent for the ISO Add rows.
    DiscEngineNode root = DiscEngine_ISO9660JolietFileTree_GetRoot(tree);
    // Only its presence matters here: the rows that pass it fail first on the out-pointer or on
    // the folders handle.
    const unsigned char stamp[DISCENGINE_UDF_TIMESTAMP_SIZE] = {0xEA, 0x07, 1, 1};
    const char *notOpen = "The recorder is not open";
    const char *noPlace = "No place was given for the result";
    const char *noTree = "There is no such file system tree";
    char text[DISCENGINE_TEXT_SIZE] = {};
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    int verified = 0;
    DiscEngineHandle outHandle = nullptr;
    DiscEngineNode outNode = nullptr;
    // Seeded non-zero, so the closing check proves an opening call wrote 0 into it even while
    // refusing.
    int status = 7;
    // Facts for a regular file and for a folder, taken from the host. The rows feed the folder's
    // facts where a file's are required.
    struct stat fileFacts {}, folderFacts {};
    QVERIFY(::stat("/etc/hostname", &fileFacts) == 0 && ::stat("/etc", &folderFacts) == 0);

    // Each lambda captures the locals by reference and gets a fresh message buffer. A row with
    // empty text checks only the result, since every string contains the empty one. GetRoot's node
    // maps to 0 when non-null and -1 when null. GetSizeInUCHARs is checked through its return plus
    // u32, which starts at 9, so the expected sum of 0 expects both to come back zero. A null tree
    // and an unbuilt tree must give the same text.
    const std::vector<Row> rows = {
        // Opening: a null place for the handle creates nothing.
        {"Create, null out-pointer", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_Create(nullptr, m, DISCENGINE_MESSAGE_SIZE, &status, nullptr, nullptr, nullptr, 0, 1, 0, 0, 1); }, -1, noPlace},
        {"CreateEx, null out-pointer", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_CreateEx(nullptr, m, DISCENGINE_MESSAGE_SIZE, &status, nullptr, nullptr, nullptr, "CdRom1000", 1); }, -1, noPlace},
        {"CreateExEx, null out-pointer", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_CreateExEx(nullptr, m, DISCENGINE_MESSAGE_SIZE, &status, nullptr, nullptr, nullptr, u"CdRom1000", 0, 1); }, -1, noPlace},
        {"CreateEx, no such recorder", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_CreateEx(&outHandle, m, DISCENGINE_MESSAGE_SIZE, &status, nullptr, nullptr, nullptr, "CdRom1999", 1); }, -1, "There is no such recorder"},
        // Recorder operations: null handle, and a tree where a recorder is wanted.
        {"GetDeviceInformation, null handle", [&](char *) { return DiscEngine_CdvdVadiduGrabber_GetDeviceInformation(nullptr, text, text, text, &u32); }, -1, ""},
        {"GetInsertedDiscType, null handle", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType(nullptr, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr); }, DISCENGINE_DISC_NONE, notOpen},
        {"GetInsertedDiscType, a tree", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType(tree, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr); }, DISCENGINE_DISC_NONE, notOpen},
        {"GetTrackInformation, null handle", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_GetTrackInformation(nullptr, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, 255, nullptr); }, -1, notOpen},
        {"GetDiscFreeSpace, null handle", [&](char *) { return DiscEngine_CdvdVadiduGrabber_GetDiscFreeSpace(nullptr, 3, &u32, &u64); }, -1, ""},
        {"GetSpeeds, a tree", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_GetSpeeds(tree, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, &u32, &u32, &u32, &u32); }, -1, notOpen},
        {"SetSpeeds, null handle", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_SetSpeeds(nullptr, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, 0, 0); }, -1, notOpen},
        {"TestUnitReady, null handle", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_TestUnitReady(nullptr, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr); }, -1, notOpen},
        {"Blank, a tree", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_Blank(tree, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, 1); }, -1, notOpen},
        {"SetVerifyAfterWrite, a tree", [&](char *) { return DiscEngine_CdvdVadiduGrabber_SetVerifyAfterWrite(tree, 1); }, -1, ""},
        {"SetVerifyAfterWrite, an open recorder", [&](char *) { return DiscEngine_CdvdVadiduGrabber_SetVerifyAfterWrite(recorder, 0); }, 0, ""},
        {"TrackAtOnceFromTree, null tree", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(recorder, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, nullptr, 0, 0, 0, 1, 5); }, -1, "There is no built file system tree"},
        {"TrackAtOnceFromTree, tree not built", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(recorder, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, tree, 0, 0, 0, 1, 5); }, -1, "There is no built file system tree"},
        {"CloseSession, null handle", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_CloseSession(nullptr, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr); }, -1, notOpen},
        {"VerifyTree, null tree", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_VerifyTree(recorder, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, nullptr, 0, &verified, 100); }, -1, "There is no built file system tree"},
        {"Eject, null handle", [&](char *m) { return DiscEngine_CdvdVadiduGrabber_Eject(nullptr, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr); }, -1, notOpen},
        {"Cancel, null handle", [&](char *) { return DiscEngine_CdvdVadiduGrabber_Cancel(nullptr); }, -1, ""},
        {"Cancel, a tree", [&](char *) { return DiscEngine_CdvdVadiduGrabber_Cancel(tree); }, -1, ""},
        // ISO9660 trees.
        {"ISO Create, null out-pointer", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_Create(nullptr, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, nullptr, 1, 1, 1, 1); }, -1, noPlace},
        {"ISO GetRoot, a recorder", [&](char *) { return DiscEngine_ISO9660JolietFileTree_GetRoot(recorder) ? 0 : -1; }, -1, ""},
        {"ISO Add, null tree", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_Add(nullptr, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, "d", 2, &root, &outNode); }, -1, noTree},
        {"ISO Add, a recorder as tree", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_Add(recorder, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, "d", 2, &root, &outNode); }, -1, noTree},
        {"ISO Add, null parent", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_Add(tree, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, "d", 2, nullptr, &outNode); }, -1, "The parent folder is missing"},
        {"ISO Add, null out-pointer", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_Add(tree, m, DISCENGINE_MESSAGE_SIZE, nullptr, nullptr, "d", 2, &root, nullptr); }, -1, noPlace},
        // Adding a file the caller has looked at: its facts must say a regular file.
        {"ISO AddExamined, null tree", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_AddExamined(nullptr, m, DISCENGINE_MESSAGE_SIZE, "/etc/hostname", &fileFacts, &root, &outNode); }, -1, noTree},
        {"ISO AddExamined, null parent", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_AddExamined(tree, m, DISCENGINE_MESSAGE_SIZE, "/etc/hostname", &fileFacts, nullptr, &outNode); }, -1, "The parent folder is missing"},
        {"ISO AddExamined, null facts", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_AddExamined(tree, m, DISCENGINE_MESSAGE_SIZE, "/etc/hostname", nullptr, &root, &outNode); }, -1, noPlace},
        {"ISO AddExamined, a folder's facts", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_AddExamined(tree, m, DISCENGINE_MESSAGE_SIZE, "/etc", &folderFacts, &root, &outNode); }, -1, "/etc: not a regular file"},
        {"ISO SetNodeTime, null node", [&](char *) { return DiscEngine_ISO9660JolietFileTree_SetNodeTime(tree, nullptr, 0); }, -1, ""},
        {"ISO BuildImage, a recorder as tree", [&](char *m) { return DiscEngine_ISO9660JolietFileTree_BuildImage(recorder, m, DISCENGINE_MESSAGE_SIZE, nullptr, 0, 0, 1, "L", "", ""); }, -1, noTree},
        {"ISO GetSizeInUCHARs, null tree", [&](char *) { u32 = 9; return int(DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(nullptr, &u32) + u32); }, 0, ""},
        // UDF: results are 0 or -1, the text comes from GetLastErrorText.
        {"UDF root, null out-pointer", [&](char *) { return DiscEngine_UDF2_DirectoryRootCreate(nullptr, nullptr); }, -1, noPlace},
        {"UDF folder, null out-pointer", [&](char *) { return DiscEngine_UDF2_DirectoryUnicodeCreate(nullptr, u"a", nullptr, udfFolders); }, -1, noPlace},
        {"UDF folder, null parent", [&](char *) { return DiscEngine_UDF2_DirectoryUnicodeCreate(&outNode, u"a", nullptr, nullptr); }, -1, "There is no such UDF folder"},
        {"UDF file, null out-pointer", [&](char *) { return DiscEngine_UDF2_FileUnicodeCreate(nullptr, u"a", u"/etc/hostname", nullptr, udfFolders); }, -1, noPlace},
        {"UDF file, null parent", [&](char *) { return DiscEngine_UDF2_FileUnicodeCreate(&outNode, u"a", u"/etc/hostname", nullptr, nullptr); }, -1, "There is no such UDF folder"},
        {"UDF examined file, null out-pointer", [&](char *) { return DiscEngine_UDF2_FileUnicodeCreateExamined(nullptr, u"a", "/etc/hostname", &fileFacts, udfFolders); }, -1, noPlace},
        {"UDF examined file, null facts", [&](char *) { return DiscEngine_UDF2_FileUnicodeCreateExamined(&outNode, u"a", "/etc/hostname", nullptr, udfFolders); }, -1, noPlace},
        {"UDF examined file, null parent", [&](char *) { return DiscEngine_UDF2_FileUnicodeCreateExamined(&outNode, u"a", "/etc/hostname", &fileFacts, nullptr); }, -1, "There is no such UDF folder"},
        {"UDF examined file, a folder's facts", [&](char *) { return DiscEngine_UDF2_FileUnicodeCreateExamined(&outNode, u"a", "/etc", &folderFacts, udfFolders); }, -1, "/etc: not a regular file"},
        {"UDF volume, null out-pointer", [&](char *) { return DiscEngine_UDF2_VolumeUnicodeCreate(nullptr, udfFolders, u"L", 1, 0, stamp, 5, 0); }, -1, noPlace},
        {"UDF volume, an ISO tree as folders", [&](char *) { return DiscEngine_UDF2_VolumeUnicodeCreate(&outHandle, tree, u"L", 1, 0, stamp, 5, 0); }, -1, "There is no such UDF folder"},
        {"UDF volume, null time stamp", [&](char *) { return DiscEngine_UDF2_VolumeUnicodeCreate(&outHandle, udfFolders, u"L", 1, 0, nullptr, 5, 0); }, -1, "The time stamp is missing"},
        {"UDF image tree, null out-pointer", [&](char *) { return DiscEngine_UDF2_ISO9660FileTreeCreate(nullptr, udfFolders); }, -1, noPlace},
        {"UDF image tree, folders as volume", [&](char *) { return DiscEngine_UDF2_ISO9660FileTreeCreate(&outHandle, udfFolders); }, -1, "There is no such UDF volume"},
        {"Destroy, null", [&](char *) { return DiscEngine_Destroy(nullptr); }, 0, ""},
    };
    // The rows share the three handles created above and run in the listed order.
    for (const Row &row : rows) {
        // Zeroed for each row, so text left by an earlier row cannot satisfy this row's check.
        char message[DISCENGINE_MESSAGE_SIZE] = {};
        const int result = row.call(message);
        // The failure message names the row and the result actually returned.
        QVERIFY2(result == row.result,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(row.name)).arg(result)));
        QString said = QString::fromUtf8(message);
        // UDF calls take no message buffer, so their refusal text is fetched from the engine's
        // last UDF error instead.
        if (QByteArray(row.name).startsWith("UDF")) {
            char udfMessage[DISCENGINE_MESSAGE_SIZE] = {};
            DiscEngine_UDF2_GetLastErrorText(udfMessage, sizeof udfMessage);
            said = QString::fromUtf8(udfMessage);
        }
        // A substring check, so the message may carry more than the pinned text.
        QVERIFY2(said.contains(QLatin1String(row.text)),
                 qPrintable(QStringLiteral("%1: \"%2\"").arg(QLatin1String(row.name), said)));
    }
    // Nothing was created by a refused call, and the opening calls set the
    // status to 0.
    QCOMPARE(outHandle, nullptr);
    // Every refused call that was given outNode as its place left it null, including the
    // null-parent and folder-facts rows.
    QCOMPARE(outNode, nullptr);
    QCOMPARE(status, 0);
    // GetDeviceInformation with a null handle must not write into the text buffer it was given.
    QCOMPARE(QByteArray(text), QByteArray());
    // Destroy takes the handle's address and clears it, which the last check confirms for the
    // recorder.
    DiscEngine_Destroy(&recorder);
    DiscEngine_Destroy(&tree);
    DiscEngine_Destroy(&udfFolders);
    QCOMPARE(recorder, nullptr);
}

QTEST_GUILESS_MAIN(TestEngineContract)
#include "test_engine_contract.moc"
