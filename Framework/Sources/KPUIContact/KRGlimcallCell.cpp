/*
 * Builds a card row with a text label and one or two transport buttons, and turns taps into calls
 * on a delegate. The constructor fixes the number of buttons from the audio capability, and
 * updateConstraints lays out whichever exist. A row tap and a button tap both end in report, which
 * passes the cell, its group item and a transport type to the delegate. configureForCard supplies
 * that delegate and prepareForPool drops it, so a pooled cell must be configured again before its
 * taps have any effect.
 */
#include "KPUIContact/KRGlimcallCell.h"

#include "Categories/Font+KRFonts.h"
#include "Categories/Label+TextAttributes.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KRCapabilitiesManager.h"
#include "KRFrameworkBundles.h"

#include "Toolkit/Color.h"
#include "Toolkit/Device.h"
#include "Toolkit/Font.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRGlimcallCell> registration("KRGlimcallCell");

// The buttons are this much shorter than the row.
constexpr float kButtonHeightInset = 15;

}  // namespace

KRGlimcallCell::KRGlimcallCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
    : KRContactCell(style, std::move(reuseIdentifier)), m_glimcallLabel(tk::Label::create()),
      m_transportIcon1(KRTransportButton::transportButton()),
      m_audioAvailable(KRCapabilitiesManager::defaultCapabilitiesManager().isGlimcallAudioAvailable()) {
    m_glimcallLabel->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_glimcallLabel->setText(KRLocalizedFrameworkString("PHONE_ACTION_VIDEO_CONFERENCE"));
    if (KRFontRef font = KRFonts::kr_preferredFontForTextStyle(tk::FontTextStyleBody)) m_glimcallLabel->setFont(*font);
    m_glimcallLabel->setTextColor(tk::Color::blackColor());
    m_glimcallLabel->setTextAlignment(tk::TextAlignmentNatural);
    contentView()->addSubview(m_glimcallLabel.ptr());

    // The first icon is the one at the trailing edge. With audio it is the phone button and the
    // video button stands before it; without audio it is the video button itself and
    // m_transportIcon2 stays null.
    m_transportIcon1->setTransportType(m_audioAvailable ? KRTransportTypePhone : KRTransportTypeVideoCall);
    if (m_audioAvailable) {
        m_transportIcon2 = KRTransportButton::transportButton().ptr();
        m_transportIcon2->setTransportType(KRTransportTypeVideoCall);
    }
    for (KRTransportButton* button : {m_transportIcon1.ptr(), m_transportIcon2.get()}) {
        if (!button) continue;
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        // Both buttons share one handler, which tells them apart by the transport type set above.
        button->addTarget_action_forControlEvents(this, TK_SELECTOR(KRGlimcallCell, transportButtonClicked),
                                                  tk::ControlEventTouchUpInside);
        contentView()->addSubview(button);
    }
}

void KRGlimcallCell::setLabelTextAttributes(const base::Dictionary& attributes) {
    if (attributes == m_labelTextAttributes) return;
    m_labelTextAttributes = attributes;
    TextAttributes::setTextAttributes(*m_glimcallLabel, attributes);
}

void KRGlimcallCell::setNeedsUpdateDisplayConstraints() {
    // The flag must be cleared as well: updateConstraints returns early while it is set, so a bare
    // request for a pass would change nothing.
    m_displayConstraintsActive = false;
    setNeedsUpdateConstraints();
}

void KRGlimcallCell::updateConstraints() {
    KRContactCell::updateConstraints();
    if (m_displayConstraintsActive) return;
    using namespace tk;
    View* content = contentView();
    View* label = m_glimcallLabel.ptr();
    View* first = m_transportIcon1.ptr();
    const float margin = KRTransportButton::layoutMargin();
    // Button heights follow the content view, so a content height of 44 gives buttons of 29.
    std::vector<base::Ref<LayoutConstraint>> constraints{
        equal(label, LayoutAttributeCenterY, content, LayoutAttributeCenterY),
        equal(label, LayoutAttributeLeading, content, LayoutAttributeLeading, leftContentMargin()),
        equal(first, LayoutAttributeTrailing, content, LayoutAttributeTrailing, -margin),
        equal(first, LayoutAttributeCenterY, content, LayoutAttributeCenterY),
        equal(first, LayoutAttributeHeight, content, LayoutAttributeHeight, -kButtonHeightInset),
    };
    if (View* second = m_transportIcon2.get()) {
        // Chained to the first button's leading edge, so the two stay one margin apart whatever
        // the first one's width.
        constraints.push_back(equal(second, LayoutAttributeTrailing, first, LayoutAttributeLeading, -margin));
        constraints.push_back(equal(second, LayoutAttributeCenterY, content, LayoutAttributeCenterY));
        constraints.push_back(equal(second, LayoutAttributeHeight, content, LayoutAttributeHeight, -kButtonHeightInset));
    }
    replaceContentViewConstraints(constraints);
    m_displayConstraintsActive = true;
}

void KRGlimcallCell::report(int64_t transportType) {
    // The delegate's action may release the last outside reference to this cell; this one keeps it
    // alive until the call returns.
    base::Ref<KRGlimcallCell> keep(*this);
    if (auto delegate = m_delegate.lock())
        delegate->propertyCell_performActionForItem_withTransportType(this, cardGroupItem(), transportType);
}

void KRGlimcallCell::performDefaultAction() { report(KRTransportTypeVideoCall); }

void KRGlimcallCell::transportButtonClicked(base::Object* sender) {
    // A sender that is null or not a transport button is ignored.
    if (auto* button = dynamic_cast<KRTransportButton*>(sender)) report(button->transportType());
}

void KRGlimcallCell::prepareForPool() {
    KRContactCell::prepareForPool();
    m_delegate = nullptr;
}

void KRGlimcallCell::configureForCard(const KRCardCellConfiguration& configuration) {
    KRContactCell::configureForCard(configuration);
    setDelegate(configuration.delegate);
}
