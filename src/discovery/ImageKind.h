// The three kinds of picture the program looks for, and what each kind is called.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class ImageKind : std::uint8_t { Jpg = 0, Gif = 1, Png = 2 };

inline constexpr ImageKind AllImageKinds[] = {ImageKind::Jpg, ImageKind::Gif, ImageKind::Png};

// A set of kinds, one bit per kind.
struct ImageKinds {
    std::uint8_t Bits = 0;

    constexpr bool Empty() const { return Bits == 0; }
    constexpr bool Has(ImageKind kind) const { return (Bits >> static_cast<int>(kind)) & 1u; }
    constexpr void Add(ImageKind kind) { Bits |= static_cast<std::uint8_t>(1u << static_cast<int>(kind)); }
    friend constexpr bool operator==(ImageKinds, ImageKinds) = default;
};

// Section of the found-image list: "Jpg", "Gif", "Png".
constexpr std::string_view SectionName(ImageKind kind)
{
    constexpr std::string_view names[] = {"Jpg", "Gif", "Png"};
    return names[static_cast<int>(kind)];
}

// The kind whose section is named section, compared exactly; none for any other name.
constexpr std::optional<ImageKind> KindOfSection(std::string_view section)
{
    for (ImageKind kind : AllImageKinds)
        if (SectionName(kind) == section)
            return kind;
    return std::nullopt;
}

// Key suffix: ".jpg", ".gif", ".png".
constexpr std::string_view KeySuffix(ImageKind kind)
{
    constexpr std::string_view suffixes[] = {".jpg", ".gif", ".png"};
    return suffixes[static_cast<int>(kind)];
}
