#include "platform/hmacsha256.h"

#include <nettle/hmac.h>

struct HmacSha256::Keyed
{
    hmac_sha256_ctx context; // as the key leaves it
};

namespace {

void update(hmac_sha256_ctx& context, QByteArrayView bytes)
{
    if (!bytes.isEmpty())
        hmac_sha256_update(&context, static_cast<size_t>(bytes.size()),
                           reinterpret_cast<const uint8_t*>(bytes.data()));
}

} // namespace

HmacSha256::HmacSha256(QByteArrayView key)
{
    auto keyed = std::make_unique<Keyed>();
    static const uint8_t kNoKey = 0; // never a null pointer to nettle, even for no bytes
    hmac_sha256_set_key(&keyed->context, static_cast<size_t>(key.size()),
                        key.isEmpty() ? &kNoKey : reinterpret_cast<const uint8_t*>(key.data()));
    m_keyed = std::move(keyed);
}

HmacSha256::~HmacSha256() = default;

HmacSha256::Mac HmacSha256::mac(QByteArrayView first, QByteArrayView second) const
{
    // nettle's contexts are plain data: a copy of the keyed one hashes the key no more.
    hmac_sha256_ctx context = m_keyed->context;
    update(context, first);
    update(context, second);
    Mac mac{};
    hmac_sha256_digest(&context, mac.size(), reinterpret_cast<uint8_t*>(mac.data()));
    return mac;
}
