// Saving compilations to collection files and loading them back, through the
// main window, on real temporary trees.

#include "app/StartupState.h"
#include "collections/load_thread.h"
#include "compilation/Compilation.h"
#include "compilation/CompilationItem.h"
#include "ui/myTreeWidget.h"
#include "app/Settings.h"
#include "support/Fixtures.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"

#include <QLabel>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using fixtures::childNames;
using fixtures::outline;

// Qt Test case for saving and loading collections; init and cleanup give every test slot its own
// window and temporary folder.
class TestCollections : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exampleIsWrittenByteForByte();
    void emptyCompilationRoundTrip();
    void nonAsciiNamesRoundTrip();
    void missingFilesAreLoggedAndTheRestLoaded();
    void stoppedLoadRestoresIdentifiers();
    void answeringNoKeepsTheCompilation();
    void answeringYesClearsEvenWhenTheLoadFails();
    void nameWithLineFeedIsRefusedAndWritesNothing();
    void writeErrorKeepsThePreviousFile();
    void tooDeepCollectionIsRefused();
    void commandLineIsCarriedOutOnce();
    void closingDuringALoadWaitsForIt();

private:
    // Every drop and load in these tests lands under this root item, so child counts and outlines
    // are read from it.
    QTreeWidgetItem *root() const { return window->compilationView()->rootItem(); }
    // drop, save and load wait for the window to go idle; a failed QVERIFY inside them only
    // returns from the helper, so the calling test goes on and its later checks fail too.
    void drop(const QStringList &paths);
    void save(const QString &file);
    void load(const QString &file);
    QByteArray contents(const QString &file) const;

    // Both members are created in init and deleted in cleanup; tests that replace or delete the
    // window keep this pointer current.
    qorvPellandra *window = nullptr;
    QTemporaryDir *dir = nullptr;
};

void TestCollections::init()
{
    // The shared compilation state is reset before the window is opened, so identifiers such as
    // nextItemId start the same way in each test.
    fixtures::resetCompilation();
    dir = new QTemporaryDir;
    window = fixtures::openWindow();
    QVERIFY(window);
    // Clearing the record of the last box means lastShown() reports only boxes shown by the test
    // itself; stoppedLoadRestoresIdentifiers depends on an empty title here.
    MessageBox::clearLastShown();
}

void TestCollections::cleanup()
{
    delete window;
    // Set to null because closingDuringALoadWaitsForIt deletes the window itself and
    // commandLineIsCarriedOutOnce swaps it, so a stale pointer must not be deleted twice.
    window = nullptr;
    // QTemporaryDir removes its folder and everything written into it when it is destroyed.
    delete dir;
    // fileTreeEntries is not cleared by deleting the window, so it is emptied here; otherwise the
    // next test's entry counts would include these items.
    fileTreeEntries.clear();
}

void TestCollections::drop(const QStringList &paths)
{
    // The paths are handed over as if they had been dropped, and hasItemsToCopy is then called
    // with the root as the target.
    window->compilationView()->droppedPaths = paths;
    window->hasItemsToCopy(root());
    QVERIFY(fixtures::waitIdle(window));
}

void TestCollections::save(const QString &file)
{
    // Both answers are queued before saveTree, because the file dialog and the result box are
    // shown from inside that call.
    FileDialog::setNextAnswer({file});
    MessageBox::setNextAnswer(QMessageBox::Ok);
    window->saveTree();
    QVERIFY(fixtures::waitIdle(window));
}

void TestCollections::load(const QString &file)
{
    // Only the file name is queued. Callers queue any box answers themselves, because the "clear
    // the compilation" question appears only when the compilation is not empty.
    FileDialog::setNextAnswer({file});
    window->loadTree();
    QVERIFY(fixtures::waitIdle(window));
}

QByteArray TestCollections::contents(const QString &file) const
{
    QFile f(file);
    // A marker is returned when the file cannot be opened, so a missing file never compares equal
    // to the empty contents that emptyCompilationRoundTrip expects.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void TestCollections::exampleIsWrittenByteForByte()
{
    // Items are built directly, without files on disk, so the saved bytes depend only on these
    // names, sources and identifiers.
    auto make = [](ItemType type, qint64 id, const char *name, const char *source) {
        CompilationItem::Data data;
        data.type = type;
        data.id = id;
        data.name = QString::fromUtf8(name);
        data.sourceDir = QString::fromUtf8(source);
        return new CompilationItem(data);
    };
    CompilationItem *photos = make(ItemTypeFolder, 1, "Photos", "");
    photos->addChild(make(ItemTypeFolder, 2, "Old", ""));
    photos->addChild(make(ItemTypeFile, 3, "a.jpg", "C:/Pics"));
    root()->addChildren({photos, make(ItemTypeFile, 4, "notes.txt", "D:/")});

    const QString file = dir->filePath(QStringLiteral("example.cdb"));
    save(file);
    QCOMPARE(contents(file),
             QByteArray("[D]Photos\n[D]Old\n[ED]\n[F]C:/Pics/a.jpg\n[ED]\n[F]D://notes.txt\n"));
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Info"));
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("Successfully saved to:\n") + file);
    // A successful save records the folder of the saved file as the last used directory.
    QCOMPARE(lastUsedDirectory, dir->path());
}

