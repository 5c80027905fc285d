/*
 * Builds a volume image in the work folder by running a Python fixture script, and returns its
 * path.
 */
#include "support/HostileVolumes.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>

std::string HostileVolume(const std::string& name, const std::string& which, const std::string& size, int cluster)
{
    const std::string path = (WorkDir() / (name + ".img")).string();
    const std::string command = "/usr/bin/python3 " + std::string(QUILLORY_FIXTURE_DIR) + "/make_hostile_volume.py '" +
                                path + "' " + which + " " + size + " " + std::to_string(cluster);
    // ADD_FAILURE lets the test go on, so the path is returned even when no image was built.
    if (std::system(command.c_str()) != 0)
        ADD_FAILURE() << "could not build " << path;
    return path;
}
