#include "app/textrules.h"

#include <QTest>

class TestTextRules final : public QObject
{
    Q_OBJECT

private slots:
    void trimSurname_data();
    void trimSurname();
    void variantValue_data();
    void variantValue();
    void clampVariant_data();
    void clampVariant();
};

void TestTextRules::trimSurname_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("surname");

    QTest::newRow("plain") << u"Примеров"_qs << u"Примеров"_qs;
    QTest::newRow("blanks and tabs around") << u" \t Примеров\t  "_qs << u"Примеров"_qs;
    QTest::newRow("inner blanks kept") << u"  Иванов  Пётр "_qs << u"Иванов  Пётр"_qs;
    QTest::newRow("line breaks and control codes") << u"\r\n\x01Сидоров\x1f\n"_qs << u"Сидоров"_qs;
    QTest::newRow("inner line break kept") << u"Ив\nанов"_qs << u"Ив\nанов"_qs;
    QTest::newRow("blanks only") << u" \t  "_qs << QString();
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("non-breaking spaces are kept") << u"\u00a0\u00a0"_qs << u"\u00a0\u00a0"_qs;
    QTest::newRow("DEL (127) is kept") << u"\x7fА"_qs << u"\x7fА"_qs;
    QTest::newRow("code 32 removed, 33 kept") << u" !"_qs << u"!"_qs;
}

void TestTextRules::trimSurname()
{
    QFETCH(QString, typed);
    QFETCH(QString, surname);
    QCOMPARE(::trimSurname(typed), surname);
}

void TestTextRules::variantValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<qint32>("value");

    QTest::newRow("one digit") << u"5"_qs << true << 5;
    QTest::newRow("plus sign") << u"+5"_qs << true << 5;
    QTest::newRow("leading zero") << u"05"_qs << true << 5;
    QTest::newRow("negative") << u"-3"_qs << true << -3;
    QTest::newRow("leading blanks") << u"  7"_qs << true << 7;
    QTest::newRow("out of range stays as read") << u"250"_qs << true << 250;
    QTest::newRow("lowest 32-bit")
        << u"-2147483648"_qs << true << std::numeric_limits<qint32>::min();
    QTest::newRow("highest 32-bit")
        << u"2147483647"_qs << true << std::numeric_limits<qint32>::max();
    QTest::newRow("one above 32-bit") << u"2147483648"_qs << false << 1;
    QTest::newRow("one below 32-bit") << u"-2147483649"_qs << false << 1;
    QTest::newRow("hundred digits") << QString(100, QLatin1Char('9')) << false << 1;
    QTest::newRow("empty") << QString() << false << 1;
    QTest::newRow("lone plus") << u"+"_qs << false << 1;
    QTest::newRow("lone minus") << u"-"_qs << false << 1;
    QTest::newRow("two signs") << u"+-5"_qs << false << 1;
    QTest::newRow("decimal comma") << u"2,5"_qs << false << 1;
    QTest::newRow("decimal point") << u"2.5"_qs << false << 1;
    QTest::newRow("trailing blank") << u"5 "_qs << false << 1;
    QTest::newRow("blank after sign") << u"- 5"_qs << false << 1;
    QTest::newRow("letter") << u"5a"_qs << false << 1;
    QTest::newRow("hexadecimal is not read") << u"$FF"_qs << false << 1;
    QTest::newRow("0x is not read") << u"0x8"_qs << false << 1;
    QTest::newRow("non-ASCII digit") << u"٥"_qs << false << 1;
}

void TestTextRules::variantValue()
{
    QFETCH(QString, text);
    QFETCH(bool, readable);
    QFETCH(qint32, value);
    QCOMPARE(parseVariantText(text).has_value(), readable);
    QCOMPARE(::variantValue(text), value);
}

void TestTextRules::clampVariant_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<qint32>("clamped");

    QTest::newRow("below") << qint64(0) << 1;
    QTest::newRow("lowest") << qint64(std::numeric_limits<qint32>::min()) << 1;
    QTest::newRow("lower bound") << qint64(1) << 1;
    QTest::newRow("inside") << qint64(5) << 5;
    QTest::newRow("upper bound") << qint64(8) << 8;
    QTest::newRow("above") << qint64(9) << 8;
    QTest::newRow("past 32 bits") << qint64(std::numeric_limits<qint32>::max()) + 1 << 8;
}

void TestTextRules::clampVariant()
{
    QFETCH(qint64, value);
    QFETCH(qint32, clamped);
    QCOMPARE(::clampVariant(value), clamped);
}

QTEST_APPLESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
