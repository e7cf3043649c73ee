#pragma once

#include <QPushButton>

// A borderless button on a flat strip ("ButtonBackground", "ButtonBackgroundPushed" while held down,
// stretched over the whole button; their dark variants in the dark appearance), its icon and title drawn
// over it as a plain button draws them. The add button under the sidebar is one.
class FlatButton : public QPushButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget* parent = nullptr);

    // The name of the background image drawn now.
    QString backgroundImageName() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
