#pragma once
// The table of the current card. Its cells and section header and footer
// views come from two pools shared by every caching table of the process, one
// for tables in display mode and one for tables in editing mode, and go back
// to them when the card goes away. Each table also remembers the cell it
// handed out for each row until its next reload.
//
// Reuse identifiers are class names: a missing cell or header/footer view is
// made from the class its identifier names, looked up in base::ClassRegistry.
// A card view class registers itself there once, in its own .cpp file:
//
//   static const KRCachingTableView::RegisterViewClass<KRContactCell> registration("KRContactCell");

#include "KRAppearanceTypes.h"

#include "Base/ClassRegistry.h"
#include "Toolkit/TableView.h"
#include "Toolkit/TableViewHeaderFooterView.h"

#include <string>
#include <type_traits>

class KRCachingTableView : public tk::TableView {
public:
    static base::Ref<KRCachingTableView> initWithFrame_style(const tk::Rect& frame, tk::TableViewStyle style) {
        return base::adoptRef(new KRCachingTableView(frame, style));
    }

    // Registers a cell class (made with the default style) or a header/footer
    // view class under `name` in the class registry.
    template <typename T> struct RegisterViewClass {
        explicit RegisterViewClass(KRClassName name) {
            static_assert(std::is_base_of_v<tk::TableViewCell, T> || std::is_base_of_v<tk::TableViewHeaderFooterView, T>,
                          "card views are cells or header/footer views");
            base::ClassRegistry::registerClass(name, [name] {
                if constexpr (std::is_base_of_v<tk::TableViewCell, T>)
                    return base::RefPtr<base::Object>(T::initWithStyle_reuseIdentifier(tk::TableViewCellStyleDefault, name));
                else
                    return base::RefPtr<base::Object>(T::initWithReuseIdentifier(name));
            });
        }
    };

protected:
    KRCachingTableView(const tk::Rect& frame, tk::TableViewStyle style);
};
