// Running a program of the build in a test's directory.
#include "tests/support/ToolTest.h"

RunResult runIn(const TempDir& dir, const std::string& program, const std::vector<std::string>& args,
                const Env& env, const std::string& input) {
  RunOptions o;
  o.cwd = dir.path();
  o.env = env;
  o.stdinData = input;
  return runProgram(programPath(program), args, o);
}
