// The name of a source file's output in the output folder.
#pragma once

#include <string>

// The base name of source_path: its file name (the text after the last '/')
// without the extension that the file name's last dot starts. A file name
// without a dot, or whose only dot is its first character (".clip"), is the
// base name whole. Dots in folder names never count.
std::string output_base_name(const std::string &source_path);

// "folder/base.container", whether taken or not.
std::string first_output_path(const std::string &folder, const std::string &source_path,
                              const std::string &container);

// "folder/base.container", or "folder/base_N.container" with the first N from
// 0 at which nothing exists, so that no existing file is ever overwritten. A
// symbolic link counts as existing even when it dangles, for writing through
// it would create or replace its target. The path is not shortened: a name
// the file system refuses makes the conversion fail.
std::string make_output_path(const std::string &folder, const std::string &source_path,
                             const std::string &container);
