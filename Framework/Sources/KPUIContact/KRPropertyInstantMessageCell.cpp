/*
 * Lets the user change the service of an instant-message row. A tap on the label opens a picker
 * preset to the row's service; the pick comes back through picker_didPickItem, which builds a new
 * address and hands it to the delegate. The item is not written to here.
 */
#include "KPUIContact/KRPropertyInstantMessageCell.h"

#include "KPUIContact/KPInstantMessageAddress.h"
#include "KPUIContact/KRCachingTableView.h"
#include "KPUIContact/KRInstantMessagePickerController.h"
#include "KPUIContact/KRPropertyGroupItem.h"

#include "Base/Assert.h"

namespace {
const KRCachingTableView::RegisterViewClass<KRPropertyInstantMessageCell> registration("KRPropertyInstantMessageCell");

base::RefPtr<KPInstantMessageAddress> addressOf(const KRPropertyGroupItem* item) {
    if (!item) return nullptr;
    const base::Value& value = item->labeledValue()->value();
    // A row with no value yet is normal and gives null; only a value of another type trips the
    // assertion below.
    if (value.isAbsent()) return nullptr;
    base::RefPtr<KPInstantMessageAddress> address = value.asObjectOf<KPInstantMessageAddress>();
    KR_ASSERT(address, "Unexpected instant message profile value");
    return address;
}
}  // namespace

KRPropertyInstantMessageCell::~KRPropertyInstantMessageCell() = default;

base::RefPtr<KPInstantMessageAddress> KRPropertyInstantMessageCell::profile() const { return addressOf(propertyItem()); }

void KRPropertyInstantMessageCell::labelButtonClicked(base::Object* sender) {
    presentPickerForShownRow(sender, [](KRPropertyGroupItem& item) {
        base::Ref<KRInstantMessagePickerController> picker =
            KRInstantMessagePickerController::initWithFormfileName_bundle(std::nullopt, nullptr);
        base::RefPtr<KPInstantMessageAddress> address = addressOf(&item);
        picker->setSelectedItem(address ? address->service() : std::nullopt);
        return base::Ref<KRPickerController>(picker);
    });
}

void KRPropertyInstantMessageCell::picker_didPickItem(KRPickerController* picker,
                                                      const std::optional<std::string>& service) {
    // A late answer from a picker that is no longer the shown one is dropped, so it cannot change
    // a row.
    if (!picker || picker != shownPicker()) return;
    // The delegate call may release the cell, which is still needed for finishPicker.
    base::Ref<KRPropertyInstantMessageCell> keep(*this);
    // The row the picker was opened for, whatever the cell shows now.
    base::RefPtr<KRPropertyGroupItem> item = shownPickerItem();
    // No service means nothing was chosen: the row stays unchanged, but the picker is still
    // finished below.
    if (service && item) {
        // The user name is carried over from the old address, so changing the service does not
        // lose what was typed.
        base::RefPtr<KPInstantMessageAddress> address = addressOf(item.get());
        base::Value value(base::RefPtr<base::Object>(KPInstantMessageAddress::instantMessageAddressWithUsername_service(
                                                         address ? address->username() : std::nullopt, service)
                                                         .ptr()));
        if (auto delegate = lockedDelegate()) delegate->propertyCell_didUpdateItem_withNewValue(this, item.get(), value);
    }
    finishPicker(picker);
}
