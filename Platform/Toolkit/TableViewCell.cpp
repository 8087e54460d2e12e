#include "Toolkit/TableViewCell.h"

#include "Base/Format.h"

#include <functional>

namespace tk {

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(makeRect(0, 0, 320, 44)), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier)),
      m_contentView(View::initWithFrame(makeRect(0, 0, 320, 44))) {
    m_contentView->setAutoresizingMask(ViewAutoresizingFlexibleWidth | ViewAutoresizingFlexibleHeight);
    addSubview(m_contentView.ptr());
}

TableViewCell::~TableViewCell() = default;

base::Ref<TableViewCell> TableViewCell::initWithStyle_reuseIdentifier(TableViewCellStyle style, std::string id) {
    return base::adoptRef(new TableViewCell(style, std::move(id)));
}

Label* TableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = Label::create();
        m_contentView->addSubview(m_textLabel.get());
    }
    return m_textLabel.get();
}

ImageView* TableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = ImageView::create();
        m_contentView->addSubview(m_imageView.get());
    }
    return m_imageView.get();
}

Label* TableViewCell::detailTextLabel() {
    if (m_style == TableViewCellStyleDefault) return nullptr;
    if (!m_detailLabel) {
        m_detailLabel = Label::create();
        m_contentView->addSubview(m_detailLabel.get());
    }
    return m_detailLabel.get();
}

void TableViewCell::setAccessoryView(base::RefPtr<View> v) {
    if (m_accessoryView) m_accessoryView->removeFromSuperview();
    m_accessoryView = std::move(v);
    if (m_accessoryView) addSubview(m_accessoryView.get());
}

void TableViewCell::setBackgroundView(base::RefPtr<View> v) {
    if (m_backgroundView) m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(v);
    if (m_backgroundView) insertSubview_atIndex(m_backgroundView.get(), 0);
}

void TableViewCell::setSelected_animated(bool selected, bool) {
    m_selected = selected;
    if (m_textLabel) m_textLabel->setHighlighted(selected || m_highlighted);
    if (m_detailLabel) m_detailLabel->setHighlighted(selected || m_highlighted);
}

void TableViewCell::setHighlighted_animated(bool highlighted, bool) {
    if (highlighted == m_highlighted) return;
    m_highlighted = highlighted;
    if (m_textLabel) m_textLabel->setHighlighted(highlighted || m_selected);
    if (m_detailLabel) m_detailLabel->setHighlighted(highlighted || m_selected);
    if (m_selectionStyle == TableViewCellSelectionStyleNone) return;
    if (highlighted) {
        // The selection colour shows through: clear the content's backgrounds.
        std::function<void(View*)> clear = [&](View* v) {
            for (auto& sub : v->subviews()) {
                Color* c = sub->backgroundColor();
                if (c && c->alpha() > 0) {
                    m_savedBackgrounds.emplace_back(base::WeakPtr<View>(sub.ptr()), base::RefPtr<Color>(c));
                    sub->setBackgroundColor(Color::clearColor());
                }
                clear(sub.ptr());
            }
        };
        clear(m_contentView.ptr());
    } else {
        auto saved = std::move(m_savedBackgrounds);
        m_savedBackgrounds.clear();
        for (auto& [weak, color] : saved)
            if (auto v = weak.get()) v->setBackgroundColor(color);
    }
}

void TableViewCell::setEditing_animated(bool editing, bool) {
    if (editing == m_editing) return;
    m_editing = editing;
    unsigned state = editing ? (m_stateMask | TableViewCellStateShowingEditControl)
                             : (m_stateMask & ~unsigned(TableViewCellStateShowingEditControl |
                                                        TableViewCellStateShowingDeleteConfirmation));
    transitionToState(state);
}

void TableViewCell::transitionToState(unsigned state) {
    if (state == m_stateMask) return;
    base::Ref<TableViewCell> keep(*this);
    willTransitionToState(state);
    m_stateMask = state;
    didTransitionToState(state);
}

std::vector<std::string> TableViewCell::displayedTexts() const {
    std::vector<std::string> out;
    if (m_textLabel && !m_textLabel->text().empty()) out.push_back(m_textLabel->text());
    if (m_detailLabel && !m_detailLabel->text().empty()) out.push_back(m_detailLabel->text());
    return out;
}

std::string TableViewCell::debugState() const {
    std::string out = View::debugState();
    if (!m_reuseIdentifier.empty()) out += base::format(" reuse='%@'", m_reuseIdentifier);
    if (m_accessory) out += base::format(" accessory=%@", int(m_accessory));
    if (m_selected) out += " selected";
    if (m_editing) out += " editing";
    if (m_sectionLocation) out += base::format(" location=%@", m_sectionLocation);
    return out;
}

}  // namespace tk
