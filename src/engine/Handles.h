#pragma once

#include "engine/DiscEngine.h"
#include "engine/Recorder.h"

#include <atomic>
#include <memory>

namespace engine {

// What a DiscEngineHandle points to; DiscEngine_Destroy deletes through the base.
struct Handle {
    virtual ~Handle() = default;
    // The program is ending (DiscEngine_LeaveForExit): stops what still
    // runs and answers true when the handle may then be left unfreed;
    // false has it destroyed as usual.
    virtual bool leaveForExit() { return false; }
};

struct DeviceHandle : Handle {
    std::unique_ptr<Recorder> recorder;
    std::atomic<bool> cancelRequested{false};
    // Progress of the jobs goes here for images made without a callback.
    DiscEngineCallback callback = nullptr;
    void *context = nullptr;
};

inline DeviceHandle *deviceOf(void *handle)
{
    return dynamic_cast<DeviceHandle *>(static_cast<Handle *>(handle));
}

inline Recorder *recorderOf(void *handle)
{
    DeviceHandle *device = deviceOf(handle);
    return device ? device->recorder.get() : nullptr;
}

} // namespace engine
