#pragma once

#include "app/CommandLine.h"

// Process-wide facts and requests of start-up. They are written on the
// interface thread before any worker exists and later only read and cleared
// there.
extern CommandLineRequests commandLineRequests;
extern bool isNtPlatform;    // starts true; cleared on a foreign system family
extern bool isWinPE;         // the preinstallation environment is marked
extern bool shutdownOnExit;  // power off after the event loop
// Set by a successful burn; cleared when a scan or a burn starts and when a
// scan completes. Only a successful burn lets "Shutdown PC" take effect.
extern bool lastBurnSucceeded;
