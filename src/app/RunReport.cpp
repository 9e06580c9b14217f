#include "app/RunReport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

RunReport &runReport()
{
    static RunReport report;
    return report;
}

QByteArray RunReport::toJson(int exitStatus, const QDateTime &ended) const
{
    QJsonObject root;
    root[QStringLiteral("program")] = QStringLiteral("pellandra");
    root[QStringLiteral("version")] = QCoreApplication::applicationVersion();
    root[QStringLiteral("started")] = started.toString(Qt::ISODateWithMs);
    root[QStringLiteral("ended")] = ended.toString(Qt::ISODateWithMs);
    if (burnStarted) {
        root[QStringLiteral("recorder")] = QJsonObject{{QStringLiteral("vendor"), recorderVendor},
                                                       {QStringLiteral("product"), recorderProduct},
                                                       {QStringLiteral("device"), recorderDevice}};
        root[QStringLiteral("medium")] =
            QJsonObject{{QStringLiteral("type"), mediumType},
                        {QStringLiteral("freeBytesBefore"), double(freeBytesBefore)}};
        root[QStringLiteral("fileSystem")] = fileSystem;
        root[QStringLiteral("label")] = label;
        root[QStringLiteral("options")] = QJsonObject{{QStringLiteral("erase"), erase},
                                                      {QStringLiteral("verify"), verify},
                                                      {QStringLiteral("eject"), eject},
                                                      {QStringLiteral("finalize"), finalize},
                                                      {QStringLiteral("testMode"), testMode}};
    } else {
        root[QStringLiteral("recorder")] = QJsonValue::Null;
        root[QStringLiteral("medium")] = QJsonValue::Null;
    }
    root[QStringLiteral("files")] = double(files);
    root[QStringLiteral("folders")] = double(folders);
    root[QStringLiteral("bytes")] = double(bytes);
    QJsonArray stepList;
    for (const StepReport &s : steps) {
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
