/*
 * Checks a run's messages against where that run stands, and appends to the journal and the record
 * what fits. handle sends a message to line, which writes a journal line and collects it, to
 * answers, which keeps a sheet for grading, or to event, which compares the collected lines with
 * the event, moves m_phase on and has writeRecord sign one record line. A run goes through four
 * sign-in lines and their event, then exercises: two lines and a start, later two lines and a
 * check or not-done event. A check needs answers sent before its grade line.
 */
#include "writer/runwriter.h"

#include "journal/answerkeys.h"
#include "journal/journallines.h"
#include "journal/journaltext.h"
#include "journal/windows1251.h"
#include "journal/writerprotocol.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// A journal line is a message, " //" and the time of day in the pupil's own format; both parts
// are far shorter than this.
constexpr qsizetype kMaxJournalLine = 1024;
constexpr qsizetype kMaxTimeText = 40;

bool isControl(char c)
{
    // Plain char may be signed; without the cast, bytes from 0x80 up, where Windows-1251 has its
    // Cyrillic letters, could turn negative and pass for control characters.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// A surname as the sign-in lets one through: not empty, trimmed (the sign-in takes every character
// of a code from 0 to 32 off both ends), every character one the journal can hold, no control
// character.
bool isSurname(const QString& surname)
{
    return !surname.isEmpty() && surname.front().unicode() > 32 && surname.back().unicode() > 32 &&
           isWindows1251(surname) && std::none_of(surname.cbegin(), surname.cend(), [](QChar c) {
               return c.unicode() < 0x20 || c.unicode() == 0x7f;
           });
}

bool isSheet(const QString& cells, Level level, bool complete)
{
    if (cells.size() != cellCount(level))
        return false;
    return std::all_of(cells.cbegin(), cells.cend(), [complete](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('1') ||
               (!complete && c == QLatin1Char('-'));
    });
}

struct Graded
{
    int grade = 2;
    QList<int> wrong;
};

// The grade as the trainer's check gives it, from the key of the variant.
Graded gradeOf(const QString& cells, Level level, int variant)
{
    Graded result;
    int correct = 0;
    if (const std::optional<QStringList> key = FindAnswerKey(level, variant)) {
        // event grades a sheet before eventMisfit has tested it, so the loop stops at the shorter
        // of sheet and key. Sheet 101 against key entries that begin 1, 1, 1 gives two correct and
        // wrong = {1}, counted from 0.
        for (int i = 0; i < cells.size() && i < key->size(); ++i) {
            if (cells.at(i) == key->at(i).at(0))
                ++correct;
            else
                result.wrong.append(i);
        }
    }
    result.grade = GradeFor(level, correct);
    return result;
}

std::optional<QString> utf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // Decoding happens in the conversion to QString, so hasError has to be asked after it.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray refused(const QString& why)
{
    return writerprotocol::kRefused.toByteArray() + ' ' + why.toUtf8();
}

// For a message that was in order but that the system could not write; refused is for one that
// breaks the run's rules or its budget.
QByteArray failed(const QString& systemWords)
{
    return writerprotocol::kError.toByteArray() + ' ' + systemWords.toUtf8();
}

const QString kOverBudget = QStringLiteral("слишком много записей с этой учётной записи");

int linesOf(RunEventKind kind)
{
    return kind == RunEventKind::SignIn ? 4 : 2;
}

} // namespace

RunWriter::RunWriter(WriterFacts facts, Append append, Now now, Admit admit)
    : m_facts(std::move(facts)), m_append(std::move(append)), m_now(std::move(now)),
      m_admit(std::move(admit))
{
}

QByteArray RunWriter::handle(QByteArrayView message)
{
    if (message.size() > writerprotocol::kMaxMessage)
        return refused(QStringLiteral("слишком длинное сообщение"));
    const qsizetype blank = message.indexOf(' ');
    const QByteArrayView word = blank < 0 ? message : message.first(blank);
    const QByteArrayView data = blank < 0 ? QByteArrayView() : message.sliced(blank + 1);
    if (word == writerprotocol::kLine)
        return line(data);
    if (word == writerprotocol::kAnswers)
        return answers(data);
    for (const RunEventKind kind :
         {RunEventKind::SignIn, RunEventKind::Start, RunEventKind::Check, RunEventKind::NotDone}) {
        if (word == runEventKindName(kind))
            return event(kind, data);
    }
    return refused(QStringLiteral("неизвестное сообщение"));
}

