// Inputs that are ordinary on Linux, and outcomes a script can trust: each
// row runs the real program unattended and reads the written image back
// with xorriso or 7-Zip, or checks that a refused burn left it untouched.

#include "support/ProgramRun.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <tuple>
#include <sys/stat.h>
#include <sys/time.h>

using namespace programrun;

namespace {

// Written into the image before each refusal row, so a byte-for-byte comparison afterwards shows
// that a refused burn left the image untouched.
const QByteArray kOldImage = QByteArray(1048576, 'Z');

// Creates every missing parent folder first, then succeeds only if the file opened and the whole
// array was written in one call.
bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Describes one image-backed drive writing to disc.img in the work folder. `extra` is spliced in
// just before that drive's closing brace, so it is either empty or starts with a comma, e.g.
// ",\"discType\":4".
QString recorders(const QString &extra)
{
    return QStringLiteral(R"({"drives":[{"product":"Image","discType":18,)"
                          R"("capacityBytes":25025314816,"image":"disc.img"%1}]})")
        .arg(extra);
}

} // namespace

// Each slot starts the real program in a temporary work folder that init rebuilds. QtTest runs
// init again before each data row, so no row sees another row's image, report or altered sources.
class TestInputs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void unattendedBurns_data();
    void unattendedBurns();
    void isoKeepsModificationTimes();
    void signalCancelsASlowBurnAndExitsOne();
    void secondProgramFindsTheImageBusy();
    void imageRecorderKeepsEveryImage();
    void reportTellsScriptsWhatHappened_data();
    void reportTellsScriptsWhatHappened();
    void verifyNamesExactlyTheAlteredFiles_data();
    void verifyNamesExactlyTheAlteredFiles();
    void checksumListChecksWithoutPellandra_data();
    void checksumListChecksWithoutPellandra();
    void checksumListNameTakenIsRefused();
    void rewritingFromTheStartCutsTheOldTail_data();
    void rewritingFromTheStartCutsTheOldTail();

private:
    // Runs the program on a recorder described by `drives` in m_work.
    Outcome runOn(const QString &drives, const QStringList &arguments, const QString &cwd = {});
    // Starts the program and returns at once, for tests that must act while a burn is still
    // running. The process is parented to the test object and is never waited for here.
    QProcess *startOn(const QString &drives, const QStringList &arguments);
    // Only meaningful after init has created m_work.
    QString path(const QString &relative) const { return m_work->filePath(relative); }

    // Owned by the test object. init deletes it, which removes the previous work folder, and
    // replaces it.
    QTemporaryDir *m_work = nullptr;
};

// Deleting the old QTemporaryDir removes its folder before a new one is made, so files such as
// disc.img or r.json never carry over from the last row.
void TestInputs::init()
{
    delete m_work;
    m_work = new QTemporaryDir;
    QVERIFY(m_work->isValid());
    // The sources every row may use.
    QVERIFY(put(path("tree/a.txt"), "alpha\n"));
    // The parts of this path spell switch names, so the first row can show that a path is read as
    // nothing but a path.
    QVERIFY(put(path("tree/Erasers/Shutdown-notes"), "notes\n"));
    // A second a.txt in another folder, which the collection row places beside tree/a.txt to cause
    // a name clash.
    QVERIFY(put(path("tree/Erasers/a.txt"), "another a\n"));
    QVERIFY(put(path("tree/real/inner.txt"), "inner\n"));
    QVERIFY(put(path("links/keep.txt"), "kept\n"));
    // A link to a folder and a link to a file; the links rows expect the targets' contents on the
    // disc under the link names.
    QVERIFY(QFile::link(path("tree/real"), path("links/linkdir")));
    QVERIFY(QFile::link(path("tree/a.txt"), path("links/alias.txt")));
    QVERIFY(put(path("odd/keep.txt"), "kept\n"));
    // Points at a name that is never created, so the link dangles.
    QVERIFY(QFile::link(path("odd/nowhere"), path("odd/dangling")));
    // A named pipe and a link to it. Both must be left out and named, not read, since reading a
    // pipe with no writer would block.
    QVERIFY(::mkfifo(QFile::encodeName(path("odd/fifo")).constData(), 0644) == 0);
    QVERIFY(QFile::link(path("odd/fifo"), path("odd/fifo-link")));
    // A name Joliet cannot store as it is; one row checks that the log gives its shortened disc
    // name.
    QVERIFY(put(path(QString::fromUtf8("names/emoji😀.txt")), "smile\n"));
}

// Rewrites drives.json on every call; the environment points the program at it. Each "@" in an
// argument becomes the work folder plus a slash, so "/ADD=@links" becomes "/ADD=<work>/links". An
// empty cwd is handed on as an empty string rather than as a folder below the work folder.
Outcome TestInputs::runOn(const QString &drives, const QStringList &arguments, const QString &cwd)
{
    put(path("drives.json"), drives.toUtf8());
    QStringList resolved = arguments;
    resolved.replaceInStrings(QStringLiteral("@"), m_work->path() + QLatin1Char('/'));
    return run(resolved, environment(path("home"), path("drives.json")),
               cwd.isEmpty() ? QString() : path(cwd));
}

