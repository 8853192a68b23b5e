#pragma once

#include <QByteArrayView>

// How the trainer talks to the privileged record writer over its standard input and output: one
// message a line, ended by LF, and one reply a line for each, in turn.
//
// The writer first says "ready", or "refused <why>" and ends. Then the trainer sends
//   line <bytes>       a journal line's Windows-1251 bytes without its CR LF, to be appended
//   answers <cells>    the sheet about to be graded: "0", "1" or "-" for each cell in cell order
//   signin <surname>   the events, as the run record names them, each after its journal lines;
//   start <level> <variant>   the surname in UTF-8, the level by its facts' name
//   check <cells>
//   notdone <cells>
// and each is answered "ok", "error <the system's words>" when a file could not be written, or
// "refused <why>" when the message is not one the trainer could have sent at this point. Texts in
// replies are UTF-8.
namespace writerprotocol {

inline constexpr QByteArrayView kReady = "ready";
inline constexpr QByteArrayView kOk = "ok";
inline constexpr QByteArrayView kError = "error";
inline constexpr QByteArrayView kRefused = "refused";

inline constexpr QByteArrayView kLine = "line";
inline constexpr QByteArrayView kAnswers = "answers";

// The longest message either side accepts, LF not counted: a journal line is far shorter.
inline constexpr qsizetype kMaxMessage = 2048;

} // namespace writerprotocol
