/*
 * Keeps a cell's background views and label shadows in step with its style provider, style number
 * and section location. The setters store the new value and pass it on to the views that take it.
 * A change of style does not fetch new background views; the current ones are only told of it.
 */
#include "KRChameleonCell.h"

#include "KRChameleonCellBackgroundView.h"

#include "Toolkit/Label.h"

void KRChameleonCell::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    if (provider == m_styleProvider) return;
    m_styleProvider = std::move(provider);
    if (m_styleProvider) {
        // A provider that returns no view leaves the previous one in place.
        if (KRViewRef background = m_styleProvider->newBackgroundViewForCellStyle_selected(m_krCellStyle, false))
            setBackgroundView(background);
        if (KRViewRef selected = m_styleProvider->newBackgroundViewForCellStyle_selected(m_krCellStyle, true))
            setSelectedBackgroundView(selected);
    }
    // Fresh chameleon views start with style 0 and location 0, so they need the cell's values,
    // once a style or location has been set.
    if (m_configured) pushStyleAndLocation();
    restyleLabelShadows();
}

void KRChameleonCell::setKrCellStyle(int32_t style) {
    if (style == m_krCellStyle) return;
    m_krCellStyle = style;
    pushStyleAndLocation();
    restyleLabelShadows();
}

void KRChameleonCell::setSectionLocation(int location) {
    tk::TableViewCell::setSectionLocation(location);
    pushStyleAndLocation();
}

void KRChameleonCell::pushStyleAndLocation() {
    m_configured = true;
    for (tk::View* view : {backgroundView(), selectedBackgroundView()}) {
        // Only the views that answer these take them.
        if (auto* chameleon = dynamic_cast<KRChameleonCellBackgroundView*>(view)) {
            chameleon->setKrCellStyle(m_krCellStyle);
            chameleon->setSectionLocation(sectionLocation());
        }
    }
}

void KRChameleonCell::restyleLabelShadows() {
    KRColorRef shadow = m_styleProvider ? m_styleProvider->shadowColorForCellStyle(m_krCellStyle) : nullptr;
    if (tk::Label* text = textLabel()) text->setShadowColor(shadow);
    if (tk::Label* detail = detailTextLabel()) detail->setShadowColor(shadow);
}
