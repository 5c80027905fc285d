/*
 * Supplies the thorough-mode pictures: six files that a Python fixture script writes into a folder
 * shared by the test processes, plus a JPEG with restart markers encoded here with libjpeg.
 * ThoroughPictures builds the list once per process, and ThoroughPictureNamed looks a picture up
 * in it.
 */
#include "ThoroughPictures.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>

#include <unistd.h>

namespace {

// Test processes run side by side: each generates into its own folder and renames it into
// place; the first rename wins. The name follows the script's time, so an edit makes new ones.
std::filesystem::path GeneratedFolder()
{
    namespace fs = std::filesystem;
    const fs::path script = fs::path(QUILLORY_FIXTURE_DIR) / "make_thorough_pictures.py";
    // The folder is named after the script's modification time, so an edited script makes a new
    // folder instead of reusing old pictures.
    const auto stamp = fs::last_write_time(script).time_since_epoch().count();
    const fs::path out = WorkDir() / ("thorough-pictures-" + std::to_string(stamp));
    if (fs::exists(out))
        return out;
    // Each process writes into its own folder suffixed with its pid and then renames it; when
    // another process renamed first, this rename fails, the copy is removed and the folder already
    // there is used.
    const fs::path mine = out.string() + ".part" + std::to_string(::getpid());
    fs::remove_all(mine);
    const std::string command = "/usr/bin/python3 '" + script.string() + "' '" + mine.string() + "'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "could not make the test pictures: " << command;
        // The unfinished folder is returned, so each picture read from it comes back empty and is
        // reported by the check in ThoroughPictures.
        return mine;
    }
    std::error_code error;
    fs::rename(mine, out, error);
    if (error)
        fs::remove_all(mine);
    return out;
}

// A baseline JPEG with a restart marker after every MCU.
Bytes RestartJpeg()
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = 96;
    info.image_height = 64;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    // An interval of 1 puts a restart marker after each MCU.
    info.restart_interval = 1;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(96 * 3);
    while (info.next_scanline < info.image_height) {
        for (unsigned x = 0; x < 96; ++x) {
            // Red rises with x, green with the row and blue is x times the row modulo 256, so no
            // two rows are alike.
            row[3 * x] = static_cast<JSAMPLE>(x * 2);
            row[3 * x + 1] = static_cast<JSAMPLE>(info.next_scanline * 4);
            row[3 * x + 2] = static_cast<JSAMPLE>((x * info.next_scanline) & 0xFF);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes bytes(out, out + size);
    // jpeg_mem_dest allocates the output buffer with malloc, so it is freed once copied.
    std::free(out);
    jpeg_destroy_compress(&info);
    return bytes;
}

} // namespace

const std::vector<ThoroughPicture>& ThoroughPictures()
{
    static const std::vector<ThoroughPicture> pictures = [] {
        const auto folder = GeneratedFolder();
        std::vector<ThoroughPicture> all;
        const std::pair<const char*, ImageKind> files[] = {
            {"exif_thumbnail.jpg", ImageKind::Jpg}, {"progressive.jpg", ImageKind::Jpg},
            {"plain.png", ImageKind::Png},          {"interlaced.png", ImageKind::Png},
            {"profiles.png", ImageKind::Png},       {"animated.gif", ImageKind::Gif},
        };
        for (const auto& [name, kind] : files) {
            all.push_back({name, kind, ReadFileBytes(folder / name)});
            EXPECT_FALSE(all.back().Data.empty()) << name;
        }
        // restart.jpg is appended last, so front() is exif_thumbnail.jpg.
        all.push_back({"restart.jpg", ImageKind::Jpg, RestartJpeg()});
        return all;
    }();
    return pictures;
}

const ThoroughPicture& ThoroughPictureNamed(const std::string& name)
{
    for (const auto& picture : ThoroughPictures())
        if (picture.Name == name)
            return picture;
    ADD_FAILURE() << "no test picture " << name;
    // An unknown name fails the test, but the first picture is still returned so the caller holds
    // a valid reference.
    return ThoroughPictures().front();
}
