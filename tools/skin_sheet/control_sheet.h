// The sheet of skinned controls, each in the states it can show.
#pragma once

#include <QWidget>

class ControlSheet : public QWidget {
    Q_OBJECT

public:
    explicit ControlSheet(QWidget *parent = nullptr);

    // Puts the controls into their states; call once the sheet is shown,
    // since focus and hover need a shown window.
    void show_states();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QWidget *> hovered_;
    QList<QWidget *> pressed_;
    QWidget *focused_ = nullptr;
};
