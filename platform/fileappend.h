#pragma once

#include <QByteArray>
#include <QString>

struct AppendResult
{
    bool ok = false;
    QString errorText; // the operating system's own words when !ok
};

// Appends bytes to the file at path as one append, creating the file when it does not exist.
// Two programs appending to the same file never interleave inside one call's bytes.
AppendResult appendToFile(const QString& path, const QByteArray& bytes);

// The operating system's words for its error code (errno here, GetLastError on Windows).
QString systemErrorText(int code);
