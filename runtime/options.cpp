// The option loop's checks, shared by every program's main.
#include "runtime/options.h"

#include "runtime/Error.h"

void needValues(int argc, char** argv, int i, int k) {
  if (i + k >= argc) moreValuesExpected(argv[i]);
}

void addFileName(const char** names, int* count, int max, const char* arg) {
  if (*count >= max) usage();
  names[(*count)++] = arg;
}

void needFileNames(int count, int min) {
  if (count < min) usage();
}
