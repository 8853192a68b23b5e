#pragma once

// Lets what a console program prints reach standard output and standard error byte for byte.
// Windows' C run time writes every LF as CR LF otherwise, so a CSV's CR LF would arrive as
// CR CR LF.
void keepStandardStreamsBinary();
