/*
 * Keeps the spacing in a small object attached to the label, since the label itself has no field
 * for it here.
 */
#include "Categories/Label+KRLineSpacing.h"

#include "Base/AssociatedObjects.h"
#include "Toolkit/Label.h"

namespace {
class Spacing final : public base::Object {
public:
    explicit Spacing(float v) : value(v) {}
    float value;
};
char kSpacingKey;
}  // namespace

namespace KRLabelLineSpacing {

float lineSpacing(const tk::Label& label) {
    base::RefPtr<Spacing> spacing = base::associatedObjectAs<Spacing>(&label, &kSpacingKey);
    // A label whose spacing was never set reports 0.
    return spacing ? spacing->value : 0;
}

void setLineSpacing(tk::Label& label, float spacing) {
    // Each call attaches a new object in place of the earlier one.
    base::setAssociatedObject(&label, &kSpacingKey, base::adoptRef(new Spacing(spacing)));
    label.setNeedsDisplay();
}

}  // namespace KRLabelLineSpacing
