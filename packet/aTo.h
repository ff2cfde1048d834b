// Text to values: a line reader that splits the next line of a text file into words, and
// converters from words to integers (decimal, octal, hexadecimal), named values, OR-ed flag sets,
// 16.16 fixed point, floats and 16-bit integers. Messages carry the current line number.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int ARG_LINESIZE = 256;  // one line of at most 255 characters at a time
constexpr int ARG_MAXWORDS = 32;

// The line reader, one per program.
extern FILE* argFp;                      // the text file lines are read from
extern char* argVec[ARG_MAXWORDS + 1];   // the words of the current line, then a null entry
extern int argCnt;                       // the number of words of the current line
extern int argLineNum;                   // lines read so far (1 after the first line)
extern const char* argPrompt;            // printed on the standard output before each line, or null

// A name and its value; a table ends with a null name.
struct NamedValue {
  const char* name;
  int32_t value;
};

// Binds the line reader to fp and clears its state.
void initArgs(FILE* fp);
void freeArgs();

// Reads the next line that holds words, skipping empty lines and lines whose first word begins
// with "#", split at blanks and commas; 0, or 1 at the end of the file (reported when minimum is
// above 0) or when the line has fewer than minimum words.
int parseArgs(int minimum);
// The same, split at the separator characters seps.
int parseArgsW(int minimum, const char* seps);

// Splits text in place at the characters seps into at most 32 words (words needs 33 entries);
// 0, or 1 when fewer than minimum words were found.
int parseString(char* text, int minimum, const char* seps, int* count, char** words);

// 0 when the current line has at least minimum words, else 1 after a message.
int checkArgs(int minimum);

// An unsigned number, decimal, octal (leading 0) or hexadecimal (leading 0x), ending at the end
// of the text, a blank or a tab; 0, or 1 (value 0) after a message.
int aToU(const char* text, uint32_t* value);
// aToU with an optional leading "-".
int aToInt(const char* text, int32_t* value);
// A name of the table (case ignored), or else an integer.
int aToVal(const NamedValue* table, const char* text, int32_t* value);
// An OR of aToVal terms separated by "|"; text is cut at each "|" while it is read and
// restored afterwards.
int aToFlags(const NamedValue* table, char* text, int32_t* value);

// Reads count values from the following lines: for kind 'f' floats stored 4 bytes apart at dst
// (other kinds count the words and store nothing); 0 or 1.
int aToArray(int kind, void* dst, int count);

// Words to 16.16 fixed point (truncated toward zero), floats and 16-bit integers; 0.
int argvToFixed(int count, char** words, int32_t* dst);
int argvToFloat(int count, char** words, float* dst);
int argvToShort(int count, char** words, int16_t* dst);
