/*
 * Implements the main window. It builds the form, inserts the compilation view and the disc meter,
 * creates the actions, menus and worker objects, and restores settings. Workers report through the
 * wait form, the event view and the global notifier. currentOperation names the running job and
 * decides what needStopOperation, stopForSignal and closeEvent stop. The event view's timestamped
 * lines also feed the log file and the run report. On exit runApplication calls
 * leaveCompilationToExit before deleting the window, and the destructor stops the workers again
 * and saves settings.
 */
#include "ui/qorvPellandra.h"

#include "app/EventLog.h"
#include "app/ExitStatus.h"
#include "app/Manual.h"
#include "app/Operations.h"
#include "app/Settings.h"
#include "collections/load_thread.h"
#include "collections/save_thread.h"
#include "drives/cd_devices.h"
#include "compilation/CompilationItem.h"
#include "compilation/DiscEstimate.h"
#include "compilation/NameCheck.h"
#include "compilation/SizeText.h"
#include "compilation/additem_thread.h"
#include "compilation/delitem_thread.h"
#include "ui/make_newFolder.h"
#include "app/StartupState.h"
#include "compilation/Compilation.h"
#include "compilation/ItemColumns.h"
#include "ui/myTreeWidget.h"
#include "engine/Discovery.h"
#include "platform/Shell.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"
#include "ui/WindowFit.h"
#include "ui/wait_form.h"

#include <QCloseEvent>
#include <QDir>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cstring>

qorvPellandra::qorvPellandra(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags)
{
    // The icons used by the form, the actions and the tree view are in the resource bundle, so it
    // is registered before setupUi.
    initPellandraResources();
    ui.setupUi(this);
    windowfit::fitTargetRow(ui.groupBox_5);
    // Each of these groups gets one layout around its single field.
    for (QGroupBox *group : {ui.groupBox_2, ui.groupBox_8, ui.groupBox_3, ui.groupBox_4})
        windowfit::fitOptionGroup(group);

    ui.statusBar->setStyleSheet(
        QStringLiteral("QStatusBar::item {border: 0px solid black;border-radius: 0px;}"));

    // Index 1 of the central layout; the disc meter goes in at index 2, just below it.
    view = new myTreeWidget(ui.centralWidget);
    ui.vboxLayout->insertWidget(1, view);
    connect(view, &QWidget::customContextMenuRequested, this,
            &qorvPellandra::openContextMenuRequested);
    connect(view, &QTreeWidget::itemSelectionChanged, this, &qorvPellandra::itemSelectionChanged);
    connect(view, &myTreeWidget::hasItemsToCopy, this, &qorvPellandra::hasItemsToCopy);
    // The links are joined with commas into one warning line.
    connect(view, &myTreeWidget::nonLocalLinksIgnored, this, [this](const QStringList &links) {
        writeIntoLogView(eventlog::Warning,
                         tr("Ignored dropped links that are not local files: %1")
                             .arg(links.join(QStringLiteral(", "))));
    });

    folderIcon = iconProvider.icon(QFileIconProvider::Folder);
    errorIcon = QIcon(eventlog::iconPathForLevel(eventlog::Error));
    informationIcon = QIcon(eventlog::iconPathForLevel(eventlog::Information));
    warningIcon = QIcon(eventlog::iconPathForLevel(eventlog::Warning));

    // The order matters: menus and the toolbar take the actions, and the header setup and tab
    // order need the view.
    createActions();
    createMenusAndToolBar();
    setUpHeaders();
    setKeyboardOrder();

    waitForm_ = new wait_form(this);
    connect(waitForm_, &wait_form::needStopOperation, this, &qorvPellandra::needStopOperation);
    createWorkers();
    createCollectionWorkers();
    createDeviceWorker();

    createStatusBarLabels();
    ui.splitter->setSizes({600, 200});
    // Index 2 is the fallback transport; loadOptions replaces it when the stored one is in range.
    ui.comboBox_4->setCurrentIndex(2);
    ui.lineEdit->setText(QString());
    loadOptions();

    commandLinePending = true;
    firstScan = true;
    if (isWinPE)
        move(10, 10);
    // Hidden after being fitted; the hidden check box keeps its place in the tab chain but takes
    // no focus.
    ui.groupBox_4->hide();
    ui.checkBox_6->hide();
    for (QGroupBox *group : {ui.groupBox_6, ui.groupBox_7})
        windowfit::fitCheckGroup(group);
    // checkBox_3 starts from the quit request and checkBox_7 from the shutdown request; closeEvent
    // reads checkBox_7 back.
    ui.checkBox_3->setChecked(commandLineRequests.quitRequested);
    ui.checkBox_7->setChecked(shutdownOnExit);
    // initSystem runs from the event loop, after runApplication has shown the window.
    QTimer::singleShot(10, this, &qorvPellandra::initSystem);

    // Warnings gathered while the engine started are logged now that the event view exists.
    logEngineWarnings();
}

