#pragma once

#include "engine/Recorder.h"

#include <atomic>
#include <memory>

namespace engine {

// What a DiscEngineHandle points to; DiscEngine_Destroy deletes through the base.
struct Handle {
    virtual ~Handle() = default;
};

struct DeviceHandle : Handle {
    std::unique_ptr<Recorder> recorder;
    std::atomic<bool> cancelRequested{false};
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