// Resolves the drives file and "@" exactly as runOn does, but leaves the caller to wait for the
// process (through finish) or to signal it.
QProcess *TestInputs::startOn(const QString &drives, const QStringList &arguments)
{
    put(path("drives.json"), drives.toUtf8());
    auto *process = new QProcess(this);
    process->setProcessEnvironment(environment(path("home"), path("drives.json")));
    QStringList resolved = arguments;
    resolved.replaceInStrings(QStringLiteral("@"), m_work->path() + QLatin1Char('/'));
    process->start(binary(), resolved);
    return process;
}

// One row per unattended burn. Every row ends with /BURN and /QUIT, and the expected log lines are
// matched as substrings.
void TestInputs::unattendedBurns_data()
{
    QTest::addColumn<QStringList>("arguments"); // "@" stands for the work folder
    QTest::addColumn<QString>("cwd");           // below the work folder; empty: the test's own
    QTest::addColumn<QString>("extra");         // more fields of the recorder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("notLogged");
    // "path on the disc=source below the work folder"; empty for a refusal,
    // whose image (filled with old data beforehand) must stay as it was.
    QTest::addColumn<QStringList>("onDisc");

    // Appended to every row so that the program burns and exits without waiting for a person.
    const QStringList burn{"/BURN", "/QUIT"};
    const QStringList none;
    // The path and the title both contain switch-like words. The absent "Erasing", "Verifying" and
    // "Unknown argument" lines show that neither was taken as a switch.
    QTest::newRow("a path full of switch names is only a path")
        << QStringList{"/ADD=@tree/Erasers/Shutdown-notes", "/TITLE=Backup/Verify", "/FS=0"} + burn
        << QString() << QString() << 0 << QStringList{"Burning successfully completed"}
        << QStringList{"Erasing", "Verifying", "Unknown argument"}
        << QStringList{"Shutdown-notes=tree/Erasers/Shutdown-notes"};
    // A relative folder with a trailing slash, run from the work folder root ("."), must still
    // land on the disc as "real" rather than losing its name. The log must not mention "Local
    // disk".
    QTest::newRow("a tab-completed folder keeps its name")
        << QStringList{"/ADD=tree/real/", "/FS=0"} + burn << QStringLiteral(".") << QString() << 0
        << none
        << QStringList{"Local disk"} << QStringList{"real/inner.txt=tree/real/inner.txt"};
    // Run from inside tree/real, "." must become a folder named "real" on the disc, not an unnamed
    // root.
    QTest::newRow("a dot is the current folder's own name")
        << QStringList{"/ADD=.", "/FS=1"} + burn << QStringLiteral("tree/real") << QString() << 0
        << none << none << QStringList{"real/inner.txt=tree/real/inner.txt"};
    // Both file systems follow links. linkdir's file and alias.txt's target appear as ordinary
    // files, and nothing is reported as left out.
    for (const QString fs : {"0", "1"}) {
        QTest::addRow("links are what they point to (FS=%s)", qPrintable(fs))
            << QStringList{"/ADD=@links", "/FS=" + fs} + burn << QString() << QString() << 0 << none
            << QStringList{"left out"}
            << QStringList{"links/linkdir/inner.txt=tree/real/inner.txt",
                           "links/alias.txt=tree/a.txt", "links/keep.txt=links/keep.txt"};
    }
    // Three items inside odd and one missing path give 4 left out, and the run ends with exit code
    // 3 while keep.txt is still burned.
    for (const QString fs : {"0", "1"}) {
        QTest::addRow("pipes, dangling links and missing paths are named and counted (FS=%s)",
                      qPrintable(fs))
            << QStringList{"/ADD=@odd", "/ADD=@not-there", "/FS=" + fs} + burn << QString()
            << QString() << 3
            << QStringList{"odd/fifo: it is a named pipe, not a file",
                           "odd/dangling: its link points to nothing",
                           "odd/fifo-link: it is a named pipe, not a file",
                           "not-there: it does not exist", "4 files were left out; see above"}
            << none << QStringList{"odd/keep.txt=odd/keep.txt"};
    }
    // Reads the list.cdb that unattendedBurns writes. The folder entry, the second a.txt and the
    // pipe are left out (3, exit code 3), while the two good files land in Docs and Docs/More.
    QTest::newRow("a Windows collection with a folder line, a twin name and a pipe")
        << QStringList{"/FILE=@list.cdb", "/FS=1"} + burn << QString() << QString() << 3
        << QStringList{"tree/real: it is a folder, not a file",
                       "tree/Erasers/a.txt: an item named a.txt is already in that folder",
                       "odd/fifo: it is a named pipe, not a file", "3 files were left out"}
        << QStringList{"File not found"}
        << QStringList{"Docs/a.txt=tree/a.txt", "Docs/More/inner.txt=tree/real/inner.txt"};
    // Nothing to burn when the collection cannot be loaded, so the run exits 1; onDisc is empty,
    // so the old image must survive.
    QTest::newRow("a collection that cannot be read ends the run")
        << QStringList{"/FILE=@missing.cdb"} + burn << QString() << QString() << 1
        << QStringList{"Cannot load from: "} << none << none;
    // The log gives the shortened Joliet name, while the extracted file is still found under its
    // full UTF-8 name.
    QTest::newRow("a name Joliet cannot hold is logged with its disc name")
        << QStringList{"/ADD=@names", "/FS=0"} + burn << QString() << QString() << 0
        << QStringList{"Windows shows it as \"emoji__.txt\""} << none
        << QStringList{QString::fromUtf8("names/emoji😀.txt=names/emoji😀.txt")};
    // discType 4 replaces the default; the program must name the medium and refuse, leaving
    // kOldImage in place.
    QTest::newRow("a read-only disc is not written")
        << QStringList{"/ADD=@tree/a.txt", "/FS=0"} + burn << QString()
        << QStringLiteral(R"(,"discType":4)") << 1
        << QStringList{"Cannot write to media", "DVD-ROM in the recorder cannot be written"}
        << none << none;
    // A BD-RE that already holds 1 MiB must not have data written after it; the log tells the user
    // to erase it first.
    QTest::newRow("a BD-RE holding data is not written behind it")
        << QStringList{"/ADD=@tree/a.txt", "/FS=0"} + burn << QString()
        << QStringLiteral(R"(,"discType":19,"usedBytes":1048576)") << 1
        << QStringList{"choose Erase Media to overwrite it"} << none << none;
    // Data is present but the track query fails, so the start of the free space cannot be found
    // and nothing is written.
    QTest::newRow("a disc whose free space start is unknown is not written")
        << QStringList{"/ADD=@tree/a.txt", "/FS=0"} + burn << QString()
        << QStringLiteral(R"(,"usedBytes":1048576,"fail":{"GetTrackInformation":"no answer"})")
        << 1 << QStringList{"cannot tell where the free space on this disc starts"} << none
        << none;
    // The failure is injected while the image is built. Because "Writing data" is absent, the burn
    // stops before any writing begins.
    QTest::newRow("the image build injection fails the burn")
        << QStringList{"/ADD=@tree/a.txt", "/FS=0"} + burn << QString()
        << QStringLiteral(R"(,"fail":{"BuildImage":"injected build failure"})") << 1
        << QStringList{"injected build failure"} << QStringList{"Writing data"} << none;
    // The eject fails after a verified burn, yet the exit code stays 0 and the image holds a.txt.
    QTest::newRow("a failed eject after a good burn is a warning")
        << QStringList{"/ADD=@tree/a.txt", "/FS=0", "/EJECT", "/VERIFY"} + burn << QString()
        << QStringLiteral(R"(,"fail":{"Eject":"tray stuck"})") << 0
        << QStringList{"Cannot eject disc: tray stuck", "Burning successfully completed"} << none
        << QStringList{"a.txt=tree/a.txt"};
}

