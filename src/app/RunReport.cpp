/*
 * Builds and writes the run's JSON report. runReport hands out the one RunReport that the run
 * fills in, and VerifyFailure gives each verification finding a log line and a short name. write
 * serializes the report with the exit status, and the end time is taken at the moment of writing.
 */
#include "app/RunReport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

RunReport &runReport()
{
    // Created on the first call, so `started` holds the time of that first call, not the time the
    // process started.
    static RunReport report;
    return report;
}

QString VerifyFailure::problemName() const
{
    switch (problem) {
    case Unreadable:
        return QStringLiteral("unreadable");
    case ChecksumDisagrees:
        return QStringLiteral("checksum");
    // Differs breaks out to the final return, which also covers any value outside the enum.
    case Differs:
        break;
    }
    return QStringLiteral("differs");
}

QString VerifyFailure::describe() const
{
    const auto tr = [](const char *text) { return QCoreApplication::translate("main", text); };
    if (path.isEmpty()) // where the disc's layout could not be read
        return problem == Unreadable ? tr("Sector %1 cannot be read back").arg(sector)
                                     : tr("Sector %1 differs from the image").arg(sector);
    if (byteOffset < 0) // not a file: a folder record, a descriptor
        return problem == Unreadable ? tr("Cannot be read back: %1 (sector %2)").arg(path).arg(sector)
                                     : tr("Differs from the image: %1 (sector %2)").arg(path).arg(sector);
    // A file with a byte offset, e.g. "/a/b.txt", byte 4096, sector 21, gives "Cannot be read
    // back: /a/b.txt (byte 4096, sector 21)".
    switch (problem) {
    case Unreadable:
        return tr("Cannot be read back: %1 (byte %2, sector %3)").arg(path).arg(byteOffset).arg(sector);
    case ChecksumDisagrees:
        return tr("Does not match the checksum list on the disc: %1").arg(path);
    case Differs:
        break;
    }
    return tr("Differs from its source: %1 (first difference at byte %2, sector %3)")
        .arg(path)
        .arg(byteOffset)
        .arg(sector);
}

QByteArray RunReport::toJson(int exitStatus, const QDateTime &ended) const
{
    QJsonObject root;
    root[QStringLiteral("program")] = QStringLiteral("pellandra");
    root[QStringLiteral("version")] = QCoreApplication::applicationVersion();
    // `started` defaults to UTC and write passes a UTC end time, so both strings end in "Z".
    root[QStringLiteral("started")] = started.toString(Qt::ISODateWithMs);
    root[QStringLiteral("ended")] = ended.toString(Qt::ISODateWithMs);
    if (burnStarted) {
        root[QStringLiteral("recorder")] = QJsonObject{{QStringLiteral("vendor"), recorderVendor},
                                                       {QStringLiteral("product"), recorderProduct},
                                                       {QStringLiteral("device"), recorderDevice}};
        // JSON numbers are doubles, so the 64-bit counts are converted; they stay exact up to
        // 2^53.
        root[QStringLiteral("medium")] =
            QJsonObject{{QStringLiteral("type"), mediumType},
                        {QStringLiteral("freeBytesBefore"), double(freeBytesBefore)}};
        root[QStringLiteral("fileSystem")] = fileSystem;
        root[QStringLiteral("label")] = label;
        root[QStringLiteral("options")] = QJsonObject{{QStringLiteral("erase"), erase},
                                                      {QStringLiteral("verify"), verify},
                                                      {QStringLiteral("eject"), eject},
                                                      {QStringLiteral("finalize"), finalize},
                                                      {QStringLiteral("testMode"), testMode},
                                                      {QStringLiteral("checksums"), checksums}};
    } else {
        // recorder and medium always appear, as null when no burn started; fileSystem, label and
        // options are then left out.
        root[QStringLiteral("recorder")] = QJsonValue::Null;
        root[QStringLiteral("medium")] = QJsonValue::Null;
    }
    root[QStringLiteral("files")] = double(files);
    root[QStringLiteral("folders")] = double(folders);
    root[QStringLiteral("bytes")] = double(bytes);
    QJsonArray stepList;
    for (const StepReport &s : steps) {
        // For example, 734003200 bytes in 300 seconds gives 734003200 / 1024 / 300 ≈ 2389.3 KiB/s.
        QJsonObject step{{QStringLiteral("step"), s.step},
                         {QStringLiteral("outcome"), s.succeeded ? QStringLiteral("succeeded")
                                                                 : QStringLiteral("failed")},
                         {QStringLiteral("seconds"), s.seconds}};
        // Average speed in KiB/s, where the step moves data and took time.
        if (s.bytes > 0 && s.seconds > 0)
            step[QStringLiteral("averageKiBps")] = double(s.bytes) / 1024.0 / s.seconds;
        if (!s.detail.isEmpty())
            step[QStringLiteral("detail")] = s.detail;
        stepList.append(step);
    }
    root[QStringLiteral("steps")] = stepList;
    QJsonArray failures;
    for (const VerifyFailure &f : verifyFailures) {
        QJsonObject failure{{QStringLiteral("path"), f.path},
                            {QStringLiteral("problem"), f.problemName()},
                            {QStringLiteral("sector"), double(f.sector)}};
        // byteOffset appears only for file failures; sector-only and structure failures leave it
        // out.
        if (f.byteOffset >= 0)
            failure[QStringLiteral("byteOffset")] = double(f.byteOffset);
        failures.append(failure);
    }
    root[QStringLiteral("verifyFailures")] = failures;
    root[QStringLiteral("outcome")] = outcome;
    root[QStringLiteral("exitStatus")] = exitStatus;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool RunReport::write(const QString &path, int exitStatus, QString &error) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(toJson(exitStatus, QDateTime::currentDateTimeUtc())) < 0 || !file.commit()) {
        error = QCoreApplication::translate("main", "Cannot write the report %1: %2")
                    .arg(path, file.errorString());
        return false;
    }
    return true;
}
