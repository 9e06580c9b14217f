// Burns through the main window onto virtual recorders with injected
// failures: what the log says, what the user is told, what reaches the image.

#include "app/Settings.h"
#include "ui/Startup.h"
#include "burn/mynotifysystem.h"
#include "compilation/Compilation.h"
#include "ui/myTreeWidget.h"
#include "drives/cd_devices.h"
#include "engine/DiscEngine.h"
#include "engine/udf/Volume.h"
#include "engine/EngineState.h"
#include "support/Fixtures.h"
#include "ui/MessageBox.h"

#include "ui/FileDialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Virtual recorder descriptions handed to the engine. Each "fail" object maps a step name to the
// error text that step reports, and "image" names the file under the temporary directory that
// receives what is written. initTestCase appends two recorders by replacing the exact closing text
// "\n] }", so this literal must keep that ending.
const char *kRecorders = R"({ "drives": [
  { "product": "Good", "discType": 9, "capacityBytes": 4700372992, "maxWriteSpeed": 16620,
    "writeSpeeds": [4155, 8310, 16620], "image": "good.img" },
  { "product": "NotReady", "discType": 9, "capacityBytes": 4700372992, "image": "r.img",
    "fail": { "TestUnitReady": "Medium not ready" } },
  { "product": "NoSpeed", "discType": 9, "capacityBytes": 4700372992, "image": "s.img",
    "fail": { "SetSpeeds": "Speed refused" } },
  { "product": "EraseFails", "discType": 9, "capacityBytes": 4700372992, "image": "e.img",
    "fail": { "Blank": "Erase refused" } },
  { "product": "WriteFails", "discType": 9, "capacityBytes": 4700372992, "image": "w.img",
    "fail": { "TrackAtOnceFromTree": "Write error" } },
  { "product": "VerifyFails", "discType": 9, "capacityBytes": 4700372992, "image": "v.img",
    "fail": { "VerifyTree": "Miscompare" } },
  { "product": "Slow", "discType": 9, "capacityBytes": 4700372992, "image": "slow.img",
    "bytesPerSecond": 100000 },
  { "product": "CDR", "discType": 2, "capacityBytes": 737280000, "maxWriteSpeed": 7056,
    "image": "cd.img" },
  { "product": "Exact", "discType": 9, "capacityBytes": 2048, "image": "x.img" }
] })";

// The size of the UDF volume the assembly makes of `folder` put at the root.
qint64 udfSizeOf(const QString &folder)
{
    // Builds the same shape a dropped folder gets: one folder under the root holding the folder's
    // plain files in name order. The planned size then matches the volume a UDF burn of src
    // produces.
    auto tree = std::make_shared<udf::Tree>();
    std::string error;
    // The folder is named after the last component of the path, passed as UTF-16.
    udf::Node *top = udf::Tree::addFolder(tree->root(), QFileInfo(folder).fileName().toStdU16String(), error);
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        udf::Tree::addFile(*top, file.fileName().toStdU16String(),
                           QFile::encodeName(file.filePath()).toStdString(), error);
    // A failed plan becomes -1, so the size > 0 check in initTestCase stops the whole suite
    // instead of building recorders from a bad size.
    const auto volume = udf::Volume::plan(tree, {}, error);
    return volume ? qint64(volume->sizeInBytes()) : -1;
}

} // namespace

// Each case drives the main window against the virtual recorders and checks the new event log
// lines, the last message box and, in some cases, the bytes that reached the image.
class TestBurn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void burnJob_data();
    void burnJob();
    void cancelDuringWriting();
    void cancelBeforeTheRecorderOpensIsKept();
    void cancelDuringAssembly_data();
    void cancelDuringAssembly();
    void udfBurnReadsBack();
    void udfFreeSpaceExactlyEnough_data();
    void udfFreeSpaceExactlyEnough();
    void udfAssemblyRefusals_data();
    void udfAssemblyRefusals();
    void refusals();
    void closingWhileBurningStopsTheJob();
    void aBurnReportCanBeSavedFromTheWindow();

