// umbragen with the edge table searched in order instead of through its tables, both ends of
// every edge looked up for each edge: the same output, at the cost of the square of a cap
// list's edges. For the benchmark only.
#include "shadow/shadowLib.h"

int main(int argc, char** argv) {
  useLinearEdgeSearch(true);
  umbragenMain(argc, argv);
}
