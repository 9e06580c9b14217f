// The DiscEngine_* entry points. Each forwards to the engine's backends; the
// operations that later work brings (discovery, media, writing, trees) fail
// with a clear text until then.

#include "engine/DiscEngine.h"

#include "engine/EngineState.h"
#include "engine/LibburnRuntime.h"

#include <QCoreApplication>
#include <cstring>

using engine::notAvailable;

int DiscEngine_UpStartEx()
{
    engine::EngineState &engineState = engine::state();
    if (engineState.started)
        return 0;
    engineState.started = true;

    engineState.libburnProblem = engine::startLibburn();
    engineState.libburnReady = engineState.libburnProblem.isEmpty();
    if (!engineState.libburnReady)
        engineState.startupWarnings.append(
            QCoreApplication::translate("DiscEngine", "Real recorders are not available: %1")
                .arg(engineState.libburnProblem));

    const QString virtualFile = qEnvironmentVariable("PELLANDRA_VIRTUAL_DRIVES");
    if (!virtualFile.isEmpty()) {
        engine::VirtualDriveConfig config = engine::loadVirtualDriveConfig(virtualFile);
        engineState.virtualDrives = config.drives;
        engineState.startupWarnings.append(config.warnings);
    }
    return 0;
}

int DiscEngine_FindDevice(int, int, DiscEngineCallback, void *)
{
    return notAvailable(nullptr, 0, "DiscEngine_FindDevice");
}

int DiscEngine_CdvdVadiduGrabber_Create(DiscEngineHandle *device, char *message, int messageSize,
                                        int *, unsigned char *, DiscEngineCallback, void *,
                                        unsigned char, unsigned char, unsigned char,
                                        unsigned char, int)
{
    if (device)
        *device = nullptr;
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_Create");
}

int DiscEngine_CdvdVadiduGrabber_CreateEx(DiscEngineHandle *device, char *message, int messageSize,
                                          int *, unsigned char *, DiscEngineCallback, void *,
                                          const char *, int)
{
    if (device)
        *device = nullptr;
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_CreateEx");
}

int DiscEngine_CdvdVadiduGrabber_CreateExEx(DiscEngineHandle *device, char *message,
                                            int messageSize, int *, unsigned char *,
                                            DiscEngineCallback, void *, const char16_t *, int, int)
{
    if (device)
        *device = nullptr;
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_CreateExEx");
}

int DiscEngine_CdvdVadiduGrabber_GetDeviceInformation(DiscEngineHandle, char *vendor,
                                                      char *product, char *revision,
                                                      std::uint32_t *bufferSize)
{
    for (char *text : {vendor, product, revision}) {
        if (text)
            text[0] = '\0';
    }
    if (bufferSize)
        *bufferSize = 0;
    return notAvailable(nullptr, 0, "DiscEngine_CdvdVadiduGrabber_GetDeviceInformation");
}

int DiscEngine_GetDeviceNameByDeviceAddress(unsigned char, unsigned char, unsigned char,
                                            unsigned char, char *name)
{
    if (name)
        name[0] = '\0';
    return notAvailable(nullptr, 0, "DiscEngine_GetDeviceNameByDeviceAddress");
}

int DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType(DiscEngineHandle, char *message,
                                                     int messageSize, int *, unsigned char *)
{
    notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType");
    return DISCENGINE_DISC_NONE;
}

int DiscEngine_SetFastReadTOC(int)
{
    return notAvailable(nullptr, 0, "DiscEngine_SetFastReadTOC");
}

int DiscEngine_CdvdVadiduGrabber_GetTrackInformation(DiscEngineHandle, char *message,
                                                     int messageSize, int *, unsigned char *, int,
                                                     unsigned char *)
{
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_GetTrackInformation");
}

int DiscEngine_CdvdVadiduGrabber_GetDiscFreeSpace(DiscEngineHandle, int, std::uint32_t *unused,
                                                  std::uint64_t *freeBytes)
{
    if (unused)
        *unused = 0;
    if (freeBytes)
        *freeBytes = 0;
    return notAvailable(nullptr, 0, "DiscEngine_CdvdVadiduGrabber_GetDiscFreeSpace");
}

int DiscEngine_CdvdVadiduGrabber_GetSpeeds(DiscEngineHandle, char *message, int messageSize, int *,
                                           unsigned char *, std::uint32_t *, std::uint32_t *,
                                           std::uint32_t *, std::uint32_t *)
{
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_GetSpeeds");
}

int DiscEngine_CdvdVadiduGrabber_SetSpeeds(DiscEngineHandle, char *message, int messageSize, int *,
                                           unsigned char *, std::uint32_t, std::uint32_t)
{
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_SetSpeeds");
}

