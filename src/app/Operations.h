#pragma once

#include <QString>

// The long operation in progress. Only one runs at a time: each sets this and
// shows the modal wait form before its worker starts, and sets it back to
// Idle in its completion slot.
enum Operation {
    OperationIdle = 0,
    OperationAddFolder = 1,
    OperationAddFiles = 2,
    OperationRemove = 3,
    OperationAddDropped = 4, // command-line additions and drops
    OperationSaveCollection = 5,
    OperationLoadCollection = 6,
    OperationAssemble = 7,
    OperationScan = 8,
    OperationBurn = 9,
};

extern int currentOperation;
// A recorder scan is running; further scan requests are ignored.
extern bool scanRunning;
// The text of the last failure of an image assembly or a burn.
extern QString lastErrorText;
// Where the add, save and load dialogs open; the folder of the last choice.
// Not kept between runs.
extern QString lastUsedDirectory;
