/*
 * Turns an exception that leaves an event handler into an error box and a false result.
 */
#include "journal/messageboxes.h"

#include "journal/ioerror.h"

#include <new>

bool runGuarded(MessageBoxes& boxes, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const IoError& error) {
        boxes.show(error.text(), kApplicationTitle, BoxIcon::Error);
    } catch (const std::bad_alloc&) {
        // Must stay ahead of std::exception, its base, which would otherwise catch it first.
        boxes.show(QStringLiteral("Out of memory"), kApplicationTitle, BoxIcon::Error);
    } catch (const std::exception& error) {
        boxes.show(QString::fromLocal8Bit(error.what()), kApplicationTitle, BoxIcon::Error);
    }
    return false;
}
