// Editing the compilation through the main window, on real temporary trees.

#include "app/Operations.h"
#include "app/StartupState.h"
#include "compilation/Compilation.h"
#include "compilation/CompilationItem.h"
#include "compilation/DirectoryListing.h"
#include "compilation/DisplayPath.h"
#include "compilation/ItemReader.h"
#include "compilation/additem_thread.h"
#include "ui/make_newFolder.h"
#include "ui/myTreeWidget.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/qorvPellandra.h"
#include "ui/wait_form.h"
#include "support/Fixtures.h"

#include <QAction>
#include <QLabel>
#include <QMimeData>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

using fixtures::childNames;

namespace {

// Because QVERIFY returns from the function that holds it, this wrapper must return void; a failed
// write is recorded and the caller goes on.
void writeFile(const QString &path, qint64 size)
{
    QVERIFY(fixtures::writeFile(path, size));
}

// The search looks only at direct children and needs an exact, case-sensitive match on the name
// column; it returns nullptr when nothing matches.
QTreeWidgetItem *childNamed(const QTreeWidgetItem *item, const QString &name)
{
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(ColumnName) == name)
            return item->child(i);
    }
    return nullptr;
}

} // namespace

// Qt Test case for adding, removing, creating and renaming items in the compilation view, with
// each slot on its own window and temporary folder.
class TestCompilationEditing : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void folderOfThreeFilesGoesAboveRootFiles();
    void sameFileTwiceIsAConflict();
    void sameNameTwiceInOneDropIsAConflict();
    void conflictIsLoggedWhenQuitIsChecked();
    void cancelUndoesEverythingAndRestoresIdentifiers();
    void contentsOnlyAddition();
    void vanishedPathIsSkipped();
    void onlyLocalLinksAreDropped();
    void symbolicLinksAreFollowedAndLoopsEnd();
    void undecodableNameIsReportedAndSkipped();
    void removingAFolderAndOneOfItsFiles();
    void clearingKeepsTheRoot();
    void answeringNoChangesNothing();
    void createAndRenameRefuseClashes();
    void createFolderBesideASelectedFile();
    void dropOntoAFileAddsIntoItsFolder();
    void namesTheDiscCannotHoldAreMarked();
    void dragWithoutUrlsIsRefused();
    void actionsFollowTheSelection();

    void displayPath_data();
    void displayPath();
    void printableName();

private:
    QTreeWidgetItem *root() const { return window->compilationView()->rootItem(); }
    // Like a real drop, target may be the root or any item; the helper waits for the window to go
    // idle before returning.
    void drop(const QStringList &paths, QTreeWidgetItem *target);
    void waitIdle();
    void select(const QList<QTreeWidgetItem *> &items);

    qorvPellandra *window = nullptr;
    QTemporaryDir *dir = nullptr;
};

void TestCompilationEditing::init()
{
    fixtures::resetCompilation();
    dir = new QTemporaryDir;
    window = fixtures::openWindow();
    QVERIFY(window);
    MessageBox::clearLastShown();
}

void TestCompilationEditing::cleanup()
{
    delete window;
    delete dir;
    // The entry list is not emptied by deleting the window, so it is cleared here for the next
    // test's counts.
    fileTreeEntries.clear();
}

void TestCompilationEditing::waitIdle()
{
    QVERIFY(fixtures::waitIdle(window));
}

void TestCompilationEditing::drop(const QStringList &paths, QTreeWidgetItem *target)
{
    window->compilationView()->droppedPaths = paths;
    window->hasItemsToCopy(target);
    waitIdle();
}

void TestCompilationEditing::select(const QList<QTreeWidgetItem *> &items)
{
    myTreeWidget *view = window->compilationView();
    // ClearAndSelect on the first item drops any earlier selection, so only the given items end up
    // selected; items must not be empty.
    view->setCurrentItem(items.first(), 0, QItemSelectionModel::ClearAndSelect);
    for (QTreeWidgetItem *item : items)
        item->setSelected(true);
}

