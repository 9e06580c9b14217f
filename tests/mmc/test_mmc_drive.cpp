// The emulated recorder, judged by libburn's own tools: xorriso and cdrskin
// must treat it as they treat a real drive holding the described disc.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A drive address of its own, distinct from those of the other test, so the two descriptions
// cannot be confused.
const QString kAddress = QStringLiteral("/dev/sr40");

// One tool run with the outcome it must have and texts that must appear in its merged output.
struct Step {
    QString tool;        // "xorriso" or "cdrskin"
    // The placeholders are replaced by substring in run, so "@src/one" becomes the one folder in
    // the work folder.
    QStringList arguments; // "@dev" the drive, "@src" the sources, "@out" a fresh folder
    bool succeeds = true;
    // Each text must appear in the output, in any order.
    QStringList expected;  // in what the tool printed
};

// Shorthand for a xorriso step that must end with exit code 0.
Step ok(const QStringList &arguments, const QStringList &expected = {})
{
    return {QStringLiteral("xorriso"), arguments, true, expected};
}
// Shorthand for a xorriso step that must fail, together with the text that shows why.
Step fails(const QStringList &arguments, const QStringList &expected)
{
    return {QStringLiteral("xorriso"), arguments, false, expected};
}

// Creates the parent folders, then writes the data; true only if every byte was written.
bool put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Every file below `root` with its content, by relative path.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    // Only files are listed, so an empty folder counts for nothing. Two trees compare equal when
    // their relative paths and contents match; a file that cannot be opened becomes
    // "<unreadable>", which then fails the comparison.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(QDir(root).relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

} // namespace

// Step and QList<Step> must be known as meta-types to be carried as data columns and fetched by
// QFETCH.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(QList<Step>)

class TestMmcDrive : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init before each test function and each of its data rows, so every row starts
    // with fresh sources and no disc image.
    void init();
    void reportsTheDescribedDisc_data();
    void reportsTheDescribedDisc();
    void operations_data();
    void operations();
    void burnsAndAppendsOnEveryWritableDisc_data();
    void burnsAndAppendsOnEveryWritableDisc();
    void aSecondProgramFindsTheDriveBusy();

private:
    // The description always names kAddress and disc.img, so the image sits in the work folder
    // beside drives.json.
    void describe(const QString &drive);
    // Runs `tool` against the described drive; output is standard output and error.
    bool run(const Step &step, QString &output, int timeoutMs = 120000);
    // Valid only once init has created m_work.
    QString path(const QString &relative) const { return m_work->filePath(relative); }

    QTemporaryDir *m_work = nullptr;
};

void TestMmcDrive::init()
{
    // The previous row's folder, and the image in it, is removed before the next one is made.
    delete m_work;
    m_work = new QTemporaryDir;
    QVERIFY(m_work->isValid());
    // 3 MB and 17 bytes of varying data, so the first burn spans many sectors and ends inside one.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    QVERIFY(put(path("one/big.bin"), big));
    QVERIFY(put(path("one/folder/small.txt"), "small\n"));
    QVERIFY(put(path("two/added.txt"), "second session\n"));
}

// Writes a description with the single drive, followed by the row's fields, e.g. "medium":"CD-R".
void TestMmcDrive::describe(const QString &drive)
{
    QVERIFY(put(path("drives.json"),
                QStringLiteral(R"({"drives":[{"address":"%1","image":"disc.img",%2}]})")
                    .arg(kAddress, drive)
                    .toUtf8()));
}

