#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1251, the journal's code page, from a table of our own: Qt has named code pages only
// where it was built with ICU, and Qt for Windows is usually built without it. Bytes 0x00-0x7F
// are ASCII; 0x98, which the code page leaves unassigned, reads as U+0098, as Windows itself reads
// it, but is never written: iconv and other strict readers stop at it, and the journal is read
// with them.

// The text of Windows-1251 bytes. Every byte has a character, so decoding never fails.
QString decodeWindows1251(QByteArrayView bytes);
// The same into out, which holds bytes.size() characters.
void decodeWindows1251(QByteArrayView bytes, QChar* out);

// Windows-1251 bytes of text; each character the code page lacks (a surrogate pair counts as one)
// becomes the substitute byte 0x1A. U+0098 counts as lacking.
QByteArray encodeWindows1251(QStringView text);

// The same into out, which holds text.size() bytes, without a substitute: false, out holding
// nothing of use, as soon as a character lacks a byte.
bool encodeWindows1251Exactly(QStringView text, char* out);

// True when every character of text has a Windows-1251 byte (U+0098 has none).
bool isWindows1251(QStringView text);
