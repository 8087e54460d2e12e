#pragma once
// The action sheet of every card menu. Each button carries four tags, kept in
// button-index order, so that whoever handles a tap learns what the button
// stands for without comparing titles. Buttons the toolkit adds itself (a
// cancel or destructive title, a plain addition) carry the tag -1 and zeros,
// so the tags always stay aligned with the button indexes. Nothing a tag or
// the context holds is owned.

#include "Toolkit/ActionSheet.h"

#include <cstdint>
#include <string>
#include <vector>

class KRActionSheet : public tk::ActionSheet {
public:
    // A sheet without title or buttons.
    static base::Ref<KRActionSheet> init() { return base::adoptRef(new KRActionSheet); }
    // The toolkit's convenience form is refused: it fails an assertion and makes no sheet.
    static base::RefPtr<KRActionSheet> initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        std::string title, tk::ActionSheetDelegate* delegate, std::string cancelTitle, std::string destructiveTitle,
        std::vector<std::string> otherTitles);

    // Each answers the new button's index.
    int64_t kr_addButtonWithTitle_tag(const std::string& title, int32_t tag);
    int64_t kr_addButtonWithTitle_tag_tag2(const std::string& title, int32_t tag, int32_t tag2);
    int64_t kr_addButtonWithTitle_label_tag(const std::string& title, const std::string& label, int32_t tag);
    int64_t kr_addButtonWithTitle_label_tag_tag2(const std::string& title, const std::string& label, int32_t tag,
                                                 int32_t tag2);
    int64_t kr_addButtonWithTitle_label_tag_tag2_tag3(const std::string& title, const std::string& label, int32_t tag,
                                                      int32_t tag2, void* tag3);
    int64_t kr_addButtonWithTitle_label_tag_tag2_tag3_tag4(const std::string& title, const std::string& label,
                                                           int32_t tag, int32_t tag2, void* tag3, void* tag4);

    // The tags of the button at a button index. An index of no button (-1
    // for a sheet dismissed without one) answers what a button the toolkit
    // adds carries: the tag -1 and none.
    int32_t kr_tagAtIndex(int64_t index) const;
    int32_t kr_tag2AtIndex(int64_t index) const;
    void* kr_tag3AtIndex(int64_t index) const;
    void* kr_tag4AtIndex(int64_t index) const;

    // The owner's value, not owned.
    void* kr_context() const { return m_context; }
    void setKr_context(void* context) { m_context = context; }

protected:
    KRActionSheet() = default;
    // The toolkit's own additions come through here and get the tag -1.
    int64_t addButtonInternal(const std::string& title, const std::string& label) override;

private:
    struct Tags {
        int32_t tag = 0, tag2 = 0;
        void* tag3 = nullptr;
        void* tag4 = nullptr;
    };
    const Tags& tagsAtIndex(int64_t index) const;

    std::vector<Tags> m_tags;
    void* m_context = nullptr;
};
