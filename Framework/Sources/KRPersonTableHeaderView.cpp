/*
 * Keeps two presentations of a name side by side, a display block and a one-row table around the
 * editor cell, and picks the visible one by alpha. Frames come from style provider metrics, so the
 * provider must be set before anything is measured. Binding a name group creates the editor; the
 * cell owns it and the header refers to it weakly, so methods allow for its absence. The geometry
 * methods take a width, and some a mode, and serve sizing, layout and mode changes alike. Text
 * setters go through the lazily made display block and then resize the header.
 */
#include "KRPersonTableHeaderView.h"

#include "KRChameleonCell.h"
#include "KRMultiCellContentView_Rows.h"

#include "Base/Assert.h"
#include "Base/Bundle.h"
#include "ContactsDatabase/KRConstants.h"
#include "Toolkit/Screen.h"

#include <algorithm>

namespace {

// The editor's table is one point wider than the editor on each side and two points taller.
constexpr float kEditorContainerOutset = 1;

}  // namespace

base::Ref<KRPersonTableHeaderView> KRPersonTableHeaderView::initWithFrame_styleProvider(
    const tk::Rect& frame, base::RefPtr<KRStyleProviderProtocol> provider) {
    // style() dereferences the provider without a check, and the constructor already computes
    // frames with it.
    KR_ASSERT(provider, "Invalid parameter not satisfying: styleProvider");
    return base::adoptRef(new KRPersonTableHeaderView(frame, std::move(provider)));
}

KRPersonTableHeaderView::KRPersonTableHeaderView(const tk::Rect& frame, base::RefPtr<KRStyleProviderProtocol> provider)
    : tk::View(frame), m_imageView(KRPersonImageView::initWithFrame_styleProvider(tk::Rect(), provider)) {
    // Must precede photoFrameWhenEditing, which reads its metrics through m_styleProvider. It also
    // creates the editor's table, so the photo added below ends up in front of that table.
    setStyleProvider(std::move(provider));
    setClipsToBounds(true);
    m_imageView->setFrame(photoFrameWhenEditing(false));
    m_imageView->setAutoresizingMask(tk::ViewAutoresizingFlexibleRightMargin | tk::ViewAutoresizingFlexibleBottomMargin);
    m_imageView->addTarget_action_forControlEvents(this, TK_SELECTOR(KRPersonTableHeaderView, imageViewSelected),
                                                   tk::ControlEventTouchUpInside);
    addSubview(m_imageView.ptr());
}

// The table and the editor are reference counted and may outlive the header if someone else holds
// them, so the pointers they were given are cleared here.
KRPersonTableHeaderView::~KRPersonTableHeaderView() {
    if (KRMultiCellContentView* editor = editingView()) editor->setUpdateDelegate(nullptr);
    m_imageView->setImageDataDelegate(nullptr);
    if (m_editorContainer) {
        m_editorContainer->setDelegate(nullptr);
        m_editorContainer->setDataSource(nullptr);
    }
}

// ---- Configuration

void KRPersonTableHeaderView::setStyleProvider(base::RefPtr<KRStyleProviderProtocol> provider) {
    if (provider == m_styleProvider) return;
    m_styleProvider = std::move(provider);
    if (m_displayView) m_displayView->setStyleProvider(m_styleProvider);
    if (KRMultiCellContentView* editor = editingView()) editor->setStyleProvider(m_styleProvider);
    m_imageView->setStyleProvider(m_styleProvider);
    // The table takes its separators and first frame from the provider when it is created, so it
    // is remade, not updated. m_styleProvider has to be assigned by now, because the new table is
    // styled through style().
    makeEditorContainer();
    addEditorContainer();
    // The image came from the former provider. With the member null, the next layoutSubviews asks
    // the new provider for a shadow.
    if (m_imageShadowView) {
        m_imageShadowView->removeFromSuperview();
        m_imageShadowView = nullptr;
    }
}

void KRPersonTableHeaderView::addEditorContainer() {
    // A table remade during editing must show at once, since setEditing_animated touches the alpha
    // only when the mode changes.
    m_editorContainer->setAlpha(m_editing ? 1 : 0);
    addSubview(m_editorContainer.get());
}

