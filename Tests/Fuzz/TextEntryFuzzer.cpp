// Text typed or pasted into a field or a text view, any bytes, with the
// caret and the selection moved anywhere and Backspace in between: editing
// never crashes, the text stays UTF-8 and the selection stays inside it.
//
// Input: a field or a text view (first byte), then operations: an opcode byte
// (insert a run of bytes, delete backwards, select a range, set the text), each followed by what it takes.

#include "FuzzSupport.h"

#include "Base/StringUtilities.h"
#include "Toolkit/TextField.h"
#include "Toolkit/TextView.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

template <typename Entry> void edit(Entry& entry, FuzzedDataProvider& in) {
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0: entry.insertText(in.ConsumeRandomLengthString(24)); break;
        case 1: entry.deleteBackward(); break;
        case 2: {
            const size_t location = in.ConsumeIntegralInRange<size_t>(0, 40);
            entry.setSelectedRange(
                base::Range{in.ConsumeBool() ? base::kNotFound : location, in.ConsumeIntegralInRange<size_t>(0, 40)});
            break;
        }
        default: {
            // Text the program sets is UTF-8 (typed text need not be).
            std::string text = in.ConsumeRandomLengthString(24);
            if (!base::isValidUTF8(text)) continue;
            entry.setText(std::move(text));
            break;
        }
        }
        fuzz::check(base::isValidUTF8(entry.text()), "editing left text that is not UTF-8", entry.text());
        const base::Range selection = entry.selectedRange();
        fuzz::check(selection.found() && selection.end() <= base::utf16Length(entry.text()),
                    "the selection is outside the text", entry.text());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::initializeProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        base::Ref<tk::TextField> field = tk::TextField::create();
        edit(*field, in);
    } else {
        base::Ref<tk::TextView> view = tk::TextView::create();
        edit(*view, in);
    }
    return 0;
}