private:
    // Drops a path onto the compilation's root and waits until the window is idle again.
    void add(const QString &path);
    // Returns the log lines added since init, each without its prefix up to the first ": ".
    QStringList newLines();
    void burnOn(const QString &product);
    void choose(const QString &product);

    // Holds the sources, the recorder images, extracted trees and saved reports for the whole run,
    // since initTestCase writes the sources only once.
    QTemporaryDir dir;
    // Recreated by init and deleted by cleanup for each case. A case that deletes it itself sets
    // it to null, so cleanup's delete does nothing.
    qorvPellandra *window = nullptr;
    // Number of log lines present when the case began. newLines skips these.
    qsizetype seenLines = 0;
};

void TestBurn::initTestCase()
{
    // 1000 and 600000 bytes. At the Slow recorder's 100000 bytes per second, big.bin alone takes
    // about 6 seconds to write.
    QVERIFY(fixtures::writeFile(dir.filePath(QStringLiteral("src/a.txt")), 1000));
    QVERIFY(fixtures::writeFile(dir.filePath(QStringLiteral("src/big.bin")), 600000));
    // Two recorders that hold the UDF volume of src exactly, and one byte less.
    const qint64 size = udfSizeOf(dir.filePath(QStringLiteral("src")));
    // Also rejects the -1 that udfSizeOf returns when planning fails.
    QVERIFY(size > 0);
    QByteArray recorders(kRecorders);
    const QString more = QStringLiteral(
        R"json(,
  { "product": "FitsUdf", "discType": 9, "capacityBytes": %1, "image": "fits.img" },
  { "product": "ShortUdf", "discType": 9, "capacityBytes": %2, "image": "short.img" }
] })json");
    // FitsUdf gets a capacity of exactly the volume size and ShortUdf one byte less. For a volume
    // of 1000000 bytes, that means capacities of 1000000 and 999999.
    recorders.replace("\n] }", more.arg(size).arg(size - 1).toUtf8());
    // replace changes nothing if the literal's ending no longer matches, so this confirms the two
    // recorders were really appended.
    QVERIFY(recorders.contains("ShortUdf"));
    // The engine starts once for all cases, with the extended recorder list.
    QVERIFY(fixtures::startEngineWithRecorders(dir.path(), recorders));
}

void TestBurn::init()
{
    // Every case starts from the recorders as described: a disc ejected or
    // written by the case before is back as it was.
    engine::reloadVirtualRecorders();
    // Cases add files and delete the root, so each case starts from an empty compilation holding
    // only src.
    fixtures::resetCompilation();
    window = fixtures::openWindow();
    QVERIFY(window);
    connectNotifier(window);
    // Index 0 gives the ISO9660 + Joliet tree that the good burn expects. The UDF cases switch
    // comboBox_5 to index 1 themselves.
    settings.filesystem = 0;
    window->form().comboBox_5->setCurrentIndex(0);
    add(dir.filePath(QStringLiteral("src")));
    // The baseline is taken after the drop, so the drop's own log lines never show up in newLines.
    seenLines = window->eventLines().size();
    // Lets a case read an empty title as "no box was shown during this case".
    MessageBox::clearLastShown();
}

void TestBurn::cleanup()
{
    delete window;
    // The global entry list would otherwise carry the previous case's files into the next
    // compilation.
    fileTreeEntries.clear();
}

void TestBurn::add(const QString &path)
{
    // The drop is handed over through droppedPaths and then processed from the root item.
    window->compilationView()->droppedPaths = {path};
    window->hasItemsToCopy(window->compilationView()->rootItem());
    QVERIFY(fixtures::waitIdle(window));
}

QStringList TestBurn::newLines()
{
    QStringList lines;
    // section with start 1 keeps everything after the first ": ". For example, "x: a: b" becomes
    // "a: b".
    for (const QString &line : window->eventLines().mid(seenLines))
        lines << line.section(QStringLiteral(": "), 1);
    return lines;
}

