// quillory-cli on a volume whose every free cluster starts a tiny picture whose header claims a
// giant frame (tests/fixtures/make_giant_header_volume.py): the real pictures among them are
// found in both modes, JPEG, PNG and GIF frame claims that their bytes cannot hold are dropped, and
// a GIF screen that is mostly background (however wide) is a find of its claimed size. How long it takes is shown by
// bench/giant_header_bench.py.
#include "support/Commands.h"
#include "support/Files.h"
#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// 4 MiB of 512-byte clusters: some 8,000 candidates, each kind of giant header in turn but the
// cut-off JPEG, which is decoded as any cut-off picture is (grey after its data).
const std::string& GiantVolume()
{
    static const std::string image = [] {
        const std::string path = (WorkDir() / "giant_headers.img").string();
        const std::string command = "/usr/bin/python3 " + std::string(QUILLORY_FIXTURE_DIR) +
                                    "/make_giant_header_volume.py '" + path + "' 4 512 jpeg,progressive,png,gif,gifwide,gifframe";
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << "could not build " << path;
        return path;
    }();
    return image;
}

TEST(GiantHeaders, RealPicturesAreFoundAndClaimsTheirBytesCannotHoldAreNot)
{
    const std::string& image = GiantVolume();
    const std::map<std::string, std::pair<std::string, std::string>> real = {
        {"jpg", {"Jpg", "16x16"}}, {"png", {"Png", "24x16"}}, {"gif", {"Gif", "6x4"}}};
    std::vector<std::pair<std::string, std::string>> manifest;  // cluster, kind
    std::istringstream in(ReadFileText(image + ".tsv"));
    std::string cluster, kind, size;
    while (in >> cluster >> kind >> size)
        manifest.emplace_back(cluster, kind);
    ASSERT_GT(manifest.size(), 60u);

    for (const bool thorough : {false, true}) {
        SCOPED_TRACE(thorough ? "find --thorough" : "find");
        std::vector<std::string> args = {"find", image};
        if (thorough)
            args.push_back("--thorough");
        const CliResult result = RunCli(args);
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        std::map<std::string, CliFind> finds = CliFindsByCluster(result.Out);

        for (const auto& [at, what] : manifest) {
            const auto found = finds.find(at);
            ASSERT_NE(found, finds.end()) << what << " at cluster " << at;
            EXPECT_EQ(found->second.Section, real.at(what).first) << at;
            EXPECT_EQ(found->second.Size, real.at(what).second) << at;
            if (thorough) {
                EXPECT_EQ(found->second.Grade, "complete") << at;
            }
            finds.erase(found);
        }
        // What is left are the GIF screens around one pixel, whole pictures of their kind.
        EXPECT_GT(finds.size(), thorough ? 2000u : 30u);
        for (const auto& [at, find] : finds) {
            ASSERT_EQ(find.Section, "Gif") << "cluster " << at;
            EXPECT_TRUE(find.Size == "8192x8192" || find.Size == "65535x1024") << at << ": " << find.Size;
            if (thorough) {
                EXPECT_EQ(find.Grade, "complete") << at;
            }
        }
    }
}

} // namespace