void TestCollections::emptyCompilationRoundTrip()
{
    const QString file = dir->filePath(QStringLiteral("empty.cdb"));
    save(file);
    QCOMPARE(contents(file), QByteArray());
    // Only the result box is answered, because the compilation is empty and no clear question is
    // asked.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    load(file);
    QCOMPARE(root()->childCount(), 0);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("Successfully loaded from:\n") + file);
}

void TestCollections::nonAsciiNamesRoundTrip()
{
    // The names hold non-ASCII letters and text like "[F]" and "[ED]", including a folder called
    // [ED], so markers inside names must not confuse the loader.
    QVERIFY(fixtures::writeFile(dir->filePath(QString::fromUtf8("Фото/été [F].txt")), 10));
    QVERIFY(fixtures::writeFile(dir->filePath(QString::fromUtf8("Фото/[ED]/ü.bin")), 20));
    QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("top.txt")), 3));
    // An empty folder must survive the round trip as a [D]/[ED] pair with nothing between.
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("Фото/empty"))));
    drop({dir->filePath(QString::fromUtf8("Фото")), dir->filePath(QStringLiteral("top.txt"))});
    const QStringList before = outline(root());
    const QString file = dir->filePath(QStringLiteral("round.cdb"));
    save(file);

    // Files show their size at load time, not at save time.
    QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("top.txt")), 2048));
    MessageBox::setNextAnswer(QMessageBox::Yes); // clear the compilation
    MessageBox::setNextAnswer(QMessageBox::Ok);
    load(file);
    QCOMPARE(outline(root()), before);
    // The six entries are the three folders (Фото, [ED], empty) and the three files, which matches
    // the totals checked below.
    QCOMPARE(fileTreeEntries.size(), qsizetype(6));
    // Folders sort above files, so Фото is child 0 and top.txt is child 1.
    QTreeWidgetItem *top = root()->child(1);
    // top.txt was rewritten to 2048 bytes after the save, and the loaded item shows "2 KB" instead
    // of its saved 3 bytes.
    QCOMPARE(top->text(ColumnSize), QStringLiteral("2 KB"));
    // A file's path column holds the folder it was read from, not the file itself.
    QCOMPARE(top->text(ColumnPath), dir->path());
    QVERIFY(window->totalsLabel()->text().startsWith(QStringLiteral("Total Folders: 3  Files: 3")));
}

void TestCollections::missingFilesAreLoggedAndTheRestLoaded()
{
    const QString file = dir->filePath(QStringLiteral("gone.cdb"));
    QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("here.txt")), 1));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[D]Kept\n[F]%1/gone1.txt\n[ED]\n[F]%1/here.txt\n[F]%1/gone2.txt\n")
                .arg(dir->path())
                .toUtf8());
    f.close();
    // The flag is set here so the test can show that a load ending in a warning clears it instead
    // of acting on it.
    commandLineRequests.exitIfOkRequested = true;

    MessageBox::setNextAnswer(QMessageBox::Ok);
    load(file);
    // gone1.txt is left out, so Kept is loaded as an empty folder; here.txt is loaded and
    // gone2.txt is left out.
    QCOMPARE(outline(root()), (QStringList{"Kept/", "here.txt"}));
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Warning"));
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("Some files were not found"));
    QVERIFY(!commandLineRequests.exitIfOkRequested);
    const QStringList lines = window->eventLines();
    QCOMPARE(lines.filter(QStringLiteral("File not found ")).size(), qsizetype(2));
    // Missing files are logged in file order, so the last event line names gone2.txt.
    QVERIFY(lines.last().endsWith(QStringLiteral("File not found ") + dir->path() + "/gone2.txt"));
}