// Selects a recorder by its product name, wherever it stands in the list.
void TestBurn::choose(const QString &product)
{
    // This relies on the combo box listing recorders in the same order as the device list, so list
    // position i is combo index i.
    const QList<DriveRecord> &drives = window->devices()->devices;
    for (qsizetype i = 0; i < drives.size(); ++i) {
        if (drives.at(i).product == product) {
            window->form().comboBox->setCurrentIndex(int(i));
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no recorder named %1").arg(product)));
}

// The rescan a burn ends with starts within the completion slot, so once no
// operation and no scan runs, the burn and its aftermath are over.
void TestBurn::burnOn(const QString &product)
{
    choose(product);
    // Preset answer for the confirmation box the burn raises before it starts.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    window->on_pushButton_clicked();
    // The burn may take up to a minute, including the rescan that follows it.
    QVERIFY(QTest::qWaitFor(
        [] { return currentOperation == OperationIdle && !scanRunning; }, 60000));
}

void TestBurn::burnJob_data()
{
    QTest::addColumn<QString>("recorder");
    // The rows also use "s", which picks the slowest speed (see burnJob).
    QTest::addColumn<QString>("options"); // letters: e erase, v verify, j eject, t test mode
    QTest::addColumn<QStringList>("expected");   // in this order among the new lines
    QTest::addColumn<QStringList>("unexpected");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("progressTitles"); // the wait form shows "Writing - n%"

    // The only row that checks for progress titles. "Ejecting disc" must be absent because "j" is
    // not set.
    QTest::newRow("a good burn")
        << "Good" << "v"
        << QStringList{"ISO9660JolietFileTree created", "Assembling successfully completed",
                       "Device created", "Device is ready", "Write speed 16620 KB/s", "Writing data",
                       "Writing successfully completed", "Finalizing disc", "Disc finalized",
                       "Verifying successfully completed", "Burning successfully completed"}
        << QStringList{"Ejecting disc"} << "Congratulation" << true;
    QTest::newRow("not ready")
        << "NotReady" << "" << QStringList{"Device created", "Device is not ready"}
        << QStringList{"Writing data"} << "Error" << false;
    // The failed speed request is only logged. The write still runs and succeeds.
    QTest::newRow("speed refused, written all the same")
        << "NoSpeed" << "" << QStringList{"Cannot set write speed 65535 KB/s", "Writing successfully completed"}
        << QStringList{} << "Congratulation" << false;
    QTest::newRow("erase fails")
        << "EraseFails" << "e" << QStringList{"Cannot erase media"} << QStringList{"Writing data"} << "Error" << false;
    // After erasing, the recorder is opened again and the speed set again. So both "Device
    // created" and "Write speed 4155 KB/s" must appear twice in order. 4155 is the first entry in
    // Good's writeSpeeds.
    QTest::newRow("erase opens the recorder again and sets the chosen speed again")
        << "Good" << "es"
        << QStringList{"Device created", "Write speed 4155 KB/s", "Erasing successfully completed",
                       "Device created", "Write speed 4155 KB/s", "Writing successfully completed"}
        << QStringList{} << "Congratulation" << false;
    // Even after a failed write, the eject still runs when "j" is set, but finalizing does not.
    QTest::newRow("write fails, the disc is still ejected")
        << "WriteFails" << "j" << QStringList{"Cannot write to media", "Ejecting disc", "Disc ejected"}
        << QStringList{"Finalizing disc"} << "Error" << false;
    QTest::newRow("verify fails") << "VerifyFails" << "v"
                                  << QStringList{"Writing successfully completed", "Verifying failure"}
                                  << QStringList{"Burning successfully completed"} << "Error" << false;
    // In test mode the verify option is ignored and nothing is finalized.
    QTest::newRow("test mode skips finalize and verify")
        << "CDR" << "tv"
        << QStringList{"Writing data (Test Mode)", "Writing successfully completed (Test Mode)",
                       "Burning successfully completed (Test Mode)"}
        << QStringList{"Finalizing disc", "Verifying successfully completed"} << "Congratulation" << false;
}

void TestBurn::burnJob()
{
    QFETCH(QString, recorder);
    QFETCH(QString, options);
    const Ui::qorvPellandraClass &ui = window->form();
    choose(recorder);
    // Every option is set explicitly, so a letter missing from the row clears its box rather than
    // inheriting the window's default.
    ui.checkBox->setChecked(options.contains('e'));
    ui.checkBox_4->setChecked(options.contains('v'));
    ui.checkBox_5->setChecked(options.contains('j'));
    ui.checkBox_2->setChecked(options.contains('t'));
    // Index 1 selects the slowest speed rather than Auto-Select.
    if (options.contains('s')) // the slowest speed rather than Auto-Select
        ui.comboBox_2->setCurrentIndex(1);
    QStringList titles;
    // Records every wait-form title, so the row can check that a progress title appeared at some
    // point during the burn.
    connect(window->waitForm(), &QWidget::windowTitleChanged, this,
            [&titles](const QString &title) { titles << title; });
    burnOn(recorder);
    QFETCH(bool, progressTitles);
    if (progressTitles) {
        const QRegularExpression writing(QStringLiteral("^Writing - \\d+%$"));
        QVERIFY2(titles.indexOf(writing) >= 0, qPrintable(titles.join('\n')));
    }

    const QStringList lines = newLines();
    QFETCH(QStringList, expected);
    // The expected lines must appear in this order. Each search starts just past the previous
    // match, so a line expected twice needs two separate log lines.
    qsizetype from = 0;
    for (const QString &line : expected) {
        const qsizetype at = lines.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing \"%1\" in:\n%2").arg(line, lines.join('\n'))));
        from = at + 1;
    }
    QFETCH(QStringList, unexpected);
    for (const QString &line : unexpected)
        QVERIFY2(!lines.contains(line), qPrintable(lines.join('\n')));
    // QTEST compares the last box title with the row's "box" column.
    QTEST(MessageBox::lastShown().title, "box");
}

