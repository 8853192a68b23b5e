#include "platform/keyfile.h"

#include "platform/fileappend.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>

KeyFile::KeyFile(QString path) : m_path(std::move(path))
{
}

InstallKeyValue KeyFile::read() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};

    // Only the first line matters; read until it ends so that a huge file costs nothing.
    QByteArray content;
    for (;;) {
        const QByteArray chunk = file.read(4096);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return {};
            break;
        }
        content += chunk;
        if (chunk.contains('\0') || chunk.contains('\r') || chunk.contains('\n'))
            break;
    }
    return parse(content);
}

InstallKeyValue KeyFile::parse(const QByteArray& content)
{
    qsizetype end = content.size();
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content.at(i);
        if (c == '\0' || c == '\r' || c == '\n') {
            end = i;
            break;
        }
    }

    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(content.left(end));
    if (decoder.hasError())
        return {InstallKeyValue::State::WrongKind, QString(), systemErrorText(EILSEQ)};
    return {InstallKeyValue::State::Text, text, QString()};
}
