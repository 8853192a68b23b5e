// Any bytes as the content of the installation key file: a folder or a value of the wrong kind,
// never a crash, and a folder is exactly the key's first line.
#include "platform/keyfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const InstallKeyValue value = KeyFile::parse(content);

    qsizetype end = 0;
    while (end < content.size() && content[end] != '\0' && content[end] != '\r' &&
           content[end] != '\n')
        ++end;

    switch (value.state) {
    case InstallKeyValue::State::Text:
        // What was read is the first line as it stands, nothing dropped or added.
        if (value.text.toUtf8() != content.left(end) || !value.errorText.isEmpty())
            std::abort();
        break;
    case InstallKeyValue::State::WrongKind:
        // Only bytes that are not UTF-8 make a value of the wrong kind, and the box needs words.
        if (QString::fromUtf8(content.left(end)).toUtf8() == content.left(end) ||
            value.errorText.isEmpty() || !value.text.isEmpty())
            std::abort();
        break;
    case InstallKeyValue::State::NotOpenable:
        std::abort(); // content that was read always opened
    }
    return 0;
}
