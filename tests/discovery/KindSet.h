// A set of picture kinds written as a list, for the tests' expectations.
#pragma once

#include "discovery/ImageKind.h"

#include <initializer_list>

inline ImageKinds Kinds(std::initializer_list<ImageKind> kinds)
{
    ImageKinds set;
    for (const ImageKind kind : kinds)
        set.Add(kind);
    return set;
}
