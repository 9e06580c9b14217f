/*
 * Reports the platform family, which isNtFamily gives as true unconditionally, and reads the
 * preinstallation marker DWORD through RegistryKey.
 */
#include "platform/SystemInfo.h"

#include "platform/Registry.h"

namespace platform {

bool isNtFamily()
{
    return true;
}

bool preinstallationEnvironmentMarked()
{
    const auto key = RegistryKey::openForQuery(QString::fromLatin1(kWinPEKeyPath));
    if (!key)
        return false;
    const auto value = key->query(QString::fromLatin1(kWinPEValueName));
    return value && value->type == RegType::Dword && value->dword != 0;
}

} // namespace platform
