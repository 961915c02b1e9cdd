// The accessible roles of the window and the announcer, and showing the announcer anew.
#include "ui/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>

#include "ui/focus_holder.h"

namespace tallimo {

namespace {

QAccessibleInterface* RoleOf(const QString& class_name, QObject* object) {
    if (!object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (class_name == QLatin1String("tallimo::TallimoWindow"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (class_name == QLatin1String("tallimo::Announcer"))
        return new QAccessibleWidget(widget, QAccessible::Notification);
    if (class_name == QLatin1String("tallimo::FocusHolder")) return FocusHolderAccessible(object);
    return nullptr;
}

}  // namespace

QWidget* WithAccessibleRoles(QWidget* parent) {
    // The comma gives the void call a value, so this static's one-time initialisation registers
    // RoleOf once, however many widgets pass through.
    static const bool installed = (QAccessible::installFactory(RoleOf), true);
    (void)installed;
    return parent;
}

Announcer::Announcer(QWidget* parent) : QWidget(WithAccessibleRoles(parent)) {
    setObjectName("Announcer");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    text_ = new QLabel(this);
    text_->setObjectName("AnnouncerText");
    text_->setTextFormat(Qt::PlainText);
    text_->setGeometry(0, 0, 1, 1);
    hide();
}

void Announcer::Say(const QString& words) {
    hide();
    // The words are the label's alone: a reader leaves out of a notification's braille and
    // history a label whose text its name already holds, and speaks the label's text anyway.
    text_->setText(words);
    show();
}

QString Announcer::Words() const { return text_->text(); }

}  // namespace tallimo
