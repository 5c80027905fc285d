// libblkid probes a descriptor, and the media of an E01 image has none: this copies what the
// probing of partition tables and of FAT, NTFS and exFAT volumes reads into an in-memory file of
// the media's size, the rest reading as zeros. Only probes read the copy; scans read the image.
#pragma once

#include "platform/EwfImage.h"
#include "platform/FileDescriptor.h"

// The copy: the first and last MiB of the media (MBR, both GPT headers and their entries, a
// volume written without a table), the extended boot records an MBR links to, and the start of
// every partition with the first records of an NTFS master file table. Invalid when no in-memory
// file can be had or the image cannot be read where the copy needs it.
FileDescriptor MakeProbeCopy(const EwfImage& image);
