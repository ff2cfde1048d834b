// The program umbragen.
#include "shadow/shadow.h"

int main(int argc, char** argv) { umbragenMain(argc, argv); }
