// The thorough scan's second pass: every free cluster start not taken by a named find is tried
// as the start of a picture, which is followed to its own end and graded.
#pragma once

#include "discovery/ThoroughContext.h"

// Walks the free clusters in order, recording each picture that grades and moving on past it.
// With Jobs above 1 the pictures are graded on threads of their own while this one walks; the
// finds are those of one thread. Returns once the walk ends or a stop is confirmed.
void RunCarvingWalk(ThoroughContext& context);
