// A stand-in for the main window, built from its template's places, to see
// the skin's pictures and controls together as the window will show them.
#pragma once

#include <QWidget>

class SourceListView;

class MainWindowMock : public QWidget {
    Q_OBJECT

public:
    explicit MainWindowMock(QWidget *parent = nullptr);

    SourceListView *source_list() const { return source_list_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SourceListView *source_list_ = nullptr;
};

// A model of source files as the main window fills it, with names short
// and long.
class QStandardItemModel;
QStandardItemModel *make_source_model(QObject *parent);
