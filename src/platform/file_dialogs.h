// The folder browser and the open-file dialog, over Qt's file dialogs (the
// desktop's own where Qt has them).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Turns a filter list in the Win32 form, descriptions and patterns in turn
// each followed by a vertical bar ("Text Files|*.txt;*.text|All|*.*||"), into
// Qt name filters ("Text Files (*.txt *.TXT *.text *.TEXT)"). The list ends
// at its first empty description. Blanks around descriptions and patterns are
// dropped, a pattern that occurs twice is kept once, and a filter without
// patterns is left out. Every pattern is given in lower and in upper case, so
// that dialogs matching case-sensitively still take CLIP.MP4 for *.mp4. The
// descriptions are translated in translation_context when one is given.
QStringList name_filters_from_pattern_list(const QString &pattern_list, const char *translation_context = nullptr);

// Lets the user choose one folder, starting in start_folder when it exists.
// Returns its path, or an empty text when the user cancelled.
QString browse_for_folder(QWidget *owner, const QString &start_folder = {});

// Lets the user choose existing files under the filters of pattern_list (the
// Win32 form above), the first selected, starting in start_folder when it
// exists. Returns their paths in the order the dialog gives them; none when
// the user cancelled. The descriptions are translated in translation_context
// when one is given.
QStringList choose_files_to_open(QWidget *owner, const QString &pattern_list, const QString &start_folder = {},
                                 const char *translation_context = nullptr);

// Stand-ins for the two dialogs, for tests that play the user: while one is
// set, the function above calls it instead of showing its dialog. An empty
// function restores the dialog.
using FolderBrowser = std::function<QString(QWidget *owner, const QString &start_folder)>;
using FileChooser = std::function<QStringList(QWidget *owner, const QString &pattern_list)>;
void set_folder_browser(FolderBrowser browser);
void set_file_chooser(FileChooser chooser);
