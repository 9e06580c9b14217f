// The main window's layout and event view, headless.

#include "app/EventLog.h"
#include "app/Settings.h"
#include "app/StartupState.h"
#include "ui/myTreeWidget.h"
#include "ui/qorvPellandra.h"
#include "support/Fixtures.h"
#include "ui/MessageBox.h"
#include "ui/Startup.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QSet>

#include <QTest>
#include <QTranslator>
#include <QToolBar>

namespace {

// Exercises the main window headlessly: its layout, actions and toolbar, compilation view, event
// view and log file, option coupling, settings persistence, translations and the transport
// fallback on startup. The config home is redirected once to a temporary folder, which is emptied
// before each test. Each test then gets a fresh window from fixtures::openWindow(), and cleanup
// deletes it. Tests that replace the window themselves keep `window` pointing at a live object or
// null. Icons are compared by rendering both to 16×16 images, because QIcon itself offers no
// equality.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void germanMenusButKeptLogLines();

    void optionsColumnKeepsItsWidth_data();
    void optionsColumnKeepsItsWidth();
    void windowHasAMinimumHeight();
    void hiddenControlsKeepTheirState();
    void formItemsAndLimits();
    void actionsMenusAndToolbar();
    void compilationViewSetUp();

    void logLevelsShowTheirIcons_data();
    void logLevelsShowTheirIcons();
    void logLineKeepsPercentSequences();
    void logFileBytesAndOverwrite();
    void logFileFallsBackWhenTheProgramFolderIsNotWritable();

    void testModeDisablesVerify();
    void aboutBoxNamesVersionAndLicence();
    void optionsAreSavedWhenTheWindowGoes();

    void firstScanFallsBackThroughTheTransports();

    void screenshot();

private:
    qorvPellandra *window = nullptr;
    QTemporaryDir config;
};

void TestMainWindow::initTestCase()
{
    // Settings of this test's own; the folder is read once per process.
    QVERIFY(config.isValid());
    // The variable must be set before anything reads settings, since the folder is resolved only
    // once per process.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
}

void TestMainWindow::init()
{
    // Every window starts from the first-run settings.
    QDir(config.path()).removeRecursively();
    // The folder is recreated empty, so that settings can be written back into it when the window
    // is deleted.
    QVERIFY(QDir().mkpath(config.path()));
    window = fixtures::openWindow();
    QVERIFY(window);
}

void TestMainWindow::cleanup()
{
    delete window;
    // Setting the pointer to null makes the cleanup safe after tests that delete or replace the
    // window themselves.
    window = nullptr;
}

void TestMainWindow::optionsColumnKeepsItsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("default") << 673;
    QTest::newRow("narrow") << 500;
    QTest::newRow("wide") << 1400;
}

void TestMainWindow::optionsColumnKeepsItsWidth()
{
    QFETCH(int, width);
    window->resize(width, 600);
    // QTRY_COMPARE waits for the resize to be laid out. The options group box stays 209 pixels
    // wide at every row's width, so only the splitter side grows or shrinks.
    QTRY_COMPARE(window->form().groupBox->width(), 209);
    QVERIFY(window->form().splitter->width() > 0);
    myTreeWidget *view = window->compilationView();
    // The name column takes the header width minus the window's reserve, recomputed after each
    // resize.
    QTRY_COMPARE(view->columnWidth(0), view->header()->width() - window->nameColumnReserve());
}

void TestMainWindow::windowHasAMinimumHeight()
{
    window->resize(673, 200);
    // The 200-pixel request is clamped to the 420-pixel minimum height.
    QTRY_COMPARE(window->height(), 420);
    QCOMPARE(window->minimumHeight(), 420);
}

void TestMainWindow::hiddenControlsKeepTheirState()
{
    const Ui::qorvPellandraClass &ui = window->form();
    // These controls are hidden, yet they still accept and keep a checked state.
    QVERIFY(!ui.groupBox_4->isVisible());
    QVERIFY(!ui.checkBox_6->isVisible());
    QVERIFY(ui.checkBox->isVisible());
    ui.checkBox_6->setChecked(true);
    QVERIFY(ui.checkBox_6->isChecked());
    QCOMPARE(ui.checkBox_6->checkState(), Qt::Checked);
}