// A row with an empty onDisc is a refusal. Only then is the image filled with kOldImage
// beforehand, so a burn row starts without an old image.
void TestInputs::unattendedBurns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, cwd);
    QFETCH(QString, extra);
    QFETCH(QStringList, onDisc);
    const QString image = path("disc.img");
    const bool refusal = onDisc.isEmpty();
    if (refusal)
        QVERIFY(put(image, kOldImage));
    // Written for every row, though only the collection rows name it. [D] opens a folder on the
    // disc and [ED] closes it, so inner.txt lands in Docs/More, as that row expects. The tree/real
    // entry is a folder, which the row expects to be refused.
    QVERIFY(put(path("list.cdb"),
                QStringLiteral("[D]Docs\r\n[F]%1/tree/a.txt\r\n[F]%1/tree/real\r\n"
                               "[F]%1/tree/Erasers/a.txt\r\n[F]%1/odd/fifo\r\n[D]More\r\n"
                               "[F]%1/tree/real/inner.txt\r\n[ED]\r\n[ED]\r\n")
                    .arg(m_work->path())
                    .toUtf8()));

    const Outcome outcome = runOn(recorders(extra), arguments, cwd);
    // Checked first, so that a run that did not finish reports its log instead of an exit code
    // mismatch.
    QVERIFY2(outcome.finished, qPrintable(outcome.log));
    QFETCH(int, exitCode);
    QVERIFY2(outcome.exitCode == exitCode,
             qPrintable(QStringLiteral("exit %1\n").arg(outcome.exitCode) + outcome.log + outcome.errors));
    QFETCH(QStringList, logged);
    for (const QString &line : logged)
        QVERIFY2(outcome.log.contains(line), qPrintable(line + QStringLiteral(" not in\n") + outcome.log));
    QFETCH(QStringList, notLogged);
    for (const QString &line : notLogged)
        QVERIFY2(!outcome.log.contains(line), qPrintable(line + QStringLiteral(" in\n") + outcome.log));

    // A refused burn may remove the image, but it must never leave one with altered bytes.
    if (refusal) {
        if (QFileInfo::exists(image))
            QCOMPARE(contents(image), kOldImage);
        return;
    }
    // The row's /FS switch decides how extract reads the image: UDF for /FS=1, otherwise ISO 9660.
    const bool udf = arguments.contains(QStringLiteral("/FS=1"));
    const QString out = path("out");
    QVERIFY(extract(image, out, udf));
    // Each pair splits at its first '='. For example, "real/inner.txt=tree/real/inner.txt" gives
    // "real/inner.txt" on the image and "tree/real/inner.txt" below the work folder.
    for (const QString &pair : onDisc) {
        const QString onImage = pair.section(QLatin1Char('='), 0, 0);
        const QString source = pair.section(QLatin1Char('='), 1);
        // Checked before the contents, so that a missing entry fails with its own name.
        QVERIFY2(QFileInfo(out + QLatin1Char('/') + onImage).isFile(), qPrintable(onImage));
        QCOMPARE(contents(out + QLatin1Char('/') + onImage), contents(path(source)));
    }
}

