#include "platform/keyfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(InstallKeyValue::State)

class TestKeyFile final : public QObject
{
    Q_OBJECT

private slots:
    void content_data();
    void content();
    void missingFileCannotBeOpened();
    void folderCannotBeOpened();
    void longFirstLineIsReadWhole();
};

void TestKeyFile::content_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<InstallKeyValue::State>("state");
    QTest::addColumn<QString>("installDir");

    using S = InstallKeyValue::State;
    QTest::newRow("empty file") << QByteArray() << S::Text << QString();
    QTest::newRow("folder") << QByteArray("/srv/brelion2") << S::Text << u"/srv/brelion2"_qs;
    QTest::newRow("echo writes a line break")
        << QByteArray("/srv/brelion2\n") << S::Text << u"/srv/brelion2"_qs;
    QTest::newRow("CR LF") << QByteArray("/srv/brelion2\r\n") << S::Text << u"/srv/brelion2"_qs;
    QTest::newRow("second line ignored") << QByteArray("/a\n/b\n") << S::Text << u"/a"_qs;
    QTest::newRow("stops at NUL") << QByteArray("/a\0/b", 5) << S::Text << u"/a"_qs;
    QTest::newRow("blanks kept as they are") << QByteArray(" /a b/ \n") << S::Text << u" /a b/ "_qs;
    QTest::newRow("trailing separator kept") << QByteArray("/a/\n") << S::Text << u"/a/"_qs;
    QTest::newRow("UTF-8 Cyrillic") << QByteArray("/srv/Школа\n") << S::Text << u"/srv/Школа"_qs;
    QTest::newRow("empty first line") << QByteArray("\n/a\n") << S::Text << QString();
    QTest::newRow("not UTF-8") << QByteArray("/srv/\xcf\xf0\n") << S::WrongKind << QString();
    QTest::newRow("binary") << QByteArray("\xff\xfe\x01\x02") << S::WrongKind << QString();
    QTest::newRow("bad bytes after the line break do not count")
        << QByteArray("/a\n\xff\xfe") << S::Text << u"/a"_qs;
}

void TestKeyFile::content()
{
    QFETCH(QByteArray, bytes);
    QFETCH(InstallKeyValue::State, state);
    QFETCH(QString, installDir);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"installdir"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const InstallKeyValue value = KeyFile(path).read();
    QCOMPARE(value.state, state);
    QCOMPARE(value.text, installDir);
    // A value of the wrong kind carries the system's words for it.
    QCOMPARE(value.errorText.isEmpty(), state != InstallKeyValue::State::WrongKind);
}

void TestKeyFile::missingFileCannotBeOpened()
{
    QTemporaryDir dir;
    QCOMPARE(KeyFile(dir.filePath(u"absent"_qs)).read().state, InstallKeyValue::State::NotOpenable);
}

void TestKeyFile::folderCannotBeOpened()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(u"installdir"_qs));
    QCOMPARE(KeyFile(dir.filePath(u"installdir"_qs)).read().state,
             InstallKeyValue::State::NotOpenable);
}

void TestKeyFile::longFirstLineIsReadWhole()
{
    // A first line longer than one read chunk must not be cut where the chunk ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"installdir"_qs);
    const QByteArray folder = "/" + QByteArray(10000, 'a');
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(folder + "\nrest");
    file.close();
    QCOMPARE(KeyFile(path).read().text, QString::fromLatin1(folder));
}

QTEST_APPLESS_MAIN(TestKeyFile)
#include "tst_keyfile.moc"