void KRPersonTableHeaderView::makeEditorContainer() {
    // The replaced table is disconnected first, so that it cannot call back into the header if
    // something still retains it.
    if (m_editorContainer) {
        m_editorContainer->removeFromSuperview();
        m_editorContainer->setDelegate(nullptr);
        m_editorContainer->setDataSource(nullptr);
    }
    float width = bounds().size.width;
    // A header created with an empty frame has no width yet; the screen's width gives the table a
    // usable first frame until a layout in editing mode sets the real one.
    if (width == 0) width = tk::Screen::mainScreen().bounds().size.width;
    base::Ref<tk::TableView> table =
        tk::TableView::initWithFrame_style(nameEditorContainerFrameForWidth(width), tk::TableViewStyleGrouped);
    table->setDelegate(this);
    table->setDataSource(this);
    // The table itself stays in editing mode for good. The header's own mode only changes the
    // table's alpha, and the editing style None keeps insert and delete controls off the row.
    table->setEditing_animated(true, false);
    table->setBackgroundColor(nullptr);
    table->setBackgroundView(nullptr);
    table->setScrollEnabled(false);
    // The frame leaves room for the row and the outset alone, so section headers and footers must
    // take no height.
    table->setSectionHeaderHeight(0);
    table->setSectionFooterHeight(0);
    const KRInt cellStyle = style().krCellStyleForGroupsTableGrouped();
    table->setSeparatorStyle(tk::TableViewCellSeparatorStyle(style().separatorStyleForCellStyle(cellStyle)));
    if (KRColorRef color = style().separatorColorForCellStyle(cellStyle)) table->setSeparatorColor(color);
    m_editorContainer = table;
}

void KRPersonTableHeaderView::setNamePropertyGroup(base::RefPtr<KRNamePropertyGroup> group) {
    if (group == m_namePropertyGroup) return;
    m_namePropertyGroup = std::move(group);
    if (!m_editorContainer) {
        makeEditorContainer();
        addEditorContainer();
    }
    // This strong reference keeps a new editor alive until the cell takes it: m_editingView is
    // weak and does not own it.
    base::RefPtr<KRMultiCellContentView> editor = m_editingView.get();
    const bool made = !editor;
    if (made) {
        editor = KRMultiCellContentView::initWithFrame_property(tk::Rect(), kKRPersonFirstNameProperty);
        m_editingView = editor;
    }
    editor->setPropertyGroup_andInfo(m_namePropertyGroup, std::nullopt);
    editor->setStyleProvider(m_styleProvider);
    editor->setKrCellStyle(int32_t(style().krCellStyleForCardTableWhenEditing(true)));
    // One-time setup; later groups are bound to the same editor and cell. The current mode and
    // delegate are passed on here because setEditing_animated and setDelegate skip an editor that
    // does not exist yet.
    if (made) {
        editor->setEditing(m_editing);
        editor->setAllowsEditing(true);
        editor->setUpdateDelegate(m_delegate.unsafeGet());
        m_editorCell = KRMultiCell::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, "");
        m_editorCell->setMultiCellContentView(editor);
    }
    // displayView() creates the block if needed, which is what makes the direct use of
    // m_displayView afterwards valid.
    displayView()->setNamePropertyGroup(m_namePropertyGroup);
    m_displayView->reloadNameDataAnimated(false);
    setNeedsLayout();
}

void KRPersonTableHeaderView::setDelegate(KRPersonTableHeaderViewDelegate* delegate) {
    // Clearing a delegate that was never set counts as no change.
    if (m_delegate.is(delegate) || (!delegate && !m_delegate.isSet())) return;
    m_delegate = delegate;
    if (KRMultiCellContentView* editor = editingView()) editor->setUpdateDelegate(delegate);
}

void KRPersonTableHeaderView::setAllowsEditing(bool allows) {
    m_imageView->setAllowsEditing(allows);
    if (KRMultiCellContentView* editor = editingView()) editor->setAllowsEditing(allows);
}

void KRPersonTableHeaderView::setPrimaryProperty_countryCode(KRPropertyID property,
                                                             std::optional<std::string> countryCode) {
    displayView()->setPrimaryProperty(property);
    m_displayView->setPrimaryPropertyFormattingCountryCode(std::move(countryCode));
}

// Run after a change of headline, message, font or custom view, as these can alter the block's
// height and with it the height that sizeThatFits reports.
void KRPersonTableHeaderView::nameBlockDidChange() {
    sizeToFit();
    setNeedsDisplay();
}

void KRPersonTableHeaderView::setAlternateName(std::optional<std::string> name) {
    displayView()->setHeadline(std::move(name));
    nameBlockDidChange();
}

