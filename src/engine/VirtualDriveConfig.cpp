/*
 * Turns the virtual-recorder JSON file into a list of VirtualDriveSpec values.
 * loadVirtualDriveConfig checks the path and size and hands the bytes to parseVirtualDriveConfig,
 * which passes each "drives" entry to readDrive. readDrive fills one spec field by field through
 * readText, readInteger, readIntegerList, readBackend and readOperationMap, and these throw
 * ConfigError on a bad field. The parser catches that error and, like every other problem it
 * finds, returns a config with no drives and one warning, so a single bad recorder discards the
 * whole file. Relative paths are resolved against the folder of the file.
 */
#include "engine/VirtualDriveConfig.h"

#include "engine/DiscEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {

// Uses its own translation context, so these messages get separate catalogue entries from the
// recorder's messages.
QString tr(const char *text)
{
    return QCoreApplication::translate("VirtualDriveConfig", text);
}

// A field problem, carried up to where the drive number and file are known.
struct ConfigError : std::runtime_error {
    // The text is kept as a std::string inside runtime_error, and the catch in
    // parseVirtualDriveConfig turns it back into a QString with fromStdString.
    explicit ConfigError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Only an absent key gives the fallback. A key that is present but is not a string, including JSON
// null, throws instead of falling back.
QString readText(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return fallback;
    if (!value.isString())
        throw ConfigError(tr("\"%1\" must be a text").arg(QLatin1String(key)));
    return value.toString();
}

qint64 readInteger(const QJsonObject &object, const char *key, qint64 fallback, qint64 minimum,
                   qint64 maximum)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return fallback;
    // The cast round trip rejects fractions: 2.5 becomes 2, which differs from 2.5, so it throws,
    // while 4096.0 passes. The -1.0 default only matters for non-numbers, and isDouble rejects
    // those anyway.
    const double number = value.toDouble(-1.0);
    if (!value.isDouble() || number != static_cast<double>(static_cast<qint64>(number))
        || number < static_cast<double>(minimum) || number > static_cast<double>(maximum))
        throw ConfigError(tr("\"%1\" must be a whole number from %2 to %3")
                              .arg(QLatin1String(key))
                              .arg(minimum)
                              .arg(maximum));
    return static_cast<qint64>(number);
}

// Unlike readInteger, the key must be present, so callers check contains first. Each element is
// wrapped in a one-key object so that readInteger's range check and message, which names the
// list's key, apply to it.
QList<qint64> readIntegerList(const QJsonObject &object, const char *key, qint64 minimum,
                              qint64 maximum)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        throw ConfigError(tr("\"%1\" must be a list of numbers").arg(QLatin1String(key)));
    QList<qint64> numbers;
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        QJsonObject wrapper{{QLatin1String(key), array.at(i)}};
        numbers.append(readInteger(wrapper, key, 0, minimum, maximum));
    }
    return numbers;
}

VirtualDriveSpec::Backend readBackend(const QJsonObject &object)
{
    // An absent key means the virtual backend. Any other text must match one of the two names
    // exactly, case included.
    const QString backend = readText(object, "backend", QStringLiteral("virtual"));
    if (backend == QLatin1String("virtual"))
        return VirtualDriveSpec::Backend::Virtual;
    if (backend == QLatin1String("libburn"))
        return VirtualDriveSpec::Backend::Libburn;
    throw ConfigError(tr("\"backend\" must be \"virtual\" or \"libburn\", not \"%1\"").arg(backend));
}

// "fail" and "pause": operation names mapped to texts.
QMap<QString, QString> readOperationMap(const QJsonObject &object, const char *key,
                                        const char *what)
{
    QMap<QString, QString> map;
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined())
        return map;
    const QString name = QLatin1String(key);
    if (!value.isObject())
        throw ConfigError(tr("\"%1\" must map operation names to %2").arg(name, tr(what)));
    const QJsonObject entries = value.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Keys are checked against failableOperations for "pause" as well as "fail", so a misspelt
        // name is reported instead of silently never matching.
        if (!failableOperations().contains(it.key()))
            throw ConfigError(tr("\"%1\" names an unknown operation \"%2\" (known: %3)")
                                  .arg(name, it.key(), failableOperations().join(QStringLiteral(", "))));
        if (!it.value().isString())
            throw ConfigError(tr("\"%1\": the value of \"%2\" must be a text").arg(name, it.key()));
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

