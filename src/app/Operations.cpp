/*
 * Defines the shared operation state, which starts idle and empty.
 */
#include "app/Operations.h"

int currentOperation = OperationIdle;
bool scanRunning = false;
QString lastUsedDirectory;
QString lastErrorText;