void TestCompilationEditing::folderOfThreeFilesGoesAboveRootFiles()
{
    writeFile(dir->filePath("Ant.txt"), 10);
    writeFile(dir->filePath("photos/a.txt"), 1000);
    writeFile(dir->filePath("photos/b.txt"), 2000);
    writeFile(dir->filePath("photos/c.txt"), 3);

    // The root file is added first and the folder second, yet the folder is shown above it,
    // because folders sort before files whatever their names.
    drop({dir->filePath("Ant.txt")}, root());
    FileDialog::setNextAnswer({dir->filePath("photos")});
    window->addFolderToTree();
    waitIdle();

    QCOMPARE(childNames(root()), (QStringList{"photos", "Ant.txt"}));
    QTreeWidgetItem *photos = root()->child(0);
    QCOMPARE(childNames(photos), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // The five entries are Ant.txt, photos and its three files; the root has no entry.
    QCOMPARE(fileTreeEntries.size(), qsizetype(5));
    const FileTreeEntry *a = fileTreeEntries.entryForItem(photos->child(0));
    QCOMPARE(a->parentId, photos->text(ColumnId).toLongLong());
    QCOMPARE(a->item, photos->child(0));
    // A file's path column holds the source folder, and the folder's path column holds that
    // folder's parent.
    QCOMPARE(photos->child(0)->text(ColumnPath), dir->filePath("photos"));
    QCOMPARE(photos->child(0)->text(ColumnSize), QStringLiteral("1000 bytes"));
    QCOMPARE(photos->text(ColumnPath), dir->path());
    // 10 + 1000 + 2000 + 3 = 3013 bytes, and 3013 / 1024 gives the 2.942 KB shown.
    QCOMPARE(window->totalsLabel()->text(),
             QStringLiteral("Total Folders: 1  Files: 4  Size: 2.942 KB (3,013 bytes)"));
    QCOMPARE(lastUsedDirectory, dir->path());
    QVERIFY(!window->compilationView()->showsDropHint());
}

void TestCompilationEditing::sameFileTwiceIsAConflict()
{
    writeFile(dir->filePath("x.txt"), 5);
    // X.TXT differs from x.txt only in case, and names are compared without regard to case.
    writeFile(dir->filePath("other/X.TXT"), 7);
    drop({dir->filePath("x.txt")}, root());
    const qint64 idAfterFirst = nextItemId;

    MessageBox::setNextAnswer(QMessageBox::Ok);
    drop({dir->filePath("other/X.TXT")}, root());
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Conflict"));
    QCOMPARE(MessageBox::lastShown().text,
             QStringLiteral("Cannot copy: X.TXT\nA item with the name you specified already "
                            "exists.\nCopying will be cancelled."));
    QCOMPARE(childNames(root()), QStringList{"x.txt"});
    QCOMPARE(fileTreeEntries.size(), qsizetype(1));
    // The refused drop gives back any identifiers it took.
    QCOMPARE(nextItemId, idAfterFirst);
}

void TestCompilationEditing::sameNameTwiceInOneDropIsAConflict()
{
    writeFile(dir->filePath("one/readme.txt"), 1);
    writeFile(dir->filePath("two/README.TXT"), 1);
    writeFile(dir->filePath("zzz.txt"), 1);
    MessageBox::setNextAnswer(QMessageBox::Ok);
    // zzz.txt has no clash, yet it is not added either: a conflict anywhere undoes the whole drop.
    drop({dir->filePath("zzz.txt"), dir->filePath("one/readme.txt"), dir->filePath("two/README.TXT")},
         root());
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Conflict"));
    QCOMPARE(root()->childCount(), 0);
    QCOMPARE(fileTreeEntries.size(), qsizetype(0));
    // After resetCompilation the first identifier is 1, and the undone drop leaves it there.
    QCOMPARE(nextItemId, qint64(1));
}

void TestCompilationEditing::conflictIsLoggedWhenQuitIsChecked()
{
    writeFile(dir->filePath("x.txt"), 5);
    // With checkBox_3 checked no box is shown; the conflict goes to the event view as one line.
    window->form().checkBox_3->setChecked(true);
    drop({dir->filePath("x.txt"), dir->filePath("x.txt")}, root());
    QVERIFY(MessageBox::lastShown().title.isEmpty());
    QVERIFY(window->eventLines().last().endsWith(
        QStringLiteral("Cannot copy: x.txt\nA item with the name you specified already exists. "
                       "Copying will be cancelled")));
    QCOMPARE(root()->childCount(), 0);
}

void TestCompilationEditing::cancelUndoesEverythingAndRestoresIdentifiers()
{
    writeFile(dir->filePath("kept.txt"), 1);
    drop({dir->filePath("kept.txt")}, root());
    const qint64 nextBefore = nextItemId;
    // 20 folders of 200 empty files each give 4000 files, enough for the add to still be running
    // when cancel is clicked.
    for (int folder = 0; folder < 20; ++folder) {
        for (int file = 0; file < 200; ++file)
            writeFile(dir->filePath(QStringLiteral("big/d%1/f%2").arg(folder).arg(file)), 0);
    }

    // drop() is not used, because it waits for idle and the cancel click would then come too late.
    window->compilationView()->droppedPaths = {dir->filePath("big")};
    window->hasItemsToCopy(root());
    window->waitForm()->cancelButton()->click();
    waitIdle();

    QCOMPARE(childNames(root()), QStringList{"kept.txt"});
    QCOMPARE(fileTreeEntries.size(), qsizetype(1));
    QCOMPARE(nextItemId, nextBefore);
    // The wait form's status text is left empty after cancelling.
    QCOMPARE(window->waitForm()->statusLabel()->text(), QString());

    writeFile(dir->filePath("next.txt"), 1);
    drop({dir->filePath("next.txt")}, root());
    // kept.txt sorts before next.txt, so child 1 is the new file, and its identifier is
    // nextBefore: the ids freed by the cancel are used again.
    QCOMPARE(root()->child(1)->text(ColumnId).toLongLong(), nextBefore);
}

void TestCompilationEditing::contentsOnlyAddition()
{
    writeFile(dir->filePath("data/a.txt"), 3);
    writeFile(dir->filePath("data/sub/b.txt"), 4);
    // The trailing '*' adds what is inside data, not data itself.
    commandLineRequests.addItems = {dir->filePath("data") + QLatin1Char('*')};
    window->addFolderToTree_fromCommandPrompt();
    waitIdle();
    // The request list is used up once the add has run.
    QVERIFY(commandLineRequests.addItems.isEmpty());
    QCOMPARE(childNames(root()), (QStringList{"sub", "a.txt"}));
    QCOMPARE(childNames(root()->child(0)), QStringList{"b.txt"});
    // An item added straight under the root has parentId 0.
    QCOMPARE(fileTreeEntries.entryForItem(root()->child(1))->parentId, qint64(0));
}

void TestCompilationEditing::vanishedPathIsSkipped()
{
    writeFile(dir->filePath("here.txt"), 2);
    // gone.txt was never written; it is skipped and no box is shown.
    drop({dir->filePath("gone.txt"), dir->filePath("here.txt")}, root());
    QCOMPARE(childNames(root()), QStringList{"here.txt"});
    QVERIFY(MessageBox::lastShown().title.isEmpty());
}

void TestCompilationEditing::onlyLocalLinksAreDropped()
{
    // A browser link's path must never be taken for a local file.
    QStringList ignored;
    // Only file URLs become paths; the others are returned unchanged in ignored, as strings.
    const QStringList paths = myTreeWidget::pathsOfUrls(
        {QUrl(QStringLiteral("https://host/etc/passwd")), QUrl::fromLocalFile(QStringLiteral("/tmp/a b")),
         QUrl(QStringLiteral("smb://server/share/x"))},
        &ignored);
    // The local path is decoded from the URL, space included.
    QCOMPARE(paths, QStringList{QStringLiteral("/tmp/a b")});
    QCOMPARE(ignored, (QStringList{"https://host/etc/passwd", "smb://server/share/x"}));
}

void TestCompilationEditing::symbolicLinksAreFollowedAndLoopsEnd()
{
    // Links are what they point to; a link back up the tree and a link to
    // itself end without an item, each with a line in the event view.
    writeFile(dir->filePath("tree/file.txt"), 6);
    writeFile(dir->filePath("elsewhere/inner/deep.txt"), 9);
    // This absolute link points at its own parent folder, which makes a loop.
    QVERIFY(QFile::link(dir->filePath("tree"), dir->filePath("tree/back")));
    // The relative target "self" points back at the link itself.
    QVERIFY(QFile::link(QStringLiteral("self"), dir->filePath("tree/self")));
    QVERIFY(QFile::link(dir->filePath("elsewhere"), dir->filePath("tree/linked")));
    QVERIFY(QFile::link(dir->filePath("tree/file.txt"), dir->filePath("tree/alias.txt")));
    const int leftOutBefore = leftOutSources();
    drop({dir->filePath("tree")}, root());
    QTreeWidgetItem *tree = root()->child(0);
    // back and self give no item; linked is expanded like a folder, and alias.txt sorts before
    // file.txt.
    QCOMPARE(fixtures::outline(tree),
             (QStringList{"linked/", "  inner/", "    deep.txt", "alias.txt", "file.txt"}));
    QCOMPARE(tree->child(0)->child(0)->child(0)->text(ColumnBytes), QStringLiteral("9"));
    // The link shows the 6 bytes of the file it points to.
    QCOMPARE(tree->child(1)->text(ColumnBytes), QStringLiteral("6"));
    QCOMPARE(leftOutSources(), leftOutBefore + 1); // the link to itself
    const QString events = window->eventLines().join(QLatin1Char('\n'));
    QVERIFY2(events.contains(QStringLiteral("the folder is inside itself")), qPrintable(events));
    QVERIFY2(events.contains(QStringLiteral("self: its link points to nothing")), qPrintable(events));
}

void TestCompilationEditing::undecodableNameIsReportedAndSkipped()
{
    writeFile(dir->filePath("mixed/good.txt"), 1);
    const QByteArray bad = QFile::encodeName(dir->filePath("mixed")) + "/bad\xff.txt";
    // POSIX open is used because the name holds the raw byte 0xff, which is not valid UTF-8.
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);

    drop({dir->filePath("mixed")}, root());
    QCOMPARE(childNames(root()->child(0)), QStringList{"good.txt"});
    ::unlink(bad.constData()); // the temporary folder cannot name it either
    const QString warning = window->eventLines().last();
    // The event line shows the bad byte as the escape \xff.
    QVERIFY2(warning.contains(QStringLiteral("bad\\xff.txt")), qPrintable(warning));
    QVERIFY(warning.contains(QStringLiteral("not valid")));
}