void TestInputs::isoKeepsModificationTimes()
{
    // A file and a folder dated 2020 keep that date on an ISO9660 disc.
    const QDateTime when(QDate(2020, 1, 5), QTime(12, 0), Qt::UTC);
    // The access time and the modification time both get the same 2020 instant.
    const struct timeval times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    // The folder is dated after its file, so no later change inside it alters its time again.
    for (const char *name : {"tree/real/inner.txt", "tree/real"})
        QCOMPARE(::utimes(QFile::encodeName(path(QLatin1String(name))).constData(), times), 0);
    const Outcome outcome =
        runOn(recorders({}), {"/ADD=@tree/real", "/FS=0", "/BURN", "/QUIT"});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.log));
    QProcess listing;
    // -lsdl lists the named folder itself, not its contents, plus the file, which is why exactly
    // two lines are expected.
    listing.start(QStringLiteral("xorriso"),
                  {"-indev", path("disc.img"), "-lsdl", "/real", "/real/inner.txt"});
    QVERIFY(listing.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(listing.readAllStandardOutput())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (const QString &line : lines)
        QVERIFY2(line.contains(QStringLiteral("Jan  5  2020")), qPrintable(line));
}

// No /QUIT here; the signal alone has to end the process.
void TestInputs::signalCancelsASlowBurnAndExitsOne()
{
    // 300 KB at 20,000 bytes a second: fifteen seconds of writing, which a
    // SIGTERM (logout, kill) cancels as the Cancel button would.
    QVERIFY(put(path("slow/big.bin"), QByteArray(300000, 'b')));
    QProcess *process = startOn(recorders(QStringLiteral(R"(,"bytesPerSecond":20000)")),
                                {"/ADD=@slow", "/FS=0", "/BURN"});
    // A non-empty image shows that writing has begun, so the SIGTERM arrives mid-burn and not
    // during setup.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(path("disc.img")).size() > 0; }, 60000));
    // Still writing three seconds on: the rate holds however slow it is
    // (a cap on each wait once made every rate at least 160 KB/s).
    QTest::qWait(3000);
    QVERIFY(process->state() == QProcess::Running);
    // At 20,000 bytes a second, three seconds add about 60,000 bytes. A 160 KB/s floor would have
    // finished all 300,000 by now.
    QVERIFY(QFileInfo(path("disc.img")).size() < 200000);
    ::kill(pid_t(process->processId()), SIGTERM);
    // The program gets 30 seconds to react to SIGTERM (signal 15) and must exit with code 1, log
    // the cancellation and never log success.
    const Outcome outcome = finish(*process, 30000);
    QVERIFY2(outcome.finished, "the program did not end after SIGTERM");
    QVERIFY2(outcome.exitCode == 1, qPrintable(outcome.log + outcome.errors));
    QVERIFY2(outcome.log.contains(QStringLiteral("received signal 15")), qPrintable(outcome.log));
    QVERIFY2(outcome.log.contains(QStringLiteral("Operation cancelled by user")), qPrintable(outcome.log));
    QVERIFY2(!outcome.log.contains(QStringLiteral("Burning successfully completed")),
             qPrintable(outcome.log));
}