void TestBurn::cancelDuringWriting()
{
    // Adds a second copy of big.bin at the root, beside src, so the Slow recorder needs over 12
    // seconds for about 1.2 MB.
    add(dir.filePath(QStringLiteral("src/big.bin"))); // conflict-free: different parent
    choose(QStringLiteral("Slow"));
    // Eject is requested so that the check below shows a cancelled write skips the eject.
    window->form().checkBox_5->setChecked(true);
    window->on_pushButton_clicked();
    QVERIFY(QTest::qWaitFor([] { return currentOperation == OperationBurn; }, 20000));
    QVERIFY(QTest::qWaitFor(
        [this] { return newLines().contains(QStringLiteral("Writing data")); }, 20000));
    // The write is under way once bytes reach the image.
    QVERIFY(QTest::qWaitFor(
        [this] { return QFileInfo(dir.filePath(QStringLiteral("slow.img"))).size() > 0; }, 20000));
    QElapsedTimer clock;
    clock.start();
    window->waitForm()->cancelButton()->click();
    QVERIFY(QTest::qWaitFor([] { return currentOperation != OperationBurn; }, 5000));
    // The cancel must end the job within 1.5 seconds, far less than the remaining write time.
    QVERIFY(clock.elapsed() < 1500);
    const QStringList lines = newLines();
    QVERIFY2(lines.contains(QStringLiteral("Cannot write to media")), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains(QStringLiteral("Operation cancelled by user")));
    QVERIFY(!lines.contains(QStringLiteral("Ejecting disc")));
    // A cancel by the user raises no message box.
    QVERIFY(MessageBox::lastShown().title.isEmpty());
}

void TestBurn::cancelBeforeTheRecorderOpensIsKept()
{
    // Pressed while no recorder is open (being opened, between erasing and
    // reopening, between assembly and burn), a cancel still stops the job
    // at its next step instead of letting the whole write go ahead.
    cd_devices *devices = window->devices();
    // Clears flags left by earlier cases, so both the cancel and the job below start from a known
    // state.
    devices->stopRequested = false;
    devices->cancelled = false;
    // With no recorder open, cancelOperation returns false. The request must still be remembered.
    QVERIFY(!devices->cancelOperation());
    devices->selectedDevice = 0;
    // runBurnJob is called directly, with the operation marked as a burn, and never reaches a
    // recorder.
    currentOperation = OperationBurn;
    QVERIFY(!devices->runBurnJob());
    QVERIFY(devices->cancelled);
    QCOMPARE(lastErrorText, QStringLiteral("Operation cancelled by user"));
    const QStringList lines = newLines();
    QVERIFY2(!lines.contains(QStringLiteral("Device created")), qPrintable(lines.join('\n')));
    QVERIFY(!lines.contains(QStringLiteral("Writing data")));
    // Waits for the job's aftermath to finish before the flag is cleared and the case ends.
    QVERIFY(QTest::qWaitFor([] { return currentOperation == OperationIdle && !scanRunning; }, 20000));
    devices->stopRequested = false;
}

void TestBurn::cancelDuringAssembly_data()
{
    QTest::addColumn<int>("fileSystem");
    QTest::addColumn<QString>("text"); // the ISO9660 walk has its own text inside folders
    // The two file systems report different texts, and each row checks for its own.
    QTest::newRow("ISO9660 + Joliet") << 0 << "Cancelled by user";
    QTest::newRow("UDF") << 1 << "Operation cancelled by user";
}

