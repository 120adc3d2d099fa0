#pragma once

// The last-input file "fxlastin.ini": for each pair, the six prices last entered in the generator dialog, in
// a section named after the pair. Nothing in the system reads it back.

#include <QString>

struct TSignalRec;

// "fxlastin.ini" in the user's settings folder for the program, which is created when missing; empty when the
// platform has no such folder.
QString LastInputFilePath();

// Writes the six prices the user enters (Highest, Current, Lowest, Price24, Price48, Price64) of entered into
// the section named by its Currency, under the keys HIGH24, CURRENT, LOW24, PRICE24, PRICE48 and PRICE64 in this
// order, each in the shortest general form with the user's decimal separator; other sections and keys stay as
// they are. Does nothing for a record without a pair name or where there is no settings folder. Throws
// TFailure; the file then stays as it was.
void WriteLastInputFile(const TSignalRec& entered);