void TestCompilationEditing::removingAFolderAndOneOfItsFiles()
{
    writeFile(dir->filePath("f/a.txt"), 1);
    writeFile(dir->filePath("f/b.txt"), 1);
    writeFile(dir->filePath("c.txt"), 1);
    drop({dir->filePath("f"), dir->filePath("c.txt")}, root());
    QTreeWidgetItem *folder = root()->child(0);
    // The folder and one of its own files are both selected, so removal must cope with an item
    // whose parent is also being removed.
    select({folder->child(1), folder});

    MessageBox::setNextAnswer(QMessageBox::Yes);
    window->delItemFromFileTree();
    waitIdle();
    QCOMPARE(MessageBox::lastShown().text,
             QStringLiteral("Are you sure you want to remove the selected items\nfrom the File Tree?"));
    QCOMPARE(childNames(root()), QStringList{"c.txt"});
    // Only c.txt is left, with one entry, and the totals below count just that one byte.
    QCOMPARE(fileTreeEntries.size(), qsizetype(1));
    QCOMPARE(window->totalsLabel()->text(),
             QStringLiteral("Total Folders: 0  Files: 1  Size: 1 bytes (1 bytes)"));
}

void TestCompilationEditing::clearingKeepsTheRoot()
{
    writeFile(dir->filePath("f/a.txt"), 1);
    drop({dir->filePath("f")}, root());
    const qint64 next = nextItemId;
    // Selecting the root asks to clear the whole tree, not to remove the root.
    select({root()});
    MessageBox::setNextAnswer(QMessageBox::Yes);
    window->delItemFromFileTree();
    waitIdle();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("Are you sure you want to clear the File Tree?"));
    // The root item itself stays in the view, now without children.
    QCOMPARE(window->compilationView()->topLevelItemCount(), 1);
    QCOMPARE(root()->childCount(), 0);
    QCOMPARE(fileTreeEntries.size(), qsizetype(0));
    QCOMPARE(window->totalsLabel()->text(),
             QStringLiteral("Total Folders: 0  Files: 0  Size: 0 bytes (0 bytes)"));
    // Clearing does not give back the identifiers the removed items used.
    QCOMPARE(nextItemId, next);
    QVERIFY(window->compilationView()->showsDropHint());
}