void TestBurn::cancelDuringAssembly()
{
    // The stop request arrives once the first item is in the tree, as a
    // Cancel pressed while the compilation is being assembled.
    QFETCH(int, fileSystem);
    cd_devices *devices = window->devices();
    // Sets the file system on the devices object directly, bypassing the combo box.
    devices->fileSystem = fileSystem;
    // A direct connection sets the flag inside the first progress emission, before the walk adds
    // more items.
    const auto stopper = connect(notifySystem, &mynotifysystem::setProgress, this,
                                 [devices] { devices->stopRequested = true; }, Qt::DirectConnection);
    const bool assembled = devices->assembleFileTree(window->compilationView()->rootItem());
    // Disconnected so that progress from later work cannot raise the stop flag again.
    disconnect(stopper);
    QVERIFY(!assembled);
    QVERIFY(devices->cancelled);
    // A cancelled assembly keeps no partial tree.
    QVERIFY(devices->isoTree == nullptr);
    QFETCH(QString, text);
    QCOMPARE(lastErrorText, text);

    // The window says so at warning level, without a box.
    window->writeIntoLogView(1, QStringLiteral("a warning"));
    QTreeWidget *events = window->form().treeWidget;
    const QImage warningIcon =
        events->topLevelItem(events->topLevelItemCount() - 1)->icon(0).pixmap(16).toImage();
    // Replays the completion slot of a failed assembly, with the operation marked as it would be
    // during a real assembly.
    currentOperation = OperationAssemble;
    window->makeFileTree_fromItem_complette(false);
    QTreeWidgetItem *last = events->topLevelItem(events->topLevelItemCount() - 1);
    // The last log line carries the cancel text with the warning icon, no box is shown, and the
    // operation returns to idle.
    QVERIFY(last->text(0).endsWith(QStringLiteral(": ") + text));
    QCOMPARE(last->icon(0).pixmap(16).toImage(), warningIcon);
    QVERIFY(MessageBox::lastShown().title.isEmpty());
    QCOMPARE(currentOperation, int(OperationIdle));
    devices->stopRequested = false;
}

void TestBurn::udfBurnReadsBack()
{
    // A source that vanished after it was added is left out at assembly,
    // not met halfway through writing a write-once disc.
    QVERIFY(fixtures::writeFile(dir.filePath(QStringLiteral("gone/soon.txt")), 10));
    add(dir.filePath(QStringLiteral("gone/soon.txt")));
    // The file is removed after being added, so assembly meets a missing source.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("gone/soon.txt"))));
    // Index 1 selects UDF, which the file system rows of cancelDuringAssembly pair with the text
    // "Operation cancelled by user".
    window->form().comboBox_5->setCurrentIndex(1);
    // The volume label is read back from the image by udfinfo below.
    window->form().lineEdit->setText(QString::fromUtf8("Urlaub 2026 – Fotos"));
    window->form().checkBox->setChecked(false);
    window->form().checkBox_2->setChecked(false);
    window->form().checkBox_4->setChecked(true);
    window->form().checkBox_5->setChecked(false);
    // Removed first, so the checks below read only what this burn writes.
    QFile::remove(dir.filePath(QStringLiteral("cd.img")));
    QStringList titles;
    connect(window->waitForm(), &QWidget::windowTitleChanged, this,
            [&titles](const QString &title) { titles << title; });
    burnOn(QStringLiteral("CDR"));
    // Progress reaches the wait form from our writer as from libisofs.
    for (const char *pattern : {"^Writing - \\d+%$", "^Verifying - \\d+%$"})
        QVERIFY2(titles.indexOf(QRegularExpression(QLatin1String(pattern))) >= 0,
                 qPrintable(titles.join('\n')));

    const QStringList lines = newLines();
    // The missing file is logged with its full path, and the burn still completes.
    for (const QString &line :
         {QStringLiteral("Assembling UDF File Tree"),
          QStringLiteral("File: %1 does not exist").arg(dir.filePath(QStringLiteral("gone/soon.txt"))),
          QStringLiteral("Assembling successfully completed"),
          QStringLiteral("Writing successfully completed"),
          QStringLiteral("Verifying successfully completed")})
        QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral(" missing in:\n") + lines.join('\n')));
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Congratulation"));

    const QString image = dir.filePath(QStringLiteral("cd.img"));
    QProcess udfinfo;
    // The label is matched with a newline on both sides, so a longer or shorter label fails.
    udfinfo.start(QStringLiteral("udfinfo"), {image});
    QVERIFY(udfinfo.waitForFinished(30000));
    QVERIFY(QString::fromUtf8(udfinfo.readAllStandardOutput())
                .contains(QString::fromUtf8("\nlabel=Urlaub 2026 – Fotos\n")));
    const QString out = dir.filePath(QStringLiteral("udf-out"));
    QProcess sevenZip;
    // Extracts the image with 7zz. The files come out under src/ because the dropped folder sits
    // at the volume root.
    sevenZip.start(QStringLiteral("7zz"), {"x", "-tudf", "-o" + out, image});
    QVERIFY(sevenZip.waitForFinished(60000));
    QCOMPARE(sevenZip.exitCode(), 0);
    for (const char *name : {"src/a.txt", "src/big.bin"}) {
        QFile source(dir.filePath(QString::fromLatin1(name)));
        QFile back(out + QLatin1Char('/') + QString::fromLatin1(name));
        QVERIFY(source.open(QIODevice::ReadOnly) && back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), source.readAll());
    }
    // The vanished file must not appear in the extracted tree.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/soon.txt")));
}

