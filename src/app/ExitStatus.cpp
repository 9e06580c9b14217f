/*
 * Keeps three flags that the burn command and the signal handling set during a run, and turns them
 * into the process exit status once the event loop ends; reset clears all three.
 */
#include "app/ExitStatus.h"

namespace exitstatus {
namespace {
bool requestedBurnSucceeded = false;
bool requestedBurnIncomplete = false;
bool burnInterrupted = false;
} // namespace

void recordRequestedBurnSucceeded(bool incomplete)
{
    requestedBurnSucceeded = true;
    requestedBurnIncomplete = incomplete;
}

void recordInterruptedBurn()
{
    burnInterrupted = true;
}

void reset()
{
    requestedBurnSucceeded = false;
    requestedBurnIncomplete = false;
    burnInterrupted = false;
}

int forRun(bool burnWasRequested, int loopResult)
{
    // A nonzero loop result is returned unchanged, ahead of every recorded flag.
    if (loopResult != 0)
        return loopResult;
    if (burnInterrupted)
        return BurnNotSucceeded;
    if (burnWasRequested && !requestedBurnSucceeded)
        return BurnNotSucceeded;
    if (burnWasRequested && requestedBurnIncomplete)
        return BurnIncomplete;
    return Success;
}

} // namespace exitstatus
