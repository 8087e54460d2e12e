#pragma once
// The read-only name block beside the photo in the legacy card's header while
// the card is displayed: a headline (the name, the host's headline or the
// value of the card's primary property), a tag line (phonetic name, personal
// name of an organisation, nickname, job title and department, organisation,
// primary value; one a line), and a message with its detail or, in their
// place, the host's view. The lines are stacked without spacing. A long press
// offers Copy of the visible lines.

#include "KRNamePropertyGroup.h"
#include "KRPasteboardControl.h"
#include "KRStyleProviderProtocol.h"

#include "ContactsDatabase/KRTypes.h"
#include "Toolkit/Label.h"

#include <optional>
#include <string>

class KRPersonNameDisplayView : public KRPasteboardControl {
public:
    static base::Ref<KRPersonNameDisplayView> initWithFrame(const tk::Rect& frame) {
        return base::adoptRef(new KRPersonNameDisplayView(frame));
    }

    KRNamePropertyGroup* namePropertyGroup() const { return m_namePropertyGroup.get(); }
    // Not reloaded by itself: reloadNameDataAnimated follows.
    void setNamePropertyGroup(base::RefPtr<KRNamePropertyGroup> group);
    void reloadNameDataAnimated(bool animated);

    // The host's texts; a headline or tag line set here replaces the computed one.
    const std::optional<std::string>& headline() const { return m_headline; }
    void setHeadline(std::optional<std::string> headline);
    const std::optional<std::string>& tagLine() const { return m_tagLine; }
    void setTagLine(std::optional<std::string> tagLine);
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> message) { _setMessageText_isDetail(std::move(message), false); }
    const std::optional<std::string>& messageDetail() const { return m_messageDetail; }
    void setMessageDetail(std::optional<std::string> detail) { _setMessageText_isDetail(std::move(detail), true); }
    tk::Font* messageFont() const { return m_messageFont.get(); }
    void setMessageFont(base::RefPtr<tk::Font> font);
    tk::Font* messageDetailFont() const { return m_messageDetailFont.get(); }
    void setMessageDetailFont(base::RefPtr<tk::Font> font);
    base::RefPtr<tk::View> customMessageView() const { return m_customMessageView.get(); }
    void setCustomMessageView(base::RefPtr<tk::View> view);

    KRStyleProviderProtocol* styleProvider() const { return m_styleProvider.get(); }
    void setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider);
    // -1: none.
    KRPropertyID primaryProperty() const { return m_primaryProperty; }
    void setPrimaryProperty(KRPropertyID property) { m_primaryProperty = property; }
    const std::optional<std::string>& primaryPropertyFormattingCountryCode() const { return m_countryCode; }
    void setPrimaryPropertyFormattingCountryCode(std::optional<std::string> code) { m_countryCode = std::move(code); }
    float minimumHeight() const { return m_minimumHeight; }
    void setMinimumHeight(float height) { m_minimumHeight = height; }
    bool alignOnBottom() const { return m_alignOnBottom; }
    void setAlignOnBottom(bool align) { m_alignOnBottom = align; }

    // The labels, once made.
    tk::Label* headlineLabel() const { return m_headlineLabel.get(); }
    tk::Label* tagLineLabel() const { return m_tagLineLabel.get(); }
    tk::Label* messageLabel() const { return m_messageLabel.get(); }
    tk::Label* messageDetailLabel() const { return m_messageDetailLabel.get(); }

    tk::Size sizeThatFits(const tk::Size& size) const override;
    void layoutSubviews() override;
    void _setSubviewsHighlighted_animated(bool highlighted, bool animated);
    // The label's text size for a width (0: unbounded), within its line count.
    static tk::Size multilineLabel_sizeThatFits(const tk::Label& label, const tk::Size& size);

    bool krShouldShowMenu() override { return true; }
    void krMenuControllerWillShow(tk::MenuController& menu) override;
    void krMenuControllerWillHide() override;
    bool canPerformAction_withSender(const std::string& action, base::Object* sender) const override;
    void copy(base::Object* sender) override;

    std::optional<std::string> _copyPrimaryValue() const;
    std::optional<std::string> _copyTagLine() const;

private:
    explicit KRPersonNameDisplayView(const tk::Rect& frame) : KRPasteboardControl(frame) {}

    base::Ref<tk::Label> _newLabelWithFont_numberOfLines(base::Ref<tk::Font> font, int lines) const;
    void makeNameLabelsIfNeeded() const;
    void _updateHeadlineText();
    void _updateTagLineText();
    void _setMessageText_isDetail(std::optional<std::string> text, bool isDetail);
    void _adjustLabelTextColorForPasteboardSelection(bool selected);
    float _heightForLabelsForWidth(float width) const;
    KRStyleProviderProtocol& style() const;

    base::RefPtr<KRNamePropertyGroup> m_namePropertyGroup;
    KRPropertyID m_primaryProperty = -1;
    std::optional<std::string> m_countryCode;
    float m_minimumHeight = 0;
    bool m_alignOnBottom = false;
    // Made on first need, also from the const fitting question.
    mutable base::RefPtr<tk::Label> m_headlineLabel, m_tagLineLabel;
    base::RefPtr<tk::Label> m_messageLabel, m_messageDetailLabel;
    base::RefPtr<tk::Font> m_messageFont, m_messageDetailFont;
    base::RefPtr<KRStyleProviderProtocol> m_styleProvider;
    std::optional<std::string> m_headline, m_tagLine, m_message, m_messageDetail;
    // Kept alive by being a subview.
    base::WeakPtr<tk::View> m_customMessageView;
};
