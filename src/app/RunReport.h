#pragma once

// The report a run writes for scripts (/REPORT=path.json): what was burned
// where, each step with its outcome, duration and speed, and how it ended.
// Filled as the run goes (the burn job adds its steps from its thread while
// the interface waits for it) and written once when the run ends, whatever
// the outcome. Its fields are documented in the README and kept stable.

#include <QDateTime>
#include <QList>
#include <QString>

struct StepReport {
    QString step;        // "assembly", "erase", "write", "close", "verify", "eject"
    bool succeeded = false;
    double seconds = 0;
    qint64 bytes = 0;    // what the step moved (0 when it moves nothing)
    QString detail;      // the reason of a failure
};

// A file (or a structure of the disc) that verification found wrong.
struct VerifyFailure {
    enum Problem { Differs, Unreadable, ChecksumDisagrees };
    QString path;        // "/folder/file" on the disc, or what the sector holds
    Problem problem = Differs;
    qint64 sector = 0;   // the first bad sector
    qint64 byteOffset = -1; // a file's first bad byte, -1 when not a file
    // One line for the log: what is wrong with which file, and where.
    QString describe() const;
    QString problemName() const; // "differs", "unreadable", "checksum"
};

struct RunReport {
    QDateTime started = QDateTime::currentDateTimeUtc();
    bool burnStarted = false;
    QString recorderVendor, recorderProduct, recorderDevice;
    QString mediumType;
    quint64 freeBytesBefore = 0;
    QString fileSystem;  // "ISO9660 + Joliet" or "UDF"
    QString label;
    bool erase = false, verify = false, eject = false, finalize = false, testMode = false;
    bool checksums = false;
    qint64 files = 0, folders = 0, bytes = 0;
    QList<StepReport> steps;
    QList<VerifyFailure> verifyFailures;
    QString outcome;     // the run's last word, as the log says it

    QByteArray toJson(int exitStatus, const QDateTime &ended) const;
    // Writes the report atomically (a reader never sees half of it); false
    // with `error` when it cannot be written.
    bool write(const QString &path, int exitStatus, QString &error) const;
};

// The report of this run.
RunReport &runReport();