VirtualDriveSpec readDrive(const QJsonObject &object, const QDir &baseDir)
{
    // Starts from the struct's defaults and overrides only the fields the object names.
    VirtualDriveSpec drive;
    drive.vendor = readText(object, "vendor", drive.vendor);
    drive.product = readText(object, "product", drive.product);
    drive.revision = readText(object, "revision", drive.revision);
    drive.driveText = readText(object, "driveText", drive.driveText);
    // A given list replaces the default {1, 2, 3} entirely, and an empty list leaves the recorder
    // with no transports.
    if (object.contains(QLatin1String("transports"))) {
        drive.transports.clear();
        for (qint64 transport : readIntegerList(object, "transports", 1, 3))
            drive.transports.append(static_cast<int>(transport));
    }
    drive.backend = readBackend(object);
    drive.discType = static_cast<int>(readInteger(object, "discType", DISCENGINE_DISC_NONE, 0, DISCENGINE_DISC_LAST));
    // 2^50 bytes, which bounds both the capacity and the write rate.
    constexpr qint64 maxBytes = Q_INT64_C(1) << 50;
    drive.capacityBytes = readInteger(object, "capacityBytes", 0, 0, maxBytes);
    // Read after capacityBytes because the capacity just read is its upper bound; when no capacity
    // is given, only 0 is accepted.
    drive.usedBytes = readInteger(object, "usedBytes", 0, 0, drive.capacityBytes);
    // Whole sectors are needed because the recorder reports usedBytes / 2048 as the next track's
    // start: 4096 passes, while 3000 throws.
    if (drive.usedBytes % 2048 != 0)
        throw ConfigError(tr("\"usedBytes\" must be a multiple of 2048"));
    drive.trackFlag = static_cast<int>(readInteger(object, "trackFlag", 0, 0, 255));
    drive.maxWriteSpeed = static_cast<quint32>(readInteger(object, "maxWriteSpeed", 0, 0, DISCENGINE_SPEED_MAXIMUM));
    if (object.contains(QLatin1String("writeSpeeds"))) {
        for (qint64 speed : readIntegerList(object, "writeSpeeds", 1, DISCENGINE_SPEED_MAXIMUM))
            drive.writeSpeeds.append(static_cast<quint32>(speed));
        // The list is kept ascending because acceptedWriteSpeed picks the last listed speed that
        // is not above the request. Duplicates are kept.
        std::sort(drive.writeSpeeds.begin(), drive.writeSpeeds.end());
    }
    const QString folder = readText(object, "imageFolder", QString());
    const QString image = readText(object, "image", QString());
    if (image.isEmpty() && folder.isEmpty())
        throw ConfigError(tr("\"image\" must name the image file to write "
                             "(or \"imageFolder\" the folder of images)"));
    // When both keys are given, imageFolder wins and image is ignored.
    if (!folder.isEmpty()) {
        drive.imageFolder = QDir::cleanPath(baseDir.absoluteFilePath(folder));
        // Where the next image goes until a burn names it; a job locks it.
        drive.imagePath = drive.imageFolder + QStringLiteral("/.pellandra-recorder.lock");
    } else {
        // absoluteFilePath leaves an absolute path unchanged and resolves a relative one against
        // the file's folder.
        drive.imagePath = QDir::cleanPath(baseDir.absoluteFilePath(image));
    }
    drive.bytesPerSecond = readInteger(object, "bytesPerSecond", 0, 0, maxBytes);
    drive.failures = readOperationMap(object, "fail", QT_TR_NOOP("error texts"));
    drive.pauses = readOperationMap(object, "pause", QT_TR_NOOP("gate files"));
    // Gate paths are resolved against the file's folder, while failure texts are used as written.
    for (QString &gate : drive.pauses)
        gate = baseDir.absoluteFilePath(gate);
    return drive;
}

VirtualDriveConfig rejected(const QString &fileName, const QString &reason)
{
    VirtualDriveConfig config;
    config.warnings.append(
        tr("Virtual recorders from %1 ignored: %2").arg(QDir::toNativeSeparators(fileName), reason));
    return config;
}

} // namespace

const QStringList &failableOperations()
{
    // Built once, on the first call, and shared by every later caller.
    static const QStringList names = {
        QStringLiteral("CreateEx"),       QStringLiteral("TestUnitReady"),
        QStringLiteral("Blank"),          QStringLiteral("BuildImage"),
        QStringLiteral("TrackAtOnceFromTree"), QStringLiteral("CloseSession"),
        QStringLiteral("VerifyTree"),     QStringLiteral("Eject"),
        QStringLiteral("GetSpeeds"),      QStringLiteral("SetSpeeds"),
        QStringLiteral("GetDiscFreeSpace"), QStringLiteral("GetTrackInformation")};
    return names;
}

VirtualDriveConfig parseVirtualDriveConfig(const QByteArray &json, const QString &baseDir,
                                           const QString &fileName)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return rejected(fileName, tr("not valid JSON at byte %1: %2")
                                      .arg(parseError.offset)
                                      .arg(parseError.errorString()));
    // document.object() is empty for a non-object document, so the value looked up there is
    // undefined and the check below rejects it.
    const QJsonValue drives = document.object().value(QLatin1String("drives"));
    if (!document.isObject() || !drives.isArray())
        return rejected(fileName, tr("the top level must be an object with a \"drives\" list"));

    VirtualDriveConfig config;
    const QJsonArray list = drives.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).isObject())
            return rejected(fileName, tr("recorder %1 is not an object").arg(i + 1));
        try {
            config.drives.append(readDrive(list.at(i).toObject(), QDir(baseDir)));
        } catch (const ConfigError &error) {
            return rejected(fileName,
                            tr("recorder %1: %2").arg(i + 1).arg(QString::fromStdString(error.what())));
        }
    }
    return config;
}

VirtualDriveConfig loadVirtualDriveConfig(const QString &path)
{
    // A device or pipe named here (/dev/zero) would be read without end.
    const QFileInfo facts(path);
    // A path that does not exist passes this check and is then reported by the failing open below.
    if (facts.exists() && !facts.isFile())
        return rejected(path, tr("it is not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return rejected(path, tr("cannot read the file (%1)").arg(file.errorString()));
    // A recorder file is a few kilobytes; refuse something that clearly is not one.
    constexpr qint64 maxSize = 4 * 1024 * 1024;
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > maxSize)
        return rejected(path, tr("the file is larger than %1 bytes").arg(maxSize));
    return parseVirtualDriveConfig(file.readAll(), QFileInfo(path).absolutePath(), path);
}

} // namespace engine
