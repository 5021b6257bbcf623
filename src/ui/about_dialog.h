// The About box: a plain dialog with a caption of the window manager's, the
// skin's picture, the program's name and version, the maker's notices and
// links to the home page and the support mail address. It reads nothing back.
#pragma once

#include <QDialog>
#include <QSize>

class AboutDialog : public QDialog {
    Q_OBJECT

public:
    // 341 by 207 dialog units.
    static constexpr QSize window_size{512, 336};

    // The numbers of its controls.
    enum Control : int {
        name_label = 1011,
        home_page_link = 1007,
        mail_link = 1008,
        version_label = 1012,  // numbered so that it can be set and found
        ok_button = 1,
    };

    explicit AboutDialog(QWidget *parent = nullptr);

private:
    void create_controls();
    void set_up_name();
    void set_up_links();
};

// The About command: runs the About box modally over owner.
void show_about_box(QWidget *owner);