void TestCompilationEditing::answeringNoChangesNothing()
{
    writeFile(dir->filePath("a.txt"), 1);
    drop({dir->filePath("a.txt")}, root());
    select({root()});
    MessageBox::setNextAnswer(QMessageBox::No);
    window->delItemFromFileTree();
    // After No nothing was started, so there is nothing to wait for.
    QCOMPARE(currentOperation, int(OperationIdle));
    QCOMPARE(root()->childCount(), 1);
    QCOMPARE(fileTreeEntries.size(), qsizetype(1));
}

void TestCompilationEditing::createAndRenameRefuseClashes()
{
    // A file named NEW sits at the root, so "New" and "new" clash with it regardless of case.
    writeFile(dir->filePath("NEW"), 1);
    writeFile(dir->filePath("Docs/x.txt"), 1);
    drop({dir->filePath("NEW"), dir->filePath("Docs")}, root());
    QTreeWidgetItem *docs = childNamed(root(), QStringLiteral("Docs"));

    struct Case {
        make_newFolder::Mode mode;
        QTreeWidgetItem *target;
        QString name;
        QString error; // empty: accepted
    };
    // The cases run in order on the same items: the rename to Papers is accepted before the last
    // case creates inside the renamed folder, where x.TXT clashes with x.txt.
    const Case cases[] = {
        {make_newFolder::Create, root(), "New", "Cannot create New:"},
        {make_newFolder::Create, root(), "   ", ""},
        {make_newFolder::Rename, docs, "Docs", "Cannot rename Docs:"},
        {make_newFolder::Rename, docs, "DOCS", "Cannot rename DOCS:"},
        {make_newFolder::Rename, docs, "new", "Cannot rename new:"},
        {make_newFolder::Rename, docs, "Papers", ""},
        {make_newFolder::Create, docs, "x.TXT", "Cannot create x.TXT:"},
    };
    for (const Case &c : cases) {
        make_newFolder dialog(window, c.mode, c.target);
        dialog.nameEdit()->setText(c.name);
        MessageBox::clearLastShown();
        MessageBox::setNextAnswer(QMessageBox::Ok);
        dialog.okButton()->click();
        const bool accepted = dialog.result() == QDialog::Accepted;
        QCOMPARE(accepted, c.error.isEmpty());
        if (!accepted) {
            QCOMPARE(MessageBox::lastShown().title, QStringLiteral("Error"));
            // The error starts with the name as it was typed, not the name it clashes with.
            QCOMPARE(MessageBox::lastShown().text,
                     c.error + QStringLiteral("\nA item with the name you specified already exists.\n"
                                              "Specify a different name."));
        }
    }

    make_newFolder empty(window, make_newFolder::Create, root());
    // OK stays disabled while the name is empty.
    QVERIFY(!empty.okButton()->isEnabled());
    // 140 characters are typed, but the field keeps only 128.
    QTest::keyClicks(empty.nameEdit(), QString(140, QLatin1Char('n')));
    QCOMPARE(empty.nameEdit()->text().size(), qsizetype(128));
    QVERIFY(empty.okButton()->isEnabled());
}

