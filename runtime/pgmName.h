// The name of the running program, which its messages begin with: set once at start-up by the
// skeleton (startProgram), read by every part of the runtime that speaks for the program.
#pragma once

void setPgmName(const char* name);

// The name given to setPgmName; "" before it.
const char* getPgmName();
