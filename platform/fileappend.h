#pragma once

#include <QByteArray>
#include <QString>

struct AppendResult
{
    bool ok = false;
    QString errorText; // the operating system's own words when !ok
};

// Appends bytes, one line, to the file at path as one append, creating the file when it does not
// exist. Two programs appending to the same file never interleave inside one call's bytes. When
// the file's last line was cut short (it does not end in a line feed), the bytes are preceded by
// CR LF so that they start a line of their own.
AppendResult appendToFile(const QString& path, const QByteArray& bytes);

// The same for a file that must be there already (POSIX only): a program that runs with more
// rights than its caller never creates a file, which would be the caller's.
AppendResult appendToExistingFile(const QString& path, const QByteArray& bytes);

// The operating system's words for its error code (errno here, GetLastError on Windows).
QString systemErrorText(int code);
