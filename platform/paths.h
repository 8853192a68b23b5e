#pragma once

#include <QChar>
#include <QString>

// The separator that joins the installation folder and the files below it.
extern const QChar kPathSeparator;

// InstallDir followed by the separator and the relative parts, joined as they are: nothing is
// added or removed, so an installation folder with a trailing separator gives a doubled one.
inline QString installPath(const QString& installDir, const QString& relative)
{
    return installDir + kPathSeparator + relative;
}

// The folder of Qt's own translations: Qt's installed ones on Linux (Debian's
// qt6-translations-l10n), the "translations" folder beside the program on Windows, which
// ships them.
QString qtTranslationsDir();

// Where the program reads a document that the installation ships, given where the Linux package
// installs it: that path on Linux, the file of that name beside the program on Windows, whose
// program folder holds it.
QString shippedDocumentPath(const QString& installedPath);
// The privileged record writer, when the installation has one: the program installed setgid at
// the place the build names. Empty where there is none (the build tree, an installation by hand,
// Windows): the trainer then appends to the class files itself.
QString installedRecordWriter();
// The same rule for a program at path: path when it is a regular file with the setgid bit.
QString setgidProgramAt(const QString& path);
