#pragma once

#include "engine/Recorder.h"

#include <memory>

namespace engine {

// What a DiscEngineHandle points to; DiscEngine_Destroy deletes through the base.
struct Handle {
    virtual ~Handle() = default;
};

struct DeviceHandle : Handle {
    std::unique_ptr<Recorder> recorder;
};

inline Recorder *recorderOf(void *handle)
{
    auto *device = dynamic_cast<DeviceHandle *>(static_cast<Handle *>(handle));
    return device ? device->recorder.get() : nullptr;
}

} // namespace engine