// The first run holds disc.img while it slowly writes. A second program on the same drive
// description must give up with "The recorder is busy" and exit code 1.
void TestInputs::secondProgramFindsTheImageBusy()
{
    QVERIFY(put(path("slow/big.bin"), QByteArray(300000, 'b')));
    const QString slow = recorders(QStringLiteral(R"(,"bytesPerSecond":20000)"));
    QProcess *first = startOn(slow, {"/ADD=@slow", "/FS=0", "/BURN", "/QUIT"});
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(path("disc.img")).size() > 0; }, 60000));

    // Runs only after the first burn has started writing, because the wait above ended on a
    // non-empty image.
    const Outcome second = runOn(slow, {"/ADD=@tree/a.txt", "/FS=0", "/BURN", "/QUIT"});
    QVERIFY2(second.exitCode == 1, qPrintable(second.log));
    QVERIFY2(second.log.contains(QStringLiteral("The recorder is busy")), qPrintable(second.log));

    ::kill(pid_t(first->processId()), SIGTERM);
    // The first run is ended so that it does not outlive the test and keep writing into a folder
    // that the next init removes.
    QVERIFY(finish(*first, 30000).finished);
}

void TestInputs::imageRecorderKeepsEveryImage()
{
    // Two burns with one label on a CD-R image writer: two images, the
    // second named "(2)", each path in the log, and a blank disc each time.
    const QString drives = QStringLiteral(R"({"drives":[{"product":"Image Recorder","discType":2,)"
                                          R"("capacityBytes":737280000,"imageFolder":"images"}]})");
    // The same title twice, so the second image has to get a distinct "(2)" name instead of
    // replacing the first.
    for (const char *source : {"tree/a.txt", "tree/real"}) {
        const Outcome outcome = runOn(drives, {"/ADD=@" + QLatin1String(source), "/FS=0",
                                               "/TITLE=Holiday", "/VERIFY", "/BURN", "/QUIT"});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.log));
        QVERIFY2(outcome.log.contains(QStringLiteral("Image written to ")), qPrintable(outcome.log));
    }
    QVERIFY(extract(path("images/Holiday.iso"), path("first"), false));
    QCOMPARE(contents(path("first/a.txt")), QByteArray("alpha\n"));
    QVERIFY(extract(path("images/Holiday (2).iso"), path("second"), false));
    QCOMPARE(contents(path("second/real/inner.txt")), QByteArray("inner\n"));
    // Exactly the two images, hidden files included, so the writer leaves nothing else in the
    // folder.
    QCOMPARE(QDir(path("images")).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// The same check runs against both backends named in the drive description.
void TestInputs::rewritingFromTheStartCutsTheOldTail_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("virtual") << "virtual";
    QTest::newRow("libburn stdio") << "libburn";
}

void TestInputs::rewritingFromTheStartCutsTheOldTail()
{
    // An erased BD-RE image that held 8 MiB before: the new, smaller image
    // ends where it ends, so readers see no stale data after it.
    QFETCH(QString, backend);
    // 8 MiB of old data that the erase-and-burn must not leave behind the new image.
    QVERIFY(put(path("disc.img"), QByteArray(8 * 1048576, 'Z')));
    const Outcome outcome =
        runOn(recorders(QStringLiteral(R"(,"discType":19,"backend":"%1")").arg(backend)),
              {"/ADD=@tree/a.txt", "/FS=1", "/ERASE", "/BURN", "/QUIT"});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.log));
    // The new image holds only a.txt, so anything near the old 8 MiB size would show that the tail
    // was kept.
    QVERIFY(QFileInfo(path("disc.img")).size() < 2 * 1048576);
    QProcess check;
    // 7-Zip tests the image as UDF; stale bytes after the new file system would show up as a
    // non-zero exit or as warnings.
    check.start(QStringLiteral("7zz"), {"t", "-tudf", path("disc.img")});
    QVERIFY(check.waitForFinished(60000));
    const QString report = QString::fromLocal8Bit(check.readAllStandardOutput());
    QVERIFY2(check.exitCode() == 0 && !report.contains(QStringLiteral("Warnings")), qPrintable(report));
}

// The report rows. An empty outcome marks the row whose report cannot be written, and an empty
// steps list means no step ran.
void TestInputs::reportTellsScriptsWhatHappened_data()
{
    QTest::addColumn<QStringList>("arguments"); // besides /ADD, /REPORT, /BURN and /QUIT
    QTest::addColumn<QString>("extra");         // more fields of the recorder
    QTest::addColumn<QString>("report");        // below the work folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outcome");       // in the report's "outcome"
    QTest::addColumn<QStringList>("steps");     // "name=succeeded|failed", in order; empty: no report
    QTest::newRow("a verified burn")
        << QStringList{"/FS=0", "/VERIFY"} << QString() << "r.json" << 0
        << "Burning successfully completed"
        << QStringList{"assembly=succeeded", "write=succeeded", "close=succeeded",
                       "verify=succeeded", "eject=succeeded"};
    // Refused before any step runs, so the report still exists but lists no steps and no recorder.
    QTest::newRow("a refused burn")
        << QStringList{"/FS=0", "/VADIDU=5"} << QString() << "r.json" << 1
        << "There is no recorder number \"5\"" << QStringList{};
    QTest::newRow("a failed verify")
        << QStringList{"/FS=1", "/VERIFY"}
        << QStringLiteral(R"(,"fail":{"VerifyTree":"Verification failed: block 40 differs"})")
        << "r.json" << 1 << "Verification failed: block 40 differs"
        << QStringList{"assembly=succeeded", "write=succeeded", "close=succeeded", "verify=failed",
                       "eject=succeeded"};
    // The missing folder makes the report file impossible to create, which must turn an otherwise
    // good burn into exit code 1.
    QTest::newRow("a report that cannot be written fails a good burn")
        << QStringList{"/FS=0"} << QString() << "missing/folder/r.json" << 1 << QString()
        << QStringList{};
}

