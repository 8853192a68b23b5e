#pragma once

class MessageBoxes;
class Run;

// The end of the trainer's run (its last window closed, the session ending): journal lines still
// kept because they could not be written are tried once more. While they still fail, the pupil
// is told which file, why and how many lines wait, and chooses to try again or to end without
// them, which loses them. Without leave to ask (a session ending without interaction) they are
// tried once and, still failing, stay kept and are reported on standard error.
void writeKeptLinesAtEnd(Run& run, MessageBoxes& boxes, bool mayAsk = true);
