#include "app/ExitStatus.h"

namespace exitstatus {
namespace {
bool requestedBurnSucceeded = false;
}

void recordRequestedBurnSucceeded()
{
    requestedBurnSucceeded = true;
}

void reset()
{
    requestedBurnSucceeded = false;
}

int forRun(bool burnWasRequested, int loopResult)
{
    if (loopResult != 0)
        return loopResult;
    if (burnWasRequested && !requestedBurnSucceeded)
        return BurnNotSucceeded;
    return Success;
}

} // namespace exitstatus
