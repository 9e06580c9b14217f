#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for, filled before the main window exists.
struct CommandLineRequests {
    QStringList addItems;          // paths to add; a folder path ends with "*"
    QStringList actions;           // "/ERASE", "/EJECT", "/VERIFY", "/CHECKSUMS", "/FILE=path", "/TITLE=text"
    QStringList unknownArguments;  // upper-cased, cut before the first "="
    int fileSystemOverride = -1;   // 0 ISO9660 + Joliet, 1 UDF; anything else: no effect
    int recorderNumber = 1;        // 1-based, never below 1
    // Whether /VADIDU= was given, its value as typed, and whether that is a
    // number from 1 up; an unattended burn refuses a number that names no
    // recorder rather than burning on another one.
    bool recorderGiven = false;
    QString recorderArgument;
    bool recorderNumberValid = false;
    bool burnRequested = false;
    bool quitRequested = false;
    bool exitIfOkRequested = false;
    QString reportPath;            // /REPORT=: where the run's JSON report goes
};

// The result of reading argv, with the marks that decide the one refused
// combination and the /SHUTDOWN request (which goes to shutdownOnExit).
struct ParsedCommandLine {
    CommandLineRequests requests;
    bool shutdownRequested = false;
    bool addingMark = false;      // /ADD= or /ADDFOLDER= seen
    bool collectionMark = false;  // /FILE= seen

    bool refusesAddWithFile() const { return addingMark && collectionMark; }
};

// Reads the arguments after the program name (arguments[0] is skipped).
//
// An argument is a switch only from its first character: upper-cased, it
// equals the switch, or, for the switches that take a value, starts with the
// switch followed by "=". Everything after that "=" is the value, kept in the
// case it was typed in with every double quote removed, and never read as a
// further switch. Any other argument is unknown (upper-cased, cut before its
// first "=").
ParsedCommandLine parseCommandLine(const QStringList &arguments);

// The fourteen switch keys an argument is compared with (before any "=").
const QStringList &commandLineKeys();

