#include "exercise/picturepath.h"

#include "platform/paths.h"

QString pictureFolder(Level level)
{
    return QLatin1String(levelFacts(level).pictureFolder);
}

QString picturePath(const QString& installDir, Level level, int variant)
{
    return installPath(installDir, pictureFolder(level) + kPathSeparator +
                                       QLatin1String(levelFacts(level).picturePrefix) +
                                       QString::number(variant) + QStringLiteral(".bmp"));
}

QString doubleDensityPicturePath(const QString& picturePath)
{
    const QString suffix = QStringLiteral(".bmp");
    QString path = picturePath;
    if (path.endsWith(suffix))
        path.chop(suffix.size());
    return path + QStringLiteral("@%1x").arg(kDoubleDensityScale) + suffix;
}
