/*
 * Defines the start-up flags and requests that the header declares.
 */
#include "app/StartupState.h"

CommandLineRequests commandLineRequests;
bool isNtPlatform = true;
bool isWinPE = false;
bool shutdownOnExit = false;
bool lastBurnSucceeded = false;