bool TestMmcDrive::run(const Step &step, QString &output, int timeoutMs)
{
    // The tool inherits the full environment, with the preload and the description added, so it
    // sees the emulated drive at kAddress.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PELLANDRA_MMCDRIVE));
    env.insert(QStringLiteral("MMC_DRIVES"), path("drives.json"));
    // Set to 0.05 for every tool run.
    env.insert(QStringLiteral("MMC_WAIT_SCALE"), QStringLiteral("0.05"));
    QStringList arguments = step.arguments;
    // The arguments are copied, so the step's own list keeps its placeholders for the failure
    // messages.
    arguments.replaceInStrings(QStringLiteral("@dev"), kAddress);
    arguments.replaceInStrings(QStringLiteral("@src"), m_work->path());
    arguments.replaceInStrings(QStringLiteral("@out"), path("out"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(step.tool, arguments);
    // On a timeout the tool is killed and reaped, and the marker added to its output shows the
    // cause in the failure message.
    const bool finished = process.waitForFinished(timeoutMs);
    // Output is read even when the tool fails, so that the expected error texts can be checked.
    output = QString::fromLocal8Bit(process.readAll());
    if (!finished) {
        process.kill();
        process.waitForFinished();
        output += QStringLiteral("\n<timed out>");
        return false;
    }
    // Success only for a normal exit with code 0, so a crash counts as failure, as does any
    // non-zero code.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Each row describes one drive and one disc, and checks what a tool reports about it.
void TestMmcDrive::reportsTheDescribedDisc_data()
{
    QTest::addColumn<QString>("drive");       // fields of the drive's description
    QTest::addColumn<QByteArray>("content");  // the image before the test
    QTest::addColumn<QList<Step>>("steps");

    // -toc reports the drive's identity, the disc type and status, and its sizes.
    const QStringList toc{"-outdev", "@dev", "-toc"};
    auto row = [&](const char *name, const QString &drive, const QByteArray &content,
                   const QStringList &expected) {
        QTest::newRow(name) << drive << content << QList<Step>{ok(toc, expected)};
    };
    // An empty content means no image file is written before the test.
    const QByteArray none;
    // 1000 sectors of 2048 bytes, which the tools report as "1000 readable".
    const QByteArray data(1000 * 2048, 'd');
    row("no disc", R"("medium":"none")", none,
        {"Media current: is not recognizable", "Media status : is not present"});
    row("identity", R"("medium":"CD-R","vendor":"ACME","product":"Burner 9","revision":"2.31")",
        none, {"Drive type   : vendor 'ACME' product 'Burner 9' revision '2.31'"});
    row("CD-ROM", R"("medium":"CD-ROM")", data,
        {"Media current: CD-ROM", "is written , is closed", "1000 readable"});
    // The same CD-R size as the scan in the other test: 359847 sectors, all writable when blank.
    row("CD-R", R"("medium":"CD-R")", none,
        {"Media current: CD-R", "Media status : is blank", "359847 writable , 359847 overall"});
    // The CD-R rows differ only in content: with data present the disc is appendable, not blank.
    row("CD-R holding an open session", R"("medium":"CD-R")", data,
        {"is written , is appendable", "1000 readable", "Media nwa    : 12400s"});
    row("CD-RW", R"("medium":"CD-RW")", none, {"Media current: CD-RW", "Media status : is blank"});
    row("DVD-ROM", R"("medium":"DVD-ROM")", data,
        {"Media current: DVD-ROM", "is written , is closed"});
    // "capacity" sets the disc's size in sectors, which then shows as both the writable and the
    // overall count.
    row("DVD-R of a chosen size", R"("medium":"DVD-R","capacity":100000)", none,
        {"Media current: DVD-R sequential recording", "is blank", "100000 writable , 100000 overall"});
    row("DVD-R closed", R"("medium":"DVD-R","closed":true)", data,
        {"is written , is closed", "0 writable"});
    row("DVD-RW", R"("medium":"DVD-RW")", none,
        {"Media current: DVD-RW sequential recording", "is blank"});
    row("DVD-RW restricted overwrite", R"("medium":"DVD-RW-RO")", none,
        {"Media current: DVD-RW restricted overwrite", "is blank"});
    row("DVD+R", R"("medium":"DVD+R")", none,
        {"Media current: DVD+R", "is blank", "2295104 writable"});
    row("DVD+RW", R"("medium":"DVD+RW")", none, {"Media current: DVD+RW", "is blank"});
    row("BD-R", R"("medium":"BD-R")", none,
        {"Media current: BD-R sequential recording", "12219392 writable"});
    row("BD-RE", R"("medium":"BD-RE","formatted":true)", none,
        {"Media current: BD-RE", "is blank"});

    // cdrskin takes the drive as dev=; these rows check that tool's view of the same descriptions.
    const Step atip{"cdrskin", {"dev=@dev", "-atip"}, true, {}};
    // The copies of atip differ only in expected texts, so all three cdrskin steps share the tool
    // and the success rule.
    Step cdr = atip, cdrw = atip, minfo{"cdrskin", {"dev=@dev", "-minfo"}, true, {}};
    cdr.expected = QStringList{"Is not erasable", "ATIP start of lead out: 359847"};
    cdrw.expected = QStringList{"Is erasable", "ATIP start of lead in:  -11634"};
    // Sessions on a BD-R start on a 32-sector boundary.
    minfo.expected = QStringList{"Next writable address:              1024",
                                 "Remaining writable size:            12218368"};
    // With 1000 sectors used on the BD-R, the next session starts at the next multiple of 32,
    // 1024, leaving 12219392 − 1024 = 12218368 sectors.
    QTest::newRow("cdrskin: CD-R ATIP") << QStringLiteral(R"("medium":"CD-R")") << none
                                        << QList<Step>{cdr};
    QTest::newRow("cdrskin: CD-RW ATIP") << QStringLiteral(R"("medium":"CD-RW")") << none
                                         << QList<Step>{cdrw};
    QTest::newRow("cdrskin: BD-R holding data")
        << QStringLiteral(R"("medium":"BD-R")") << data << QList<Step>{minfo};
}

void TestMmcDrive::reportsTheDescribedDisc()
{
    QFETCH(QString, drive);
    QFETCH(QByteArray, content);
    QFETCH(QList<Step>, steps);
    describe(drive);
    // Without content, the image is left for the emulator to treat as a blank disc.
    if (!content.isEmpty())
        QVERIFY(put(path("disc.img"), content));
    for (const Step &step : steps) {
        QString output;
        // The step's outcome is compared first, and then each text must appear in the output.
        QCOMPARE(run(step, output), step.succeeds);
        for (const QString &text : step.expected)
            QVERIFY2(output.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + output));
    }
}

// Each row runs its steps in order on one drive, so every step sees the disc as the previous step
// left it.
void TestMmcDrive::operations_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QList<Step>>("steps");

    // Burns the one folder to the root of the disc.
    const QStringList burn{"-outdev", "@dev", "-map", "@src/one", "/", "-commit"};
    const QStringList toc{"-outdev", "@dev", "-toc"};
    // -dev opens the drive for reading and writing, so the existing tree is loaded and the two
    // folder is added as a second session under /two.
    const QStringList append{"-dev", "@dev", "-map", "@src/two", "/two", "-commit"};
    // The option goes between the drive and the -map, e.g. {"-close","on"} gives "-outdev @dev
    // -close on -map @src/one / -commit".
    auto withOption = [&](const QStringList &option) { return QStringList{burn.mid(0, 2) + option + burn.mid(2)}; };

    QTest::newRow("a closed DVD-R takes no second session")
        << QStringLiteral(R"("medium":"DVD-R")")
        << QList<Step>{ok(withOption({"-close", "on"})), ok(toc, {"is written , is closed"}),
                       fails(append, {"Unsuitable target media state"})};
    // A fast blank leaves a DVD-RW that must be closed in one go: the tao write must fail, and the
    // same burn with -close on then succeeds.
    QTest::newRow("a fast-blanked DVD-RW offers only DAO")
        << QStringLiteral(R"("medium":"DVD-RW")")
        << QList<Step>{ok(burn), ok({"-outdev", "@dev", "-blank", "deformat_quickest"}),
                       ok(toc, {"is blank , but will need -close on"}),
                       fails(withOption({"-write_type", "tao"}),
                             {"can only be written with -close \"on\""}),
                       ok(withOption({"-close", "on"})), ok(toc, {"is written , is closed"})};
    // The trailing newline makes the check match "is blank" only at the end of the status line,
    // and not the "is blank , but will need" of a quick blank.
    QTest::newRow("a fully blanked DVD-RW is incremental again")
        << QStringLiteral(R"("medium":"DVD-RW")")
        << QList<Step>{ok(burn), ok({"-outdev", "@dev", "-blank", "all"}),
                       ok(toc, {"Media status : is blank\n"}), ok(burn), ok(append),
                       ok(toc, {"ISO session  :   2"})};
    // After formatting, the DVD-RW must report the other recording mode.
    QTest::newRow("formatting a DVD-RW makes it restricted overwrite")
        << QStringLiteral(R"("medium":"DVD-RW")")
        << QList<Step>{ok({"-outdev", "@dev", "-format", "full"}),
                       ok(toc, {"Media current: DVD-RW restricted overwrite"})};
    QTest::newRow("a CD-RW is blanked")
        << QStringLiteral(R"("medium":"CD-RW")")
        << QList<Step>{ok(burn), ok({"-outdev", "@dev", "-blank", "all"}),
                       ok(toc, {"Media status : is blank"})};
    // The CD-R is burned first, so the blank request fails on a written disc that cannot be
    // erased.
    QTest::newRow("a CD-R cannot be blanked")
        << QStringLiteral(R"("medium":"CD-R")")
        << QList<Step>{ok(burn), fails({"-outdev", "@dev", "-blank", "all"},
                                       {"Media is not of erasable type"})};
    QTest::newRow("a DVD+R cannot be formatted")
        << QStringLiteral(R"("medium":"DVD+R")")
        << QList<Step>{fails({"-outdev", "@dev", "-format", "full"}, {"Unsuitable media"})};
    // "used" makes operations write 100 sectors of content first, so the disc is not blank.
    QTest::newRow("a DVD-ROM is not written")
        << QStringLiteral(R"("medium":"DVD-ROM","used":100)")
        << QList<Step>{fails(burn, {"media is not blank"})};
    // The burn works only after formatting, and the media check must then find good blocks.
    QTest::newRow("a BD-RE is formatted before use")
        << QStringLiteral(R"("medium":"BD-RE")")
        << QList<Step>{ok({"-outdev", "@dev", "-format", "as_needed"}), ok(burn),
                       ok({"-indev", "@dev", "-check_media", "--"}, {"+ good"})};
    // The -dummy run reports success, but the table of contents afterwards must still show a blank
    // disc.
    QTest::newRow("a test write leaves the CD-R blank")
        << QStringLiteral(R"("medium":"CD-R")")
        << QList<Step>{ok(withOption({"-dummy", "on"}), {"completed successfully"}),
                       ok(toc, {"Media status : is blank"})};
    // The sense triple and xorriso's wording of it must both appear.
    QTest::newRow("write error at a sector")
        << QStringLiteral(R"("medium":"DVD-R","faults":{"write_error_at":500})")
        << QList<Step>{fails(burn, {"[3 0C 00] Medium error. Write error."})};
    // After the disc is removed mid-write, the next -toc must find no disc.
    QTest::newRow("disc taken out while writing")
        << QStringLiteral(R"("medium":"BD-R","faults":{"remove_at":300})")
        << QList<Step>{fails(burn, {"[2 3A 00] Drive not ready. Medium not present."}),
                       ok(toc, {"Media status : is not present"})};
    QTest::newRow("power calibration fails")
        << QStringLiteral(R"("medium":"CD-R","faults":{"power_calibration":true})")
        << QList<Step>{fails(burn, {"[3 73 03]"})};
    // The drive reports itself not ready for a while, and xorriso must wait it out.
    QTest::newRow("a drive becoming ready is waited for")
        << QStringLiteral(R"("medium":"DVD+R","faults":{"becoming_ready":3})")
        << QList<Step>{ok(burn, {"completed successfully"})};
    // Here even reading the table of contents fails.
    QTest::newRow("an incompatible disc")
        << QStringLiteral(R"("medium":"DVD-R","faults":{"incompatible":true})")
        << QList<Step>{fails(toc, {"[5 30 00]"})};
    // The media check must exit with failure and name the unreadable range with its read-error
    // sense.
    QTest::newRow("unreadable sectors are found by a media check")
        << QStringLiteral(R"("medium":"DVD+RW","faults":{"unreadable":[600,620]})")
        << QList<Step>{ok(burn), {QStringLiteral("xorriso"),
                                  {"-indev", "@dev", "-check_media", "--"},
                                  false,
                                  {"[3 11 00] Medium error. Unrecovered read error.",
                                   "576 ,         64 , - unreadable"}}};
}

void TestMmcDrive::operations()
{
    QFETCH(QString, drive);
    QFETCH(QList<Step>, steps);
    describe(drive);
    // Only descriptions with "used" get a prepared image; the 100 sectors of 'x' match "used":100.
    if (drive.contains(QLatin1String("\"used\"")))
        QVERIFY(put(path("disc.img"), QByteArray(100 * 2048, 'x')));
    for (const Step &step : steps) {
        QString output;
        // The arguments, still with placeholders, head the message, so it shows which step went
        // wrong.
        QVERIFY2(run(step, output) == step.succeeds,
                 qPrintable(step.arguments.join(' ') + QStringLiteral(":\n") + output));
        for (const QString &text : step.expected)
            QVERIFY2(output.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + output));
    }
}

