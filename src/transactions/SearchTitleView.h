#pragma once

#include <QWidget>

class QLabel;

// The toolbar's title while search results are shown: the image of what is searched (an account's type,
// or all accounts) and the text saying so.
class SearchTitleView : public QWidget {
    Q_OBJECT
public:
    static constexpr int imageSide = 18;

    explicit SearchTitleView(QWidget* parent = nullptr);

    QLabel* imageView() const { return imageView_; }
    QLabel* textField() const { return textField_; }
    // The image of that name, drawn for this view's screen.
    void setImageNamed(const QString& name);

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawImage();

    QLabel* imageView_;
    QLabel* textField_;
    QString imageName_;
};