void TestCompilationEditing::createFolderBesideASelectedFile()
{
    writeFile(dir->filePath("Docs/x.txt"), 1);
    drop({dir->filePath("Docs")}, root());
    QTreeWidgetItem *docs = root()->child(0);
    // The current item is a file, so the new folder goes into that file's folder, Docs.
    window->compilationView()->setCurrentItem(docs->child(0));

    auto answer = [](const QString &name) {
        // A zero-delay timer runs once the dialog's modal loop has started, because trigger()
        // blocks until the dialog closes.
        QTimer::singleShot(0, [name] {
            auto *dialog = qobject_cast<make_newFolder *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->nameEdit()->setText(name);
            dialog->okButton()->click();
        });
    };
    answer(QStringLiteral("Made"));
    window->findChild<QAction *>(QStringLiteral("actionCreateNewFolder"))->trigger();
    QCOMPARE(childNames(docs), (QStringList{"Made", "x.txt"}));
    QTreeWidgetItem *made = docs->child(0);
    QCOMPARE(fileTreeEntries.entryForItem(made)->parentId, docs->text(ColumnId).toLongLong());
    // A folder made in the view has no source folder, so its path column is empty.
    QCOMPARE(made->text(ColumnPath), QString());
    QVERIFY(window->totalsLabel()->text().startsWith(QStringLiteral("Total Folders: 2  Files: 1")));

    window->compilationView()->setCurrentItem(made);
    answer(QStringLiteral("Aaa"));
    window->findChild<QAction *>(QStringLiteral("actionRenameFolder"))->trigger();
    QCOMPARE(childNames(docs), (QStringList{"Aaa", "x.txt"}));
    QCOMPARE(fileTreeEntries.entryForItem(made)->name, QStringLiteral("Aaa"));
    // After the rename to "Aaa" the sort key becomes "1_AAA".
    QCOMPARE(made->text(ColumnSortKey), QStringLiteral("1_AAA"));
    // A lookup of the old name "made" under Docs' identifier returns a negative index, so the old
    // name is gone from the entries.
    QVERIFY(findEntry(QStringLiteral("made"), -1, docs->text(ColumnId).toLongLong(), false).index < 0);
}