void KRPersonTableHeaderView::setMessage(std::optional<std::string> message) {
    displayView()->setMessage(std::move(message));
    nameBlockDidChange();
}

void KRPersonTableHeaderView::setMessageFont(base::RefPtr<tk::Font> font) {
    displayView()->setMessageFont(std::move(font));
    nameBlockDidChange();
}

void KRPersonTableHeaderView::setMessageDetail(std::optional<std::string> detail) {
    displayView()->setMessageDetail(std::move(detail));
    nameBlockDidChange();
}

void KRPersonTableHeaderView::setMessageDetailFont(base::RefPtr<tk::Font> font) {
    displayView()->setMessageDetailFont(std::move(font));
    nameBlockDidChange();
}

void KRPersonTableHeaderView::setCustomMessageView(base::RefPtr<tk::View> view) {
    displayView()->setCustomMessageView(std::move(view));
    nameBlockDidChange();
}

void KRPersonTableHeaderView::setExtraHeaderView(base::RefPtr<tk::View> view) {
    // Setting the current view again is ignored, so it is not taken out and put back in front of
    // its siblings.
    if (view == m_extraHeaderView) return;
    if (m_extraHeaderView) m_extraHeaderView->removeFromSuperview();
    m_extraHeaderView = std::move(view);
    if (m_extraHeaderView) addSubview(m_extraHeaderView.get());
}

KRPersonNameDisplayView* KRPersonTableHeaderView::displayView() {
    if (m_displayView) return m_displayView.get();
    m_displayView = KRPersonNameDisplayView::initWithFrame(tk::Rect());
    m_displayView->setAutoresizingMask(tk::ViewAutoresizingFlexibleWidth);
    m_displayView->setNamePropertyGroup(m_namePropertyGroup);
    m_displayView->setMinimumHeight(style().personViewHeaderImageHeight());
    m_displayView->setAlignOnBottom(style().cardHeaderNameViewAlignOnBottom());
    m_displayView->setStyleProvider(m_styleProvider);
    // Comes after the group, minimum height, alignment and style because the height is measured
    // from the block itself: m_displayView is already set, so nameDisplayFrameForWidth no longer
    // falls back to the photo's height.
    m_displayView->setFrame(nameDisplayFrameForWidth(bounds().size.width));
    m_displayView->setAlpha(m_editing ? 0 : 1);
    addSubview(m_displayView.get());
    setNeedsLayout();
    return m_displayView.get();
}

// ---- Modes and reloads

void KRPersonTableHeaderView::setEditing_animated(bool editing, bool animated) {
    if (editing == m_editing) return;
    // Stored before the rest, since updateMultiplePhotoBackdrop reads the flag.
    m_editing = editing;
    m_imageView->setIsEditing_animate(editing, animated);
    if (KRMultiCellContentView* editor = editingView()) editor->setEditing(editing);
    if (m_displayView) m_displayView->setAlpha(editing ? 0 : 1);
    if (m_editorContainer) m_editorContainer->setAlpha(editing ? 1 : 0);
    updateMultiplePhotoBackdrop();
    // The extra view moves to its frame for the new mode in an animation of its own. Beginning
    // from the current state lets a quick switch back continue from where the view is on screen
    // instead of jumping.
    if (m_extraHeaderView && animated) {
        tk::View::beginAnimations_context("", nullptr);
        tk::View::setAnimationDuration(0.3);
        tk::View::setAnimationBeginsFromCurrentState(true);
        m_extraHeaderView->setFrame(extraHeaderViewFrameForWidth_editing(bounds().size.width, editing));
        tk::View::commitAnimations();
    }
    setNeedsLayout();
}

// The backdrop needs editing mode, the linked flag and at least two people with photos: three
// linked people of whom one has a photo give a count of 1 and no backdrop, two with photos show
// it. Setting the linked flag or the group does not run this check; the next mode change or image
// reload does. The image view is told only when the result changes.
void KRPersonTableHeaderView::updateMultiplePhotoBackdrop() {
    bool shows = false;
    if (m_representsLinkedPeople && m_editing && m_namePropertyGroup && m_namePropertyGroup->people().size() >= 2) {
        const auto& people = m_namePropertyGroup->people();
        shows = std::count_if(people.begin(), people.end(),
                              [](const base::Ref<KRUIPerson>& person) { return person->hasPhoto(); }) > 1;
    }
    if (shows == m_showsMultiplePhotoBackdrop) return;
    m_showsMultiplePhotoBackdrop = shows;
    m_imageView->setMultiplePhotoBackdropEnabled(shows);
}

