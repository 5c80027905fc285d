// Pictures for the thorough-mode tests: made once per run by tests/fixtures/
// make_thorough_pictures.py (Pillow) into the executable's work folder, plus a JPEG with restart
// markers, which Pillow cannot write, made with libjpeg.
#pragma once

#include "discovery/ImageKind.h"
#include "support/Files.h"

#include <string>
#include <vector>

struct ThoroughPicture {
    std::string Name;
    ImageKind Kind;
    Bytes Data;
};

// exif_thumbnail.jpg, progressive.jpg, restart.jpg, plain.png, interlaced.png, profiles.png,
// animated.gif.
const std::vector<ThoroughPicture>& ThoroughPictures();
const ThoroughPicture& ThoroughPictureNamed(const std::string& name);