qorvPellandra::~qorvPellandra()
{
    // On the normal exit path stopWorkers has already run from leaveCompilationToExit, so this is
    // its second call.
    stopWorkers();
    // Settings are saved only after the workers have stopped.
    saveSettings(settings);
}

void qorvPellandra::stopWorkers()
{
    // No worker may outlive what it uses (the recorder objects, the items it
    // builds or reads): stop each and wait before the children go.
    devices_->stopRequested = true;
    // The device worker gets the cancel used for scan and burn as well as the assembly flag above,
    // and is then waited for.
    devices_->cancelOperation();
    cdThread->wait();
    addItemThread->requestStop();
    addItemThread->wait();
    loadThread->requestStop();
    loadThread->wait();
    // Saving and removing get no stop request; they are only waited for.
    saveThread->wait();
    delItemThread->wait();
}

void qorvPellandra::leaveCompilationToExit()
{
    stopWorkers();
    // Never destroyed, so the items stay reachable: leak checkers do not
    // count them.
    static auto *left = new QList<QTreeWidgetItem *>;
    {
        const QSignalBlocker quiet(view); // no selection slot sees the view emptied
        // Items taken out no longer belong to the view, so deleting the window does not delete
        // them.
        while (view && view->topLevelItemCount() > 0)
            left->append(view->takeTopLevelItem(0));
    }
    leaveRecordsToExit();
    devices_->leaveTreesForExit();
}

void qorvPellandra::stopForSignal(int signalNumber)
{
    writeIntoLogView(eventlog::Warning, tr("Stopping: the program received signal %1 (%2)")
                                            .arg(signalNumber)
                                            .arg(QString::fromLocal8Bit(strsignal(signalNumber))));
    // Assembly and burning are only asked to stop and the window stays open; checkBox_3, the box
    // the quit request sets, is checked first.
    if (currentOperation == OperationAssemble || currentOperation == OperationBurn) {
        // Cancelled as the Cancel button does it; the outcome is logged
        // rather than asked, and the window closes when the job has stopped.
        exitstatus::recordInterruptedBurn();
        ui.checkBox_3->setChecked(true);
        needStopOperation();
        return;
    }
    // Any other running job is asked to stop and the window closes at once; closeEvent asks it
    // once more.
    if (currentOperation != OperationIdle)
        needStopOperation();
    close();
}

void qorvPellandra::loadOptions()
{
    settings = loadSettings(isNtPlatform, commandLineRequests.actions, QDate::currentDate());
    // Only 0 or 1 replace the stored file system; any other value leaves it unchanged.
    const int override = commandLineRequests.fileSystemOverride;
    if (override == 0 || override == 1)
        settings.filesystem = override;
    // The handler is called directly with the chosen file system rather than through the combo
    // box's signal.
    on_comboBox_5_currentIndexChanged(settings.filesystem);
    // The unsigned casts reject negatives in the same test: -1 becomes a huge value and fails, as
    // does any index at or past count.
    if (unsigned(settings.transport) < unsigned(ui.comboBox_4->count()))
        ui.comboBox_4->setCurrentIndex(settings.transport);
}

