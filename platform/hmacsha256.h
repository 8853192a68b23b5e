#pragma once

#include <QByteArrayView>

#include <array>
#include <memory>

// HMAC-SHA256 (RFC 2104) under one key. The key's part of the hash is worked out once, so that
// each MAC costs only its message: the teacher's reader checks millions of record lines under one
// key. Where the system has a well-kept library that uses the processor's SHA instructions it is
// that library's; else Qt's. mac() may be called from several threads at once.
class HmacSha256 final
{
public:
    using Mac = std::array<char, 32>;

    explicit HmacSha256(QByteArrayView key);
    ~HmacSha256();
    HmacSha256(const HmacSha256&) = delete;
    HmacSha256& operator=(const HmacSha256&) = delete;

    // The MAC of first followed by second.
    Mac mac(QByteArrayView first, QByteArrayView second) const;

private:
    struct Keyed;
    std::unique_ptr<const Keyed> m_keyed;
};
