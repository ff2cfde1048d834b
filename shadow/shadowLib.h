// The shadow generator: its driver and program, run settings, cap files, light table, edge
// table and routines.
#pragma once

#include "shadow/capFiles.h"
#include "shadow/edges.h"
#include "shadow/shadow.h"
#include "shadow/shdBumpCnts.h"
#include "shadow/shdRun.h"
#include "shadow/shdcappl.h"
#include "shadow/shdinput.h"
#include "shadow/shdclppl.h"
#include "shadow/shddirpl.h"
#include "shadow/shdvolpl.h"
#include "shadow/shdwLits.h"
#include "shadow/shdwalks.h"
#include "shadow/umbragen.h"
