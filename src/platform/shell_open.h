// Opening a folder, a file, a web page or a mail address with the desktop's
// default program, as the Windows shell's "open" verb does.
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens target with the desktop's default program. target is one of:
// - an http:// or https:// address;
// - "mailto:" (in any case, so "Mailto:" too) followed by a mail address;
// - a local folder or file, a relative path counting from the working
//   directory.
// Returns false, opening nothing, when target is none of these or names no
// existing folder or file, and false when the opener fails.
bool shell_open(const QString &target);

// What opens a URL; the real one is QDesktopServices::openUrl.
using ShellOpener = std::function<bool(const QUrl &)>;

// Replaces the opener (tests record what would open instead of opening it);
// an empty function restores the real one. Set it on the window's thread.
void set_shell_opener(ShellOpener opener);
