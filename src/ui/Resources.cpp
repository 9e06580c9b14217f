/*
 * Registers the compiled-in pellandra resource bundle so its icons resolve.
 */
#include "ui/Resources.h"

#include <QtGlobal>

void initPellandraResources()
{
    Q_INIT_RESOURCE(pellandra);
}