void TestInputs::reportTellsScriptsWhatHappened()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, extra);
    QFETCH(QString, report);
    QFETCH(int, exitCode);
    QFETCH(QString, outcome);
    QFETCH(QStringList, steps);
    // /ADD and /REPORT come first and /BURN /QUIT last, with the row's switches in between.
    const Outcome run = runOn(recorders(extra), QStringList{"/ADD=@tree/real", "/REPORT=@" + report}
                                                    + arguments + QStringList{"/BURN", "/QUIT"});
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.log + run.errors));
    // No report may exist when writing it failed; the log is the only place the failure appears.
    if (outcome.isEmpty()) { // the report could not be written: the log says so
        QVERIFY2(run.log.contains(QLatin1String("Cannot write the report")), qPrintable(run.log));
        QVERIFY(!QFileInfo::exists(path(report)));
        return;
    }
    // Readable by the tool scripts use, and with the documented fields.
    QProcess tool;
    // json.tool exits non-zero on malformed JSON, so this checks the report with a parser other
    // than Qt's.
    tool.start(QStringLiteral("python3"), {"-m", "json.tool", path(report)});
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 0);
    const QJsonObject r = QJsonDocument::fromJson(contents(path(report))).object();
    QCOMPARE(r.value("program").toString(), QStringLiteral("pellandra"));
    QVERIFY(!r.value("version").toString().isEmpty());
    // Both times must parse with milliseconds, and the run may not end before it started.
    QVERIFY(QDateTime::fromString(r.value("started").toString(), Qt::ISODateWithMs) <=
            QDateTime::fromString(r.value("ended").toString(), Qt::ISODateWithMs));
    QCOMPARE(r.value("exitStatus").toInt(), exitCode);
    QVERIFY2(r.value("outcome").toString().contains(outcome), qPrintable(r.value("outcome").toString()));
    QStringList seen;
    // Builds "step=outcome" strings in report order, e.g. "verify=failed", so the comparison also
    // checks the order.
    for (const QJsonValue &step : r.value("steps").toArray())
        seen.append(step["step"].toString() + "=" + step["outcome"].toString());
    QCOMPARE(seen, steps);
    // A run that stops before its first step reports a null recorder, and the remaining fields are
    // not checked.
    if (steps.isEmpty()) {
        QVERIFY(r.value("recorder").isNull());
        return;
    }
    // tree/real holds one file, inner.txt, of 6 bytes, and the folder real itself, hence 1, 1 and
    // 6.
    QCOMPARE(r.value("files").toInt(), 1);
    QCOMPARE(r.value("folders").toInt(), 1);
    QCOMPARE(r.value("bytes").toInt(), 6); // "inner\n"
    QCOMPARE(r.value("recorder")["product"].toString(), QStringLiteral("Image"));
    // The default discType 18 from recorders is expected to be reported as BD-R.
    QCOMPARE(r.value("medium")["type"].toString(), QStringLiteral("BD-R"));
    QVERIFY(r.value("medium")["freeBytesBefore"].toDouble() > 0);
    QCOMPARE(r.value("options")["verify"].toBool(), arguments.contains("/VERIFY"));
    QCOMPARE(r.value("fileSystem").toString(),
             arguments.contains("/FS=1") ? QStringLiteral("UDF") : QStringLiteral("ISO9660 + Joliet"));
    // Index 1 is the write step, since steps always start with assembly, write in the rows that
    // have any.
    const QJsonObject write = r.value("steps").toArray().at(1).toObject();
    QVERIFY(write["seconds"].toDouble() >= 0);
    QVERIFY(write["averageKiBps"].toDouble() > 0);
    QVERIFY(r.value("verifyFailures").isArray());
    // Only a successful verified burn logs the comparison summary; the failed-verify row is
    // excluded.
    if (exitCode == 0 && arguments.contains("/VERIFY"))
        QVERIFY2(run.log.contains(QLatin1String("Compared 1 file and 68 KB of the image with the sources")),
                 qPrintable(run.log));
}

void TestInputs::verifyNamesExactlyTheAlteredFiles_data()
{
    QTest::addColumn<QString>("fs");
    QTest::newRow("ISO9660 + Joliet") << QStringLiteral("0");
    QTest::newRow("UDF") << QStringLiteral("1");
}

