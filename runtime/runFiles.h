// The files a run makes, and the user's files it must leave alone. An output is written into a
// temporary file beside it and takes its place only when the run succeeds; scratch files and
// directories go at every end; whatever ends the run (a failure, Ctrl-C, a signal), the paths
// the user named are as they were before it, and nothing the run did not make is removed.
#pragma once

// The most file names a program's command line holds (inputs, outputs and texts).
constexpr int MAX_FILE_NAMES = 4;

// One file name of the command line, as the program takes it.
struct UserFile {
  const char* name;   // as given
  bool output;        // the run writes it
  bool stdStream;     // "-" names standard input (an input) or standard output (an output)
};

// Before anything is opened: a run whose output is the same regular file as one of its inputs,
// or as another of its outputs (device and inode, links followed; a new output by its directory
// and name), ends with "<program>: input and output are the same file '<in>' '<out>'\n" or
// "<program>: two outputs are the same file '<a>' '<b>'\n" and exit 11, before any file is
// touched. Every output but "-" for standard output is then registered for openOutput, by the
// file it stands for. At most MAX_FILE_NAMES files; the names must live as long as the run.
void guardUserFiles(const UserFile* files, int n);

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
// before anything is written to it. Any other name is opened as it is. Descriptor, or -1 with
// errno set; prints nothing. Messages keep the user's name: the temporary one is never shown.
int openOutput(const char* name, int flags, int perm, OutputNeeds needs = OUTPUT_STREAM);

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

// The run succeeded: each output's temporary file takes its place, the scratch files go. 0, or
// 11 after "<program>: Cannot put the output in place '<name>'\n" when one cannot (the run then
// ends as a failure, and the outputs not yet in place stay as they were). From here to the
// end of the process no signal interrupts it. The skeleton's endProgram calls it; nothing else
// puts outputs in place (removeRunFiles, harnessHooks.h, ends the files as a failure does).
int keepRunFiles();

// The signal path of every program: SIGTERM, SIGHUP, SIGQUIT and SIGPIPE (and SIGINT when
// withInterrupt: programs without a break handler) remove the run's files and end the run as
// the signal would have; a signal that was ignored when the program started stays ignored.
// SIGXFSZ is ignored, so that a write beyond the file-size limit fails as a write error.
void installRunSignals(bool withInterrupt);
