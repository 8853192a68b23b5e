#include "support/lockholder.h"

bool LockHolder::available()
{
    return false;
}

LockHolder::LockHolder(const QString&)
{
}

LockHolder::~LockHolder() = default;
