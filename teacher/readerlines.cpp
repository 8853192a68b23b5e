#include "teacher/readerstate.h"

#include "journal/journal.h"

#include <QSet>

#include <algorithm>

using namespace reading;

std::optional<JournalNote> JournalReader::State::place(Event&& event, int number)
{
    // Only the times that runs keep: a run's sign-in, and an exercise's start and end unless the
    // runs go to a sink.
    const bool exerciseTime = event.kind == Kind::LevelLine || event.kind == Kind::GradeLine ||
                              event.kind == Kind::NotDone;
    if (exerciseTime ? !sink : event.kind != Kind::Separator && event.kind != Kind::VariantLine)
        event.time = times.share(event.second, event.timeText, !sink);
    const Assembler::Finished finished = [this](RunRecord&& run) { finishRun(std::move(run)); };
    return assembler.take(std::move(event), number, finished);
}

void JournalReader::State::assemble(Event&& event, int number, QStringView text)
{
    if (std::optional<JournalNote> note = place(std::move(event), number)) {
        note->text = noteText(text);
        addNote(std::move(*note));
    }
}

bool JournalReader::State::creditToRecord(const Event& event, int number, bool cutShort)
{
    if (cutShort || !recordBegun)
        return false;
    if (event.kind == Kind::Separator && creditedLine == number - 1) {
        creditedLine = number;
        return true;
    }
    if (event.kind != Kind::GradeLine && event.kind != Kind::NotDone)
        return false;
    const int grade = event.kind == Kind::GradeLine ? event.number : 0;
    const QString time = sink ? QString() : times.share(event.second, event.timeText, true);
    if (!matcher.creditLost(number, grade, time))
        return false;
    creditedLine = number;
    return true;
}

std::optional<LineLookup> JournalReader::State::lookUpAhead(QByteArrayView bytes)
{
    const RecordReadAhead::JournalLines::Line* found =
        lookedUp ? lookedUp->find(bytes, nextLookedUp) : nullptr;
    if (!found)
        return lookUpBytes(bytes);
    // The claims of the lines a few lines on are asked for meanwhile.
    constexpr size_t kAhead = 8;
    if (nextLookedUp + kAhead < lookedUp->lines.size()) {
        const RecordReadAhead::JournalLines::Line& later = lookedUp->lines[nextLookedUp + kAhead];
        if (later.looked)
            matcher.prefetchClaim(later.key);
    }
    return found->lookup();
}

bool JournalReader::State::takeClaimed(const LineLookup& line, int number, UsedClaims* used)
{
    if (!recordBegun && matcher.beginsRecord(line)) {
        recordBegun = true;
        // The stars and "Программа запущена." of this sign-in, and of those signing in
        // with it, came before its surname line and began runs of the journal's own: the
        // record has those runs.
        for (const auto& [headerKey, headerLine] :
             assembler.dropHeadersSince(number - kHeaderReach)) {
            if (const std::optional<Claim> header = matcher.take(headerKey, used))
                matcher.place(*header, headerLine, {});
        }
    }
    if (!recordBegun)
        return false;
    const std::optional<Claim> claim = matcher.take(line.key, used);
    if (!claim)
        return false;
    matcher.place(*claim, number, line);
    return true;
}

void JournalReader::State::takeJoined(QStringView line, int number, bool cutShort)
{
    const qsizetype at = joinPoint(line, cutShort);
    if (at < 0) {
        // The last line cut short has its note already.
        if (!cutShort)
            addNote({JournalNote::Kind::Unknown, number, noteText(line)});
        return;
    }
    const QStringView head = line.left(at);
    std::optional<Event> headEvent = readLine(head, true);
    // A surname that holds the header's stars followed by a line of its own is what a pupil
    // typed to forge that line, not two lines: the stars would have begun the next run.
    if (!headEvent && head.startsWith(kJournalSurnamePrefix) && head.contains(kJournalStars)) {
        addNote({JournalNote::Kind::Unknown, number, noteText(line)});
        return;
    }
    countJournalLine(number);
    addNote({JournalNote::Kind::Joined, number, noteText(line)});
    if (headEvent)
        assemble(std::move(*headEvent), number, head);
    else
        addNote({JournalNote::Kind::Unknown, number, noteText(head)});
    const QStringView rest = line.mid(at);
    assemble(*readLine(rest, cutShort), number, rest);
}

