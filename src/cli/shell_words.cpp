/*
 * Quotes words for a POSIX shell only when needed: a word made only of letters, digits and the
 * listed punctuation passes unchanged, and any other word, including an empty one, is wrapped in
 * single quotes.
 */
#include "cli/shell_words.h"

namespace {

bool is_plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_-./:,+@%=").find(c) != std::string_view::npos;
}

bool needs_quotes(const std::string &word)
{
    if (word.empty())
        return true;
    for (char c : word) {
        if (!is_plain(c))
            return true;
    }
    return false;
}

}  // namespace

std::string shell_quoted(const std::string &word)
{
    if (!needs_quotes(word))
        return word;
    std::string quoted = "'";
    for (char c : word) {
        // Example: it's becomes 'it'\''s', which ends the quote, adds an escaped quote and opens a
        // new quote.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string shell_line(const std::vector<std::string> &words)
{
    std::string line;
    for (const std::string &word : words) {
        if (!line.empty())
            line += ' ';
        line += shell_quoted(word);
    }
    return line;
}
