// The files a run makes, and the user's files it must leave alone. An output is written into a
// temporary file beside it, anonymous where the file system allows (tempFile.h), and takes its
// place only when the run succeeds; scratch files and directories go at every end; whatever
// ends the run (a failure, Ctrl-C, any signal that ends a program), the paths the user named are
// as they were before it, and nothing the run did not make is removed. "-" is standard input
// or output for every file of every program; a format that needs positioning reads or writes
// it through a private anonymous file.
#pragma once

// The most file names a program's command line holds (inputs, outputs and texts).
constexpr int MAX_FILE_NAMES = 4;

// The most files the same-file check compares: the command line's and those a run writes
// besides its outputs (the display's screen file).
constexpr int MAX_RUN_FILES = MAX_FILE_NAMES + 2;

// What the run does with a file.
enum UserRole {
  USER_IN,        // reads it
  USER_OUT,       // writes it through openOutput
  USER_SIDE_OUT   // replaces it whole on its own, through openReplacement (the screen file)
};

// One file of the run, as the user named it.
struct UserFile {
  const char* name;   // as given; "-" is standard input (USER_IN) or output
  UserRole role;
};

// Before anything is opened: a run whose output is the same regular file as one of its inputs,
// or as another of its outputs (device and inode, links followed; a new output by its directory
// and name; "-" as the file standard input or output is), ends with "<program>: input and
// output are the same file '<in>' '<out>'\n" or "<program>: two outputs are the same file
// '<a>' '<b>'\n" and exit 11, before any file is touched; so does "-" given for two outputs, and
// an empty output name ("<program>: Cannot create ''\n"). Every USER_OUT file is then
// registered for openOutput, by the file it stands for, and every file is kept for
// runFileNamed. At most MAX_RUN_FILES files; the names must live as long as the run.
void guardUserFiles(const UserFile* files, int n);

// Before guardUserFiles: the words of the command line, any of which may name a file of the
// run (options aside). The words must live as long as the run.
void setCommandWords(int n, char* const* words);

// The run writes its data (a listing) on standard output whatever its file names are.
void setStdoutData();

// Whether standard output carries the run's data, so that stamps and messages meant for it go
// to standard error: STDOUT_DATA once an output "-" is registered (or for a program of
// setStdoutData); STDOUT_MAYBE before guardUserFiles while a word of the command line is "-".
enum StdoutUse { STDOUT_FREE, STDOUT_MAYBE, STDOUT_DATA };
StdoutUse stdoutUse();

// The file of the run that name stands for (its name as the user gave it), or null: after
// guardUserFiles any of its files, before it any word of the command line. For the message
// file, which must be none of them.
const char* runFileNamed(const char* name);

// What the format written needs of its file.
enum OutputNeeds {
  OUTPUT_STREAM,   // written front to back
  OUTPUT_SEEK      // positioned (a header completed at the end, tables written in place)
};

// Opens a file for writing, flags holding O_CREAT. A name is a registered output when it is
// the name registered, or names the same file however it is spelled ("./out", a link to it, a
// path through another directory): the same existing file by device and inode, or the same
// name in the same directory for one that does not exist yet. A registered output that does
// not exist yet or is a regular file is made as a new temporary file in the same directory as
// the file it stands for (links followed), with that file's permissions and owner where it
// exists; it takes the file's place when the run succeeds, and every other end removes it.
// Opening the output again writes the same temporary file anew. An existing output
// that the user may not write is refused as opening it would be (EACCES). An output that is a
// device, a FIFO or any other file that is not regular is opened as it is and written in place,
// never replaced or removed; with OUTPUT_SEEK one that cannot be positioned is refused (ESPIPE)
// before anything is written to it. "-" is standard output (a descriptor of its own); with
// OUTPUT_SEEK a private anonymous file that is copied to standard output when the run succeeds.
// Any other name is opened as it is. Descriptor, or -1 with errno set; prints nothing. Messages
// keep the user's name: the temporary one is never shown.
int openOutput(const char* name, int flags, int perm, OutputNeeds needs = OUTPUT_STREAM);

// Standard input as a descriptor of its own ("-" as an input). positioned: one that can be
// read with seeks, the whole input kept in a private anonymous file the first time (standard
// input read from a regular file from its start is that file itself); a later open of "-" gets
// the same bytes again. Descriptor, or -1 with errno; prints nothing.
int openStdin(bool positioned);

// For code that opens its files by name (a library of the outside world, a reader that opens
// one file several times): a name for "-". stdinFileName: standard input kept whole, as
// openStdin(true) keeps it; stdoutFileName: standard output's private file, as openOutput("-",
// ..., OUTPUT_SEEK) makes it, copied to standard output when the run succeeds (each call
// empties it). "/proc/self/fd/<n>", or the private file's own name where it has one, in a
// static buffer; null with errno when the file cannot be made.
const char* stdinFileName();
const char* stdoutFileName();

// A file of the run's own that replaces name whole, apart from the outputs (the display's screen
// file, written at the end of a run that failed too): a temporary file beside the file name
// reaches (links followed), with its permissions where it exists, which every end of the run
// removes until endReplacement. Descriptor, or -1 with errno; prints nothing.
int openReplacement(const char* name);

// Ends openReplacement's file (closed by then): put in place of name when keep, else removed.
// 0, or -1 with errno when it could not be put in place (it is then removed).
int endReplacement(const char* name, bool keep);

// A scratch file or directory the run has made: removed at every end of the run, success
// included, in the reverse order of registration, so that a directory goes after the files
// made in it. A directory still holding anything else stays. With keepOnFailure only a run
// that succeeds removes it: a failed or interrupted one leaves it for a look (a debugging aid).
void addRunFile(const char* path, bool directory, bool keepOnFailure = false);

// A line the signal path writes to standard error before it ends the run (null: none), such as
// where the files kept on failure are.
void setSignalNote(const char* text);

// The run has removed the scratch file or directory itself.
void forgetRunFile(const char* path);

// The run succeeded: the output of standard output is copied there, then each output's
// temporary file takes its place, the scratch files go. 0; or 14 after "<program>: Error
// writing standard output\n", or 11 after "<program>: Cannot put the output in place
// '<name>'\n", each with the system's reason on a second line (the run then ends as a failure,
// and the outputs not yet in place stay as they were). From here to the end of the process no
// signal interrupts it. The skeleton's endProgram calls it; nothing else puts outputs in place.
int keepRunFiles();

// Ends the run's files as a failed end does (the temporary outputs and the scratch files not
// kept go) and frees their records, so that the end stamp shows none and a next run in the same
// process starts with none.
void removeRunFiles();

// The signal path of every program: every signal whose default action ends a program (SIGINT
// too when withInterrupt: programs without a break handler) removes the run's files and ends
// the run as the signal would have; a signal that was ignored when the program started stays
// ignored. SIGXFSZ is ignored, so that a write beyond the file-size limit fails as a write
// error.
void installRunSignals(bool withInterrupt);