void TestCollections::stoppedLoadRestoresIdentifiers()
{
    QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("f.txt")), 1));
    const QString file = dir->filePath(QStringLiteral("big.cdb"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 20000 folder blocks make the load long enough for the cancel click below to arrive before it
    // ends.
    for (int i = 0; i < 20000; ++i)
        f.write(QStringLiteral("[D]d%1\n[F]%2/f.txt\n[ED]\n").arg(i).arg(dir->path()).toUtf8());
    f.close();
    const qint64 before = nextItemId;

    MessageBox::clearLastShown();
    // load() is not used, because it waits for idle before returning and the cancel click would
    // come too late.
    FileDialog::setNextAnswer({file});
    window->loadTree();
    window->waitForm()->cancelButton()->click();
    QVERIFY(fixtures::waitIdle(window));
    // A stopped load leaves no items, no entries and no used identifiers, and shows no box.
    QCOMPARE(root()->childCount(), 0);
    QCOMPARE(fileTreeEntries.size(), qsizetype(0));
    QCOMPARE(nextItemId, before);
    QVERIFY(MessageBox::lastShown().title.isEmpty());
}

void TestCollections::answeringNoKeepsTheCompilation()
{
    QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("a.txt")), 1));
    drop({dir->filePath(QStringLiteral("a.txt"))});
    const QString file = dir->filePath(QStringLiteral("other.cdb"));
    // An empty collection file is enough, since answering No must stop before the file is read.
    QVERIFY(fixtures::writeFile(file, 0));
    MessageBox::setNextAnswer(QMessageBox::No);
    load(file);
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Current File Tree will be cleared"));
    // The dropped file is still there, with its one entry.
    QCOMPARE(childNames(root()), QStringList{"a.txt"});
    QCOMPARE(fileTreeEntries.size(), qsizetype(1));
}

void TestCollections::answeringYesClearsEvenWhenTheLoadFails()
{
    QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("a.txt")), 1));
    drop({dir->filePath(QStringLiteral("a.txt"))});
    // Yes answers the clear question and Ok answers the error box, in the order the two boxes
    // appear.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    load(dir->filePath(QStringLiteral("no-such.cdb")));
    // The compilation was cleared even though the file could not be read.
    QCOMPARE(root()->childCount(), 0);
    QCOMPARE(fileTreeEntries.size(), qsizetype(0));
    // The error box came after the question was answered.
    QTRY_COMPARE(MessageBox::lastShown().title, QStringLiteral("Error"));
    QCOMPARE(MessageBox::lastShown().text,
             QStringLiteral("Cannot load from:\n") + dir->filePath(QStringLiteral("no-such.cdb")));
}

void TestCollections::nameWithLineFeedIsRefusedAndWritesNothing()
{
    // The file name holds a line feed, which cannot be written as one line of the collection
    // format.
    QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("src/bad\nname.txt")), 1));
    drop({dir->filePath(QStringLiteral("src"))});
    const QString file = dir->filePath(QStringLiteral("keep.cdb"));
    // fixtures::writeFile fills the file with 'x' bytes, which is what the later comparison
    // against QByteArray(7, 'x') expects.
    QVERIFY(fixtures::writeFile(file, 7));
    save(file);
    // The earlier 7 bytes are unchanged, so the refused save did not touch the target file.
    QCOMPARE(contents(file), QByteArray(7, 'x'));
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Error"));
    QVERIFY(MessageBox::lastShown().text.startsWith(QStringLiteral("Cannot save to:\n") + file));
    // The error names the file that could not be saved, line feed included.
    QVERIFY(MessageBox::lastShown().text.contains(QStringLiteral("bad\nname.txt")));
}

void TestCollections::writeErrorKeepsThePreviousFile()
{
    // Each saved line holds the temporary path plus "/many/fileN.txt", so 200 lines come to well
    // over the 1000-byte limit set below.
    for (int i = 0; i < 200; ++i)
        QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("many/file%1.txt").arg(i)), 1));
    drop({dir->filePath(QStringLiteral("many"))});
    const QString file = dir->filePath(QStringLiteral("previous.cdb"));
    QVERIFY(fixtures::writeFile(file, 100));

    // Let the system refuse to write more than 1000 bytes to a file, as a
    // full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // The current limits are kept so they can be put back right after the save.
    rlimit original{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit small = original;
    // Only the soft limit is lowered, so the process can raise it back to the original value,
    // which stays at or below the hard limit.
    small.rlim_cur = 1000;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    save(file);
    // The limit is put back before any check can return early, so the later reads and the second
    // save are not limited.
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &original), 0);

    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Error"));
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("Cannot save to:\n") + file);
    // The 100-byte file is below the limit, and it is still intact after the failed save to the
    // same path.
    QCOMPARE(contents(file), QByteArray(100, 'x'));

    // A target in a folder that does not exist also ends in the error box.
    save(dir->filePath(QStringLiteral("no/such/folder/x.cdb")));
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Error"));
}

