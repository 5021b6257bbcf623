// Reads INI files by the rules of the platform's profile-string functions:
// the only way the profile files are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One INI file, read once when constructed. A missing or unreadable file
// reads as a file without sections.
//
// Rules: section and key names are found without regard to case; a value is
// the text after the first '=' with blanks at both ends removed, and loses
// one pair of matching quotation marks ("..." or '...') around it. Lines
// starting with ';' or '#' are comments; lines without '=' are ignored. When
// a section or a key appears twice, its first appearance counts, and the
// keys of a repeated section are added to the first one.
class ProfileFile {
public:
    explicit ProfileFile(const std::string &path);

    // The value of key in section, or default_value when either is missing;
    // cut to max_length characters.
    std::string text(std::string_view section, std::string_view key,
                     std::string_view default_value, size_t max_length) const;

    // The decimal number at the start of the value (see leading_integer), or
    // default_value when the key is missing.
    int32_t integer(std::string_view section, std::string_view key, int32_t default_value) const;

    // The section names in file order, as many as fit whole into a buffer of
    // buffer_size bytes that holds each name followed by a zero byte, and a
    // closing zero byte. Names that do not fit, and all after them, are not seen.
    std::vector<std::string> section_names(size_t buffer_size) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    void parse(std::string_view contents);
    void add_entry(Section &section, std::string_view line);
    Section &section_named(std::string_view name);
    const Section *find_section(std::string_view name) const;
    const std::string *find_value(std::string_view section, std::string_view key) const;

    std::vector<Section> sections_;
};
