/*
 * Maps registry-style key paths onto per-user QSettings files and stores each value as prefixed
 * text. splitKeyPath turns a key path into organisation and application names, and settingsFor
 * builds a fresh QSettings from them. Every RegistryKey method opens its own QSettings, so a key
 * object holds only its path and shares nothing but the file on disk. encodeRegValue and
 * decodeRegValue convert between RegValue and the stored text.
 */
#include "platform/Registry.h"

#include <QFileInfo>
#include <QSettings>

namespace platform {
namespace {

struct KeyParts {
    QString organisation;
    QString application;
};

// "Software\Org\App" -> organisation "Org", application "App". The leading
// "Software" is the hive's customary first level and carries no meaning here.
KeyParts splitKeyPath(const QString &keyPath)
{
    // Empty parts are skipped, so "Software\Org\App\Sub" gives organisation "Org" and application
    // "App/Sub", while "Software\Org" gives an empty application.
    QStringList parts = keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    KeyParts key;
    if (!parts.isEmpty())
        key.organisation = parts.takeFirst();
    key.application = parts.join(QLatin1Char('/'));
    return key;
}

QSettings settingsFor(const QString &keyPath)
{
    const KeyParts key = splitKeyPath(keyPath);
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, key.organisation, key.application);
}

const QLatin1String kDwordPrefix("dword:");
const QLatin1String kSzPrefix("sz:");
const QLatin1String kExpandSzPrefix("expand_sz:");

} // namespace

QString encodeRegValue(const RegValue &value)
{
    switch (value.type) {
    case RegType::Dword: return kDwordPrefix + QString::number(value.dword);
    case RegType::Sz: return kSzPrefix + value.text;
    case RegType::ExpandSz: return kExpandSzPrefix + value.text;
    // None falls through to an empty string, which decodes back to None.
    case RegType::None: break;
    }
    return QString();
}

RegValue decodeRegValue(const QString &stored)
{
    RegValue value;
    if (stored.startsWith(kDwordPrefix)) {
        bool ok = false;
        const qulonglong number = stored.mid(kDwordPrefix.size()).toULongLong(&ok);
        // Text that is not a number, or is too large as in "dword:4294967296", leaves the type
        // None instead of being truncated.
        if (ok && number <= 0xFFFFFFFFull) {
            value.type = RegType::Dword;
            value.dword = static_cast<quint32>(number);
        }
    } else if (stored.startsWith(kSzPrefix)) {
        value.type = RegType::Sz;
        value.text = stored.mid(kSzPrefix.size());
    } else if (stored.startsWith(kExpandSzPrefix)) {
        value.type = RegType::ExpandSz;
        value.text = stored.mid(kExpandSzPrefix.size());
    }
    return value;
}

QString RegistryKey::filePathFor(const QString &keyPath)
{
    return settingsFor(keyPath).fileName();
}

std::optional<RegistryKey> RegistryKey::openForQuery(const QString &keyPath)
{
    // Existence is judged by the file alone: a file that lacks the requested value still opens,
    // and query then returns nullopt.
    if (!QFileInfo::exists(filePathFor(keyPath)))
        return std::nullopt;
    return RegistryKey(keyPath);
}

RegistryKey RegistryKey::create(const QString &keyPath)
{
    // Nothing touches the disk here; the setters write the file.
    return RegistryKey(keyPath);
}

std::optional<RegValue> RegistryKey::query(const QString &name) const
{
    const QSettings settings = settingsFor(m_keyPath);
    const QVariant stored = settings.value(name);
    // An absent name gives nullopt, while a present value without a known prefix gives a RegValue
    // of type None.
    if (!stored.isValid())
        return std::nullopt;
    return decodeRegValue(stored.toString());
}

bool RegistryKey::setDword(const QString &name, quint32 value)
{
    QSettings settings = settingsFor(m_keyPath);
    settings.setValue(name, encodeRegValue({RegType::Dword, value, {}}));
    // Each setter syncs at once, so the status reflects this write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool RegistryKey::setString(const QString &name, const QString &value, RegType type)
{
    QSettings settings = settingsFor(m_keyPath);
    settings.setValue(name, encodeRegValue({type, 0, value}));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool RegistryKey::flush()
{
    QSettings settings = settingsFor(m_keyPath);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace platform