// One row for every writable medium kind; each is burned once and then appended to.
void TestMmcDrive::burnsAndAppendsOnEveryWritableDisc_data()
{
    QTest::addColumn<QString>("medium");
    for (const char *medium : {"CD-R", "CD-RW", "DVD-R", "DVD-RW", "DVD-RW-RO", "DVD+R", "DVD+RW",
                               "BD-R", "BD-RE"})
        QTest::newRow(medium) << QString::fromLatin1(medium);
}

// A burn read back from the drive's image by 7-Zip; a second session read
// back through the drive by xorriso, with the files of both.
void TestMmcDrive::burnsAndAppendsOnEveryWritableDisc()
{
    QFETCH(QString, medium);
    describe(QStringLiteral(R"("medium":"%1")").arg(medium));
    QString output;
    // The first burn goes to a blank disc, so its tree begins at the start of the image.
    QVERIFY2(run(ok({"-outdev", "@dev", "-map", "@src/one", "/", "-commit"}), output),
             qPrintable(output));
    QProcess sevenZip;
    // No -t switch: 7-Zip must detect the ISO from the image alone.
    sevenZip.start(QStringLiteral("7zz"), {"x", "-y", "-o" + path("first"), path("disc.img")});
    QVERIFY(sevenZip.waitForFinished(120000));
    QCOMPARE(sevenZip.exitCode(), 0);
    // The extracted tree must equal the one sources byte for byte, path by path.
    QCOMPARE(treeOf(path("first")), treeOf(path("one")));

    // The append uses -dev, so the disc's first tree is kept and two/added.txt joins it.
    QVERIFY2(run(ok({"-dev", "@dev", "-map", "@src/two", "/two", "-commit"}), output),
             qPrintable(output));
    // A second ISO session in the table of contents shows that the append was a new session.
    QVERIFY2(run(ok({"-indev", "@dev", "-toc"}), output), qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("ISO session  :   2")), qPrintable(output));
    // Reading through the drive loads the newest session, which must contain both trees.
    QVERIFY2(run(ok({"-osirrox", "on", "-indev", "@dev", "-extract", "/", "@out"}), output),
             qPrintable(output));
    // The expected tree is the first burn's files plus the appended one.
    QMap<QString, QByteArray> expected = treeOf(path("one"));
    expected.insert(QStringLiteral("two/added.txt"), "second session\n");
    // The out folder receives nothing else, so an extra or missing file fails the comparison.
    QCOMPARE(treeOf(path("out")), expected);
}

