#pragma once
// The video-call row of the current card: its label and, at the trailing
// edge, a phone button for an audio call (when the device makes them) and a
// video button. A tap on the row starts a video call.

#include "Base/Protocol.h"
#include "Base/Value.h"
#include "KPUIContact/KRContactCell.h"
#include "KPUIContact/KRPropertyCellDelegate.h"
#include "KRTransportButton.h"

#include "Toolkit/Label.h"

class KRGlimcallCell final : public KRContactCell {
public:
    static base::Ref<KRGlimcallCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                   std::string reuseIdentifier) {
        return base::adoptRef(new KRGlimcallCell(style, std::move(reuseIdentifier)));
    }

    tk::Label* glimcallLabel() const { return m_glimcallLabel.ptr(); }
    KRTransportButton* transportIcon1() const { return m_transportIcon1.ptr(); }
    // None without audio calls.
    KRTransportButton* transportIcon2() const { return m_transportIcon2.get(); }
    // Read once, when the cell is made.
    bool isGlimcallAudioAvailable() const { return m_audioAvailable; }
    const base::Dictionary& labelTextAttributes() const { return m_labelTextAttributes; }
    void setLabelTextAttributes(const base::Dictionary& attributes);
    KRPropertyCellDelegate* delegate() const { return m_delegate.unsafeGet(); }
    void setDelegate(KRPropertyCellDelegate* delegate) { m_delegate = delegate; }
    // The card's delegate.
    void configureForCard(const KRCardCellConfiguration& configuration) override;
    bool displayConstraintsActive() const { return m_displayConstraintsActive; }

    void setNeedsUpdateDisplayConstraints();
    void updateConstraints() override;
    void performDefaultAction() override;
    void transportButtonClicked(base::Object* sender);
    void prepareForPool() override;

private:
    KRGlimcallCell(tk::TableViewCellStyle style, std::string reuseIdentifier);
    void report(int64_t transportType);

    base::Ref<tk::Label> m_glimcallLabel;
    base::Ref<KRTransportButton> m_transportIcon1;
    base::RefPtr<KRTransportButton> m_transportIcon2;
    base::Dictionary m_labelTextAttributes;
    base::WeakDelegate<KRPropertyCellDelegate> m_delegate;
    bool m_audioAvailable = false;
    bool m_displayConstraintsActive = false;
};