void KRPersonTableHeaderView::reloadNameDataAnimated(bool animated) {
    // The group is refreshed first, so that the editor and the block reload from the new values.
    if (m_namePropertyGroup) m_namePropertyGroup->reloadFromModel();
    reloadNameDataButNotModelAnimated(animated);
}

void KRPersonTableHeaderView::reloadNameDataButNotModelAnimated(bool animated) {
    if (KRMultiCellContentView* editor = editingView()) editor->reload();
    if (m_displayView) m_displayView->reloadNameDataAnimated(animated);
}

void KRPersonTableHeaderView::reloadImageData() {
    m_imageView->setNeedsReload();
    updateMultiplePhotoBackdrop();
}

// Refreshes the views from the group as it stands; unlike reloadNameDataAnimated it does not call
// reloadFromModel.
void KRPersonTableHeaderView::reloadData() {
    reloadImageData();
    if (m_displayView) m_displayView->reloadNameDataAnimated(true);
    if (KRMultiCellContentView* editor = editingView()) editor->reload();
    setNeedsLayout();
}

// ---- Responder

bool KRPersonTableHeaderView::canBecomeFirstResponder() const {
    KRMultiCellContentView* editor = editingView();
    // The editor also exists in display mode, where its table is transparent, so the mode is
    // checked as well.
    return m_editing && editor && editor->canBecomeFirstResponder();
}

bool KRPersonTableHeaderView::becomeFirstResponder() {
    KRMultiCellContentView* editor = editingView();
    return editor && editor->becomeFirstResponder();
}

bool KRPersonTableHeaderView::canResignFirstResponder() const {
    KRMultiCellContentView* editor = editingView();
    // Without an editor there is no focus to give up, so resigning counts as allowed and, below,
    // as done.
    return !editor || editor->canResignFirstResponder();
}

bool KRPersonTableHeaderView::resignFirstResponder() {
    KRMultiCellContentView* editor = editingView();
    return !editor || editor->resignFirstResponder();
}

tk::View* KRPersonTableHeaderView::entryFieldForRow(int64_t row) const {
    // The cast accepts a null pointer, so a missing editor and a content view of another kind both
    // give null.
    auto* rows = dynamic_cast<KRMultiCellContentView_Rows*>(editingView());
    return rows ? rows->entryFieldForRow(row) : nullptr;
}

void KRPersonTableHeaderView::_updateRecordIfNeeded() {
    // The header's own reference is weak, so a strong one holds the editor while it resigns.
    if (base::RefPtr<KRMultiCellContentView> editor = m_editingView.get()) editor->resignFirstResponder();
}

void KRPersonTableHeaderView::imageViewSelected(base::Object*) {
    // The delegate may release the header while handling the tap; this reference keeps it alive
    // until the call returns.
    base::Ref<KRPersonTableHeaderView> keep(*this);
    if (auto delegate = m_delegate.lock()) delegate->personTableHeaderView_imageViewWasSelected(this, m_imageView.ptr());
}

tk::Point KRPersonTableHeaderView::extraHeaderViewOrigin() const {
    // Uses the frames as last laid out, so the answer is current only after a layout. With the
    // photo ending at 80, the name block at 95 and a spacing of 10, the origin's y is 105.
    float bottom = tk::maxY(m_imageView->frame());
    if (m_editing && m_editorContainer) bottom = std::max(bottom, tk::maxY(m_editorContainer->frame()));
    else if (!m_editing && m_displayView) bottom = std::max(bottom, tk::maxY(m_displayView->frame()));
    return tk::Point(style().cardHeaderViewLeftMargin() + 1, bottom + style().personViewVerticalSpacing());
}

// ---- Geometry

tk::Rect KRPersonTableHeaderView::photoFrameWhenEditing(bool editing) const {
    KRStyleProviderProtocol& s = style();
    // The border counts on both sides: an image 60 points wide with a border of 2 gives a frame 64
    // points wide.
    const float border = s.cardPhotoFrameBorderSize();
    return tk::makeRect(editing ? s.cardHeaderEditingImageLeftMargin() : s.cardHeaderDisplayImageLeftMargin(),
                        editing ? s.cardHeaderEditingImageTopMargin() : s.cardHeaderDisplayImageTopMargin(),
                        s.personViewHeaderImageWidth() + 2 * border, s.personViewHeaderImageHeight() + 2 * border);
}