// Builds the holder's environment by hand, like run does, because the holder must keep running in
// the background while run starts a second tool.
void TestMmcDrive::aSecondProgramFindsTheDriveBusy()
{
    describe(QStringLiteral(R"("medium":"DVD+RW")"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(PELLANDRA_MMCDRIVE));
    env.insert(QStringLiteral("MMC_DRIVES"), path("drives.json"));
    env.insert(QStringLiteral("MMC_WAIT_SCALE"), QStringLiteral("0.05"));
    QProcess holder;
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::MergedChannels);
    // -sleep 15 keeps the drive open well past the second tool's attempt.
    holder.start(QStringLiteral("xorriso"), {"-outdev", kAddress, "-toc", "-sleep", "15"});
    // "Media current" shows that the holder has the drive open before the second tool tries.
    QVERIFY(QTest::qWaitFor([&] { return holder.readAll().contains("Media current"); }, 30000));
    QString output;
    // While the holder has the drive, the second -toc must fail and report the drive as busy.
    QVERIFY(!run(ok({"-outdev", "@dev", "-toc"}), output));
    QVERIFY2(output.contains(QLatin1String("Cannot open busy device '/dev/sr40'")), qPrintable(output));
    holder.kill();
    holder.waitForFinished();
    // Once the holder is reaped, the same -toc must succeed, proving the drive is freed when its
    // holder ends.
    QVERIFY2(run(ok({"-outdev", "@dev", "-toc"}), output), qPrintable(output));
}

// No GUI is needed, so the test runs on a core application.
QTEST_GUILESS_MAIN(TestMmcDrive)
#include "test_mmc_drive.moc"
