// brelion-teacher --csv / --summary as scripts call it: on a machine without a display.
#include "app/journal.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Result
{
    int exitCode = -1;
    QString out;
    QString err;
    QByteArray outBytes;
};

Result runTeacher(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // A program that opened a window here would abort: there is no X server to connect to.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(BRELION_TEACHER_EXE), arguments);
    if (!process.waitForFinished(30000))
        return {};
    Result result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.outBytes = process.readAllStandardOutput();
    result.out = QString::fromUtf8(result.outBytes);
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

class TestTeacherCli final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void prints_data();
    void prints();
    void csvIsTheSpreadsheetFile();

private:
    QTemporaryDir m_dir;
    QString m_journal;
};

void TestTeacherCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_journal = m_dir.filePath(QStringLiteral("brelion.log"));
    QFile file(m_journal);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QStringList lines{QString(39, QLatin1Char('*')) + " //9:41:02",
                            "Программа запущена. //9:41:02",
                            "Фамилия: Примеров //9:41:02",
                            kJournalSeparator + " //9:41:02",
                            "Уровень: Средний //9:41:15",
                            "Вариант: 3 //9:41:15",
                            "Оценка: 4 //9:44:50",
                            kJournalSeparator + " //9:44:50",
                            "Что-то чужое"};
    for (const QString& line : lines)
        file.write(encodeJournalText(line) + "\r\n");
}

void TestTeacherCli::prints_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");

    const QString journal = m_dir.filePath(QStringLiteral("brelion.log"));
    QTest::newRow("summary")
        << QStringList{"--summary", journal} << 0
        << "Примеров: запусков 1, начато 1, с оценкой 1, не выполнено 0, без итога 0; Средний: 4 "
           "(средний балл 4,00)"
        << "";
    QTest::newRow("summary names unknown lines")
        << QStringList{"--summary", journal} << 0 << "строка 9: неизвестная строка: Что-то чужое"
        << "";
    QTest::newRow("csv puts unknown lines on the error stream")
        << QStringList{"--csv", journal} << 0 << "\"Примеров\";\"1\";\"1\";\"1\""
        << "строка 9: неизвестная строка: Что-то чужое";
    QTest::newRow("file missing") << QStringList{"--csv", m_dir.filePath("none.log")} << 1 << ""
                                  << m_dir.filePath("none.log");
    QTest::newRow("unknown option") << QStringList{"--xml", journal} << 2 << ""
                                    << "неизвестный параметр --xml";
    QTest::newRow("two journals") << QStringList{"--summary", journal, journal} << 2 << ""
                                  << "укажите один журнал";
    QTest::newRow("help") << QStringList{"--help"} << 0 << "--summary [ЖУРНАЛ]"
                          << "";
}

void TestTeacherCli::prints()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const Result result = runTeacher(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QVERIFY2(result.out.contains(out), qPrintable(result.out));
    QVERIFY2(result.err.contains(err), qPrintable(result.err));
    if (exitCode != 0)
        QVERIFY(result.out.isEmpty());
}

void TestTeacherCli::csvIsTheSpreadsheetFile()
{
    const Result result = runTeacher({QStringLiteral("--csv"), m_journal});
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.outBytes.startsWith("\xEF\xBB\xBF\"Фамилия\";"));
    QCOMPARE(result.outBytes.count("\r\n"), 2);
    QVERIFY(result.outBytes.endsWith("\"\r\n"));
}

QTEST_GUILESS_MAIN(TestTeacherCli)
#include "tst_teachercli.moc"
