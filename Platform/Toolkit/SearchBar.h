#pragma once
// The search bar: a search field with an optional Cancel button. Typing goes
// into its field (which becomes first responder); the bar turns the field's
// events into its delegate's messages and tells its search display
// controller, if it has one.

#include "Base/Protocol.h"
#include "Toolkit/Image.h"
#include "Toolkit/TextField.h"

namespace tk {

class SearchBar;
class SearchDisplayController;

class SearchBarDelegate : public base::Protocol {
public:
    struct Opt_searchBarShouldBeginEditing {
        virtual ~Opt_searchBarShouldBeginEditing() = default;
        virtual bool searchBarShouldBeginEditing(SearchBar*) = 0;
    };
    struct Opt_searchBarTextDidBeginEditing {
        virtual ~Opt_searchBarTextDidBeginEditing() = default;
        virtual void searchBarTextDidBeginEditing(SearchBar*) = 0;
    };
    struct Opt_searchBarShouldEndEditing {
        virtual ~Opt_searchBarShouldEndEditing() = default;
        virtual bool searchBarShouldEndEditing(SearchBar*) = 0;
    };
    struct Opt_searchBarTextDidEndEditing {
        virtual ~Opt_searchBarTextDidEndEditing() = default;
        virtual void searchBarTextDidEndEditing(SearchBar*) = 0;
    };
    struct Opt_searchBar_textDidChange {
        virtual ~Opt_searchBar_textDidChange() = default;
        virtual void searchBar_textDidChange(SearchBar*, const std::string& searchText) = 0;
    };
    struct Opt_searchBarSearchButtonClicked {
        virtual ~Opt_searchBarSearchButtonClicked() = default;
        virtual void searchBarSearchButtonClicked(SearchBar*) = 0;
    };
    struct Opt_searchBarCancelButtonClicked {
        virtual ~Opt_searchBarCancelButtonClicked() = default;
        virtual void searchBarCancelButtonClicked(SearchBar*) = 0;
    };
};

class SearchBar : public View,
                  public TextFieldDelegate,
                  public TextFieldDelegate::Opt_textFieldShouldBeginEditing,
                  public TextFieldDelegate::Opt_textFieldDidBeginEditing,
                  public TextFieldDelegate::Opt_textFieldShouldEndEditing,
                  public TextFieldDelegate::Opt_textFieldDidEndEditing,
                  public TextFieldDelegate::Opt_textFieldShouldReturn {
public:
    static base::Ref<SearchBar> create() { return base::adoptRef(new SearchBar(Rect{})); }
    static base::Ref<SearchBar> initWithFrame(const Rect& frame) { return base::adoptRef(new SearchBar(frame)); }
    static constexpr float kHeight = 44;

    const std::string& text() const { return m_field->text(); }
    // Sets the text without telling the delegate.
    void setText(std::string text) { m_field->setText(std::move(text)); }
    const std::string& placeholder() const { return m_field->placeholder(); }
    void setPlaceholder(std::string p) { m_field->setPlaceholder(std::move(p)); }
    const std::string& prompt() const { return m_prompt; }
    void setPrompt(std::string p) { m_prompt = std::move(p); }
    // Raw platform numbers: bar style 0 default, 1 black; backdrop styles such as 2030.
    int barStyle() const { return m_barStyle; }
    void setBarStyle(int style) { m_barStyle = style; }
    bool isTranslucent() const { return m_translucent; }
    void setTranslucent(bool v) { m_translucent = v; }
    int backdropStyle() const { return m_backdropStyle; }
    void setBackdropStyle(int style) { m_backdropStyle = style; }
    Image* backgroundImage() const { return m_backgroundImage.get(); }
    void setBackgroundImage(base::RefPtr<Image> image) { m_backgroundImage = std::move(image); }
    bool showsCancelButton() const { return m_showsCancel; }
    void setShowsCancelButton_animated(bool shows, bool animated);
    void setShowsCancelButton(bool shows) { setShowsCancelButton_animated(shows, false); }
    TextInputTraits& inputTraits() { return m_field->inputTraits(); }
    TextField* searchField() const { return m_field.ptr(); }

    void setDelegate(SearchBarDelegate* d) { m_delegate = d; }
    SearchBarDelegate* delegate() const { return m_delegate.unsafeGet(); }
    SearchDisplayController* searchDisplayController() const { return m_displayController; }

    // The user taps Cancel (only while it shows). Answers whether it was there.
    bool cancelButtonTapped();
    // The user taps the keyboard's Search key.
    void searchButtonTapped();

    bool becomeFirstResponder() override { return m_field->becomeFirstResponder(); }
    bool resignFirstResponder() override { return m_field->resignFirstResponder(); }
    bool canBecomeFirstResponder() const override { return m_field->canBecomeFirstResponder(); }
    Size sizeThatFits(const Size& size) const override;
    void layoutSubviews() override;
    // The bar's background, its prompt and its cancel button's title; the field draws itself.
    void drawRect(const Rect& rect) override;
    std::vector<std::string> displayedTexts() const override;
    std::string debugState() const override;

    // The field's delegate messages (the bar is its field's delegate).
    bool textFieldShouldBeginEditing(TextField*) override;
    void textFieldDidBeginEditing(TextField*) override;
    bool textFieldShouldEndEditing(TextField*) override;
    void textFieldDidEndEditing(TextField*) override;
    bool textFieldShouldReturn(TextField*) override;

protected:
    explicit SearchBar(const Rect& frame);

private:
    friend class SearchDisplayController;
    void fieldTextChanged();
    base::Ref<TextField> m_field;
    std::string m_prompt;
    int m_barStyle = 0, m_backdropStyle = 0;
    bool m_translucent = false, m_showsCancel = false;
    base::RefPtr<Image> m_backgroundImage;
    base::WeakDelegate<SearchBarDelegate> m_delegate;
    // Back link set by the display controller that owns this bar.
    SearchDisplayController* m_displayController = nullptr;
};

}  // namespace tk
