// The whole common runtime.
#pragma once

#include "runtime/Error.h"
#include "runtime/Object.h"
#include "runtime/Program.h"
#include "runtime/Timer.h"
#include "runtime/atArgs.h"
#include "runtime/copyFile.h"
#include "runtime/fullIO.h"
#include "runtime/getArgs.h"
#include "runtime/getBytes.h"
#include "runtime/nameCmp.h"
#include "runtime/open.h"
#include "runtime/ourGetEnv.h"
#include "runtime/ourOpen.h"
#include "runtime/runFiles.h"
#include "runtime/skeleton.h"
#include "runtime/version.h"
