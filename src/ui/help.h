// The Help command: the program's manual, an HTML page, opened in the
// desktop's browser.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// The manual's path below each folder it is looked for in; its translations
// sit beside it as "help/index.de.html" and the like.
inline constexpr char help_file_name[] = "help/index.html";

// The manual under the working folder, where the program has always looked
// for it, else under the first of the program's data folders that has it (a
// program started from a desktop launcher works in the home folder); empty
// when none has it. In each folder the manual in the first of languages
// ("de-DE", "fr") that it is translated into comes before the English one.
QString find_help_file(const QString &working_folder, const std::vector<std::string> &data_folders,
                       const QStringList &languages = QLocale().uiLanguages());

// Opens the manual that find_help_file finds in the desktop's browser.
// Returns whether one was found and handed to the browser; nothing is shown
// to the user when none was.
bool open_help_from(const QString &working_folder, const std::vector<std::string> &data_folders);

// The Help command: the manual from the current working folder or the
// program's data folders.
void open_help();
