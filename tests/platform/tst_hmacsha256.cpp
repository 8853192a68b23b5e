#include "platform/hmacsha256.h"

#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QTest>

#include <thread>
#include <vector>

namespace {

QByteArray hexOf(const HmacSha256::Mac& mac)
{
    return QByteArray(mac.data(), static_cast<qsizetype>(mac.size())).toHex();
}

QByteArray randomBytes(QRandomGenerator& random, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(random.bounded(256));
    return bytes;
}

} // namespace

class TestHmacSha256 : public QObject
{
    Q_OBJECT

private slots:
    void givesTheRfcMacs_data();
    void givesTheRfcMacs();
    void agreesWithQtForAnyKeyAndSplit();
    void givesTheSameMacsOnManyThreads();
};

// RFC 4231's cases for HMAC-SHA-256 (case 5 is a truncated MAC): keys shorter and longer than a
// block, each message also split in two at its start, inside and at its end.
void TestHmacSha256::givesTheRfcMacs_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("mac");
    QTest::newRow("1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                       << QByteArray(
                              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    QTest::newRow("2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                       << QByteArray(
                              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    QTest::newRow("3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                       << QByteArray(
                              "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe");
    QTest::newRow("4") << QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                       << QByteArray(50, '\xcd')
                       << QByteArray(
                              "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
    QTest::newRow("6") << QByteArray(131, '\xaa')
                       << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                       << QByteArray(
                              "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
    QTest::newRow("7") << QByteArray(131, '\xaa')
                       << QByteArray(
                              "This is a test using a larger than block-size key and a larger "
                              "than block-size data. The key needs to be hashed before being "
                              "used by the HMAC algorithm.")
                       << QByteArray(
                              "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2");
}

void TestHmacSha256::givesTheRfcMacs()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, mac);
    const HmacSha256 keyed(key);
    for (const qsizetype at : {qsizetype(0), qsizetype(1), data.size() / 2, data.size()}) {
        const QByteArrayView all(data);
        QCOMPARE(hexOf(keyed.mac(all.first(at), all.sliced(at))), mac);
    }
    // Again with the same object: a MAC leaves nothing behind for the next.
    QCOMPARE(hexOf(keyed.mac(data, {})), mac);
}

// Keys and messages of the lengths around SHA-256's block, each split at a random place, under one
// keyed object: the MAC is the one Qt's own HMAC gives for the whole message.
void TestHmacSha256::agreesWithQtForAnyKeyAndSplit()
{
    QRandomGenerator random(20270103);
    for (const qsizetype keySize : {0, 1, 31, 32, 63, 64, 65, 200}) {
        const QByteArray key = randomBytes(random, keySize);
        const HmacSha256 keyed(key);
        for (const qsizetype size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 200, 1000}) {
            const QByteArray data = randomBytes(random, size);
            const qsizetype at = random.bounded(size + 1);
            const QByteArray qt =
                QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256).toHex();
            const QByteArrayView all(data);
            QVERIFY2(hexOf(keyed.mac(all.first(at), all.sliced(at))) == qt,
                     qPrintable(QStringLiteral("key %1 bytes, message %2 split at %3")
                                    .arg(keySize)
                                    .arg(size)
                                    .arg(at)));
        }
    }
}

// The reader checks seals on several threads under one key.
void TestHmacSha256::givesTheSameMacsOnManyThreads()
{
    QRandomGenerator random(7);
    const QByteArray key = randomBytes(random, 32);
    const HmacSha256 keyed(key);
    constexpr int kThreads = 4;
    constexpr int kMessages = 500;
    std::vector<QByteArray> messages;
    for (int i = 0; i < kMessages; ++i)
        messages.push_back(randomBytes(random, 150 + i % 100));
    std::vector<QByteArray> expected;
    for (const QByteArray& message : messages)
        expected.push_back(hexOf(keyed.mac(message, {})));
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                for (int i = 0; i < kMessages; ++i)
                    wrong[size_t(t)] +=
                        hexOf(keyed.mac(messages[size_t(i)], {})) != expected[size_t(i)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        QCOMPARE(wrong[size_t(t)], 0);
}

QTEST_GUILESS_MAIN(TestHmacSha256)
#include "tst_hmacsha256.moc"
