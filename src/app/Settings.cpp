/*
 * Loads and saves the persistent Settings through a registry key. loadSettings layers defaults,
 * then stored values, then command-line actions, and saveSettings writes the label and every
 * integer field listed in the table. Reading and writing share that table through pointers to
 * members, so a new integer option needs only a table entry.
 */
#include "app/Settings.h"

#include "platform/Registry.h"

#include <QLocale>

Settings settings;

namespace {

using platform::RegistryKey;
using platform::RegType;

struct DwordField {
    const char *name;
    // A pointer to an int member; values.*field.field reads or writes that member in any Settings
    // object.
    int Settings::*field;
};

// In the order they are written; "finalize" is written but never read.
const DwordField kWrittenDwords[] = {
    {"transport", &Settings::transport}, {"numDev", &Settings::numDev},
    {"speed", &Settings::speed},         {"eject", &Settings::eject},
    {"erase", &Settings::erase},         {"finalize", &Settings::finalize},
    {"burnTest", &Settings::burnTest},   {"verify", &Settings::verify},
    {"filesystem", &Settings::filesystem}, {"checksums", &Settings::checksums},
};

void readStored(const RegistryKey &key, Settings &values)
{
    // A value is taken only when its stored type matches, so a label stored as a number, or a flag
    // stored as text, keeps the default.
    if (const auto label = key.query(QStringLiteral("label")); label && label->type == RegType::Sz)
        values.label = label->text;
    for (const DwordField &field : kWrittenDwords) {
        if (qstrcmp(field.name, "finalize") == 0)
            continue;
        const auto stored = key.query(QLatin1String(field.name));
        if (stored && stored->type == RegType::Dword)
            values.*field.field = static_cast<int>(stored->dword);
    }
}

void applyActions(const QStringList &actions, Settings &values)
{
    for (const QString &action : actions) {
        // "/TITLE=Photos" gives "Photos" through mid(7); /FILE= likewise through mid(6).
        if (action == QLatin1String("/ERASE"))
            values.erase = 1;
        else if (action == QLatin1String("/EJECT"))
            values.eject = 1;
        else if (action == QLatin1String("/VERIFY"))
            values.verify = 1;
        else if (action == QLatin1String("/CHECKSUMS"))
            values.checksums = 1;
        else if (action.contains(QLatin1String("/FILE=")))
            values.collectionPath = action.mid(6);
        else if (action.contains(QLatin1String("/TITLE=")))
            values.label = action.mid(7);
    }
}

} // namespace

QString defaultLabel(const QDate &day)
{
    return QLocale::c().toString(day, QStringLiteral("ddd MMMM d yyyy"));
}

Settings loadSettings(bool ntPlatform, const QStringList &actions, const QDate &today)
{
    Settings values;
    values.transport = ntPlatform ? 2 : 0;
    values.label = defaultLabel(today);
    if (const auto key = RegistryKey::openForQuery(QString::fromLatin1(kSettingsKeyPath)))
        readStored(*key, values);
    // Applied last, so the command line overrides stored values; a long /TITLE= label is cut only
    // when it is saved.
    applyActions(actions, values);
    return values;
}

void saveSettings(const Settings &values)
{
    RegistryKey key = RegistryKey::create(QString::fromLatin1(kSettingsKeyPath));
    // Only the first 255 units of the label are stored; a longer label is kept whole for this run
    // only.
    key.setString(QStringLiteral("label"), values.label.left(kMaxStoredLabel));
    for (const DwordField &field : kWrittenDwords)
        key.setDword(QLatin1String(field.name), static_cast<quint32>(values.*field.field));
}
