#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for, filled before the main window exists.
struct CommandLineRequests {
    QStringList addItems;          // paths to add; a folder path ends with "*"
    QStringList actions;           // "/ERASE", "/EJECT", "/VERIFY", "/FILE=path", "/TITLE=text"
    QStringList unknownArguments;  // upper-cased, cut before the first "="
    int fileSystemOverride = -1;   // 0 ISO9660 + Joliet, 1 UDF; anything else: no effect
    int recorderNumber = 1;        // 1-based, never below 1
    bool burnRequested = false;
    bool quitRequested = false;
    bool exitIfOkRequested = false;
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
// Matching follows the long-standing behaviour scripts depend on: each switch
// is looked for anywhere in the upper-cased argument, all tests run for every
// argument, and values keep the case they were typed in with every double
// quote removed.
ParsedCommandLine parseCommandLine(const QStringList &arguments);

// The thirteen switch keys an argument is compared with (before any "=").
const QStringList &commandLineKeys();