// Returns an empty string when the message is the line due now, else the reason for refusal.
// m_phase and the number of lines collected since the last event settle which line is due, so a
// repeated, skipped or surplus line is refused.
QString RunWriter::misfit(const QString& message) const
{
    const qsizetype n = m_messages.size();
    switch (m_phase) {
    case Phase::SigningIn:
        if (n == 0 && message == kJournalStars)
            return {};
        if (n == 1 && message == kJournalStarted)
            return {};
        if (n == 2 && message.startsWith(kJournalSurnamePrefix) &&
            isSurname(message.sliced(kJournalSurnamePrefix.size())))
            return {};
        if (n == 3 && message == kJournalSeparator)
            return {};
        return QStringLiteral("строка не из заголовка запуска");
    case Phase::BetweenExercises:
        for (const Level level : kLevels) {
            if (n == 0 && message == journalLevelLine(level))
                return {};
        }
        for (int variant = 1; variant <= kVariantCount; ++variant) {
            if (n == 1 && message == journalVariantLine(variant))
                return {};
        }
        return QStringLiteral("строка не из начала задания");
    case Phase::InExercise:
        if (n == 0 && message == kJournalNotDone)
            return {};
        if (n == 0 && message.startsWith(kJournalGradePrefix)) {
            if (m_gradedAnswers.isEmpty())
                return QStringLiteral("оценка без проверенных ответов");
            // The grade is worked out again from the stored sheet, so a grade line passes only if
            // it agrees with the answer key.
            if (message != journalGradeLine(gradeOf(m_gradedAnswers, m_level, m_variant).grade))
                return QStringLiteral("оценка не та, что дают ответы");
            return {};
        }
        if (n == 1 && message == kJournalSeparator)
            return {};
        return QStringLiteral("строка не из конца задания");
    }
    return QStringLiteral("строка не к месту");
}

QByteArray RunWriter::line(QByteArrayView bytes)
{
    // With control characters refused, a CR or LF inside cannot turn one message into several
    // journal lines.
    if (bytes.size() > kMaxJournalLine || std::any_of(bytes.begin(), bytes.end(), isControl))
        return refused(QStringLiteral("строка журнала не такая, какие пишет тренажёр"));
    // The last mark counts, since a surname may itself contain one. For "abc //12:30" mark is 3
    // and timeSize is 11 - 3 - 3 = 5.
    const qsizetype mark = bytes.lastIndexOf(QByteArrayView(" //"));
    const qsizetype timeSize = mark < 0 ? 0 : bytes.size() - mark - 3;
    if (mark < 0 || timeSize < 1 || timeSize > kMaxTimeText)
        return refused(QStringLiteral("строка журнала без времени"));
    // misfit comes before m_admit, so a line out of place takes nothing from the budget.
    const QString message = decodeWindows1251(bytes.first(mark));
    if (const QString why = misfit(message); !why.isEmpty())
        return refused(why);
    // The budget counts events: one that has begun is written whole.
    if (m_messages.isEmpty() && !m_admit()) {
        m_overBudget = true;
        return refused(kOverBudget);
    }

    const AppendResult result = m_append(m_facts.journalPath, bytes.toByteArray() + "\r\n");
    if (!result.ok) {
        // The line is not collected, so the same one stays due, and the flag lets the event come
        // with fewer lines.
        m_lineFailed = true;
        return failed(result.errorText);
    }
    m_messages.append(message);
    m_lines.append(decodeJournalLine(bytes));
    return writerprotocol::kOk.toByteArray();
}

QByteArray RunWriter::answers(QByteArrayView cells)
{
    const QString sheet = QString::fromLatin1(cells);
    // Once a closing line has been accepted the sheet is fixed; until then a new one replaces it.
    if (m_phase != Phase::InExercise || !m_messages.isEmpty())
        return refused(QStringLiteral("ответы не к месту"));
    if (!isSheet(sheet, m_level, true))
        return refused(QStringLiteral("ответы не того задания"));
    m_gradedAnswers = sheet;
    return writerprotocol::kOk.toByteArray();
}

bool RunWriter::linesComplete(RunEventKind kind) const
{
    return m_messages.size() == linesOf(kind);
}

QString RunWriter::eventMisfit(RunEventKind kind, const RunEvent& event) const
{
    const bool inPhase = (kind == RunEventKind::SignIn && m_phase == Phase::SigningIn) ||
                         (kind == RunEventKind::Start && m_phase == Phase::BetweenExercises) ||
                         ((kind == RunEventKind::Check || kind == RunEventKind::NotDone) &&
                          m_phase == Phase::InExercise);
    if (!inPhase)
        return QStringLiteral("событие не к месту");
    // A line the system could not write ends the event's lines early; otherwise all are there.
    if (!linesComplete(kind) && !m_lineFailed && !m_overBudget)
        return QStringLiteral("у события нет всех его строк журнала");
    // After a failed write or a spent budget n may fall short, so each comparison first makes sure
    // its line is there. With n = 2 at sign-in the surname line is missing and only isSurname
    // judges the name.
    const qsizetype n = m_messages.size();
    switch (kind) {
    case RunEventKind::SignIn:
        if (!isSurname(event.surname) ||
            (n > 2 && m_messages[2] != journalSurnameLine(event.surname)))
            return QStringLiteral("фамилия не та, что в журнале");
        return {};
    case RunEventKind::Start:
        if ((n > 0 && m_messages[0] != journalLevelLine(event.level)) ||
            (n > 1 && m_messages[1] != journalVariantLine(event.variant)))
            return QStringLiteral("уровень или вариант не те, что в журнале");
        return {};
    case RunEventKind::Check:
        if (m_gradedAnswers.isEmpty() || event.answers != m_gradedAnswers)
            return QStringLiteral("ответы не те, что проверены");
        if (n > 0 && m_messages[0] != journalGradeLine(event.grade))
            return QStringLiteral("оценка не та, что в журнале");
        return {};
    case RunEventKind::NotDone:
        if (!isSheet(event.answers, m_level, false))
            return QStringLiteral("ответы не того задания");
        if (n > 0 && m_messages[0] != kJournalNotDone)
            return QStringLiteral("строка не та, что в журнале");
        return {};
    }
    return QStringLiteral("событие не к месту");
}

