#pragma once

#include "drives/DriveRecord.h"
#include "ui_qorvPellandra.h"

#include <QFileIconProvider>
#include <QIcon>
#include <QMainWindow>
#include <QProgressBar>

class QLabel;
class QMenu;
class ItemBuildingThread;
class additem_thread;
class cd_devices;
class cd_thread;
class delitem_thread;
class load_thread;
class save_thread;
class myTreeWidget;
class wait_form;

// The main window: the "Target" row, the compilation view, the event view,
// the "Options" column, toolbar, menus and status bar.
class qorvPellandra : public QMainWindow {
    Q_OBJECT
public:
    explicit qorvPellandra(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~qorvPellandra() override;

    // For the end of the process: stops the workers and leaves the
    // compilation's items and records, and the file-system tree of the last
    // burn, to the process's end instead of freeing them one by one, which
    // takes seconds for a million files and returns nothing the system
    // would not take back at once. The window keeps an empty compilation.
    void leaveCompilationToExit();

    // The texts of the event view, oldest first.
    QStringList eventLines() const;
    // Writes the event view into the log file, silently when it cannot.
    void writeLogFile();

    const Ui::qorvPellandraClass &form() const { return ui; }
    myTreeWidget *compilationView() const { return view; }
    wait_form *waitForm() const { return waitForm_; }
    QLabel *totalsLabel() const { return totalsLabel_; }
    // The disc meter: what the disc will take against the medium's room.
    QProgressBar *discMeter() const { return discMeter_; }
    // Off, the meter stays as it is and is never recomputed (for measuring
    // its cost with the same window).
    void setDiscMeterEnabled(bool enabled);
    additem_thread *addWorker() const { return addItemThread; }
    delitem_thread *removeWorker() const { return delItemThread; }
    load_thread *loadWorker() const { return loadThread; }
    cd_devices *devices() const { return devices_; }
    // True once a scan has completed (after the transport fallback).
    bool firstScanCompleted() const { return !firstScan && !scanRunning_(); }

    // What the compilation's name column leaves to the size and date columns.
    int nameColumnReserve() const;

    // Recounts the totals line and the disc meter after the compilation,
    // the file system or the medium changed.
    void refreshTotals();
    void updateDiscMeter();
    // Marks the names the chosen file system cannot hold as they are.
    void refreshNameMarks();

public slots:
    void writeIntoLogView(int level, QString text);

    void setTitles_waitForm(QString title, QString text);
    void setProgressBarVisible_waitForm();
    void setProgressBarProc_waitForm(int value);
    void startTimerErase_waitForm(int interval);
    void needStopOperation();

    // SIGINT, SIGTERM or SIGHUP: a burn is cancelled as by the Cancel
    // button, then the log is written and the program ends (exit status
    // 1); at any other time the program closes as it normally does.
    void stopForSignal(int signalNumber);

    void slotAboutAction();
    void slotHelpAction();
    void initSystem();
    void refreshDevices();
    void get_CD_DVD_devices_complette();
    // Burning.
    void on_pushButton_clicked();
    void makeFileTree_fromItem_complette(bool ok);
    void write_complette(bool ok);
    void on_comboBox_currentIndexChanged(int index);
    void addFileToTree();
    void addFolderToTree();
    void makeNewFolder();
    void delItemFromFileTree();
    void loadTree();
    void saveTree();
    // Saves the report of the last burn as JSON (the one /REPORT= writes).
    void saveRunReport();
    void openContextMenuRequested(const QPoint &position);

    // Adding (the workers report back through the slots below).
    void addFolderToTree_fromCommandPrompt();
    void hasItemsToCopy(QTreeWidgetItem *target);
    void addingItem(QString path);
    void hasConflict(QString name);
    void additemToFileTreeFinished(QTreeWidgetItem *target);
    void delItemFromFileTreeFinished();
    void saveItemFromFileTreeFinished(int result);
    void loadItemToFileTreeFinished(QTreeWidgetItem *target, int result);
    // Enables the compilation actions that fit the selection.
    void itemSelectionChanged();
    // Option controls: each keeps its setting.
    void on_comboBox_5_currentIndexChanged(int index);
    void on_comboBox_4_currentIndexChanged(int index);
    void on_comboBox_2_currentIndexChanged(int index);
    void on_checkBox_stateChanged(int state);
    void on_checkBox_6_stateChanged(int state);
    void on_checkBox_2_stateChanged(int state);
    void on_checkBox_4_stateChanged(int state);
    void on_checkBoxChecksums_stateChanged(int state);
    void on_checkBox_5_stateChanged(int state);
    void on_lineEdit_textChanged(const QString &text);

    // Keeps 240 pixels of the compilation header for the columns after the first.
    void treeWidgetHeader_geometriesChanged(int logicalIndex, int oldSize, int newSize);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Stops every worker thread and waits for it; may be called again.
    void stopWorkers();
    QAction *makeAction(const QString &objectName, const QString &text, const char *icon,
                        const QString &shortcut, void (qorvPellandra::*slot)());
    void createActions();
    void createMenusAndToolBar();
    void setUpHeaders();
    void setKeyboardOrder();
    void createStatusBarLabels();
    void logEngineWarnings();
    void createWorkers();
    // Settings from the store and the command line (the controls show them
    // after the first completed scan).
    void loadOptions();
    QTreeWidgetItem *rootItem() const;
    // The folder that receives new items: the current item, its folder when
    // it is a file, the root when nothing is current.
    QTreeWidgetItem *currentTargetFolder() const;
    void startAdd(int operation, const QStringList &paths, QTreeWidgetItem *target);
    void closeWaitForm();
    // Ends an add or a load: attaches what the worker built below `target`
    // (when `attach`), sorts, recounts, closes the progress window.
    void finishItemBuilding(QTreeWidgetItem *target, const QList<QTreeWidgetItem *> &items,
                            bool attach);
    void createCollectionWorkers();
    // The progress and log signals every item-building worker has.
    void connectItemBuilder(ItemBuildingThread *worker);
    void createDeviceWorker();
    void startScan();
    static bool scanRunning_();
    // The requests of the command line, carried out after the first scan.
    bool reportUnknownArguments();
    void setUpRoot();
    void applySettingsToControls();
    void selectRecorder();
    // After a rescan: selects the recorder the user had chosen, by its
    // device name; false when it is gone (or none was chosen).
    bool reselectChosenRecorder();
    // Selects the recorder at `index` with its speeds and enables "Burn Data".
    void chooseRecorderAt(int index);
    static QByteArray recorderKey(const DriveRecord &record);
    // /VADIDU= named a number that is no recorder here.
    bool recorderRequestNamesNoRecorder() const;
    QString noSuchRecorderText() const;
    void carryOutCommandLine();
    // A burn asked for on the command line, once its items are in place.
    void startRequestedBurn();
    // Refuses a burn that cannot start; false when refused.
    bool burnCanStart();
    static bool holdsChecksumListName(const QTreeWidgetItem *root);

    void clearUnattendedRequests();
    // How a failed assembly or burn is told: a cancellation as a warning
    // line; with "Quit Vadidu" the reason as an error line, then the window
    // closes; otherwise in an error box.
    void tellFailure();
    void fillSpeedList(int index);
    // Loads `collectionPath` into the root (the compilation is empty by now).
    void startLoad();

    Ui::qorvPellandraClass ui;
    QFileIconProvider iconProvider;
    myTreeWidget *view = nullptr;
    wait_form *waitForm_ = nullptr;
    QLabel *totalsLabel_ = nullptr;
    QProgressBar *discMeter_ = nullptr;
    bool discMeterEnabled = true;
    QString lastNameMarkSummary;
    QLabel *noticeLabel = nullptr;
    additem_thread *addItemThread = nullptr;
    delitem_thread *delItemThread = nullptr;
    save_thread *saveThread = nullptr;
    load_thread *loadThread = nullptr;
    QString collectionPath;
    cd_devices *devices_ = nullptr;
    cd_thread *cdThread = nullptr;
    QMenu *contextMenu = nullptr;
    QMenu *addFolderMenu = nullptr;
    QMenu *aboutMenu = nullptr;
    QIcon folderIcon, errorIcon, informationIcon, warningIcon;

    QAction *aboutAction = nullptr;
    QAction *aboutPellandraAction = nullptr;
    QAction *helpAction = nullptr;
    QAction *refreshAction = nullptr;
    QAction *addFileAction = nullptr;
    QAction *addFolderAction = nullptr;
    QAction *renameFolderAction = nullptr;
    QAction *deleteAction = nullptr;
    QAction *addExistingFolderAction = nullptr;
    QAction *createNewFolderAction = nullptr;
    QAction *loadCollectionAction = nullptr;
    QAction *saveCollectionAction = nullptr;
    QAction *saveReportAction = nullptr; // enabled once a burn has ended

    // The root once the first completed scan has set it up; null before.
    QTreeWidgetItem *fileTreeRoot = nullptr;
    bool commandLinePending = false;
    bool commandLineTaken = false;
    bool firstScan = false;
    // The recorder chosen before the running scan (see recorderKey).
    QByteArray chosenRecorder;
};
