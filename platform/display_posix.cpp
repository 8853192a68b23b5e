#include "platform/display.h"

#include <QByteArray>
#include <QtGlobal>

bool windowSystemNamed()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // offscreen, minimal, vnc, eglfs and linuxfb need no display server.
    if (!platform.isEmpty() && !platform.startsWith("xcb") && !platform.startsWith("wayland"))
        return true;
    if (platform.startsWith("wayland"))
        return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
