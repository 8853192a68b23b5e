// Any journal with any run record beside it: the reader ends, and what it gives holds together.
// The first byte says where the journal ends and the record begins.
#include "teacher/journalreader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool visible(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || (u >= 0x202A && u <= 0x202E) ||
            (u >= 0x2066 && u <= 0x2069))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype rest = static_cast<qsizetype>(size - 1);
    const qsizetype split = rest * data[0] / 255;
    const QByteArray journal(bytes, split);
    const QByteArray record(bytes + split, rest - split);

    const JournalReport report = readJournal(journal, record);
    check(report.notes.size() <= kNotesKept);
    check(report.noteCount >= report.notes.size());
    check(report.journalLines <= report.lineCount + 1);
    int previousLine = 0;
    for (const RunRecord& run : report.runs) {
        check(run.line >= previousLine);
        previousLine = run.line;
        check(visible(run.surname));
        check(run.guessedExercises() <= run.exercises.size());
        for (const ExerciseRecord& e : run.exercises) {
            check(e.variant >= 0 && e.variant <= 8);
            check(e.outcome == Outcome::Graded ? e.grade >= 2 && e.grade <= 5 : e.grade == 0);
            check(e.answers.isEmpty() || e.answers.size() == cellCount(e.level));
            for (int cell : e.wrongCells)
                check(cell >= 0 && cell < cellCount(e.level));
        }
    }
    for (const JournalNote& note : report.notes) {
        check(note.text.size() <= kNoteTextLimit);
        check(visible(note.text));
        check(note.line >= 1 && note.line <= report.lineCount + 1);
    }
    return 0;
}