tk::Rect KRPersonTableHeaderView::nameDisplayFrameForWidth(float width) const {
    // The block belongs to display mode, so the display photo frame applies even while editing.
    // With x at 90 and a margin of 10, a width of 320 leaves 220 for the name, and a width of 80
    // gives -20.
    const tk::Rect photo = photoFrameWhenEditing(false);
    const float x = tk::maxX(photo) + style().cardHeaderImageNameSpacing();
    // The editing left margin serves as the right margin; not clamped.
    const float nameWidth = width - x - style().cardHeaderEditingImageLeftMargin();
    // Reads the member instead of calling displayView(), which creates the block and itself asks
    // for this frame.
    const float height = m_displayView ? m_displayView->sizeThatFits(tk::Size(nameWidth, 0)).height : photo.size.height;
    return tk::makeRect(x, photo.origin.y, nameWidth, height);
}

float KRPersonTableHeaderView::nameEditorWidthForWidth(float width) const {
    const float x = tk::maxX(photoFrameWhenEditing(true)) + style().cardHeaderImageNameEditorSpacing();
    // With x at 84 and a right margin of 10, a width of 320 leaves 226; a width of 90 would give
    // -4 and becomes 0.
    return std::max(0.0f, width - x - style().personViewHeaderRightMargin());
}

tk::Rect KRPersonTableHeaderView::nameEditorContainerFrameForWidth(float width) const {
    const tk::Rect photo = photoFrameWhenEditing(true);
    const float x = tk::maxX(photo) + style().cardHeaderImageNameEditorSpacing();
    const float editorWidth = nameEditorWidthForWidth(width);
    KRMultiCellContentView* editor = editingView();
    const float height = editor ? editor->sizeThatFits(tk::Size(editorWidth, 0)).height : photo.size.height;
    // An editor of 226 by 88 at x 84 gets a table of 228 by 90 at x 83. The top stays level with
    // the photo.
    return tk::makeRect(x - kEditorContainerOutset, photo.origin.y, editorWidth + 2 * kEditorContainerOutset,
                        height + 2 * kEditorContainerOutset);
}

float KRPersonTableHeaderView::availableExtraWidthForWidth_editing(float width, bool editing) const {
    // The inset depends on the alignment flag first and on the mode only when aligned to the
    // image. It is taken off both sides, so 320 with an inset of 15 leaves 290.
    const float inset = !m_extraHeaderViewAlignsToImage ? style().personViewHorizontalCellInset()
                        : editing                       ? style().cardHeaderEditingImageLeftMargin()
                                                        : style().cardHeaderDisplayImageLeftMargin();
    return width - 2 * inset;
}

tk::Rect KRPersonTableHeaderView::extraHeaderViewFrameForWidth_editing(float width, bool editing) const {
    if (!m_extraHeaderView) return tk::Rect();
    const float available = availableExtraWidthForWidth_editing(width, editing);
    // Recovers the inset from the remaining width: (320 - 290) / 2 is 15 again.
    const float inset = (width - available) / 2;
    // Computed for the requested mode, not read from the current frames, so setEditing_animated
    // can animate towards the result before layout has run.
    const float above =
        editing ? tk::maxY(nameEditorContainerFrameForWidth(width)) : tk::maxY(nameDisplayFrameForWidth(width));
    const tk::Size size = m_extraHeaderView->sizeThatFits(tk::Size(available, 0));
    return tk::makeRect(inset, above + style().personViewVerticalSpacing(), size.width, size.height);
}

tk::Size KRPersonTableHeaderView::sizeThatFits(const tk::Size& size) const {
    KRStyleProviderProtocol& s = style();
    const float photoHeight = m_imageView->sizeThatFits(size).height;
    float nameHeight;
    if (m_editing) {
        nameHeight = nameEditorContainerFrameForWidth(nameEditorWidthForWidth(size.width)).size.height;
    } else {
        const tk::Rect name = nameDisplayFrameForWidth(size.width);
        nameHeight =
            m_displayView ? m_displayView->sizeThatFits(tk::Size(name.size.width, size.height)).height : name.size.height;
    }
    // The editing top margin in both modes.
    float height = s.cardHeaderEditingImageTopMargin() + std::max(photoHeight, nameHeight);
    height += s.cardHeaderSpacingFromCardBodyWhenEditing(m_editing);
    if (m_extraHeaderView) {
        const float available = availableExtraWidthForWidth_editing(size.width, m_editing);
        height += m_extraHeaderView->sizeThatFits(tk::Size(available, 0)).height + s.personViewVerticalSpacing();
    }
    // The width is returned as given. In display mode, a top margin of 15, a photo of 64 beside a
    // name of 40 and a body spacing of 10 make 89; an extra view of 30 with a spacing of 8 makes
    // 127, and a minimum of 100 then has no effect.
    return tk::Size(size.width, std::max(height, s.personViewHeaderMinimumHeight()));
}

