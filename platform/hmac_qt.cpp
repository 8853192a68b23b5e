#include "platform/hmacsha256.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>

#include <algorithm>

struct HmacSha256::Keyed
{
    QByteArray key;
};

HmacSha256::HmacSha256(QByteArrayView key)
    : m_keyed(std::make_unique<const Keyed>(Keyed{key.toByteArray()}))
{
}

HmacSha256::~HmacSha256() = default;

HmacSha256::Mac HmacSha256::mac(QByteArrayView first, QByteArrayView second) const
{
    QMessageAuthenticationCode code(QCryptographicHash::Sha256, m_keyed->key);
    code.addData(first.data(), first.size());
    code.addData(second.data(), second.size());
    const QByteArray result = code.result();
    Mac mac{};
    std::copy_n(result.constData(), std::min<qsizetype>(result.size(), mac.size()), mac.begin());
    return mac;
}