void TestCompilationEditing::dropOntoAFileAddsIntoItsFolder()
{
    writeFile(dir->filePath("Docs/x.txt"), 1);
    writeFile(dir->filePath("new.txt"), 1);
    writeFile(dir->filePath("root.txt"), 1);
    drop({dir->filePath("Docs")}, root());
    myTreeWidget *view = window->compilationView();
    QTreeWidgetItem *docs = root()->child(0);
    root()->setExpanded(true);
    docs->setExpanded(true);
    QTreeWidgetItem *file = docs->child(0);
    const QPoint onFile = view->visualItemRect(file).center();
    QCOMPARE(view->itemAt(onFile), file);
    // A point on a file aims at the folder that holds it.
    QCOMPARE(view->dropTargetAt(onFile), docs);
    // A point near the bottom of the viewport, below every item, aims at the root.
    QCOMPARE(view->dropTargetAt(QPoint(5, view->viewport()->height() - 2)), root());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir->filePath("new.txt"))});
    QDragEnterEvent enter(onFile, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(onFile, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    // While the drag is over the file, the file itself is the highlighted item, painted dark gray.
    QCOMPARE(view->highlighted(), file);
    QCOMPARE(file->background(0).color(), QColor(Qt::darkGray));
    QDropEvent event(onFile, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QSignalSpy dropped(view, &myTreeWidget::hasItemsToCopy);
    QApplication::sendEvent(view->viewport(), &event);
    // The drop clears the highlight and the background brush.
    QVERIFY(view->highlighted() == nullptr);
    QCOMPARE(file->background(0).style(), Qt::NoBrush);
    QCOMPARE(dropped.count(), 1);
    waitIdle();
    QCOMPARE(childNames(docs), (QStringList{"new.txt", "x.txt"}));
    // The dropped paths are used up once the add has run.
    QVERIFY(view->droppedPaths.isEmpty());
}

void TestCompilationEditing::dragWithoutUrlsIsRefused()
{
    myTreeWidget *view = window->compilationView();
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &refused);
    // A drag that carries only text, with no URLs, is refused on enter.
    QVERIFY(!refused.isAccepted());

    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp"))});
    QDragEnterEvent accepted(QPoint(10, 10), Qt::CopyAction, &urls, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &accepted);
    QVERIFY(accepted.isAccepted());
}

void TestCompilationEditing::actionsFollowTheSelection()
{
    writeFile(dir->filePath("Docs/x.txt"), 1);
    auto action = [this](const char *name) {
        return window->findChild<QAction *>(QLatin1String(name))->isEnabled();
    };
    // Add file, Add folder, Rename folder, Delete, Save collection
    auto states = [&] {
        // The order of the five states matches the comment above.
        return QList<bool>{action("actionAddFile"), action("actionAddFolder"),
                           action("actionRenameFolder"), action("actionDelete"),
                           action("actionSaveCollection")};
    };

    select({root()});
    QCOMPARE(states(), (QList<bool>{true, true, false, false, false}));
    drop({dir->filePath("Docs")}, root());
    QTreeWidgetItem *docs = root()->child(0);
    select({root()});
    QCOMPARE(states(), (QList<bool>{true, true, false, true, true}));
    select({docs});
    QCOMPARE(states(), (QList<bool>{true, true, true, true, true}));
    select({docs->child(0)});
    QCOMPARE(states(), (QList<bool>{true, true, false, true, true}));
    select({docs, docs->child(0)});
    // With more than one item selected, adding is disabled, while delete and save stay enabled.
    QCOMPARE(states(), (QList<bool>{false, false, false, true, true}));
    window->compilationView()->clearSelection();
    // Clearing the selection falls back to the root, which becomes current and selected.
    QCOMPARE(window->compilationView()->currentItem(), root());
    QVERIFY(root()->isSelected());
}

void TestCompilationEditing::displayPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    // The first two paths are 37 and 43 characters long and are shown whole.
    const QString p37 = QStringLiteral("/") + QString(36, QLatin1Char('a'));
    const QString p43 = QStringLiteral("/") + QString(42, QLatin1Char('b'));
    const QString p44 = QStringLiteral("/xy") + QString(41, QLatin1Char('c'));
    QTest::newRow("37 stays") << p37 << p37;
    QTest::newRow("43 stays") << p43 << p43;
    // The 44-character path is cut: it keeps the leading "/xy", then "...", then the last 43
    // characters.
    QTest::newRow("44 is cut") << p44 << QStringLiteral("/xy...") + p44.right(43);
}

