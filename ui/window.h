// PLACEHOLDER: to be written by its owner.
#pragma once
#include <QWidget>
namespace tallimo {
class TallimoWindow : public QWidget {
    Q_OBJECT
public:
    explicit TallimoWindow(QWidget* parent = nullptr);
};
}  // namespace tallimo
