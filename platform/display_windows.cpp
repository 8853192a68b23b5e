#include "platform/display.h"

// Every Windows session has its desktop.
bool windowSystemNamed()
{
    return true;
}
