#pragma once

#include <QString>
#include <QStringList>

// The teacher's own settings files (bell schedule, class list) stand in the teacher's
// configuration folder, which the window writes; an administrator may lay out the same files in
// the installation folder for every teacher of the school. The teacher's own are read first.
QString teacherFilePath(const QString& fileName);
QStringList teacherFilePaths(const QString& fileName, const QString& installDir);
