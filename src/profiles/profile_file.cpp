/*
 * Reads an INI-style profile into sections kept in the order their first header appears, each
 * holding its entries in file order, and answers look-ups on them. The constructor reads the whole
 * file, drops a leading UTF-8 byte order mark and hands the text to parse. parse splits the text
 * into lines and passes each entry line to add_entry. Section and key names match without regard
 * to ASCII case, both when filling and when looking up, so text and integer find whatever parse
 * stored.
 */
#include "profiles/profile_file.h"

#include "profiles/leading_integer.h"

#include <fstream>
#include <sstream>

namespace {

bool is_blank(char c)
{
    // '\n' is left out because lines are already split on it. '\r' is included, so CRLF line ends
    // are trimmed away.
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view without_quotes(std::string_view value)
{
    // The quotes are removed only when both ends carry the same quote character, and only one pair
    // is removed. "'a'" gives a, while "\"a'" is kept as it is.
    bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                  value.back() == value.front();
    return quoted ? value.substr(1, value.size() - 2) : value;
}

char lower(char c)
{
    // Only ASCII letters are folded. Other bytes, UTF-8 among them, must match exactly.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

std::string read_whole_file(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    // A file that cannot be opened yields no characters here, so the profile ends up with no
    // sections.
    contents << file.rdbuf();
    return contents.str();
}

std::string_view without_byte_order_mark(std::string_view text)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    if (text.starts_with(mark))
        text.remove_prefix(mark.size());
    return text;
}

}  // namespace

ProfileFile::ProfileFile(const std::string &path)
{
    std::string contents = read_whole_file(path);
    parse(without_byte_order_mark(contents));
}

void ProfileFile::parse(std::string_view contents)
{
    // Until the first header current is null, so entries above any header are dropped.
    Section *current = nullptr;
    while (!contents.empty()) {
        size_t end = contents.find('\n');
        std::string_view line = trimmed(contents.substr(0, end));
        // A last line without '\n' is consumed whole, which lets the loop end.
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);

        // Comments are recognised only at the start of a trimmed line. A ';' inside a value, as in
        // "Mono;Stereo;", is kept.
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // The name is the text between '[' and the first ']', or the rest of the line when
            // there is no ']'. "[ audio-0 ]x" gives "audio-0", and "[]" gives an empty name.
            std::string_view name = line.substr(1, close == std::string_view::npos ? line.npos : close - 1);
            // A repeated header reopens the earlier section. Its entries merge into that section,
            // which keeps its first position.
            current = &section_named(trimmed(name));
        } else if (current) {
            add_entry(*current, line);
        }
    }
}

void ProfileFile::add_entry(Section &section, std::string_view line)
{
    size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    std::string_view key = trimmed(line.substr(0, equals));
    if (key.empty())
        return;
    for (const Entry &entry : section.entries) {
        // A key that is already present keeps its first value, compared without regard to case;
        // later lines for it are ignored.
        if (same_name(entry.key, key))
            return;
    }
    // The value is trimmed before its quotes are removed, so blanks inside the quotes survive. A
    // value of " x " in quotes stays " x ".
    std::string_view value = without_quotes(trimmed(line.substr(equals + 1)));
    section.entries.push_back({std::string(key), std::string(value)});
}

ProfileFile::Section &ProfileFile::section_named(std::string_view name)
{
    for (Section &section : sections_) {
        if (same_name(section.name, name))
            return section;
    }
    sections_.push_back({std::string(name), {}});
    return sections_.back();
}

const ProfileFile::Section *ProfileFile::find_section(std::string_view name) const
{
    for (const Section &section : sections_) {
        if (same_name(section.name, name))
            return &section;
    }
    return nullptr;
}

const std::string *ProfileFile::find_value(std::string_view section, std::string_view key) const
{
    const Section *found = find_section(section);
    if (!found)
        return nullptr;
    for (const Entry &entry : found->entries) {
        if (same_name(entry.key, key))
            return &entry.value;
    }
    return nullptr;
}

std::string ProfileFile::text(std::string_view section, std::string_view key,
                              std::string_view default_value, size_t max_length) const
{
    const std::string *value = find_value(section, key);
    std::string_view result = value ? std::string_view(*value) : default_value;
    // The cut also applies to default_value, not only to found values.
    return std::string(result.substr(0, max_length));
}

int32_t ProfileFile::integer(std::string_view section, std::string_view key, int32_t default_value) const
{
    const std::string *value = find_value(section, key);
    // A key that is present but holds no leading number gives 0, not default_value.
    return value ? leading_integer(*value) : default_value;
}

std::vector<std::string> ProfileFile::section_names(size_t buffer_size) const
{
    std::vector<std::string> names;
    // With buffer_size 5, the name "a" brings used to 3 and is listed. "bc" brings it to 6 and
    // stops the loop. Names after the first one that does not fit are never listed, even if they
    // are shorter.
    size_t used = 1;  // the closing zero byte
    for (const Section &section : sections_) {
        used += section.name.size() + 1;
        if (used > buffer_size)
            break;
        names.push_back(section.name);
    }
    return names;
}