void KRPersonTableHeaderView::layoutSubviews() {
    const float width = bounds().size.width;
    const tk::Rect photo = photoFrameWhenEditing(m_editing);
    m_imageView->setFrame(photo);
    m_imageView->layoutIfNeeded();

    // Created at the first layout where the provider has an image; a provider without one is asked
    // again at each layout.
    if (!m_imageShadowView)
        if (KRImageRef shadow = style().cardPhotoShadowImage()) {
            m_imageShadowView = tk::ImageView::initWithImage(shadow);
            // Kept behind the photo, so a negative vertical offset tucks the shadow under the
            // photo's lower edge.
            insertSubview_belowSubview(m_imageShadowView.get(), m_imageView.ptr());
        }
    if (m_imageShadowView) {
        const KROffset offset = style().cardPhotoShadowOffset();
        const tk::Size size = m_imageShadowView->frame().size;
        m_imageShadowView->setFrame(
            tk::makeRect(photo.origin.x + offset.width, tk::maxY(photo) + offset.height, size.width, size.height));
    }

    if (m_editing) {
        if (m_editorContainer) {
            // The frame has to be set first, because the row height is derived from it. The empty
            // update then makes the table ask for that height again. Animations are off meanwhile
            // so that the row does not animate by itself, and the earlier setting is restored
            // because it is shared by all views.
            m_editorContainer->setFrame(nameEditorContainerFrameForWidth(width));
            const bool animations = tk::View::areAnimationsEnabled();
            tk::View::setAnimationsEnabled(false);
            m_editorContainer->beginUpdates();
            m_editorContainer->endUpdates();
            tk::View::setAnimationsEnabled(animations);
        }
    } else {
        KRPersonNameDisplayView* name = displayView();
        name->setFrame(nameDisplayFrameForWidth(width));
        name->layoutIfNeeded();
    }

    if (m_extraHeaderView) {
        m_extraHeaderView->setFrame(extraHeaderViewFrameForWidth_editing(width, m_editing));
        m_extraHeaderView->layoutIfNeeded();
    }
}

// ---- The editor's table

base::RefPtr<tk::TableViewCell> KRPersonTableHeaderView::tableView_cellForRowAtIndexPath(tk::TableView*, tk::IndexPath) {
    // The same cell is returned each time, not a reused one, because it owns the editor. The row
    // count is 0 until it exists.
    return m_editorCell;
}

float KRPersonTableHeaderView::tableView_heightForRowAtIndexPath(tk::TableView* table, tk::IndexPath) {
    // Takes the outset off again, so a table 90 points high gives its row the editor's 88.
    return table->frame().size.height - 2 * kEditorContainerOutset;
}

void KRPersonTableHeaderView::tableView_willDisplayCell_forRowAtIndexPath(tk::TableView*, tk::TableViewCell* cell,
                                                                          tk::IndexPath) {
    // Applications linked against an SDK before 4 keep the cell's own look.
    if (!cell || !base::linkedOnOrAfter(base::kSDKVersionCode4)) return;
    if (auto* chameleon = dynamic_cast<KRChameleonCell*>(cell)) {
        chameleon->setStyleProvider(m_styleProvider);
        chameleon->setKrCellStyle(int32_t(style().krCellStyleForCardTableWhenEditing(true)));
    }
    cell->setBackgroundColor(style().cardCellBackgroundColor());
    cell->textLabel()->setBackgroundColor(tk::Color::clearColor());
    // A default-style cell has no detail label, hence the check. The clear backgrounds let the
    // cell's colour show through.
    if (tk::Label* detail = cell->detailTextLabel()) detail->setBackgroundColor(tk::Color::clearColor());
    cell->contentView()->setBackgroundColor(tk::Color::clearColor());
}