// Two sources in different folders change between the write and the
// verification: exactly those two are named, in the log and the report,
// and the other files of the disc are not.
void TestInputs::verifyNamesExactlyTheAlteredFiles()
{
    QFETCH(QString, fs);
    // Five files of 300,000 bytes, each filled with the third character of its name; a/one.bin,
    // for instance, is all 'o'.
    const QStringList names{"a/one.bin", "a/two.bin", "b/three.bin", "c/deep/four.bin", "c/five.bin"};
    for (const QString &name : names)
        QVERIFY(put(path("alter/" + name), QByteArray(300000, name.at(2).toLatin1())));
    // The drive description pauses the run before verification. The test waits for gate.reached to
    // appear in the work folder, alters files, and then releases the run by creating gate.
    QProcess *burn = startOn(recorders(R"(,"pause":{"VerifyTree":"gate"})"),
                             {"/ADD=@alter", "/FS=" + fs, "/VERIFY", "/REPORT=@r.json", "/BURN", "/QUIT"});
    QElapsedTimer waited;
    waited.start();
    // Polls every 20 ms for up to a minute. The check after the loop turns a timeout into a
    // failure.
    while (!QFileInfo::exists(path("gate.reached")) && waited.elapsed() < 60000)
        QThread::msleep(20);
    QVERIFY(QFileInfo::exists(path("gate.reached")));
    // Alters byte 1000 of one file and the last byte (299999) of another in a different folder, so
    // both the middle and the very end of a file are checked.
    for (const auto &[name, at] : {std::pair{"a/two.bin", 1000}, std::pair{"c/deep/four.bin", 299999}}) {
        QFile file(path("alter/" + QLatin1String(name)));
        // ReadWrite keeps the file's length, so "#" replaces exactly one byte and the size stays
        // 300,000.
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(at) && file.write("#", 1) == 1);
    }
    QVERIFY(put(path("gate"), ""));
    const Outcome run = finish(*burn);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.log.contains(QLatin1String("Verifying failure")), qPrintable(run.log));
    for (const char *line : {"Differs from its source: /alter/a/two.bin (first difference at byte 1000",
                                "Differs from its source: /alter/c/deep/four.bin (first difference at byte 299999"})
        QVERIFY2(run.log.contains(QString::fromUtf8(line)), qPrintable(run.log));
    QStringList failed;
    // Each failure becomes "path=problem@offset". Sorting makes the comparison independent of the
    // order in which the report lists them.
    for (const QJsonValue &f : QJsonDocument::fromJson(contents(path("r.json"))).object()["verifyFailures"].toArray())
        failed << f["path"].toString() + "=" + f["problem"].toString() + "@"
                + QString::number(f["byteOffset"].toInteger());
    failed.sort();
    QCOMPARE(failed, (QStringList{"/alter/a/two.bin=differs@1000", "/alter/c/deep/four.bin=differs@299999"}));
}

namespace {

// Runs a checking tool; its exit code and what it printed.
std::pair<int, QString> check(const QString &program, const QStringList &arguments,
                              const QString &cwd = {})
{
    // Waits up to two minutes. A tool that crashes or is killed yields -1, so callers that expect
    // a non-zero status also catch it.
    QProcess tool;
    tool.setWorkingDirectory(cwd);
    // Merged channels put both standard output and error into the returned text, where the callers
    // search for verdict lines.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    tool.waitForFinished(120000);
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAll())};
}

} // namespace

void TestInputs::checksumListChecksWithoutPellandra_data()
{
    QTest::addColumn<QString>("fs");
    QTest::newRow("ISO9660 + Joliet") << QStringLiteral("0");
    QTest::newRow("UDF") << QStringLiteral("1");
}

