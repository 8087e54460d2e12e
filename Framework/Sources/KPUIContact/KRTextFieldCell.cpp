/*
 * Implements a cell that holds a single text field and keeps it inset from the content view's
 * sides. The constructor adds the field, and each layout pass places it from the current offset.
 */
#include "KPUIContact/KRTextFieldCell.h"

#include "KPUIContact/KRCachingTableView.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRTextFieldCell> registration(kKRTextFieldCellReuseIdentifier);
}  // namespace

base::Ref<KRTextFieldCell> KRTextFieldCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyle,
                                                                          std::string reuseIdentifier) {
    return base::adoptRef(new KRTextFieldCell(std::move(reuseIdentifier)));
}

KRTextFieldCell::KRTextFieldCell(std::string reuseIdentifier)
    : tk::TableViewCell(tk::TableViewCellStyleEditableText, std::move(reuseIdentifier)),
      m_editableTextField(tk::TextField::create()) {
    m_editableTextField->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth | tk::ViewAutoresizingFlexibleHeight);
    contentView()->addSubview(m_editableTextField.ptr());
    setNeedsLayout();
}

void KRTextFieldCell::setTextFieldOffset(float offset) {
    m_textFieldOffset = offset;
    // The offset takes effect in layoutSubviews, so a new value needs another pass.
    setNeedsLayout();
}

void KRTextFieldCell::layoutSubviews() {
    tk::TableViewCell::layoutSubviews();
    const tk::Rect bounds = contentView()->bounds();
    // With a content width of 320 and an offset of 12, the field starts at 12 and is 296 wide. A
    // width of 20 would give -4, which is raised to 0.
    m_editableTextField->setFrame(
        tk::Rect{{bounds.origin.x + m_textFieldOffset, bounds.origin.y},
                 {std::max(0.f, bounds.size.width - 2 * m_textFieldOffset), bounds.size.height}});
}
