#pragma once

#include "drives/DriveRecord.h"

#include <QObject>
#include <QThread>

#include <atomic>

// The recorders and the jobs that use them. Every engine call runs on
// cd_thread, one job per start.
class cd_devices : public QObject {
    Q_OBJECT
public:
    explicit cd_devices(QObject *parent = nullptr);
    ~cd_devices() override;

    QList<DriveRecord> devices;
    int transportCode = 2; // for the next scan

    // The scan job: finds the recorders of transportCode and inspects each;
    // a recorder that cannot be inspected is left out.
    void scanDevices();
    // Completes one record (identity, medium, speeds); false drops it.
    bool inspect(qsizetype index);
    // Opens a record's recorder by its transport; `probe` for facts only.
    bool createDevice(DriveRecord &record, bool probe, DiscEngineHandle &handle,
                      QString *error = nullptr);
    void buildWriteSpeeds(DriveRecord &record);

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
    void discoverByName(int transport);
    void inspectMedium(DriveRecord &record, DiscEngineHandle device);
    QString driveTextFor(const DriveRecord &record);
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

private:
    cd_devices *m_devices;
    std::atomic<int> m_job{NoJob};
};