// A disc with a checksum list is checked by sha256sum (and, for ISO 9660,
// by xorriso's MD5 check) after extraction, and both checks catch a
// damaged file.
void TestInputs::checksumListChecksWithoutPellandra()
{
    // Only the ISO 9660 runs get the carriage-return file and the xorriso MD5 checks.
    QFETCH(QString, fs);
    const bool udf = fs == QLatin1String("1");
    // No repeating pattern: a sum taken over the wrong stretch of the file
    // must come out wrong.
    QByteArray big(1500000, Qt::Uninitialized);
    // A 64-bit linear congruential step whose top byte becomes each data byte, giving 1.5 MB with
    // no short repeating pattern.
    std::uint64_t state = 12345;
    for (qsizetype i = 0; i < big.size(); ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        big[i] = char(state >> 56);
    }
    QVERIFY(put(path("sums/a/one.bin"), big));
    QVERIFY(put(path("sums/b/deep/two.txt"), "two\n"));
    QVERIFY(put(path("sums/b/back\\slash.txt"), "odd name\n"));
    // An empty file must be listed and summed as well.
    QVERIFY(put(path("sums/empty"), ""));
    // Enough small files in one folder that most are read ahead of the
    // image's writer, and summed as they are taken from there.
    for (int i = 0; i < 6; ++i)
        QVERIFY(put(path(QStringLiteral("sums/c/n%1.txt").arg(i)), QByteArray::number(i * 7919).repeated(i + 1)));
    // A name ending in a carriage return, which sha256sum drops from a line
    // unless it is escaped. UDF refuses control characters in names.
    if (!udf)
        QVERIFY(put(path(QStringLiteral("sums/b/return\r")), "carriage\n"));
    // one.bin, two.txt, the backslash name, empty and the six n files make 10; ISO 9660 adds the
    // carriage-return name for 11.
    const int files = udf ? 10 : 11;
    const Outcome run = runOn(recorders({}), {"/ADD=@sums", "/FS=" + fs, "/CHECKSUMS", "/VERIFY",
                                             "/REPORT=@r.json", "/BURN", "/QUIT"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.log + run.errors));
    QVERIFY2(run.log.contains(QStringLiteral("The checksum list on the disc matches all %1 files").arg(files)),
             qPrintable(run.log));
    QVERIFY(QJsonDocument::fromJson(contents(path("r.json"))).object()["options"].toObject()["checksums"].toBool());

    QVERIFY(extract(path("disc.img"), path("out"), udf));
    // The list sits at the top of the disc, so sha256sum runs inside the extracted folder and must
    // report exactly one ": OK" per file.
    auto [status, said] = check(QStringLiteral("sha256sum"), {"-c", "SHA256SUMS"}, path("out"));
    QVERIFY2(status == 0, qPrintable(said));
    QCOMPARE(said.count(QLatin1String(": OK")), files);
    QVERIFY2(said.contains(QLatin1String("sums/b/back\\slash.txt: OK")), qPrintable(said));
    // Each file's MD5 record, then the session's.
    const QStringList md5{"-md5", "on", "-indev", path("disc.img"), "-check_md5_r", "sorry", "/", "--"};
    const QStringList sessionMd5{"-md5", "on", "-indev", path("disc.img"), "-check_md5", "sorry", "--"};
    if (!udf) {
        std::tie(status, said) = check(QStringLiteral("xorriso"), md5);
        QVERIFY2(status == 0 && said.contains(QLatin1String("match")), qPrintable(said));
        std::tie(status, said) = check(QStringLiteral("xorriso"), sessionMd5);
        QVERIFY2(status == 0 && said.contains(QLatin1String("session data match recorded md5")),
                 qPrintable(said));
    }

    // One byte of one file damaged on the disc: both checks say which.
    QFile image(path("disc.img"));
    QVERIFY(image.open(QIODevice::ReadWrite));
    // Searches the image for a 4096-byte slice of one.bin taken at offset 100000. The
    // non-repeating data makes that slice unique, and a positive offset shows it was found.
    const qint64 at = image.readAll().indexOf(big.mid(100000, 4096));
    QVERIFY(at > 0);
    // Damages the disc byte that holds byte 100010 of one.bin.
    QVERIFY(image.seek(at + 10) && image.write("~", 1) == 1);
    image.close();
    // The old extraction is removed first, so the checks run on files freshly taken from the
    // damaged image.
    QVERIFY(QDir(path("out")).removeRecursively());
    QVERIFY(extract(path("disc.img"), path("out"), udf));
    std::tie(status, said) = check(QStringLiteral("sha256sum"), {"-c", "SHA256SUMS"}, path("out"));
    QVERIFY2(status != 0 && said.contains(QLatin1String("sums/a/one.bin: FAILED")), qPrintable(said));
    // Only one.bin may fail; every other file must still check out.
    QCOMPARE(said.count(QLatin1String(": OK")), files - 1);
    if (!udf) {
        std::tie(status, said) = check(QStringLiteral("xorriso"), md5);
        QVERIFY2(status != 0 && said.contains(QLatin1String("Mismatch")), qPrintable(said));
        std::tie(status, said) = check(QStringLiteral("xorriso"), sessionMd5);
        // The session check must fail and must no longer report a match.
        QVERIFY2(status != 0 && !said.contains(QLatin1String("session data match recorded md5")),
                 qPrintable(said));
    }
}

// The list's name taken at the top of the compilation (in any case, as
// UDF and Windows see names): refused before anything is written.
void TestInputs::checksumListNameTakenIsRefused()
{
    QVERIFY(put(path("taken/sha256sums"), "mine\n"));
    // init does not run between these two passes, but neither pass may create disc.img, so the
    // second one also starts without an image.
    for (const QString fs : {"0", "1"}) {
        const Outcome run = runOn(recorders({}), {"/ADD=@taken/sha256sums", "/FS=" + fs, "/CHECKSUMS",
                                                 "/BURN", "/QUIT"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.log.contains(QLatin1String("already holds an item named SHA256SUMS")),
                 qPrintable(run.log));
        QVERIFY(!QFileInfo::exists(path("disc.img")));
    }
}

// The test needs no GUI, so it runs with a core application only.
QTEST_GUILESS_MAIN(TestInputs)
#include "test_inputs.moc"
