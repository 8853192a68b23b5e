/*
 * Builds the paths where a settings file is looked for, the user's configuration folder coming
 * first.
 */
#include "teacher/teacherfiles.h"

#include <QDir>
#include <QStandardPaths>

QString teacherFilePath(const QString& fileName)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(fileName);
}

QStringList teacherFilePaths(const QString& fileName, const QString& installDir)
{
    QStringList paths{teacherFilePath(fileName)};
    // An empty folder name would mean the working directory, so it adds no path.
    if (!installDir.isEmpty())
        paths << QDir(installDir).filePath(fileName);
    return paths;
}
