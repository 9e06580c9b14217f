#pragma once

// The process exit status. An interactive run ends with 0. A run that was
// asked to burn (/BURN) tells a script what happened: 0 only after a burn that
// succeeded, 1 when the burn was refused, failed, was cancelled or never ran.
// Combining /ADD or /ADDFOLDER with /FILE is a usage error: 2.
namespace exitstatus {

enum Code { Success = 0, BurnNotSucceeded = 1, UsageError = 2 };

// Recorded by the burn command when a burn requested on the command line
// ends well.
void recordRequestedBurnSucceeded();
void reset();

// The status for a run whose event loop ended with `loopResult`.
int forRun(bool burnWasRequested, int loopResult);

} // namespace exitstatus
