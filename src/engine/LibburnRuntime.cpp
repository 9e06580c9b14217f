/*
 * Brings up libisofs and then libburn, checks that each is at least release 1.5.4, and routes
 * libburn's messages into the libisofs queue. The steps run in order and the first one that fails
 * returns its translated reason, so the later steps never run.
 */
#include "engine/LibburnRuntime.h"

#include <cstdint>
#include <libburn/libburn.h>
#include <libisofs/libisofs.h>

#include <QCoreApplication>

namespace engine {

QString startLibburn()
{
    if (iso_init() < 0)
        return QCoreApplication::translate("DiscEngine", "libisofs could not be started");
    if (!iso_lib_is_compatible(1, 5, 4))
        return QCoreApplication::translate("DiscEngine", "libisofs is older than 1.5.4");
    iso_set_local_charset(const_cast<char *>("UTF-8"), 0);
    if (!burn::burn_initialize())
        return QCoreApplication::translate("DiscEngine", "libburn could not be started");
    int major = 0, minor = 0, micro = 0;
    burn::burn_version(&major, &minor, &micro);
    // The release is packed into one number, so 1.5.4 gives 10504 and 1.5.3 gives 10503, which is
    // refused.
    if (major * 10000 + minor * 100 + micro < 10504)
        return QCoreApplication::translate("DiscEngine", "libburn is older than 1.5.4");
    // The libisofs messenger exists only after iso_init() above, so this must follow it.
    burn::burn_set_messenger(iso_get_messenger());
    burn::burn_msgs_set_severities(const_cast<char *>("NOTE"), const_cast<char *>("NEVER"),
                                   const_cast<char *>("pellandra: "));
    iso_set_abort_severity(const_cast<char *>("MISHAP"));
    return QString();
}

} // namespace engine
