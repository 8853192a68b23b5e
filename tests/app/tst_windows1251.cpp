#include "journal/journaltext.h"
#include "journal/windows1251.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

// The code page is our own table; where Qt has a windows-1251 converter of its own (ICU on Linux)
// the two must agree on every byte and every character.
class TestWindows1251 final : public QObject
{
    Q_OBJECT

private slots:
    void knownText_data();
    void knownText();
    void representable_data();
    void representable();
    void everyByteRoundTrips();
    void decodingAgreesWithQt();
    void encodingAgreesWithQt();
    void journalLineHidesEveryControlWhereverItStands();
};

void TestWindows1251::knownText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("surname with Ё")
        << u"Ёлкин-Щукин"_qs << QByteArray("\xa8\xeb\xea\xe8\xed-\xd9\xf3\xea\xe8\xed");
    QTest::newRow("whole alphabet ends") << u"АЯаяЁё"_qs << QByteArray("\xc0\xdf\xe0\xff\xa8\xb8");
    QTest::newRow("Ukrainian and Belarusian letters")
        << u"ЇїЄєІіҐґЎў"_qs << QByteArray("\xaf\xbf\xaa\xba\xb2\xb3\xa5\xb4\xa1\xa2");
    QTest::newRow("punctuation of the upper half")
        << u"€‚„…–—№™\u00a0«»"_qs << QByteArray("\x88\x82\x84\x85\x96\x97\xb9\x99\xa0\xab\xbb");
    QTest::newRow("ASCII with control characters")
        << u"Smith 2\t//\x01"_qs << QByteArray("Smith 2\t//\x01");
}

// The bytes a teacher's reader and a pupil's journal depend on, on every platform.
void TestWindows1251::knownText()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(encodeWindows1251(text), bytes);
    QCOMPARE(decodeWindows1251(bytes), text);
    QVERIFY(isWindows1251(text));
}

void TestWindows1251::representable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("representable");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("Cyrillic") << u"Ёлкин-Щукин"_qs << true
                              << QByteArray("\xa8\xeb\xea\xe8\xed-\xd9\xf3\xea\xe8\xed");
    QTest::newRow("Latin and digits") << u"Smith 2"_qs << true << QByteArray("Smith 2");
    QTest::newRow("empty") << QString() << true << QByteArray();
    QTest::newRow("Greek") << u"аα"_qs << false << QByteArray("\xe0\x1a");
    QTest::newRow("CJK") << u"中"_qs << false << QByteArray("\x1a");
    QTest::newRow("Latin-1 letter the code page lacks") << u"é"_qs << false << QByteArray("\x1a");
    QTest::newRow("emoji (surrogate pair) is one character") << u"a😀b"_qs << false
                                                             << QByteArray("a\x1a"
                                                                           "b");
    QTest::newRow("lone high surrogate")
        << QString(QChar(0xd800)) + u"x"_qs << false << QByteArray("\x1ax");
    QTest::newRow("lone low surrogate at the end")
        << u"x"_qs + QChar(0xdc00) << false << QByteArray("x\x1a");
    // Byte 0x98 is unassigned: `iconv -f cp1251` stops at it and hides the rest of the journal.
    QTest::newRow("U+0098, the unassigned byte's character")
        << u"Ив\u0098анов"_qs << false << QByteArray("\xc8\xe2\x1a\xe0\xed\xee\xe2");
}

void TestWindows1251::representable()
{
    QFETCH(QString, text);
    QFETCH(bool, representable);
    QFETCH(QByteArray, bytes);
    QCOMPARE(isWindows1251(text), representable);
    QCOMPARE(encodeWindows1251(text), bytes);
}

void TestWindows1251::everyByteRoundTrips()
{
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = decodeWindows1251(all);
    QCOMPARE(text.size(), 256);
    // No two bytes share a character.
    for (int b = 0; b < 256; ++b)
        QCOMPARE(text.indexOf(text.at(b)), b);
    // Every byte but the unassigned one is written back as read; that one, from an old journal,
    // is read all the same and written as the substitute.
    QByteArray expected = all;
    expected[0x98] = '\x1a';
    QCOMPARE(encodeWindows1251(text), expected);
    QVERIFY(!isWindows1251(text));
    QVERIFY(isWindows1251(QString(text).remove(QChar(0x98))));
    // Nothing at all is written as 0x98.
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (!QChar::isSurrogate(u) && encodeWindows1251(QString(QChar(char16_t(u)))) == "\x98")
            QFAIL(qPrintable(QStringLiteral("U+%1 is written as 0x98").arg(u, 4, 16)));
    }
}

void TestWindows1251::decodingAgreesWithQt()
{
    if (!QStringDecoder("windows-1251").isValid())
        QSKIP("this Qt has no windows-1251 converter to compare with");
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        QStringDecoder qt("windows-1251", QStringConverter::Flag::Stateless);
        const QString expected = qt.decode(byte);
        QVERIFY2(!qt.hasError(), qPrintable(QString::number(b, 16)));
        QCOMPARE(decodeWindows1251(byte), expected);
    }
}

void TestWindows1251::encodingAgreesWithQt()
{
    if (!QStringEncoder("windows-1251").isValid())
        QSKIP("this Qt has no windows-1251 converter to compare with");
    int mapped = 0;
    for (char32_t u = 0; u < 0x10000; ++u) {
        if (QChar::isSurrogate(u))
            continue;
        const QString character{QChar(char16_t(u))};
        QStringEncoder qt("windows-1251", QStringConverter::Flag::Stateless);
        const QByteArray expected = qt.encode(character);
        // ICU writes U+0098 as the unassigned byte 0x98, which strict readers refuse.
        const bool qtMaps = !qt.hasError() && u != 0x98;
        QVERIFY2(isWindows1251(character) == qtMaps, qPrintable(QString::number(u, 16)));
        if (qtMaps) {
            ++mapped;
            QCOMPARE(encodeWindows1251(character), expected);
        } else {
            QCOMPARE(encodeWindows1251(character), QByteArray("\x1a"));
        }
    }
    // Each byte but 0x98 is some character's, and no character has two.
    QCOMPARE(mapped, 255);
}

// A journal line is looked at several bytes at a time for high bytes and controls: each byte
// value, at each place of lines of every length up to a few words, is what it is on its own.
void TestWindows1251::journalLineHidesEveryControlWhereverItStands()
{
    QString reused;
    for (int length = 1; length <= 20; ++length) {
        for (int at = 0; at < length; ++at) {
            for (int value = 0; value < 256; ++value) {
                QByteArray line(length, 'a');
                line[at] = static_cast<char>(value);
                const bool control = value < 0x20 || value == 0x7F || value == 0x98;
                QString expected = QString(length, QLatin1Char('a'));
                expected[at] = control ? QChar::ReplacementCharacter
                                       : decodeWindows1251(line.mid(at, 1)).at(0);
                QCOMPARE(decodeJournalLine(line), expected);
                decodeJournalLine(line, reused);
                QCOMPARE(reused, expected);
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestWindows1251)
#include "tst_windows1251.moc"