void JournalReader::State::takeLine(const SplitLine& split, bool tooLong, bool cutShort,
                                    UsedClaims* used)
{
    const int number = ++lineCount;
    // A trainer's line of fixed text is read from its bytes; its text is decoded only where a
    // note asks for it. A line the record may claim is looked up first, from its bytes where
    // they decode character for byte: a claimed line of the trainer's is never decoded.
    const bool whole = !tooLong && !cutShort && !split.eightBit().isNull();
    const bool claims = matcher.hasClaims();
    std::optional<LineLookup> lookup =
        whole && claims ? lookUpAhead(split.eightBit()) : std::nullopt;
    std::optional<Event> event =
        whole && !claims ? readFixedLine(split.eightBit(), fixedTime) : std::nullopt;
    QStringView decoded;
    bool isDecoded = false;
    const auto line = [&split, &decoded, &isDecoded] {
        if (!isDecoded) {
            decoded = split.text();
            if (decoded.endsWith(QLatin1Char('\r')))
                decoded.chop(1);
            isDecoded = true;
        }
        return decoded;
    };
    if (!event && !lookup) {
        if (tooLong) {
            addNote({JournalNote::Kind::TooLong, number, noteText(line())});
            return;
        }
        if (cutShort)
            addNote({JournalNote::Kind::Torn, number, noteText(line())});
        if (isBlankLine(line()))
            return;
    }
    if (!lookup && claims)
        lookup = lookUp(line());
    const quint64 key = lookup ? lookup->key : 0;
    if (lookup && takeClaimed(*lookup, number, used)) {
        countJournalLine(number);
        return;
    }
    if (!event)
        event = readLine(line(), cutShort);
    if (event) {
        countJournalLine(number);
        if (creditToRecord(*event, number, cutShort))
            return;
        event->key = key;
        if (std::optional<JournalNote> note = place(std::move(*event), number)) {
            note->text = noteText(line());
            addNote(std::move(*note));
        }
        return;
    }
    takeJoined(line(), number, cutShort);
}

void JournalReader::State::readNewLine(const SplitLine& line, bool tooLong)
{
    if (pullMore && recordBehind() && !pullMore())
        pullMore = {};
    if (sink) {
        takeLine(line, tooLong, false, nullptr);
        return;
    }
    if (!mark || replay.size() >= kReplayLines || replayText.size() > kReplayChars) {
        mark = built();
        // Let go of rather than kept for the next lines: with their room kept, the window's
        // memory after a few looks measured 1.23 times its first read where another reader had
        // read in the same process before, against 1.11.
        replay = {};
        replayText = {};
        replayUsed = {};
    }
    const QStringView text = line.text();
    replay.append({replayText.size(), text.size(), lineCount + 1, tooLong});
    replayText.append(text);
    takeLine(line, tooLong, false, &replayUsed);
}

void JournalReader::State::replayIfClaimed(const QList<quint64>& newKeys)
{
    if (!mark || replay.isEmpty() || newKeys.isEmpty())
        return;
    const auto textOf = [this](const Replay& entry) {
        return QStringView(replayText).sliced(entry.from, entry.size);
    };
    QSet<quint64> kept;
    for (const Replay& entry : replay) {
        QStringView text = textOf(entry);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        kept.insert(lineKey(text));
    }
    if (std::none_of(newKeys.cbegin(), newKeys.cend(),
                     [&kept](quint64 key) { return kept.contains(key); }))
        return;
    // Give back the claims the lines took, oldest last, so that they are taken again in the
    // same order.
    for (qsizetype u = replayUsed.size() - 1; u >= 0; --u)
        matcher.giveBack(replayUsed[u].first, replayUsed[u].second);
    restore(*mark);
    replayUsed.clear();
    for (const Replay& entry : std::as_const(replay))
        takeLine(SplitLine(textOf(entry)), entry.tooLong, false, &replayUsed);
}