// Reads the data, tests it with eventMisfit and only then changes the run's state, so an event
// refused there leaves phase and collected lines as they were. The over-budget refusal differs: it
// comes after the phase has been settled.
QByteArray RunWriter::event(RunEventKind kind, QByteArrayView data)
{
    RunEvent event;
    event.kind = kind;
    // A check or not-done event names no exercise; it belongs to the one begun by the last start.
    event.level = m_level;
    event.variant = m_variant;
    const std::optional<QString> text = utf8(data);
    if (!text)
        return refused(QStringLiteral("данные события не в UTF-8"));
    switch (kind) {
    case RunEventKind::SignIn:
        event.surname = *text;
        break;
    case RunEventKind::Start: {
        const QStringList parts = text->split(QLatin1Char(' '));
        const auto level = std::find_if(kLevelFacts.begin(), kLevelFacts.end(), [&](const auto& f) {
            return parts.size() == 2 && parts[0] == QLatin1StringView(f.name);
        });
        bool number = false;
        event.variant = parts.size() == 2 ? parts[1].toInt(&number) : 0;
        // toInt also takes spellings such as 05 or +5; comparing with the number written back
        // refuses them. With a part count other than two, number stays false and parts[1] is not
        // read.
        if (level == kLevelFacts.end() || !number || !isVariant(event.variant) ||
            parts[1] != QString::number(event.variant))
            return refused(QStringLiteral("уровень или вариант не те, что бывают"));
        event.level = level->level;
        break;
    }
    case RunEventKind::Check:
    case RunEventKind::NotDone: {
        event.answers = *text;
        const Graded graded = gradeOf(event.answers, m_level, m_variant);
        if (kind == RunEventKind::Check) {
            event.grade = graded.grade;
            event.wrong = graded.wrong;
        }
        break;
    }
    }
    if (const QString why = eventMisfit(kind, event); !why.isEmpty())
        return refused(why);
    // Over its budget the run is followed but not written, so that it goes on where the budget
    // allows again.
    const bool overBudget = m_overBudget;

    const bool complete = linesComplete(kind);
    switch (kind) {
    case RunEventKind::SignIn:
        m_surname = event.surname;
        m_phase = Phase::BetweenExercises;
        break;
    case RunEventKind::Start:
        m_level = event.level;
        m_variant = event.variant;
        // A sheet left from the last exercise could otherwise let a grade line through before this
        // one has answers.
        m_gradedAnswers.clear();
        m_phase = Phase::InExercise;
        break;
    case RunEventKind::Check:
        m_phase = Phase::BetweenExercises;
        break;
    case RunEventKind::NotDone:
        // A close whose lines the system did not take leaves the window open: it is asked again.
        if (complete)
            m_phase = Phase::BetweenExercises;
        break;
    }
    // The lines are dropped and writeRecord is not called, so the event takes no sequence number
    // and leaves no gap in the record.
    if (overBudget) {
        m_messages.clear();
        m_lines.clear();
        m_lineFailed = false;
        m_overBudget = false;
        return refused(kOverBudget);
    }
    return writeRecord(std::move(event));
}

QByteArray RunWriter::writeRecord(RunEvent event)
{
    event.runId = m_facts.runId;
    // Counted up before the write, so a record line that fails leaves a gap in the numbers.
    event.sequence = ++m_sequence;
    event.at = m_now();
    event.computer = m_facts.computer;
    event.account = m_facts.account;
    event.surname = m_surname;
    // Moves the lines into the event and leaves m_lines empty. This and the clearing below come
    // before the write, so the next event starts afresh even when the write fails.
    event.journal = std::exchange(m_lines, {});
    m_messages.clear();
    m_lineFailed = false;
    // The chain goes on over a line the system did not take, so that the loss shows where it is.
    const QByteArray line = signedRunEventLine(event, m_facts.key, m_chain);
    const AppendResult result = m_append(m_facts.recordPath, line);
    return result.ok ? writerprotocol::kOk.toByteArray() : failed(result.errorText);
}
