#pragma once

#include "platform/installkey.h"

#include <QByteArray>
#include <QString>

// The key as a one-line text file: its content up to the first NUL, CR or LF is the installation
// folder, so that `echo DIR > file` writes a valid key. Content that is not UTF-8 is a value of
// the wrong kind.
class KeyFile final : public InstallKeyStore
{
public:
    explicit KeyFile(QString path);

    InstallKeyValue read() const override;

    // The rule applied to the file's bytes, on its own so that it can be tested and fuzzed.
    static InstallKeyValue parse(const QByteArray& content);

private:
    QString m_path;
};
