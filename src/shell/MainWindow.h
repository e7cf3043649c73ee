#pragma once

#include <QMainWindow>

// The application's one main window. Its screens, sidebar and toolbar come with the shell.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
