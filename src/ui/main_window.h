// The main window (CMainDlgDlg, dialog template 102): the program's only
// main window, frameless and rounded, drawn from the skin, with its own title
// band, minimise and close buttons. The program ends when it closes.
#pragma once

#include <QDialog>
#include <QSize>

class MainWindow : public QDialog {
    Q_OBJECT

public:
    // The size of the skin's background picture, which the window takes.
    static constexpr QSize window_size{632, 506};

    explicit MainWindow(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void create_controls();
    void connect_title_buttons();
};
