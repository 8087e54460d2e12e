#pragma once
// An instant-message row: in editing the label button opens the service
// picker, and the service picked goes into the address of the row tapped.

#include "KPUIContact/KRPropertySimpleCell.h"

class KPInstantMessageAddress;

class KRPropertyInstantMessageCell : public KRPropertySimpleCell {
public:
    static base::Ref<KRPropertyInstantMessageCell> initWithStyle_reuseIdentifier(tk::TableViewCellStyle style,
                                                                                 std::string reuseIdentifier) {
        return base::adoptRef(new KRPropertyInstantMessageCell(style, std::move(reuseIdentifier)));
    }
    ~KRPropertyInstantMessageCell() override;

    // The row's address; a row of another kind is a programming error.
    base::RefPtr<KPInstantMessageAddress> profile() const;

    void labelButtonClicked(base::Object* sender) override;
    void picker_didPickItem(KRPickerController* picker, const std::optional<std::string>& item) override;

protected:
    KRPropertyInstantMessageCell(tk::TableViewCellStyle style, std::string reuseIdentifier)
        : KRPropertySimpleCell(style, std::move(reuseIdentifier)) {}
};
