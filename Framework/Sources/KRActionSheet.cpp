/*
 * Adds buttons to a sheet and files four tags for each, so a dismissal's button index leads back
 * to what the button stands for. The shorter adding methods fill the tags they lack with 0 or null
 * and end in the four-tag method, as does the toolkit's hook. The readers go through one
 * bounds-checked lookup.
 */
#include "KRActionSheet.h"

#include "Base/Assert.h"

base::RefPtr<KRActionSheet> KRActionSheet::
    initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(std::string,
                                                                                      tk::ActionSheetDelegate*,
                                                                                      std::string, std::string,
                                                                                      std::vector<std::string>) {
    KR_ASSERT_NOT_REACHED("this ctor not supported in KRActionSheet");
    return nullptr;
}

int64_t KRActionSheet::kr_addButtonWithTitle_tag(const std::string& title, int32_t tag) {
    return kr_addButtonWithTitle_label_tag_tag2_tag3_tag4(title, "", tag, 0, nullptr, nullptr);
}

int64_t KRActionSheet::kr_addButtonWithTitle_tag_tag2(const std::string& title, int32_t tag, int32_t tag2) {
    return kr_addButtonWithTitle_label_tag_tag2_tag3_tag4(title, "", tag, tag2, nullptr, nullptr);
}

int64_t KRActionSheet::kr_addButtonWithTitle_label_tag(const std::string& title, const std::string& label, int32_t tag) {
    return kr_addButtonWithTitle_label_tag_tag2_tag3_tag4(title, label, tag, 0, nullptr, nullptr);
}

int64_t KRActionSheet::kr_addButtonWithTitle_label_tag_tag2(const std::string& title, const std::string& label,
                                                            int32_t tag, int32_t tag2) {
    return kr_addButtonWithTitle_label_tag_tag2_tag3_tag4(title, label, tag, tag2, nullptr, nullptr);
}

int64_t KRActionSheet::kr_addButtonWithTitle_label_tag_tag2_tag3(const std::string& title, const std::string& label,
                                                                 int32_t tag, int32_t tag2, void* tag3) {
    return kr_addButtonWithTitle_label_tag_tag2_tag3_tag4(title, label, tag, tag2, tag3, nullptr);
}

int64_t KRActionSheet::kr_addButtonWithTitle_label_tag_tag2_tag3_tag4(const std::string& title, const std::string& label,
                                                                      int32_t tag, int32_t tag2, void* tag3, void* tag4) {
    // One entry goes in for each button, so an entry's position is the button's index. Adding a
    // button without an entry would shift the tags of those after it.
    m_tags.push_back(Tags{tag, tag2, tag3, tag4});
    // The qualified call skips the override below; a virtual call would come back here through it
    // and never end.
    return tk::ActionSheet::addButtonInternal(title, label);
}

// A cancel button added here and then one with tag 5 leave the tags -1, 5, so index 1 still reads
// 5.
int64_t KRActionSheet::addButtonInternal(const std::string& title, const std::string& label) {
    return kr_addButtonWithTitle_label_tag_tag2_tag3_tag4(title, label, -1, 0, nullptr, nullptr);
}

const KRActionSheet::Tags& KRActionSheet::tagsAtIndex(int64_t index) const {
    // No button (a sheet dismissed without one reports -1): the tags of none.
    static const Tags none{-1, 0, nullptr, nullptr};
    // The sign is tested before the cast, which would turn -1 into a huge position. With three
    // buttons, 0 to 2 read their entries; -1 and 3 get the shared one. The reference into the
    // vector lasts only until the next button is added.
    return index >= 0 && index < int64_t(m_tags.size()) ? m_tags[size_t(index)] : none;
}

// Only this tag can tell a missing button: 0 and null are also what shorter additions store.
int32_t KRActionSheet::kr_tagAtIndex(int64_t index) const { return tagsAtIndex(index).tag; }
int32_t KRActionSheet::kr_tag2AtIndex(int64_t index) const { return tagsAtIndex(index).tag2; }
void* KRActionSheet::kr_tag3AtIndex(int64_t index) const { return tagsAtIndex(index).tag3; }
void* KRActionSheet::kr_tag4AtIndex(int64_t index) const { return tagsAtIndex(index).tag4; }
