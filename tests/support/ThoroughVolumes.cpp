/*
 * Builds the thorough-scan volumes once per process with a shell script into the shared work
 * folder, recording a test failure if the script fails. It reads a volume's manifest into
 * pictures, each with its path under pictures/VOLUME.
 */
#include "support/ThoroughVolumes.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

const std::string& ThoroughVolumeFolder()
{
    static const std::string folder = [] {
        const std::string out = (SharedWorkDir() / "thorough_volumes").string();
        const std::string command = std::string(QUILLORY_FIXTURE_DIR) + "/make_thorough_volumes.sh '" + out + "'";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not build the thorough volumes: " << command;
        return out;
    }();
    return folder;
}

std::string ThoroughVolumeImage(const std::string& volume)
{
    return ThoroughVolumeFolder() + "/" + volume + ".img";
}

std::vector<ManifestPicture> ReadThoroughManifest(const std::string& volume)
{
    std::vector<ManifestPicture> pictures;
    std::ifstream in(ThoroughVolumeFolder() + "/" + volume + ".tsv");
    std::string line;
    while (std::getline(in, line)) {
        ManifestPicture picture;
        // Splits at the first two tabs only, so State is the rest of the line: "a.jpg\tjpg\tkept"
        // gives a.jpg, jpg and kept. Lines with fewer than two tabs are skipped.
        const auto tab1 = line.find('\t');
        const auto tab2 = line.find('\t', tab1 + 1);
        if (tab1 == std::string::npos || tab2 == std::string::npos)
            continue;
        picture.Name = line.substr(0, tab1);
        picture.Kind = line.substr(tab1 + 1, tab2 - tab1 - 1);
        picture.State = line.substr(tab2 + 1);
        picture.Path = ThoroughVolumeFolder() + "/pictures/" + volume + "/" + picture.Name;
        pictures.push_back(picture);
    }
    return pictures;
}
