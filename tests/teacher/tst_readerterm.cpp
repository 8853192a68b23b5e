// A school year's journal as the benchmark writes it, read as `brelion-teacher --csv` reads it,
// held against what was written: every pupil's runs, counts and grades, in the CSV's bytes.
// BRELION_TERM_LINES sets its size (2000000 for the benchmark's).
#include "bench/termjournal.h"
#include "teacher/classsummary.h"

#include <QTemporaryDir>
#include <QTest>

class TestReaderTerm final : public QObject
{
    Q_OBJECT

private slots:
    void readsTheTermAsWritten_data();
    void readsTheTermAsWritten();
};

void TestReaderTerm::readsTheTermAsWritten_data()
{
    QTest::addColumn<bool>("record");
    QTest::addColumn<int>("reach");   // record lines read ahead; 0 for the reader's own
    QTest::addColumn<bool>("window"); // every run kept, as the window reads, or handed on
    QTest::newRow("the journal alone") << false << 0 << false;
    QTest::newRow("with its run record") << true << 0 << false;
    QTest::newRow("the record settled as it is read") << true << 200 << false;
    QTest::newRow("the same, every run kept") << true << 200 << true;
}

void TestReaderTerm::readsTheTermAsWritten()
{
    QFETCH(bool, record);
    QFETCH(int, reach);
    QFETCH(bool, window);
    const qint64 lines = qEnvironmentVariableIntValue("BRELION_TERM_LINES") > 0
                             ? qEnvironmentVariableIntValue("BRELION_TERM_LINES")
                             : 200000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("term.log"));
    QList<RunRecord> truth;
    QCOMPARE(writeJournal(path, lines, record, &truth), lines);

    // As the command line reads it: one pass, each run handed on when final; or as the window
    // does, every run kept.
    JournalReader reader(path);
    if (reach > 0)
        reader.setRecordReach(reach);
    SummaryBuilder read(false);
    if (!window)
        reader.setRunSink([&read](RunRecord&& run) { read.add(run); });
    QString error;
    QVERIFY2(reader.update(error), qPrintable(error));
    const JournalReport report = reader.report();
    if (window) {
        QCOMPARE(report.runs.size(), truth.size());
        for (const RunRecord& run : report.runs)
            read.add(run);
    }
    QCOMPARE(report.noteCount, 0);
    QCOMPARE(report.recordBadLines, 0);
    QCOMPARE(report.recordRunsMissing, 0);

    SummaryBuilder written(false);
    for (const RunRecord& run : truth)
        written.add(run);
    QCOMPARE(classCsv(read.finish()), classCsv(written.finish()));
}

QTEST_GUILESS_MAIN(TestReaderTerm)
#include "tst_readerterm.moc"
