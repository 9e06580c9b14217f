#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The options that survive restarts, kept under the key
// "Software\Vornel Technologies Inc\Ostrel". Flags hold 0 for off and any
// other value for on (1 from defaults and the command line, 2 from a
// checked box).
struct Settings {
    int transport = 2;   // 0 ASPI, 1 SPTD, 2 SPTI
    int numDev = 100;    // chosen recorder; 100: none chosen yet
    int speed = 0;
    int erase = 0;
    int finalize = 1;    // written, never read: on after every start
    int burnTest = 0;
    int verify = 0;
    int eject = 1;
    int filesystem = 1;  // 0 ISO9660 + Joliet, 1 UDF
    int checksums = 0;   // a SHA256SUMS file on the disc
    QString label;
    QString collectionPath; // from /FILE=, never stored
};

extern Settings settings;

inline const char *kSettingsKeyPath = "Software\\Vornel Technologies Inc\\Ostrel";
// The longest label the store keeps (a zero-terminated 256-unit buffer).
constexpr int kMaxStoredLabel = 255;

// The label of a new disc: the date as "Mon December 14 2026".
QString defaultLabel(const QDate &day);

// Defaults, then the stored values of the right type, then the command
// line's option requests (`actions`).
Settings loadSettings(bool ntPlatform, const QStringList &actions, const QDate &today);
// Writes the settings; failures are not reported (the next run starts from
// what was stored before).
void saveSettings(const Settings &values);
