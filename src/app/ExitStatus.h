#pragma once

// The process exit status. An interactive run ends with 0. A run that was
// asked to burn (/BURN) tells a script what happened: 0 only after a burn that
// succeeded, 1 when the burn was refused, failed, was cancelled or never ran.
// Combining /ADD or /ADDFOLDER with /FILE is a usage error: 2. A requested
// burn that succeeded while sources the user asked for were left out (each
// named in the log) is written but incomplete: 3. A run ended by a signal
// during a burn ends with 1, whatever it was asked.
namespace exitstatus {

enum Code { Success = 0, BurnNotSucceeded = 1, UsageError = 2, BurnIncomplete = 3 };

// Recorded by the burn command when a burn requested on the command line
// ends well; `incomplete` when sources were left out of it.
void recordRequestedBurnSucceeded(bool incomplete = false);
// Recorded when SIGINT, SIGTERM or SIGHUP stopped a burn.
void recordInterruptedBurn();
void reset();

// The status for a run whose event loop ended with `loopResult`.
int forRun(bool burnWasRequested, int loopResult);

} // namespace exitstatus
