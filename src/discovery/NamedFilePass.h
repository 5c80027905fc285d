// The thorough scan's first pass: deleted files whose entries or records survive and whose
// clusters are all still free, read and graded under their own names.
#pragma once

#include "discovery/ThoroughContext.h"

// Records, in the order the file system lists them, each deleted file whose bytes are a picture
// and whose clusters no earlier find holds, marking its clusters taken. Adds what the files weigh
// to the gauge's total first. With Jobs above 1 the files are graded on threads of their own and
// recorded in the same order. False once a stop is confirmed.
bool RunNamedFilePass(ThoroughContext& context);
