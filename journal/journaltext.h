#pragma once

#include <QByteArrayView>
#include <QString>

// One journal line's bytes read back as text: UTF-8 when they are valid UTF-8 holding non-ASCII
// (a line an editor saved again), Windows-1251 otherwise, decided for each line, since a journal
// re-saved by an editor goes on getting Windows-1251 lines from the trainers. The line end is not
// part of the bytes. Control characters are replaced as withoutControls does.
QString decodeJournalLine(QByteArrayView bytes);
// The same into text, whose buffer is reused: a reader decodes millions of lines one by one.
void decodeJournalLine(QByteArrayView bytes, QString& text);
// Whether decodeJournalLine() of the bytes is their Windows-1251 text, character for byte, with
// nothing replaced: what the trainer's lines are.
bool decodesByteForByte(QByteArrayView bytes);

// The text with every control character, and the format characters that reorder or hide text
// (bidirectional overrides, zero-width marks), replaced by U+FFFD, so that whatever a pupil typed
// reaches a terminal, a spreadsheet or a page as visible text.
QString withoutControls(QString text);
