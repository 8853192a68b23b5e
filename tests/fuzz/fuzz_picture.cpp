// Any bytes as a circuit picture file: loaded or refused, never a crash, a hang or a picture
// larger than the loader allows.
#include "exercise/circuitpicture.h"

#include <QDir>
#include <QFile>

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
    if (picture && (picture->isNull() || picture->width() > 4096 || picture->height() > 4096))
        std::abort();
    return 0;
}
