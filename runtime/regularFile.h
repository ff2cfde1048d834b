// Inputs that must be regular files: images and colour maps (read with seeks), the settings
// file and the display parameters (read as text files, which a FIFO without a writer would
// hold up for ever).
#pragma once

#include <fcntl.h>

// Added to the flags of such an open: a FIFO then opens at once, without waiting for a
// writer, and notRegular refuses it.
constexpr int O_REGULAR_CHECK = O_NONBLOCK;

// Null when fd is a regular file, which gets its blocking mode back; otherwise what it is, for
// a message: "a directory", "a FIFO", "a character device", "a block device", "a socket" or
// "an unknown kind of file". Prints nothing.
const char* notRegular(int fd);
