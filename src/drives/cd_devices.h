#pragma once

#include "drives/DriveRecord.h"

#include <QObject>
#include <QTreeWidgetItem>
#include <QThread>

#include <atomic>
#include <mutex>

// The recorders and the jobs that use them. Every engine call runs on
// cd_thread, one job per start.
class cd_devices : public QObject {
    Q_OBJECT
public:
    explicit cd_devices(QObject *parent = nullptr);
    ~cd_devices() override;

    QList<DriveRecord> devices;
    int transportCode = DISCENGINE_TRANSPORT_SPTI; // for the next scan

    // The options of the next burn, set on the interface thread before the
    // job starts and only read by it.
    int selectedDevice = 0;
    quint32 writeSpeed = 0;   // in: chosen (KB/s); out: what the drive reports
    quint32 chosenWriteSpeed = 0; // the user's choice, set again after an erase
    bool erase = false;
    bool eject = false;
    bool finalize = true;
    bool verify = false;
    bool testMode = false;
    bool checksums = false; // a SHA256SUMS file at the disc's root
    QString volumeLabel;
    int fileSystem = DISCENGINE_FS_ISO9660_JOLIET; // DISCENGINE_FS_UDF or ISO9660 + Joliet

    // The file-system tree the assembly leaves for the burn.
    DiscEngineHandle isoTree = nullptr;
    DiscEngineHandle udfTree = nullptr;
    // The recorder a job holds open, null otherwise. Set and released by the
    // job under handleLock, which cancelOperation() also takes, so a cancel
    // from the interface thread never meets a recorder being released.
    DiscEngineHandle deviceHandle = nullptr;
    std::mutex handleLock;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> cancelled{false};
    // Sources the last assembly left out (gone, unreadable, not a file),
    // each logged with its reason.
    int leftOutInAssembly = 0;

    // The scan job: finds the recorders of transportCode and inspects each;
    // a recorder that cannot be inspected is left out.
    void scanDevices();
    // Completes one record (identity, medium, speeds); false drops it.
    bool inspect(qsizetype index);
    // The one way a record's recorder is opened, by its transport, for the
    // scan (`probe`, quietly) and for a job (with progress through `callback`).
    bool openByTransport(const DriveRecord &record, bool probe, DiscEngineCallback callback,
                         DiscEngineHandle &handle, QString *error);
    void buildWriteSpeeds(DriveRecord &record);

    // The assembly job: turns the compilation below `root` into isoTree.
    bool assembleFileTree(QTreeWidgetItem *root);
    // The burn job: writes isoTree to the selected recorder.
    bool runBurnJob();
    // Opens the selected recorder for a job into deviceHandle.
    bool createDevice();
    // Makes the engine stop the job's current operation (interface thread).
    bool cancelOperation();
    // The program is ending and no job runs: the file-system trees are left
    // to the ending process instead of being freed one node at a time.
    void leaveTreesForExit();

signals:
    void get_CD_DVD_devices_complette();
    void makeFileTree_fromFile_complette(bool ok);
    void addingFile(QString path);
    void write_complette(bool ok);
    void makeFileTree_fromItem_complette(bool ok);
    void emitErasing(int interval);
    void setTitles(QString title, QString text);
    void setProgressBarVisible();
    void setProgressBarProc(int percent);

private:
    friend class BurnSteps;
    friend class ImageAssembly;
    void stopCheck(bool &ok);
    void releaseDevice();
    bool setWriteSpeed(DriveRecord &record);
    quint64 freeSpaceOf(DiscEngineHandle device);
    void discoverByName(int transport);
    void inspectMedium(DriveRecord &record, DiscEngineHandle device);
    QString driveTextFor(const DriveRecord &record);
    void log(int level, const QString &text);

    DriveRecord current; // copy of the selected record for the running job
};

// Runs one job of cd_devices per start (job codes: 1 scan, 2 burn, 4 image
// assembly); the code returns to -1 when the job is done.
class cd_thread : public QThread {
    Q_OBJECT
public:
    enum Job { NoJob = -1, ScanJob = 1, BurnJob = 2, AssembleJob = 4 };

    explicit cd_thread(cd_devices *devices, QObject *parent = nullptr);
    ~cd_thread() override;

    // Waits, polling every 10 ms, until no job runs, then starts `job`.
    void startJob(Job job);
    int job() const { return m_job; }

protected:
    void run() override;

public:
    // The compilation root the assembly job walks.
    QTreeWidgetItem *assemblyRoot = nullptr;

private:
    cd_devices *m_devices;
    std::atomic<int> m_job{NoJob};
};