void TestCompilationEditing::displayPath()
{
    QFETCH(QString, path);
    QTEST(::displayPath(path), "shown");
}

void TestCompilationEditing::printableName()
{
    // The valid UTF-8 é is decoded, while the stray 0xff and the cut-off 0xc3 are each shown as a
    // \x escape.
    QCOMPARE(printableFileName("caf\xc3\xa9-\xff-\xc3.txt"), QString::fromUtf8("café-\\xff-\\xc3.txt"));
}

// Names the chosen file system cannot hold as they are get a warning icon
// and a tooltip saying what happens, as soon as they are added and again
// when the file system changes; the event view gets one summary line; a
// rename that fits clears the mark.
void TestCompilationEditing::namesTheDiscCannotHoldAreMarked()
{
    // 70 'n' characters plus ".txt" make a 74-character name.
    const QString longName = QString(70, QLatin1Char('n')) + QStringLiteral(".txt");
    const QString emoji = QString::fromUtf8("smile\xF0\x9F\x98\x80.txt");
    writeFile(dir->filePath("names/" + longName), 1);
    writeFile(dir->filePath("names/" + emoji), 1);
    writeFile(dir->filePath("names/plain.txt"), 1);
    writeFile(dir->filePath(QString::fromUtf8("names/fold\xF0\x9F\x98\x80/inner.txt")), 1);
    window->form().comboBox_5->setCurrentIndex(0);
    // The event lines are counted first, so only lines from this drop are checked below.
    const int linesBefore = window->eventLines().size();
    drop({dir->filePath("names")}, root());
    QTreeWidgetItem *names = root()->child(0);
    // Looks among the children of names by stored name and returns nullptr if none matches.
    auto item = [&](const QString &name) -> CompilationItem * {
        for (int i = 0; i < names->childCount(); ++i)
            if (items::nameOf(names->child(i)) == name)
                return dynamic_cast<CompilationItem *>(names->child(i));
        return nullptr;
    };
    const QString folderName = QString::fromUtf8("fold\xF0\x9F\x98\x80");
    QVERIFY(item(longName) && item(emoji) && item(QStringLiteral("plain.txt")) && item(folderName));

    // ISO9660 + Joliet: both names are shown differently on Windows.
    QVERIFY2(item(longName)->nameMark().contains(QString(60, QLatin1Char('n')) + ".txt\""),
             qPrintable(item(longName)->nameMark()));
    QVERIFY(item(emoji)->nameMark().contains(QStringLiteral("\"smile__.txt\"")));
    QVERIFY(item(QStringLiteral("plain.txt"))->nameMark().isEmpty());
    // The tooltip shows the same text as the mark.
    QCOMPARE(item(emoji)->data(ColumnName, Qt::ToolTipRole).toString(), item(emoji)->nameMark());
    // A marked item's icon differs from an unmarked one's.
    QVERIFY(item(emoji)->data(ColumnName, Qt::DecorationRole).value<QIcon>().cacheKey()
            != item(QStringLiteral("plain.txt"))->data(ColumnName, Qt::DecorationRole).value<QIcon>().cacheKey());
    const QStringList added = window->eventLines().mid(linesBefore);
    // The marked names from one drop are summed up in a single line.
    QCOMPARE(added.filter(QStringLiteral("need attention")).size(), 1);

    // UDF: the long name fits, the emoji would refuse the burn.
    window->form().comboBox_5->setCurrentIndex(1);
    QVERIFY(item(longName)->nameMark().isEmpty());
    QVERIFY(item(emoji)->nameMark().contains(QStringLiteral("refused")));
    QVERIFY(item(folderName)->nameMark().contains(QStringLiteral("refused")));
    // The two items counted are the emoji file and the emoji folder.
    QVERIFY(window->eventLines().last().contains(QStringLiteral("2 would refuse the burn")));

    // Renaming the folder to a name UDF holds clears its mark.
    window->compilationView()->setCurrentItem(item(folderName));
    // The timer is set before trigger(), which blocks while the dialog is open.
    QTimer::singleShot(0, [] {
        auto *dialog = qobject_cast<make_newFolder *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->nameEdit()->setText(QStringLiteral("fold"));
        dialog->okButton()->click();
    });
    window->findChild<QAction *>(QStringLiteral("actionRenameFolder"))->trigger();
    QVERIFY(item(QStringLiteral("fold")));
    QVERIFY(item(QStringLiteral("fold"))->nameMark().isEmpty());
    // The emoji file keeps its mark, because only the folder was renamed.
    QVERIFY(!item(emoji)->nameMark().isEmpty());
}

QTEST_MAIN(TestCompilationEditing)
#include "test_compilation_editing.moc"
