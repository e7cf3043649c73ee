#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The empty-state panel a screen shows in place of its content until the user dismisses it: an image, a
// title, a description and one button. The button's action reaches its target on the next pass of the
// event loop, after the click has been handled; a target that is gone by the click, or by the delivery,
// receives nothing.
class SecondLevelWelcomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr int imageSide = 64;

    explicit SecondLevelWelcomeView(QWidget* parent = nullptr);
    static SecondLevelWelcomeView* instantiate(QWidget* parent = nullptr);

    template <typename Target>
    void setImage(const QIcon& image, const QString& title, const QString& description, Target* target,
                  void (Target::*action)(), const QString& buttonTitle, int buttonWidth) {
        setContent(
            image, title, description, target,
            [action](QObject* receiver) { (static_cast<Target*>(receiver)->*action)(); }, buttonTitle,
            buttonWidth);
    }

    QLabel* imageView() const { return m_imageView; }
    QLabel* titleLabel() const { return m_titleLabel; }
    QLabel* descriptionLabel() const { return m_descriptionLabel; }
    QPushButton* actionButton() const { return m_actionButton; }
    QObject* target() const { return m_target; }

public slots:
    // The button's action: queues the target's action for the next pass of the event loop.
    void targetAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setContent(const QIcon& image, const QString& title, const QString& description, QObject* target,
                    std::function<void(QObject*)> action, const QString& buttonTitle, int buttonWidth);
    void updateImage();

    QLabel* m_imageView;
    QLabel* m_titleLabel;
    QLabel* m_descriptionLabel;
    QPushButton* m_actionButton;
    QVBoxLayout* m_textLayout;
    QIcon m_image;
    QPointer<QObject> m_target;
    std::function<void(QObject*)> m_action;
};