void TestBurn::udfFreeSpaceExactlyEnough_data()
{
    QTest::addColumn<QString>("recorder");
    QTest::addColumn<QString>("box");
    // Capacities come from initTestCase: exactly the UDF volume size, and one byte less.
    QTest::newRow("free space equal to the image") << "FitsUdf" << "Congratulation";
    QTest::newRow("one byte short") << "ShortUdf" << "Error";
}

void TestBurn::udfFreeSpaceExactlyEnough()
{
    QFETCH(QString, recorder);
    // UDF with erase, test mode and eject off, so only the free-space check decides the outcome.
    window->form().comboBox_5->setCurrentIndex(1);
    window->form().checkBox->setChecked(false);
    window->form().checkBox_2->setChecked(false);
    window->form().checkBox_5->setChecked(false);
    burnOn(recorder);
    QTEST(MessageBox::lastShown().title, "box");
    // Only the short recorder logs the free-space refusal.
    if (recorder == QLatin1String("ShortUdf"))
        QVERIFY(newLines().contains(QStringLiteral("There is not enough free space on the media")));
}

void TestBurn::udfAssemblyRefusals_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("errorPart");
    QTest::addColumn<int>("assemblyLines");
    QTest::addColumn<QString>("beside"); // a second file in the same folder, or none
    // The texts below are relied upon word for word, odd as some read.
    const QString outer(200, QLatin1Char('d')), inner(53, QLatin1Char('e'));
    QTest::newRow("folder path of 257")
        << outer + QLatin1Char('/') + inner + QStringLiteral("/inside.txt")
        << QStringLiteral("You have a file which path exceeds 256 symbols (max):\n/%1/%2\nOperation cancelled.")
               .arg(outer, inner)
        << 2 << QString();
    QTest::newRow("a name UDF cannot hold")
        << QString::fromUtf8("emoji/smile \xF0\x9F\x98\x80.txt")
        << QString::fromUtf8("/emoji/smile \xF0\x9F\x98\x80.txt: the name contains a character outside")
        << 2 << QString();
    // A second file is written next to the first. Here the volume creation itself fails, so the
    // assembly failure line appears once instead of twice.
    QTest::newRow("a volume UDF cannot make")
        << QString::fromUtf8("twins/caf\xC3\xA9.txt")
        << QStringLiteral("DiscEngine_UDF2_VolumeUnicodeCreate() failed") << 1
        << QString::fromUtf8("twins/cafe\xCC\x81.txt");
}

void TestBurn::udfAssemblyRefusals()
{
    QFETCH(QString, path);
    // Kept under refused/ so these sources stay apart from src.
    const QString file = dir.filePath(QStringLiteral("refused/") + path);
    QVERIFY(fixtures::writeFile(file, 10));
    QFETCH(QString, beside);
    if (!beside.isEmpty())
        QVERIFY(fixtures::writeFile(dir.filePath(QStringLiteral("refused/") + beside), 10));
    // Adds the path's top folder. For example, "twins/..." adds refused/twins.
    add(dir.filePath(QStringLiteral("refused/") + path.section(QLatin1Char('/'), 0, 0)));
    window->form().comboBox_5->setCurrentIndex(1);
    burnOn(QStringLiteral("Good"));
    QFETCH(QString, errorPart);
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Error"));
    QVERIFY2(MessageBox::lastShown().text.contains(errorPart), qPrintable(MessageBox::lastShown().text));
    const QStringList lines = newLines();
    // Counts the assembly failure lines against the row's "assemblyLines" value.
    QTEST(int(lines.count(QStringLiteral("Cannot assembly UDF File Tree"))), "assemblyLines");
    QVERIFY(!lines.contains(QStringLiteral("Writing data")));
}

