// Line tokenizers for text values.
#pragma once

// The position after the next word of a line (null when the line is finished); the word is
// cut in place and stored in *word (null when there is none). Splits at blanks and commas.
char* getArg(char* pos, char** word);

// getArg with caller-given separator characters (plus the zero byte).
char* getArgWt(char* pos, char** word, const char* seps);

// Split a line into at most max words; the number of words taken.
int getArgs(char* text, int max, char** words);
// As getArgs, then a null after the last word (words needs max + 1 entries).
int getArgv(char* text, int max, char** words);
// getArgv built on getArgWt.
int getArgw(char* text, int max, char** words, const char* seps);
