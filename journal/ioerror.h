#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// A failure that an event handler does not handle itself: its text is the operating system's
// own words for the cause.
class IoError final : public std::exception
{
public:
    explicit IoError(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}
    const QString& text() const { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};