void TestBurn::refusals()
{
    // Free space equal to the compilation's size is not enough.
    choose(QStringLiteral("Exact"));
    // The refusal shows a warning box with this exact text, and the job never leaves idle.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    window->on_pushButton_clicked();
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Warning"));
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("There is not enough free space on the media."));
    QCOMPARE(currentOperation, int(OperationIdle));

    // An empty compilation with "Quit Vadidu" is logged and closes the window.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    window->compilationView()->setCurrentItem(window->compilationView()->rootItem());
    window->delItemFromFileTree();
    QVERIFY(fixtures::waitIdle(window));
    // With checkBox_3 set, an empty compilation is logged and the window closes without a box.
    window->form().checkBox_3->setChecked(true);
    // Cleared so that only a box raised by this press would show.
    MessageBox::clearLastShown();
    window->on_pushButton_clicked();
    QVERIFY(newLines().contains(QStringLiteral("Nothing to burn")));
    QVERIFY(MessageBox::lastShown().title.isEmpty());
    QVERIFY(!window->isVisible());
}

void TestBurn::closingWhileBurningStopsTheJob()
{
    // The extra big.bin keeps the Slow write running long past the 3-second limit below.
    add(dir.filePath(QStringLiteral("src/big.bin")));
    choose(QStringLiteral("Slow"));
    window->on_pushButton_clicked();
    QVERIFY(QTest::qWaitFor(
        [this] { return newLines().contains(QStringLiteral("Writing data")); }, 20000));
    QElapsedTimer clock;
    clock.start();
    window->close();
    delete window; // waits for the job, which the close asked to stop
    window = nullptr;
    // Closing the window must stop the write and let deletion return within 3 seconds.
    QVERIFY(clock.elapsed() < 3000);
    // Reset by hand so that the burn state does not reach the next case.
    currentOperation = OperationIdle;
}

// After a burn the window saves the same report an unattended run writes.
void TestBurn::aBurnReportCanBeSavedFromTheWindow()
{
    // Looked up by object name.
    QAction *save = window->findChild<QAction *>(QStringLiteral("actionSaveReport"));
    QVERIFY(save);
    // Offered by the event view's menu, usable once a burn has ended.
    QVERIFY(window->form().treeWidget->actions().contains(save));
    QCOMPARE(window->form().treeWidget->contextMenuPolicy(), Qt::ActionsContextMenu);
    // Disabled until a burn has ended.
    QVERIFY(!save->isEnabled());
    // Verify is turned on so that the VerifyFails recorder fails at the verify step, after a
    // successful write.
    window->form().checkBox_4->setChecked(true);
    burnOn(QStringLiteral("VerifyFails"));
    QVERIFY(save->isEnabled());
    const QString path = dir.filePath(QStringLiteral("reports/failed"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The chosen path has no extension. The saved report gains ".json", as the file opened below
    // shows.
    FileDialog::setNextAnswer({path});
    save->trigger();
    QFile file(path + QStringLiteral(".json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    // A failed burn reports exit status 1, and the outcome carries the recorder's injected text.
    QCOMPARE(report.value("exitStatus").toInt(), 1);
    QCOMPARE(report.value("recorder").toObject().value("product").toString(), QStringLiteral("VerifyFails"));
    QCOMPARE(report.value("outcome").toString(), QStringLiteral("Miscompare"));
    QStringList steps;
    for (const QJsonValue &step : report.value("steps").toArray())
        steps << step["step"].toString() + "=" + step["outcome"].toString();
    QVERIFY2(steps.contains("write=succeeded") && steps.contains("verify=failed"),
             qPrintable(steps.join(' ')));
    // The log names the full path of the saved report.
    QVERIFY(newLines().contains(QStringLiteral("Burn report saved to ") + path + QStringLiteral(".json")));
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestBurn)
#include "test_burn.moc"
