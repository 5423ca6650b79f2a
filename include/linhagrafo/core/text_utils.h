#pragma once
// Text routines the cells, the report and the fiscal documents share. Every text is 8-bit
// Windows-1252 held as bytes; positions count from 1. They run once per printed cell, so none
// allocates more than its result.
#include <string>
#include <string_view>

#include "linhagrafo/platform/classes.h"

namespace linhagrafo {

// Ch repeated N times; empty for N <= 0.
LINHAGRAFO_EXPORT std::string RPChar(char Ch, int N);

// The greatest position p <= From (1-based) with S[p] == Ch, or 0 when there is none or From < 1;
// -1 when S is empty. A From beyond the length of S searches from the last character.
LINHAGRAFO_EXPORT int FindCharBackFrom(std::string_view S, int From, char Ch);

// Takes the first line of at most W characters off S and stores it in Line. A CR LF starting
// before position W ends the line there; otherwise the line ends at the last blank at or before
// position W (the blank is dropped). A word longer than W is not broken: everything from it to the
// end of S becomes the line. W <= 0 hands the whole of S over as the line.
LINHAGRAFO_EXPORT void CutLine(std::string& S, int W, std::string& Line);

// Clears List and fills it with the lines CutLine takes off S until nothing is left; an empty S
// gives one empty line.
LINHAGRAFO_EXPORT void StringToList(std::string_view S, int W, TStringList& List);

// StringToList for a memo cell, where no character may be lost: a line that CutLine leaves wider
// than W (a word longer than the cell, such as a URL) is broken at W, and the rest, less one blank
// that may follow the break, is cut on like any remainder. W <= 0 gives the whole of S as one line.
LINHAGRAFO_EXPORT void StringToMemoLines(std::string_view S, int W, TStringList& List);

// S with every accented letter (grave, acute, circumflex, tilde, diaeresis, cedilla) replaced by its
// base letter. Rings, ligatures, eth, thorn, sharp s and stroked letters are left as they are.
LINHAGRAFO_EXPORT std::string ConverToASCIIPage(std::string_view S);
// ConverToASCIIPage on Text from index From (0-based) on, in place (the length never changes).
LINHAGRAFO_EXPORT void ToASCIIPageInPlace(std::string& Text, size_t From);
// The same on the N bytes at P.
LINHAGRAFO_EXPORT void ToASCIIPageAt(char* P, size_t N);

// S with every accented letter of ConverToASCIIPage replaced by three bytes: the base letter, a
// backspace (8) and the accent mark (` ' ^ ~ " ,), which a dot-matrix printer strikes over the
// letter. The text grows by two bytes per converted letter while keeping its printed width.
LINHAGRAFO_EXPORT std::string ConvertToASCIIOverWrite(std::string_view S);
// Appends ConvertToASCIIOverWrite(S) to Out.
LINHAGRAFO_EXPORT void AppendASCIIOverWrite(std::string& Out, std::string_view S);

// S fitted into exactly W characters (none for W <= 0): Kind 0 left, 1 centre, 2 right, cutting or
// padding with blanks. Any other Kind returns S unchanged whatever its length.
LINHAGRAFO_EXPORT std::string JustifyText(std::string_view S, int W, int Kind);
// Appends JustifyText(S, W, Kind) to Out, so that a line is built without a string per cell.
LINHAGRAFO_EXPORT void AppendJustified(std::string& Out, std::string_view S, int W, int Kind);
// Writes the bytes AppendJustified(S, W, Kind) would append at Out, which has room for
// max(W, 0) bytes, and returns how many they are (never more). Kind is 0, 1 or 2.
LINHAGRAFO_EXPORT size_t JustifyInto(char* Out, std::string_view S, int W, int Kind);

// The bytes a printer command text names: decimal numbers separated by ";" ("27;120;48"), each
// giving its low eight bits. Tokens that are not decimal numbers ("*", empty, blanks, letters,
// hexadecimal) add nothing; no error is raised, since "*" is how a page says "no command".
LINHAGRAFO_EXPORT std::string StrToPrnCommand(std::string_view S);

}  // namespace linhagrafo
