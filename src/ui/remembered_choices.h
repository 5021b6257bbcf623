// What the main window remembers between starts: the output category and
// format, the output folder or Beside each source, what a taken output name
// does, the folders Add File and Add Folder last showed, and the window's
// place. Kept in an INI file in the desktop's configuration folder
// ($XDG_CONFIG_HOME/Quorvane/quorvane.conf). The Advanced Settings are not
// among them: they serve one Convert only.
#pragma once

#include <QByteArray>
#include <QString>

#include "jobs/batch_options.h"
#include "jobs/output_choices.h"

struct RememberedChoices {
    QString category;        // a category's name; empty: the first
    QString format;          // a format's display name in it; empty: the first
    QString output_folder;   // empty: the default, the music folder
    OutputChoices outputs;   // Beside each source, and what a taken name does
    QString add_file_folder;    // where Add File opens; empty: its default
    QString add_folder_folder;  // where Add Folder opens; empty: its default
    QByteArray window_geometry; // QWidget::saveGeometry's; empty: centred at its smallest
    // The Options dialog's choices; what a taken name does is in outputs.
    int conversions_at_once = automatic_conversions;
    bool keep_date = true;

    bool operator==(const RememberedChoices &) const = default;
};

// The file the choices are kept in: under the desktop's configuration folder
// (QStandardPaths::GenericConfigLocation), so under Qt's test folder while
// QStandardPaths' test mode is on.
QString remembered_choices_path();

struct LoadedChoices {
    RememberedChoices choices;  // the defaults when the file was refused
    // Why the file was ignored: damaged, unreadable, or not this program's.
    // Empty when it was read, or when there was none yet.
    QString problem;
};

// Reads the choices kept at path. A value that makes no sense (an unknown
// category or format, a folder that no longer exists) is left at its
// default; a file that cannot be read as a whole is ignored with the reason.
LoadedChoices load_remembered_choices(const QString &path = remembered_choices_path());

// Writes choices to path, replacing what was there. Returns false when the
// file could not be written.
bool save_remembered_choices(const RememberedChoices &choices, const QString &path = remembered_choices_path());