QAction *qorvPellandra::makeAction(const QString &objectName, const QString &text, const char *icon,
                                   const QString &shortcut, void (qorvPellandra::*slot)())
{
    // The icon is looked up in the program's resources by file name, such as "save.png".
    auto *action = new QAction(QIcon(QStringLiteral(":/qorvPellandra/Resources/%1")
                                         .arg(QLatin1String(icon))),
                               text, this);
    action->setObjectName(objectName);
    // An empty shortcut leaves the action without one.
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    // Actions are the window's children; triggered's bool is dropped, since the slots take no
    // arguments.
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void qorvPellandra::createActions()
{
    using W = qorvPellandra;
    aboutAction = makeAction(QStringLiteral("actionAbout"), tr("About"), "about_app.png", {},
                             &W::slotAboutAction);
    // Both about entries open the same box.
    aboutPellandraAction = makeAction(QStringLiteral("actionAboutPellandra"), tr("About Pellandra"),
                                      "about_app.png", {}, &W::slotAboutAction);
    // Shortcuts go through tr, so a translation can change them.
    helpAction = makeAction(QStringLiteral("actionHelp"), tr("Help"), "dictionary.png", tr("F1"),
                            &W::slotHelpAction);
    refreshAction = makeAction(QStringLiteral("actionRefresh"), tr("Refresh"),
                               "nav_refresh_blue.png", {}, &W::refreshDevices);
    addFileAction = makeAction(QStringLiteral("actionAddFile"), tr("Add file"), "file_add.png", {},
                               &W::addFileToTree);
    addFolderAction = makeAction(QStringLiteral("actionAddFolder"), tr("Add folder"),
                                 "folder_add.png", {}, &W::addFolderToTree);
    // Rename and Create new folder share makeNewFolder, just as Add folder and Add existing folder
    // share addFolderToTree.
    renameFolderAction = makeAction(QStringLiteral("actionRenameFolder"), tr("Rename folder"),
                                    "folder_edit.png", tr("F6"), &W::makeNewFolder);
    deleteAction = makeAction(QStringLiteral("actionDelete"), tr("Delete"), "delete.png", tr("Del"),
                              &W::delItemFromFileTree);
    addExistingFolderAction = makeAction(QStringLiteral("actionAddExistingFolder"),
                                         tr("Add existing folder"), "folder_add.png", tr("Ins"),
                                         &W::addFolderToTree);
    createNewFolderAction = makeAction(QStringLiteral("actionCreateNewFolder"),
                                       tr("Create new folder"), "folder.png", {}, &W::makeNewFolder);
    loadCollectionAction = makeAction(QStringLiteral("actionLoadCollection"), tr("Load collection"),
                                      "load.png", tr("Ctrl+L"), &W::loadTree);
    saveCollectionAction = makeAction(QStringLiteral("actionSaveCollection"), tr("Save collection"),
                                      "save.png", tr("Ctrl+S"), &W::saveTree);
    saveReportAction = makeAction(QStringLiteral("actionSaveReport"), tr("Save burn report..."),
                                  "save.png", {}, &W::saveRunReport);
    saveReportAction->setEnabled(false);
}

void qorvPellandra::createMenusAndToolBar()
{
    aboutMenu = new QMenu(this);
    aboutMenu->addAction(aboutPellandraAction);
    aboutMenu->addAction(helpAction);
    // With a menu attached, the toolbar button offers it as a drop-down.
    aboutAction->setMenu(aboutMenu);

    addFolderMenu = new QMenu(this);
    addFolderMenu->addAction(addExistingFolderAction);
    addFolderMenu->addAction(createNewFolderAction);
    addFolderAction->setMenu(addFolderMenu);

    contextMenu = new QMenu(this);
    contextMenu->addAction(loadCollectionAction);
    contextMenu->addAction(saveCollectionAction);
    contextMenu->addSeparator();
    contextMenu->addAction(addFileAction);
    contextMenu->addAction(addFolderAction);
    contextMenu->addAction(renameFolderAction);
    contextMenu->addAction(deleteAction);

    // The event view's own menu (right-click on the events) saves the
    // report of the burn they tell, to keep with the archive.
    ui.treeWidget->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui.treeWidget->addAction(saveReportAction);

    QToolBar *toolBar = ui.mainToolBar;
    toolBar->addAction(refreshAction);
    toolBar->addSeparator();
    toolBar->addAction(loadCollectionAction);
    toolBar->addAction(saveCollectionAction);
    toolBar->addSeparator();
    toolBar->addAction(addFileAction);
    toolBar->addAction(addFolderAction);
    toolBar->addAction(renameFolderAction);
    toolBar->addAction(deleteAction);
    toolBar->addSeparator();
    toolBar->addAction(aboutAction);
    // The buttons show icons only: screen readers need their names.
    for (QAction *action : toolBar->actions())
        if (QWidget *button = toolBar->widgetForAction(action); button && !action->isSeparator())
            button->setAccessibleName(action->text().remove(QLatin1Char('&')));
}

void qorvPellandra::setKeyboardOrder()
{
    // Top to bottom on the left, then the options column top to bottom,
    // ending on Burn Data.
    const QList<QWidget *> order{ui.comboBox,   ui.comboBox_4,  view,           ui.treeWidget,
                                 ui.lineEdit,   ui.comboBox_5,  ui.comboBox_2,  ui.comboBox_3,
                                 ui.checkBox,   ui.checkBox_6,  ui.checkBox_2,  ui.checkBoxChecksums,
                                 ui.checkBox_4, ui.checkBox_5,  ui.checkBox_3,  ui.checkBox_7,
                                 ui.pushButton};
    // Chains each widget to the next: 17 widgets, 16 setTabOrder calls.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void qorvPellandra::setUpHeaders()
{
    QHeaderView *header = view->header();
    // Fixed sections: the user cannot drag the widths, and the code sets them.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsMovable(false);
    connect(header, &QHeaderView::sectionResized, this,
            &qorvPellandra::treeWidgetHeader_geometriesChanged);
    // A narrower window must not push the date out of sight.
    connect(view, &myTreeWidget::resized, this, [this] { treeWidgetHeader_geometriesChanged(0, 0, 0); });
    // Hides every column from ColumnType to ColumnSortKey inclusive.
    for (int column = ColumnType; column <= ColumnSortKey; ++column)
        view->hideColumn(column);
    // The size and date widths come from the font, and the name column takes the rest.
    view->setColumnWidth(ColumnSize, windowfit::sizeColumnWidth(view));
    view->setColumnWidth(ColumnDate, windowfit::dateColumnWidth(view));
    ui.treeWidget->header()->setSectionsMovable(false);
}

void qorvPellandra::createStatusBarLabels()
{
    // initialTotalsLine gives the text shown before any compilation exists.
    totalsLabel_ = new QLabel(initialTotalsLine(), this);
    noticeLabel = new windowfit::ElidedLabel(
        tr("Pellandra %1, free software under the GNU GPL version 3 or later")
            .arg(QStringLiteral(PELLANDRA_VERSION)),
        this);
    QFont small = noticeLabel->font();
    // The notice uses a fixed 7-point font.
    small.setPointSize(7);
    noticeLabel->setFont(small);
    discMeter_ = new QProgressBar(this);
    discMeter_->setObjectName(QStringLiteral("discMeter"));
    // Measured in thousandths of the free space, so the bar moves in tenths of a percent.
    discMeter_->setRange(0, 1000);
    discMeter_->setTextVisible(true);
    discMeter_->setAlignment(Qt::AlignCenter);
    discMeter_->setAccessibleName(tr("Disc space"));
    // Below the compilation: the status bar has no room left at the
    // window's default width.
    ui.vboxLayout->insertWidget(2, discMeter_);
    // The totals take the spare width with stretch 61; the notice has stretch 0 and, being an
    // ElidedLabel, shortens first.
    ui.statusBar->addWidget(totalsLabel_, 61);
    ui.statusBar->addWidget(noticeLabel, 0);
    updateDiscMeter();
}

void qorvPellandra::refreshTotals()
{
    updateTotals(totalsLabel_);
    updateDiscMeter();
    refreshNameMarks();
}

void qorvPellandra::refreshNameMarks()
{
    if (!view)
        return;
    // UDF selects marking mode 1; any other file system selects 0.
    const NameMarkCount count =
        markNames(rootItem(), settings.filesystem == DISCENGINE_FS_UDF ? 1 : 0);
    // One line when what needs attention changes, not one per item.
    const QString summary = nameMarkSummary(count);
    // An empty summary is still stored, so the same summary appearing again later is logged again;
    // refusals make the line a warning.
    if (summary != lastNameMarkSummary && !summary.isEmpty())
        writeIntoLogView(count.refused > 0 ? eventlog::Warning : eventlog::Information, summary);
    lastNameMarkSummary = summary;
}

void qorvPellandra::setDiscMeterEnabled(bool enabled)
{
    // While disabled, updateDiscMeter does nothing and the meter keeps its last value; enabling
    // redraws it at once.
    discMeterEnabled = enabled;
    updateDiscMeter();
}

void qorvPellandra::updateDiscMeter()
{
    if (!discMeter_ || !discMeterEnabled)
        return;
    // An empty compilation needs 0 bytes, without running the estimate.
    const qint64 needed = rootItem() && rootItem()->childCount() > 0
        ? estimateDiscBytes(fileTreeEntries, settings.filesystem == DISCENGINE_FS_UDF ? 1 : 0)
        : 0;
    const int selected = ui.comboBox->currentIndex();
    // A disc counts only when the drive index is valid and that drive reports a medium.
    const bool medium = selected >= 0 && selected < devices_->devices.size()
        && devices_->devices.at(selected).discType != media::kNoMedium;
    const qint64 room = medium ? qint64(devices_->devices.at(selected).freeSpace) : 0;
    // Thousandths of the free space, capped at 1000: 350 MB of 700 MB gives 500, while 700 MB of
    // 650 MB gives 1076, shown as 1000.
    discMeter_->setValue(room > 0 ? int(std::min<qint64>(1000, needed * 1000 / room)) : 0);
    discMeter_->setFormat(medium ? discMeterText(needed, room)
                                 : tr("%1, no disc").arg(formatSizeText(needed)));
    // A warning colour when it will not fit; the palette's own otherwise.
    const bool fits = !medium || needed <= room;
    // Without a disc nothing can overflow, so it counts as fitting. The palette starts from the
    // window's own each time, so red left from an earlier overflow is undone.
    QPalette colours = palette();
    if (!fits)
        colours.setColor(QPalette::Highlight, QColor(0xC6, 0x28, 0x28));
    discMeter_->setPalette(colours);
    // The result is also kept as the dynamic property "fits".
    discMeter_->setProperty("fits", fits);
    discMeter_->setToolTip(fits ? tr("The space the disc will take, file system included, and the "
                                     "space on the disc")
                                : tr("The compilation does not fit on the disc"));
}

void qorvPellandra::logEngineWarnings()
{
    for (const QString &warning : engine::takeStartupWarnings())
        writeIntoLogView(eventlog::Warning, warning);
}

void qorvPellandra::writeIntoLogView(int level, QString text)
{
    auto *item = new QTreeWidgetItem(ui.treeWidget);
    // Warnings and errors get their own icons; any other level gets the information icon.
    const QIcon &icon = level == eventlog::Warning ? warningIcon
                        : level == eventlog::Error ? errorIcon
                                                   : informationIcon;
    item->setIcon(0, icon);
    // lineText adds the time stamp; writeRunReport strips everything up to the first ": " of the
    // last line.
    item->setText(0, eventlog::lineText(QDateTime::currentDateTime(), text));
    // Selecting the new line scrolls the view to it.
    ui.treeWidget->setCurrentItem(item);
}

QStringList qorvPellandra::eventLines() const
{
    QStringList lines;
    for (int i = 0; i < ui.treeWidget->topLevelItemCount(); ++i)
        lines.append(ui.treeWidget->topLevelItem(i)->text(0));
    return lines;
}

void qorvPellandra::writeLogFile()
{
    // Rewrites the whole log from the view each time, so a later call also saves lines added
    // since.
    eventlog::writeLogFile(eventLines());
}

void qorvPellandra::setTitles_waitForm(QString title, QString text)
{
    // These four slots only forward to the wait form.
    waitForm_->setTitles(title, text);
}

void qorvPellandra::setProgressBarVisible_waitForm()
{
    waitForm_->setProgressBarVisible();
}

void qorvPellandra::setProgressBarProc_waitForm(int value)
{
    waitForm_->setProgressBarProc(value);
}

void qorvPellandra::startTimerErase_waitForm(int interval)
{
    waitForm_->startTimerErase(interval);
}

void qorvPellandra::needStopOperation()
{
    // Adding and loading get a stop request, assembly only sets the device flag, and scan and burn
    // are cancelled through the device object.
    switch (currentOperation) {
    case OperationAddFolder:
    case OperationAddFiles:
    case OperationAddDropped:
        addItemThread->requestStop();
        break;
    case OperationLoadCollection:
        loadThread->requestStop();
        break;
    case OperationAssemble:
        devices_->stopRequested = true;
        break;
    case OperationScan:
    case OperationBurn:
        devices_->cancelOperation();
        break;
    default:
        // Removing items cannot be stopped; the other operations come with
        // their workers.
        break;
    }
}

void qorvPellandra::slotAboutAction()
{
    // The notice text is HTML-escaped before it goes in, and the four arguments fill %1 to %4 in
    // one pass.
    const QString text =
        QStringLiteral("<h3>Tessaro Data CD/DVD/Blu-ray Vadidu v&nbsp;") + QStringLiteral(PELLANDRA_VERSION)
        + QStringLiteral("</h3><br><p style=\"margin-top:10px\">%1</p><p>%2<a href=\"%3\">%4</a></p>")
              .arg(noticeLabel->text().toHtmlEscaped(), tr("For more information visit "),
                   QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"),
                   tr("the licence page"));
    MessageBox::withPixmap(this, QPixmap(QStringLiteral(":/qorvPellandra/Resources/burnDVD.png")),
                           tr("About"), text);
}

void qorvPellandra::slotHelpAction()
{
    const QString path =
        manualPath(QDir::currentPath(), QCoreApplication::applicationDirPath(), isWinPE);
    // An empty path opens nothing.
    if (!path.isEmpty())
        platform::openDocument(path);
}

void qorvPellandra::openContextMenuRequested(const QPoint &position)
{
    // The position comes in viewport coordinates, so it is mapped to the screen from the viewport.
    contextMenu->exec(view->viewport()->mapToGlobal(position));
}

// Example: a header 800 wide with size 90 and date 150 gives the name 560; a 300-wide header gives
// 60, raised to 120, so the view scrolls.
void qorvPellandra::treeWidgetHeader_geometriesChanged(int, int, int)
{
    // The name takes what the size and the date leave; a window too
    // narrow for all three scrolls rather than cutting the date.
    view->setColumnWidth(ColumnName, std::max(120, view->header()->width() - nameColumnReserve()));
}

int qorvPellandra::nameColumnReserve() const
{
    // What the size and date columns take, read from their current widths.
    return view->columnWidth(ColumnSize) + view->columnWidth(ColumnDate);
}

void qorvPellandra::closeEvent(QCloseEvent *event)
{
    // The close is never refused; a running operation is asked to stop as
    // Cancel would, and the workers are waited for when the window goes.
    if (currentOperation != OperationIdle)
        needStopOperation();
    // The log file is written on every close, before the window goes.
    writeLogFile();
    // Power-off at exit needs the box checked and a successful last burn; runApplication reads
    // shutdownOnExit after the loop.
    shutdownOnExit = ui.checkBox_7->isChecked() && lastBurnSucceeded;
    // Once the close is accepted the last window is gone, and the event loop quits.
    event->accept();
}
