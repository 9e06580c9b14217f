#pragma once

#include <QString>
#include <optional>

// A small registry-like store on top of QSettings.
//
// The program keeps its options as typed values under a key path such as
// "Software\Vornel Technologies Inc\Ostrel". On Linux QSettings writes an
// INI file (~/.config/<organisation>/<application>.conf, or
// ~/.config/<organisation>.conf for a key with no application part), where
// every value would come back as plain text. Values are therefore stored with
// their type in front ("dword:5", "sz:text", "expand_sz:text") so that a
// reader can tell a number from a text and keep its default when the stored
// type is not the one it expects. A value without a known prefix reads as
// having no type at all.
namespace platform {

enum class RegType { None, Dword, Sz, ExpandSz };

struct RegValue {
    RegType type = RegType::None;
    quint32 dword = 0;  // valid when type == Dword
    QString text;       // valid when type == Sz or ExpandSz
};

class RegistryKey {
public:
    // Opens an existing key for reading; nullopt when it does not exist.
    static std::optional<RegistryKey> openForQuery(const QString &keyPath);
    // Opens a key for writing, creating it when needed.
    static RegistryKey create(const QString &keyPath);

    std::optional<RegValue> query(const QString &name) const;
    bool setDword(const QString &name, quint32 value);
    bool setString(const QString &name, const QString &value, RegType type = RegType::Sz);
    // Writes everything set so far; false when the store could not be written.
    bool flush();

    // Where a key path lives on disk (for messages and tests).
    static QString filePathFor(const QString &keyPath);

private:
    explicit RegistryKey(const QString &keyPath) : m_keyPath(keyPath) {}
    QString m_keyPath;
};

// Pure helpers of the stored form, exposed for tests.
QString encodeRegValue(const RegValue &value);
RegValue decodeRegValue(const QString &stored);

} // namespace platform
