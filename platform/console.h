#pragma once

// Lets what a console program prints reach standard output and standard error byte for byte.
// Windows' C run time writes every LF as CR LF otherwise, so a CSV's CR LF would arrive as
// CR CR LF.
void keepStandardStreamsBinary();

// For a program that opens no console of its own (a Windows GUI program): standard output and
// standard error that were redirected to a file or a pipe stay there; those that were not go to
// the console of the program that started this one, when it has one. Call before the first print.
void useStartingConsole();