int DiscEngine_CdvdVadiduGrabber_TestUnitReady(DiscEngineHandle, char *message, int messageSize,
                                               int *, unsigned char *)
{
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_TestUnitReady");
}

int DiscEngine_CdvdVadiduGrabber_Blank(DiscEngineHandle, char *message, int messageSize, int *,
                                       unsigned char *, int)
{
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_Blank");
}

int DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(DiscEngineHandle, char *message,
                                                     int messageSize, int *, unsigned char *,
                                                     DiscEngineHandle, int, int, int, int, int)
{
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree");
}

int DiscEngine_CdvdVadiduGrabber_CloseSession(DiscEngineHandle, char *message, int messageSize,
                                              int *, unsigned char *)
{
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_CloseSession");
}

int DiscEngine_CdvdVadiduGrabber_VerifyTree(DiscEngineHandle, char *message, int messageSize,
                                            int *, unsigned char *, DiscEngineHandle,
                                            std::uint32_t, int *result, int)
{
    if (result)
        *result = 0;
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_VerifyTree");
}

int DiscEngine_CdvdVadiduGrabber_Eject(DiscEngineHandle, char *message, int messageSize, int *,
                                       unsigned char *)
{
    return notAvailable(message, messageSize, "DiscEngine_CdvdVadiduGrabber_Eject");
}

int DiscEngine_CdvdVadiduGrabber_Cancel(DiscEngineHandle)
{
    return notAvailable(nullptr, 0, "DiscEngine_CdvdVadiduGrabber_Cancel");
}

int DiscEngine_ISO9660JolietFileTree_Create(DiscEngineHandle *tree, char *message, int messageSize,
                                            int *, DiscEngineCallback, void *, int, int, int, int)
{
    if (tree)
        *tree = nullptr;
    return notAvailable(message, messageSize, "DiscEngine_ISO9660JolietFileTree_Create");
}

DiscEngineNode DiscEngine_ISO9660JolietFileTree_GetRoot(DiscEngineHandle)
{
    return nullptr;
}

int DiscEngine_ISO9660JolietFileTree_Add(DiscEngineHandle, char *message, int messageSize, int *,
                                         const char *, const char *, int, DiscEngineNode *,
                                         DiscEngineNode *node)
{
    if (node)
        *node = nullptr;
    return notAvailable(message, messageSize, "DiscEngine_ISO9660JolietFileTree_Add");
}

int DiscEngine_ISO9660JolietFileTree_BuildImage(DiscEngineHandle, char *message, int messageSize,
                                                int *, std::uint32_t, int, int, const char *,
                                                const char *, const char *)
{
    return notAvailable(message, messageSize, "DiscEngine_ISO9660JolietFileTree_BuildImage");
}

std::uint32_t DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(DiscEngineHandle,
                                                               std::uint32_t *high)
{
    if (high)
        *high = 0;
    return 0;
}

int DiscEngine_UDF2_DirectoryRootCreate(DiscEngineHandle *udfTree, DiscEngineHandle *)
{
    if (udfTree)
        *udfTree = nullptr;
    return notAvailable(nullptr, 0, "DiscEngine_UDF2_DirectoryRootCreate");
}

int DiscEngine_UDF2_DirectoryUnicodeCreate(DiscEngineNode *folder, const char16_t *,
                                           DiscEngineHandle *, DiscEngineNode)
{
    if (folder)
        *folder = nullptr;
    return notAvailable(nullptr, 0, "DiscEngine_UDF2_DirectoryUnicodeCreate");
}

int DiscEngine_UDF2_FileUnicodeCreate(DiscEngineNode *file, const char16_t *, const char16_t *,
                                      DiscEngineHandle *, DiscEngineNode)
{
    if (file)
        *file = nullptr;
    return notAvailable(nullptr, 0, "DiscEngine_UDF2_FileUnicodeCreate");
}

int DiscEngine_UDF2_VolumeUnicodeCreate(DiscEngineHandle *volume, DiscEngineHandle,
                                        const char16_t *, int, int, const unsigned char *, int, int)
{
    if (volume)
        *volume = nullptr;
    return notAvailable(nullptr, 0, "DiscEngine_UDF2_VolumeUnicodeCreate");
}

int DiscEngine_UDF2_ISO9660FileTreeCreate(DiscEngineHandle *isoTree, DiscEngineHandle)
{
    if (isoTree)
        *isoTree = nullptr;
    return notAvailable(nullptr, 0, "DiscEngine_UDF2_ISO9660FileTreeCreate");
}

int DiscEngine_Destroy(DiscEngineHandle *handle)
{
    // No operation of this build hands out a handle yet, so there is nothing
    // to release; the field is nulled as callers rely on.
    if (handle)
        *handle = nullptr;
    return 0;
}
