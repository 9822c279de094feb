// Every map component of the kit in one include.
#pragma once

#include "mapconst.h"
#include "kit/core/version.h"
#include "maplists.h"
#include "mapobj.h"
#include "mapselect.h"
#include "mapview.h"
