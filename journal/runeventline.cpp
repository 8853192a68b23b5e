// The run record's lines as the writers write them.
//
// A line is one flat JSON object of our own schema, its members in the order of their names:
// account, answers (check and not-done), at, computer, event, grade (check), journal, level and
// variant (all but the sign-in), run, schema, seq, surname, wrong (check); then LF.
//
// A line the privileged record writer wrote ends instead in a MAC of its own as the last member,
// `,"mac":"<64 lower-case hex digits>"}` and LF. The MAC is HMAC-SHA256 under the record key
// (32 random bytes only group brelion can read) over P followed by B: B is the line's bytes from
// its first byte up to, not including, `,"mac":"`; P is the MAC of the run's previous line as its
// 64 hex characters, nothing for the run's first line (the sign-in, seq 1). The lines of a run
// so form a chain: removing, reordering or changing one breaks it at that place. In such a line
// "at", "computer", "account", "run" and "seq" are the writer's own, not the trainer's. Lines
// without a MAC are the trainer's own appends, where no writer is installed.
#include "journal/runlog.h"

namespace {

void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

void appendHex4(QByteArray& out, char16_t unit)
{
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kDigits[(unit >> shift) & 0xF];
}

// A JSON string as Qt's compact JSON writes it, which is what the record has always held: the
// short escapes for quote, backslash, \b \f \n \r \t, \u00XX for the other controls and for a
// lone surrogate, everything else as UTF-8.
void appendJsonString(QByteArray& out, QStringView text)
{
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            out += char(c);
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\b':
            out += "\\b";
            continue;
        case '\f':
            out += "\\f";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            appendHex4(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendHex4(out, c);
        } else {
            appendUtf8(out, c);
        }
    }
    out += '"';
}

void appendDigits(QByteArray& out, int value, int width)
{
    char digits[8];
    for (int i = width - 1; i >= 0; --i) {
        digits[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(digits, width);
}

// "2026-12-22T09:41:15.123+03:00", "Z" for UTC; nothing for a time without a date or outside the
// years 0 to 9999, as Qt's ISO format has it.
void appendIsoDateTime(QByteArray& out, const QDateTime& at)
{
    out += '"';
    const QDate date = at.date();
    const QTime time = at.time();
    if (at.isValid() && date.year() >= 0 && date.year() <= 9999) {
        appendDigits(out, date.year(), 4);
        out += '-';
        appendDigits(out, date.month(), 2);
        out += '-';
        appendDigits(out, date.day(), 2);
        out += 'T';
        appendDigits(out, time.hour(), 2);
        out += ':';
        appendDigits(out, time.minute(), 2);
        out += ':';
        appendDigits(out, time.second(), 2);
        out += '.';
        appendDigits(out, time.msec(), 3);
        const int offset = at.offsetFromUtc();
        if (offset == 0) {
            out += 'Z';
        } else {
            const int minutes = (offset < 0 ? -offset : offset) / 60;
            out += offset < 0 ? '-' : '+';
            appendDigits(out, minutes / 60, 2);
            out += ':';
            appendDigits(out, minutes % 60, 2);
        }
    }
    out += '"';
}

} // namespace

// The members in the order of their names, the order the record's lines have always had.
QByteArray runEventLine(const RunEvent& event)
{
    QByteArray out;
    out.reserve(256 + 64 * event.journal.size());
    const auto key = [&out](const char* name) {
        out += out.isEmpty() ? "{\"" : ",\"";
        out += name;
        out += "\":";
    };
    const bool graded = event.kind == RunEventKind::Check;
    const bool answered = graded || event.kind == RunEventKind::NotDone;
    key("account");
    appendJsonString(out, event.account);
    if (answered) {
        key("answers");
        appendJsonString(out, event.answers);
    }
    key("at");
    appendIsoDateTime(out, event.at);
    key("computer");
    appendJsonString(out, event.computer);
    key("event");
    appendJsonString(out, QString(runEventKindName(event.kind)));
    if (graded) {
        key("grade");
        out += QByteArray::number(event.grade);
    }
    key("journal");
    out += '[';
    for (qsizetype i = 0; i < event.journal.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, event.journal.at(i));
    }
    out += ']';
    if (event.kind != RunEventKind::SignIn) {
        key("level");
        appendJsonString(out, QString::fromLatin1(levelFacts(event.level).name));
    }
    key("run");
    appendJsonString(out, event.runId);
    key("schema");
    out += QByteArray::number(kRunRecordSchema);
    key("seq");
    out += QByteArray::number(event.sequence);
    key("surname");
    appendJsonString(out, event.surname);
    if (event.kind != RunEventKind::SignIn) {
        key("variant");
        out += QByteArray::number(event.variant);
    }
    if (graded) {
        key("wrong");
        out += '[';
        for (qsizetype i = 0; i < event.wrong.size(); ++i) {
            if (i > 0)
                out += ',';
            out += QByteArray::number(event.wrong.at(i));
        }
        out += ']';
    }
    out += "}\n";
    return out;
}
