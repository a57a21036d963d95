/*
 * Exposes a CBmpbtnContainer's virtual buttons to Qt's accessibility. The installed factory wraps
 * each container in ButtonBarAccessible, whose children are the container's widgets as Qt lists
 * them, followed by its shown buttons. Each button gets a VirtualButtonAccessible that is
 * registered on first use, reused by id and deleted with the container's interface; it reads name,
 * place, role and state from the container on every call.
 */
#include "ui/button_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

#include "ui/bmpbtn_container.h"
#include "ui/core/button_words.h"
#include "ui/qt_skin_canvas.h"

namespace {

class ButtonBarAccessible;

// One virtual button of a container.
class VirtualButtonAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  VirtualButtonAccessible(CBmpbtnContainer* bar, int index) : bar_(bar), index_(index) {}

  // The QPointer turns null when the container is destroyed, and the index can outrun the button
  // count after a skin reload.
  bool isValid() const override { return bar_ && index_ < bar_->GetButtonCount(); }
  // A virtual button has no QObject of its own.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return bar_ ? bar_->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override {
    return bar_ ? QAccessible::queryAccessibleInterface(bar_.data()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }

  QString text(QAccessible::Text t) const override {
    if (!bar_ || (t != QAccessible::Name && t != QAccessible::Description)) return {};
    return QString::fromStdString(bar_->GetButtonTip(index_));
  }
  void setText(QAccessible::Text, const QString&) override {}
  // The skin rectangle is in the container's coordinates; accessibility wants screen coordinates,
  // so the top-left is mapped.
  QRect rect() const override {
    SkinRect r;
    if (!bar_ || !bar_->GetButtonRect(index_, &r, nullptr)) return {};
    const QRect local = ToQRect(r);
    return QRect(bar_->mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override {
    return (bar_ && (bar_->GetButtonStyle(index_) & vbutton::kCheck)) ? QAccessible::CheckBox
                                                                      : QAccessible::Button;
  }
  // A button lacking kEnabled is reported disabled; checked only counts for check and radio
  // styles.
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!bar_) return s;
    const int bits = bar_->GetButtonState(index_);
    s.disabled = !(bits & vbutton::kEnabled);
    s.invisible = (bits & vbutton::kHidden) != 0;
    s.checkable = (bar_->GetButtonStyle(index_) & (vbutton::kCheck | vbutton::kRadio)) != 0;
    s.checked = s.checkable && (bits & vbutton::kChecked);
    return s;
  }

  void* interface_cast(QAccessible::InterfaceType t) override {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                             : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  // Only the press action of an enabled button reaches the container, as a click event.
  void doAction(const QString& name) override {
    if (!bar_ || name != pressAction() || state().disabled) return;
    bar_->OnButtonEvent(index_, vbutton::kEventClicked);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  int index() const { return index_; }

 private:
  QPointer<CBmpbtnContainer> bar_;
  const int index_;
};

// The container: its child widgets as Qt describes them, then its visible
// buttons.
class ButtonBarAccessible : public QAccessibleWidget {
 public:
  explicit ButtonBarAccessible(CBmpbtnContainer* bar)
      : QAccessibleWidget(bar, QAccessible::Window), bar_(bar) {}
  // Button interfaces live as long as this one.
  ~ButtonBarAccessible() override {
    for (QAccessible::Id id : ids_) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override {
    return QAccessibleWidget::childCount() + static_cast<int>(Buttons().size());
  }
  // With 2 widgets and shown buttons {0, 3}, child(3) gives b = 1 and so returns button 3's
  // interface.
  QAccessibleInterface* child(int i) const override {
    const int widgets = QAccessibleWidget::childCount();
    if (i < widgets) return QAccessibleWidget::child(i);
    const std::vector<int> buttons = Buttons();
    const int b = i - widgets;
    return b >= 0 && b < static_cast<int>(buttons.size()) ? Button(buttons[b]) : nullptr;
  }
  // Pointer comparison works because Button() hands back the same registered interface for a
  // button each time.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int i = 0; i < childCount(); ++i)
      if (this->child(i) == child) return i;
    return -1;
  }

 private:
  // Hidden buttons and buttons without a tooltip are left out; the list is rebuilt on each call,
  // so it follows state changes.
  std::vector<int> Buttons() const {
    std::vector<int> shown;
    for (int i = 0; i < bar_->GetButtonCount(); ++i)
      if (!(bar_->GetButtonState(i) & vbutton::kHidden) && !bar_->GetButtonTip(i).empty())
        shown.push_back(i);
    return shown;
  }
  // One interface per button, kept with the container's.
  QAccessibleInterface* Button(int index) const {
    if (index >= static_cast<int>(ids_.size())) ids_.resize(index + 1, 0);
    if (ids_[index] == 0)
      ids_[index] =
          QAccessible::registerAccessibleInterface(new VirtualButtonAccessible(bar_, index));
    return QAccessible::accessibleInterface(ids_[index]);
  }

  CBmpbtnContainer* const bar_;
  mutable std::vector<QAccessible::Id> ids_;
};

// Other classes get null, leaving them to Qt's defaults.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* bar = qobject_cast<CBmpbtnContainer*>(object)) return new ButtonBarAccessible(bar);
  return nullptr;
}

}  // namespace

// The static flag keeps the factory from being installed twice.
void InstallButtonAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(Factory);
}