void TestCollections::tooDeepCollectionIsRefused()
{
    const QString file = dir->filePath(QStringLiteral("deep.cdb"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The loop runs from 0 to kMaxDepth inclusive, so it writes one more nested "[D]" line than
    // kMaxDepth, and none is ever closed.
    for (qint64 i = 0; i <= load_thread::kMaxDepth; ++i)
        f.write("[D]d\n");
    f.close();
    const qint64 before = nextItemId;
    MessageBox::setNextAnswer(QMessageBox::Ok);
    load(file);
    QCOMPARE(root()->childCount(), 0);
    // A refused collection leaves no items and gives back every identifier it took.
    QCOMPARE(nextItemId, before);
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Error"));
    QVERIFY(window->eventLines().last().contains(QStringLiteral("deeper than 1000 levels")));
}

void TestCollections::commandLineIsCarriedOutOnce()
{
    // A rescan that completes while the "Unknown arguments" box is open must
    // not carry out the command line a second time (here: a second load,
    // without clearing, of the collection given by /FILE=).
    const QString file = dir->filePath(QStringLiteral("once.cdb"));
    QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("src/a.txt")), 3));
    QFile list(file);
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(QStringLiteral("[D]Docs\n[F]%1\n[ED]\n").arg(dir->filePath("src/a.txt")).toUtf8());
    list.close();
    // The window is rebuilt so the command-line requests set below are read while it starts up.
    delete window;
    fixtures::resetCompilation();
    commandLineRequests.actions = {QStringLiteral("/FILE=") + file};
    // The unknown argument makes the window show the "Unknown arguments" box at startup.
    commandLineRequests.unknownArguments = {QStringLiteral("/FOO")};
    // The variable is set only while the window starts up and is removed again afterwards, so it
    // does not affect later tests.
    qputenv("PELLANDRA_AUTO_ANSWER", "yes");
    window = new qorvPellandra;
    // The lambda captures this copy of the pointer, not the member, so it calls the window that
    // was opened here.
    qorvPellandra *const opened = window;
    // get_CD_DVD_devices_complette runs while the box is open, which is where the second scan
    // completion the comment above describes comes from.
    MessageBox::setWhileBoxIsOpen(QStringLiteral("Unknown arguments"),
                                  [opened] { opened->get_CD_DVD_devices_complette(); });
    window->show();
    // The first scan may take up to 30 seconds before the command line is acted on.
    QVERIFY(QTest::qWaitFor([this] { return window->firstScanCompleted(); }, 30000));
    // The first completion starts the load at once, so idle means loaded.
    QVERIFY2(fixtures::waitIdle(window),
             qPrintable(QString::number(currentOperation) + window->eventLines().join('\n')));
    qunsetenv("PELLANDRA_AUTO_ANSWER");
    // The command-line requests, the environment variable and the saved collection path are
    // global, so they are reset before the checks, where a failure would return from the test.
    commandLineRequests = CommandLineRequests();
    settings.collectionPath.clear();
    // A second load without clearing would change this outline, so a single Docs folder shows the
    // command line was carried out once.
    QCOMPARE(fixtures::outline(root()), (QStringList{"Docs/", "  a.txt"}));
    QCOMPARE(window->eventLines().filter(QStringLiteral("Unknown argument: /FOO")).size(), 1);
}

void TestCollections::closingDuringALoadWaitsForIt()
{
    // The window goes while its load worker is still reading: the worker is
    // stopped and waited for, never destroyed while it runs.
    QVERIFY(fixtures::writeFile(dir->filePath(QStringLiteral("src/a.txt")), 3));
    const QString file = dir->filePath(QStringLiteral("long.cdb"));
    QFile list(file);
    QVERIFY(list.open(QIODevice::WriteOnly));
    // Each of the 20000 lines names the same file, inside one folder, which makes the load take
    // long enough to still be running when the window is deleted.
    const QByteArray line = QStringLiteral("[F]%1\n").arg(dir->filePath("src/a.txt")).toUtf8();
    list.write("[D]Many\n");
    for (int i = 0; i < 20000; ++i)
        list.write(line);
    list.close();
    FileDialog::setNextAnswer({file});
    window->loadTree();
    // Either the worker is already running or the operation is still marked as a collection load,
    // so the window is deleted mid-load.
    QVERIFY(window->loadWorker()->isRunning() || currentOperation == OperationLoadCollection);
    delete window;
    window = nullptr;
    // currentOperation is global; it is reset by hand so the next test starts idle.
    currentOperation = OperationIdle;
}

QTEST_MAIN(TestCollections)
#include "test_collections.moc"
