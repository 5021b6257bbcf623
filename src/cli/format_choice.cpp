/*
 * Resolves the category, format and preset names typed on the command line, ignoring letter case,
 * and builds one-line errors when a name is unknown. The lookups run in order: choose_category
 * gives a position, choose_format searches that category's formats, and choose_preset searches a
 * loaded catalogue. Errors carry hints: a format that belongs to another category is pointed to,
 * and otherwise closest_names ranks candidates by an edit distance to some part of each name, and
 * then by the distance to the whole name.
 */
#include "cli/format_choice.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <strings.h>
#include <tuple>

namespace {

// At most this many names are offered in a "closest" hint.
constexpr size_t suggestion_count = 3;

bool same_letters(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

char lower(char c)
{
    // Folds only the ASCII letters A to Z; every other byte is compared unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The fewest letters to insert, delete or change to turn typed into
// candidate, letter case aside; with free_ends, into any part of candidate.
size_t edit_distance(const std::string &typed, const std::string &candidate, bool free_ends)
{
    std::vector<size_t> row(candidate.size() + 1);
    // With free_ends the first row stays all zeros, so a match may begin anywhere in candidate
    // without cost.
    if (!free_ends)
        std::iota(row.begin(), row.end(), 0);
    for (size_t i = 1; i <= typed.size(); ++i) {
        // diagonal holds the previous row's value at column j-1, the cost of the substitution
        // step.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= candidate.size(); ++j) {
            const size_t above = row[j];
            const size_t substitution = diagonal + (lower(typed[i - 1]) == lower(candidate[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    // Taking the smallest value of the last row lets the match end anywhere. For typed "mkv" and
    // candidate "matroska mkv", the part distance is 0 while the whole distance is 9.
    return free_ends ? *std::min_element(row.begin(), row.end()) : row.back();
}

std::string quoted_list(const std::vector<std::string> &names)
{
    std::string list;
    for (const std::string &name : names)
        list += (list.empty() ? "\"" : ", \"") + name + "\"";
    return list;
}

// " (did you mean ...?)" with the closest candidates, or fallback when none is close.
std::string suggestion(const std::string &typed, const std::vector<std::string> &candidates,
                       const std::string &fallback)
{
    const std::vector<std::string> closest = closest_names(typed, candidates, suggestion_count);
    if (closest.empty())
        return fallback;
    // Without a close name the fallback is returned in place of the hint, for example " (see
    // --list-formats)".
    return "; closest: " + quoted_list(closest);
}

std::vector<std::string> format_names(std::span<const FormatEntry> formats)
{
    std::vector<std::string> names;
    for (const FormatEntry &format : formats) {
        // Both the key and the display name of each format are candidates, so a hint can offer
        // either spelling.
        names.push_back(format.format_key);
        names.push_back(format.display_name);
    }
    return names;
}

// Where a format the category lacks is found instead, for the hint.
std::string other_category_holding(int category_position, const std::string &name)
{
    for (int position = 0; position < category_count; ++position) {
        if (position == category_position)
            continue;
        for (const FormatEntry &format : formats_of_category(position)) {
            if (same_letters(name, format.format_key) || same_letters(name, format.display_name))
                return category_names[position];
        }
    }
    return {};
}

std::string unknown_format_error(int category_position, const std::string &name)
{
    const std::string category = category_names[category_position];
    std::string error = "unknown format \"" + name + "\" in category \"" + category + "\"";
    const std::string other_category = other_category_holding(category_position, name);
    // A name found in another category is reported together with the -c argument that reaches it,
    // in place of any spelling suggestion.
    if (!other_category.empty())
        return error + "; it is in category \"" + other_category + "\" (-c \"" + other_category + "\")";
    return error + suggestion(name, format_names(formats_of_category(category_position)),
                              " (see --list-formats)");
}

bool parse_preset_number(const std::string &text, size_t &number)
{
    const char *end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, number);
    // The whole text must be digits: "2x" leaves rest short of end, and a sign or a leading space
    // makes from_chars fail.
    return !text.empty() && error == std::errc() && rest == end;
}

}  // namespace

CategoryChoice choose_category(const std::string &name)
{
    for (int position = 0; position < category_count; ++position) {
        if (same_letters(name, category_names[position]))
            return {position, {}};
    }
    const std::vector<std::string> names(category_names, category_names + category_count);
    // On failure the position stays -1, and the error lists every category name.
    return {-1, "unknown category \"" + name + "\"; the categories are " + quoted_list(names)};
}

FormatChoice choose_format(int category_position, const std::string &name)
{
    const std::span<const FormatEntry> formats = formats_of_category(category_position);
    if (formats.empty())
        return {nullptr, "category \"" + std::string(category_names[category_position]) + "\" has no formats"};
    // An empty name picks the category's first format, which is also the first row --list-formats
    // shows for it.
    if (name.empty())
        return {&formats.front(), {}};
    for (const FormatEntry &format : formats) {
        if (same_letters(name, format.format_key) || same_letters(name, format.display_name))
            return {&format, {}};
    }
    // Container names are tried only after keys and display names, because several formats may
    // write the same container.
    std::vector<std::string> sharing_container;
    const FormatEntry *by_container = nullptr;
    for (const FormatEntry &format : formats) {
        if (same_letters(name, format.container_name)) {
            by_container = &format;
            sharing_container.push_back(format.format_key);
        }
    }
    // Exactly one match by container is taken; if two formats both write "mp4", the error lists
    // both of their keys.
    if (sharing_container.size() == 1)
        return {by_container, {}};
    if (sharing_container.size() > 1)
        return {nullptr, "several formats of category \"" + std::string(category_names[category_position]) +
                             "\" write \"" + name + "\" files: " + quoted_list(sharing_container)};
    return {nullptr, unknown_format_error(category_position, name)};
}

PresetChoice choose_preset(const ProfileCatalogue &catalogue, const std::string &name)
{
    const std::vector<ProfilePreset> &presets = catalogue.presets;
    if (name.empty())
        return {presets.empty() ? nullptr : &presets.front(), {}};
    // The exact pass comes before the case-blind one, so that presets named "Fast" and "fast" can
    // each be chosen exactly.
    for (const ProfilePreset &preset : presets) {
        if (name == preset.name)
            return {&preset, {}};
    }
    for (const ProfilePreset &preset : presets) {
        if (same_letters(name, preset.name))
            return {&preset, {}};
    }
    size_t number = 0;
    // Numbers are tried only after names, so a preset named "2" wins over the second preset; a
    // number of 0 or past the end is rejected.
    if (parse_preset_number(name, number) && number >= 1 && number <= presets.size())
        return {&presets[number - 1], {}};

    std::vector<std::string> names;
    for (const ProfilePreset &preset : presets)
        names.push_back(preset.name);
    return {nullptr, "unknown preset \"" + name + "\"" + suggestion(name, names, " (see --list-presets)")};
}

std::vector<std::string> closest_names(const std::string &typed, const std::vector<std::string> &candidates,
                                       size_t count)
{
    // A name is alike when some part of it is typed with a slip in every
    // third letter at most; among those, the nearer the whole name the better.
    const size_t most_slips = std::max<size_t>(1, typed.size() / 3);
    struct Alike {
        size_t part_distance;
        size_t whole_distance;
        const std::string *name;
    };
    std::vector<Alike> alike;
    for (const std::string &candidate : candidates) {
        const size_t part_distance = edit_distance(typed, candidate, true);
        if (part_distance <= most_slips)
            alike.push_back({part_distance, edit_distance(typed, candidate, false), &candidate});
    }
    // stable_sort keeps the candidates' own order when two names tie on both distances.
    std::stable_sort(alike.begin(), alike.end(), [](const Alike &a, const Alike &b) {
        return std::tie(a.part_distance, a.whole_distance) < std::tie(b.part_distance, b.whole_distance);
    });
    std::vector<std::string> names;
    for (const Alike &candidate : alike) {
        if (names.size() == count)
            break;
        // Duplicates are dropped ignoring letter case, since a key and a display name can differ
        // only in case.
        auto same_name = [&](const std::string &name) { return same_letters(name, candidate.name->c_str()); };
        if (std::none_of(names.begin(), names.end(), same_name))
            names.push_back(*candidate.name);
    }
    return names;
}
