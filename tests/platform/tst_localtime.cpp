#include "platform/localtime.h"

#include <QDateTime>
#include <QTest>
#include <QThread>

#include <cstdlib>
#include <ctime>

namespace {

QTime asTime(const LocalTimeOfDay& local)
{
    return local.valid ? QTime(local.hour, local.minute, local.second, local.millisecond) : QTime();
}

qint64 utcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC)
        .toSecsSinceEpoch();
}

// Sets TZ for one test and puts back what the process had.
class ZoneScope final
{
public:
    ZoneScope()
    {
        const char* saved = std::getenv("TZ");
        m_had = saved != nullptr;
        if (m_had)
            m_saved = saved;
    }
    ~ZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    void set(const QByteArray& zone) { qputenv("TZ", zone); }

private:
    bool m_had = false;
    QByteArray m_saved;
};

// POSIX zone rules, so that the tests need no time zone database: New York's summer time
// (second Sunday of March to first Sunday of November, at 2:00 local time), UTC and UTC+5.
const QByteArray kNewYork = "EST5EDT,M3.2.0,M11.1.0";
const QByteArray kUtc = "UTC0";
const QByteArray kPlusFive = "<+05>-5";

} // namespace

Q_DECLARE_METATYPE(QTime)

class TestLocalTime final : public QObject
{
    Q_OBJECT

private slots:
    void followsTheZoneOfTheMoment_data();
    void followsTheZoneOfTheMoment();
    void systemClockFollowsAZoneChange();
};

// Two lines of one lesson, one before and one after the change.
void TestLocalTime::followsTheZoneOfTheMoment_data()
{
    QTest::addColumn<QByteArray>("zoneBefore");
    QTest::addColumn<qint64>("before");
    QTest::addColumn<QTime>("timeBefore");
    QTest::addColumn<QByteArray>("zoneAfter");
    QTest::addColumn<qint64>("after");
    QTest::addColumn<QTime>("timeAfter");

    QTest::newRow("summer time begins")
        << kNewYork << utcSeconds(2026, 3, 8, 6, 59, 59) << QTime(1, 59, 59) << kNewYork
        << utcSeconds(2026, 3, 8, 7, 0, 0) << QTime(3, 0, 0);
    QTest::newRow("summer time ends")
        << kNewYork << utcSeconds(2026, 11, 1, 5, 59, 59) << QTime(1, 59, 59) << kNewYork
        << utcSeconds(2026, 11, 1, 6, 0, 0) << QTime(1, 0, 0);
    QTest::newRow("zone changed") << kUtc << utcSeconds(2026, 12, 22, 9, 5, 7) << QTime(9, 5, 7)
                                  << kPlusFive << utcSeconds(2026, 12, 22, 9, 5, 8)
                                  << QTime(14, 5, 8);
    QTest::newRow("zone changed to one with summer time")
        << kPlusFive << utcSeconds(2026, 7, 1, 12, 0, 0) << QTime(17, 0, 0) << kNewYork
        << utcSeconds(2026, 7, 1, 12, 0, 1) << QTime(8, 0, 1);
}

void TestLocalTime::followsTheZoneOfTheMoment()
{
    QFETCH(QByteArray, zoneBefore);
    QFETCH(qint64, before);
    QFETCH(QTime, timeBefore);
    QFETCH(QByteArray, zoneAfter);
    QFETCH(qint64, after);
    QFETCH(QTime, timeAfter);

    ZoneScope zone;
    zone.set(zoneBefore);
    const LocalTimeOfDay first = localTimeOfDayAt(before, 0);
    QCOMPARE(asTime(first), timeBefore);
    zone.set(zoneAfter);
    const LocalTimeOfDay second = localTimeOfDayAt(after, 250);
    QCOMPARE(asTime(second), timeAfter.addMSecs(250));
    // The date and the offset of the same look name the same instant (what the run record writes).
    for (const auto& [local, utc] : {std::pair{first, before}, std::pair{second, after}}) {
        const QDateTime instant(QDate(local.year, local.month, local.day),
                                QTime(local.hour, local.minute, local.second), Qt::OffsetFromUTC,
                                local.utcOffsetSeconds);
        QCOMPARE(instant.toSecsSinceEpoch(), utc);
    }
}

// The running clock, not a given instant: a zone set while the program runs shows within a
// second, without a restart.
void TestLocalTime::systemClockFollowsAZoneChange()
{
    ZoneScope zone;
    const auto offsetSeconds = [] {
        const QTime local = asTime(localTimeOfDay());
        const QTime utc = QDateTime::currentDateTimeUtc().time();
        // Rounded to the quarter hour, so that the second between the two readings does not count.
        const int offset = utc.secsTo(local);
        const int day = 24 * 3600;
        return (((offset + day + 450) / 900) * 900) % day;
    };
    zone.set(kUtc);
    QThread::msleep(1100);
    QCOMPARE(offsetSeconds(), 0);
    zone.set(kPlusFive);
    QThread::msleep(1100);
    QCOMPARE(offsetSeconds(), 5 * 3600);
}

QTEST_APPLESS_MAIN(TestLocalTime)
#include "tst_localtime.moc"
