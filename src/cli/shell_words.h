// Words as a POSIX shell reads them back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// word as it stands, when the shell would read it unchanged; else in single
// quotes, each single quote inside written as '\''.
std::string shell_quoted(const std::string &word);

// The words quoted and joined by blanks: a line to paste into a shell.
std::string shell_line(const std::vector<std::string> &words);
