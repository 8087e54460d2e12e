/*
 * Draws a section title between a hairline along the view's top edge and another along its bottom
 * edge. The constructor picks the colours once, according to KRUIIsGlimcall, and installs all the
 * constraints. After that only the constant of the title's leading constraint changes: setEditing
 * stores a flag and updateConstraints turns it into a margin. A caller that toggles editing must
 * therefore also request a constraint pass.
 */
#include "KPUIContact/KRGroupHeaderFooterView.h"

#include "Categories/Color+KRUIDefaultColors.h"
#include "Categories/Font+KRFonts.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KRHostSwitches.h"
#include "KRPixelAlignment.h"

#include "Toolkit/Color.h"
#include "Toolkit/Font.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRGroupHeaderFooterView> registration("KRGroupHeaderFooterView");

constexpr float kTitleMargin = 35;
constexpr float kEditingTitleMargin = 46;

// Shorthand for an equality with multiplier 1, so each edge is its counterpart plus the constant;
// a negative constant moves it up or towards the leading side.
base::Ref<tk::LayoutConstraint> constraint(tk::View* item, tk::LayoutAttribute attribute, tk::View* toItem,
                                           tk::LayoutAttribute toAttribute, float constant) {
    return tk::LayoutConstraint::constraintWithItem_attribute_relatedBy_toItem_attribute_multiplier_constant(
        item, attribute, tk::LayoutRelationEqual, toItem, toAttribute, 1, constant);
}
}  // namespace

KRGroupHeaderFooterView::KRGroupHeaderFooterView(std::string reuseIdentifier)
    : tk::TableViewHeaderFooterView(std::move(reuseIdentifier)), m_titleLabel(tk::Label::create()),
      m_topSeparatorView(tk::View::create()), m_bottomSeparatorView(tk::View::create()) {
    setGroupedStyle(true);
    if (KRFontRef font = KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleFootnote)) m_titleLabel->setFont(*font);
    if (KRUIIsGlimcall()) {
        KRColorRef hairline = tk::Color::colorWithRed_green_blue_alpha(128.0f / 255, 128.0f / 255, 128.0f / 255, 0.8f);
        m_topSeparatorView->setBackgroundColor(hairline);
        m_bottomSeparatorView->setBackgroundColor(hairline);
        m_titleLabel->setTextColor(tk::Color::whiteColor());
        contentView()->setBackgroundColor(tk::Color::colorWithRed_green_blue_alpha(0.25f, 0.25f, 0.25f, 1));
    } else {
        m_topSeparatorView->setBackgroundColor(KRUIDefaultColors::cardCellSeparatorColor());
        m_bottomSeparatorView->setBackgroundColor(KRUIDefaultColors::cardCellSeparatorColor());
        m_titleLabel->setTextColor(tk::Color::colorWithWhite_alpha(0, 0.7f));
    }
    // The first cast gives the braced list a single element type, since the title is a Label
    // pointer and the separators are View pointers.
    for (tk::View* view :
         {static_cast<tk::View*>(m_titleLabel.ptr()), m_topSeparatorView.ptr(), m_bottomSeparatorView.ptr()}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        // The views must be in the hierarchy before the constraints that tie them to this view are
        // added below.
        addSubview(view);
    }

    using namespace tk;
    // Half a point, fitted to the pixel grid; on a 2x screen that is exactly one pixel.
    const float hairline = KRUIRoundToViewScale(0.5f, this);
    View* top = m_topSeparatorView.ptr();
    View* bottom = m_bottomSeparatorView.ptr();
    base::Ref<LayoutConstraint> leftMargin =
        constraint(m_titleLabel.ptr(), LayoutAttributeLeading, this, LayoutAttributeLeading, kTitleMargin);
    // A plain pointer: the local reference keeps the constraint alive until addConstraints takes
    // it, and afterwards it lives only as long as the view holds it. Removing it from the view
    // would leave updateConstraints with a dangling pointer.
    m_leftMarginConstraint = leftMargin.ptr();
    addConstraints({
        constraint(top, LayoutAttributeLeading, this, LayoutAttributeLeading, 0),
        constraint(top, LayoutAttributeTrailing, this, LayoutAttributeTrailing, 0),
        constraint(top, LayoutAttributeTop, this, LayoutAttributeTop, 0),
        constraint(top, LayoutAttributeBottom, this, LayoutAttributeTop, hairline),
        constraint(bottom, LayoutAttributeLeading, this, LayoutAttributeLeading, 0),
        constraint(bottom, LayoutAttributeTrailing, this, LayoutAttributeTrailing, 0),
        constraint(bottom, LayoutAttributeTop, this, LayoutAttributeBottom, -hairline),
        constraint(bottom, LayoutAttributeBottom, this, LayoutAttributeBottom, 0),
        leftMargin,
        constraint(m_titleLabel.ptr(), LayoutAttributeLastBaseline, this, LayoutAttributeBottom,
                   -KRUIRoundToViewScale(10, this)),
    });
}

void KRGroupHeaderFooterView::updateConstraints() {
    tk::TableViewHeaderFooterView::updateConstraints();
    m_titleLabel->sizeToFit();
    // Changing the constant moves the title between 35 and 46 without replacing the constraint.
    m_leftMarginConstraint->setConstant(m_editing ? kEditingTitleMargin : kTitleMargin);
}

void KRGroupHeaderFooterView::prepareForReuse() {
    // Only the title is cleared here; m_editing keeps its value across reuse.
    if (!m_titleLabel->text().empty()) m_titleLabel->setText("");
    tk::TableViewHeaderFooterView::prepareForReuse();
}