void TestMainWindow::formItemsAndLimits()
{
    const Ui::qorvPellandraClass &ui = window->form();
    QStringList transports;
    for (int i = 0; i < ui.comboBox_4->count(); ++i)
        transports << ui.comboBox_4->itemText(i);
    QCOMPARE(transports, (QStringList{"ASPI", "SPTD", "SPTI"}));
    QVERIFY(ui.comboBox_4->toolTip().startsWith(
        QStringLiteral("<B>ASPI - Advanced SCSI Programming Interface</b>")));
    QCOMPARE(ui.comboBox_5->itemText(0), QStringLiteral("ISO9660 + Joliet extensions"));
    QCOMPARE(ui.comboBox_5->itemText(1), QStringLiteral("UDF (Universal Disc Format)"));
    // A bare form built straight from the Ui class shows the designer defaults, which the window
    // replaces at runtime (for example "Auto" in comboBox_2).
    QMainWindow bare;
    Ui::qorvPellandraClass form;
    form.setupUi(&bare);
    QCOMPARE(form.comboBox_2->itemText(0), QStringLiteral("Auto"));
    QCOMPARE(form.comboBox_4->currentIndex(), 0);
    QCOMPARE(ui.pushButton->height(), 55);
    QVERIFY(ui.pushButton->font().bold());

    ui.lineEdit->setFocus();
    // The label edit accepts 128 characters, so 200 typed keys leave 128.
    QTest::keyClicks(ui.lineEdit, QString(200, QLatin1Char('x')));
    QCOMPARE(ui.lineEdit->text().size(), qsizetype(128));

    QCOMPARE(window->totalsLabel()->text(),
             QStringLiteral("Total Folders: 0  Files: 0  Size: 0 MB (0 bytes)"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tessaro Data CD/DVD/Blu-ray Vadidu"));
}

void TestMainWindow::actionsMenusAndToolbar()
{
    struct Expected {
        const char *name;
        const char *text;
        const char *shortcut;
    };
    // Each action is checked for its object name, its text, its shortcut and a non-null icon.
    const Expected expected[] = {
        {"actionAbout", "About", ""},
        {"actionAboutPellandra", "About Pellandra", ""},
        {"actionHelp", "Help", "F1"},
        {"actionRefresh", "Refresh", ""},
        {"actionAddFile", "Add file", ""},
        {"actionAddFolder", "Add folder", ""},
        {"actionRenameFolder", "Rename folder", "F6"},
        {"actionDelete", "Delete", "Del"},
        {"actionAddExistingFolder", "Add existing folder", "Ins"},
        {"actionCreateNewFolder", "Create new folder", ""},
        {"actionLoadCollection", "Load collection", "Ctrl+L"},
        {"actionSaveCollection", "Save collection", "Ctrl+S"},
    };
    for (const Expected &e : expected) {
        auto *action = window->findChild<QAction *>(QLatin1String(e.name));
        QVERIFY2(action, e.name);
        QCOMPARE(action->text(), QLatin1String(e.text));
        // An empty shortcut string gives an empty QKeySequence, so the actions listed with "" must
        // have no shortcut at all.
        QCOMPARE(action->shortcut(), QKeySequence(QLatin1String(e.shortcut)));
        QVERIFY2(!action->icon().isNull(), e.name);
    }

    auto *about = window->findChild<QAction *>(QStringLiteral("actionAbout"));
    QCOMPARE(about->menu()->actions().size(), qsizetype(2));
    auto *addFolder = window->findChild<QAction *>(QStringLiteral("actionAddFolder"));
    QCOMPARE(addFolder->menu()->actions().at(1)->text(), QStringLiteral("Create new folder"));

    QStringList toolbar;
    for (QAction *action : window->form().mainToolBar->actions())
        toolbar << (action->isSeparator() ? QStringLiteral("|") : action->text());
    QCOMPARE(toolbar, (QStringList{"Refresh", "|", "Load collection", "Save collection", "|",
                                   "Add file", "Add folder", "Rename folder", "Delete", "|",
                                   "About"}));
    QCOMPARE(window->form().mainToolBar->iconSize(), QSize(32, 32));
    QVERIFY(!window->form().mainToolBar->isMovable());
}

void TestMainWindow::compilationViewSetUp()
{
    myTreeWidget *view = window->compilationView();
    // The compilation view sits at index 1 of the vertical layout.
    QCOMPARE(window->form().vboxLayout->indexOf(view), 1);
    QCOMPARE(view->headerItem()->text(0), QStringLiteral("Items to burn"));
    QCOMPARE(view->headerItem()->text(7), QStringLiteral("Date Modified"));
    // Columns 2 to 6 are hidden, while the date column 7 stays visible.
    for (int column = 2; column <= 6; ++column)
        QVERIFY(view->isColumnHidden(column));
    QVERIFY(!view->isColumnHidden(7));
    QCOMPARE(view->rootItem()->text(0),
             QStringLiteral("Root of the File Tree (%1)").arg(window->form().lineEdit->text()));
    // The root item carries the id "0" in ColumnId.
    QCOMPARE(view->rootItem()->text(ColumnId), QStringLiteral("0"));
    // The root's label follows the label edit as it changes, with no refresh call.
    window->form().lineEdit->setText(QStringLiteral("PHOTOS"));
    QCOMPARE(view->rootItem()->text(0), QStringLiteral("Root of the File Tree (PHOTOS)"));
    QVERIFY(view->showsDropHint());
    QVERIFY(!view->headerItem()->icon(0).isNull());
}

void TestMainWindow::logLevelsShowTheirIcons_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("icon");
    // The information row takes its path from iconPathForLevel itself. Levels 3 and -1 are outside
    // 0 to 2 and fall back to the information icon.
    QTest::newRow("information") << 0 << eventlog::iconPathForLevel(0);
    QTest::newRow("warning") << 1 << QStringLiteral(":/qorvPellandra/Resources/warning.png");
    QTest::newRow("error") << 2 << QStringLiteral(":/qorvPellandra/Resources/error.png");
    QTest::newRow("3 shows as information")
        << 3 << QStringLiteral(":/qorvPellandra/Resources/information.png");
    QTest::newRow("-1 shows as information")
        << -1 << QStringLiteral(":/qorvPellandra/Resources/information.png");
}

void TestMainWindow::logLevelsShowTheirIcons()
{
    QFETCH(int, level);
    QFETCH(QString, icon);
    window->writeIntoLogView(level, QStringLiteral("step"));
    QTreeWidget *events = window->form().treeWidget;
    QTreeWidgetItem *last = events->topLevelItem(events->topLevelItemCount() - 1);
    // Each new line becomes the current item of the event view.
    QCOMPARE(events->currentItem(), last);
    QVERIFY(!last->icon(0).isNull());
    QCOMPARE(iconImage(last->icon(0)), iconImage(QIcon(icon)));
    QVERIFY(last->text(0).endsWith(QStringLiteral(": step")));
}

void TestMainWindow::logLineKeepsPercentSequences()
{
    const QDateTime time(QDate(2026, 12, 12), QTime(9, 5));
    const QString line = eventlog::lineText(time, QStringLiteral("copied %1 of 50%2 files"));
    // Placeholders such as %1 and %2 in the message must come out unchanged after the timestamp
    // prefix.
    QVERIFY(line.endsWith(QStringLiteral(": copied %1 of 50%2 files")));
    // The prefix is the time in the system locale's short format.
    QVERIFY(line.startsWith(QLocale::system().toString(time, QLocale::ShortFormat)));
}

void TestMainWindow::logFileBytesAndOverwrite()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pellandra.log"));
    const int before = window->eventLines().size();
    window->writeIntoLogView(0, QStringLiteral("Scanning devices"));
    window->writeIntoLogView(1, QStringLiteral("Unknown argument: /FOO"));
    window->writeIntoLogView(2, QString::fromUtf8("Cannot read Ärger.txt"));
    const QStringList lines = window->eventLines().mid(before);
    QCOMPARE(lines.size(), qsizetype(3));

    QCOMPARE(eventlog::writeLogFile(lines, {path}), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // Every line, the last one included, ends in CRLF, and the whole text is encoded with
    // toLocal8Bit.
    QCOMPARE(bytes, (lines.at(0) + "\r\n" + lines.at(1) + "\r\n" + lines.at(2) + "\r\n").toLocal8Bit());
    QCOMPARE(bytes.count("\r\n"), qsizetype(3));
    // The check for UTF-8 bytes holds only where the local 8-bit encoding is UTF-8.
    QVERIFY(bytes.contains(QString::fromUtf8("Ärger").toUtf8()));

    // A second write replaces the file's contents instead of appending to them.
    QCOMPARE(eventlog::writeLogFile({QStringLiteral("second run")}, {path}), path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second run\r\n"));
}

void TestMainWindow::logFileFallsBackWhenTheProgramFolderIsNotWritable()
{
    QTemporaryDir dir;
    const QString fallback = dir.filePath(QStringLiteral("data/pellandra.log"));
    // /proc refuses new files even to root.
    const QStringList candidates{QStringLiteral("/proc/pellandra.log"), fallback};
    QCOMPARE(eventlog::writeLogFile({QStringLiteral("line")}, candidates), fallback);
    // When no candidate can be written, an empty path is returned.
    QCOMPARE(eventlog::writeLogFile({QStringLiteral("line")}, {QStringLiteral("/proc/x.log")}),
             QString());
}

void TestMainWindow::testModeDisablesVerify()
{
    const Ui::qorvPellandraClass &ui = window->form();
    // The burnTest and erase settings use 2 for checked and 0 for unchecked, the values of
    // Qt::Checked and Qt::Unchecked.
    ui.checkBox_4->setChecked(true);
    ui.checkBox_2->setChecked(true);
    // Test mode disables verification but leaves its check mark in place.
    QVERIFY(!ui.checkBox_4->isEnabled());
    QVERIFY(ui.checkBox_4->isChecked());
    QCOMPARE(settings.burnTest, 2);
    ui.checkBox_2->setChecked(false);
    QVERIFY(ui.checkBox_4->isEnabled());
    QCOMPARE(settings.burnTest, 0);
}

void TestMainWindow::aboutBoxNamesVersionAndLicence()
{
    QVERIFY(!QPixmap(QStringLiteral(":/qorvPellandra/Resources/burnDVD.png")).isNull());
    // Clearing first ensures that lastShown() reports the box opened by this trigger and no
    // earlier one.
    MessageBox::clearLastShown();
    MessageBox::setNextAnswer(QMessageBox::Ok);
    window->findChild<QAction *>(QStringLiteral("actionAboutPellandra"))->trigger();
    const MessageBox::Shown box = MessageBox::lastShown();
    QCOMPARE(box.title, QStringLiteral("About"));
    QVERIFY2(box.text.startsWith(
                 QStringLiteral("<h3>Tessaro Data CD/DVD/Blu-ray Vadidu v&nbsp;5.7.0</h3><br>")),
             qPrintable(box.text));
    QVERIFY(box.text.contains(QStringLiteral("For more information visit <a href=\"https://")));
    QVERIFY(box.text.contains(QStringLiteral("margin-top:10px")));
    // One version, the program's own, wherever the box names one.
    static const QRegularExpression version(QStringLiteral("\\d+\\.\\d+\\.\\d+"));
    QSet<QString> versions;
    for (auto match = version.globalMatch(box.text); match.hasNext();)
        versions.insert(match.next().captured());
    QCOMPARE(versions, QSet<QString>{QStringLiteral("5.7.0")});
}

void TestMainWindow::optionsAreSavedWhenTheWindowGoes()
{
    const Ui::qorvPellandraClass &ui = window->form();
    ui.checkBox->setChecked(true);
    ui.checkBoxChecksums->setChecked(true);
    ui.comboBox_5->setCurrentIndex(0);
    ui.lineEdit->setText(QStringLiteral("Holiday"));
    QCOMPARE(settings.erase, 2);
    // Deleting the window stores its options, which loadSettings then reads back from the
    // redirected config folder.
    delete window;
    window = nullptr;
    const Settings stored = loadSettings(true, {}, QDate::currentDate());
    QCOMPARE(stored.erase, 2);
    QCOMPARE(stored.checksums, 2);
    QCOMPARE(stored.filesystem, 0);
    QCOMPARE(stored.label, QStringLiteral("Holiday"));

    // The command line's file system wins over the stored one for the run.
    commandLineRequests.fileSystemOverride = 1;
    window = new qorvPellandra;
    QCOMPARE(settings.filesystem, 1);
    QCOMPARE(settings.erase, 2);
    QCOMPARE(settings.checksums, 2);
    commandLineRequests.fileSystemOverride = -1;
}

void TestMainWindow::firstScanFallsBackThroughTheTransports()
{
    // No recorder anywhere: the chosen transport (SPTI), SPTI again, SPTD
    // and ASPI are tried, then the user is told once.
    const QStringList lines = window->eventLines();
    // The startup scan runs four times, once per transport tried.
    QCOMPARE(lines.filter(QStringLiteral(": Scanning devices")).size(), qsizetype(4));
    QStringList tried;
    for (const QString &line : lines.filter(QStringLiteral("No devices being found. (")))
        tried << line.section(QLatin1Char('('), -1).section(QLatin1Char(' '), 0, 0);
    QCOMPARE(tried, (QStringList{"SPTI", "SPTI", "SPTD", "ASPI"}));
    // After the fallback, the transport combo is left at index 0, which is ASPI.
    QCOMPARE(window->form().comboBox_4->currentIndex(), 0);
    QCOMPARE(settings.numDev, 0);
    QVERIFY(!window->form().pushButton->isEnabled());
    QVERIFY(!window->form().comboBox_2->isEnabled());

    // A later refresh that finds nothing tells at once, without a fallback.
    MessageBox::setNextAnswer(QMessageBox::Ok);
    window->refreshDevices();
    QVERIFY(QTest::qWaitFor([] { return currentOperation == OperationIdle && !scanRunning; }));
    QCOMPARE(MessageBox::lastShown().title, QStringLiteral("No devices being found"));
    // Only one more scan is logged, so a later refresh does not go through the fallback chain.
    QCOMPARE(window->eventLines().filter(QStringLiteral(": Scanning devices")).size(), qsizetype(5));
}

void TestMainWindow::screenshot()
{
    // The image is saved next to the test binary.
    window->resize(673, 507);
    window->writeIntoLogView(0, QStringLiteral("Scanning devices"));
    window->writeIntoLogView(1, QStringLiteral("Unknown argument: /FOO"));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/main-window.png");
    QVERIFY(window->grab().save(path));
}

void TestMainWindow::germanMenusButKeptLogLines()
{
    // The pipeline end to end: the .ts compiled at build time, built into
    // the program and loaded for a German locale. Menus, buttons and labels
    // are German; the event view's lines stay as they are.
    delete window;
    // The slot is declared first and so runs first. The current window is deleted so that the new
    // one is built with the German translation.
    QVERIFY(installTranslations(*qApp, QLocale(QLocale::German, QLocale::Germany)));
    window = fixtures::openWindow();
    QVERIFY(window);
    QCOMPARE(window->findChild<QAction *>(QStringLiteral("actionLoadCollection"))->text(),
             QStringLiteral("Sammlung laden"));
    QCOMPARE(window->form().pushButton->text(), QStringLiteral("Daten brennen"));
    QCOMPARE(window->form().checkBox_4->text(), QStringLiteral("Daten prüfen"));
    QVERIFY2(window->eventLines().filter(QStringLiteral(": Scanning devices")).size() > 0,
             qPrintable(window->eventLines().join('\n')));
    // Removing the translators keeps the tests that follow in English.
    for (QTranslator *translator : qApp->findChildren<QTranslator *>())
        QCoreApplication::removeTranslator(translator);
    // No translation exists for Esperanto, so installation reports failure.
    QVERIFY(!installTranslations(*qApp, QLocale(QLocale::Esperanto)));
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
