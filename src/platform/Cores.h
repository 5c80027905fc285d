// How many cores this process may run on: the number of threads both front ends decode and
// write with unless told otherwise.
#pragma once

// The affinity mask's count, at least 1 and at most most.
int UsableCores(int most);
