// The shadow generator: its run settings, cap files, light table, edge table and routines.
#pragma once

#include "shadow/capDir.h"
#include "shadow/capFiles.h"
#include "shadow/edges.h"
#include "shadow/shadow.h"
#include "shadow/shdRun.h"
