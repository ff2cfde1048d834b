// The program umbragen.
#include "shadow/umbragen.h"

int main(int argc, char** argv) { umbragenMain(argc, argv); }
