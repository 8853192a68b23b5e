// The seal of a record line: the MAC that chains it to the run's line before it. Apart from the
// lines themselves, so that only a program that seals or checks lines (the writer, the reader)
// links the MAC's library; the trainer appends its lines unsealed.
#include "journal/runlog.h"
#include "platform/hmacsha256.h"

QByteArray recordMac(const HmacSha256& key, QByteArrayView previousMac, QByteArrayView body)
{
    const HmacSha256::Mac mac = key.mac(previousMac, body);
    return QByteArray(mac.data(), static_cast<qsizetype>(mac.size())).toHex();
}

QByteArray recordMac(QByteArrayView key, QByteArrayView previousMac, QByteArrayView body)
{
    return recordMac(HmacSha256(key), previousMac, body);
}

QByteArray signedRunEventLine(const RunEvent& event, QByteArrayView key, QByteArray& chain)
{
    QByteArray line = runEventLine(event);
    line.chop(2); // "}" and LF
    chain = recordMac(key, chain, line);
    line += kRecordMacMember;
    line += chain;
    line += "\"}\n";
    return line;
}
