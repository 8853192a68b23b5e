#pragma once

#include <QString>

#include <memory>

// What the installation key says about the installation folder.
struct InstallKeyValue
{
    enum class State
    {
        NotOpenable, // no key, or one that cannot be opened for reading
        Text,        // a text value; empty when the default value is missing or empty
        WrongKind,   // a value that is not text; errorText holds the system's words
    };

    State state = State::NotOpenable;
    QString text;
    QString errorText;
};

// The store behind the installation key: the registry on Windows, a key file elsewhere.
class InstallKeyStore
{
public:
    virtual ~InstallKeyStore() = default;
    virtual InstallKeyValue read() const = 0;
};

// The key store of this platform, as the build configured it.
std::unique_ptr<InstallKeyStore> createSystemInstallKeyStore();
