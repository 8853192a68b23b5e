// Any bytes as a circuit picture file: loaded or refused, never a crash, a hang or a picture
// larger than the loader allows. A file the loader's quick way takes must come out exactly as Qt's
// bitmap reader makes it: same format, pixels, density and device pixel ratio.
#include "exercise/circuitpicture.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path =
        QDir::tempPath() + QStringLiteral("/fuzz_picture_%1.bmp").arg(::getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        if (file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
            std::abort();
    }
    const std::optional<QImage> picture = loadCircuitPicture(path);
    if (picture && (picture->isNull() || qint64(picture->width()) * picture->height() * 4 >
                                             qint64(kPictureMemoryLimitMb) * 1024 * 1024))
        std::abort();
    if (const std::optional<QImage> plain = loadPlainBitmap(path)) {
        QImageReader reader(path, "bmp");
        reader.setAutoDetectImageFormat(false);
        reader.setAllocationLimit(kPictureMemoryLimitMb);
        const QImage expected = reader.read();
        for (const QImage& image : {*plain, picture.value_or(QImage())}) {
            if (expected.isNull() || image.format() != expected.format() || image != expected ||
                image.dotsPerMeterX() != expected.dotsPerMeterX() ||
                image.dotsPerMeterY() != expected.dotsPerMeterY() ||
                image.devicePixelRatio() != expected.devicePixelRatio())
                std::abort();
        }
    }
    return 0;
}
